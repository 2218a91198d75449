#pragma once
// The two failures the ZIP adapter raises. A worker catches them in its one guard per run and
// appends GetErrorMessage() to the job's errors.

#include <string>

namespace tarnwick {

// A failure of the archive itself, identified by a cause code; its description comes from the
// cause table, so every caller shows the same text for the same cause.
class CZipException {
public:
    enum Cause {
        badZipFile = 201,
        badCrc = 202,
        aborted = 206,
        internalError = 215,
        platformNotSupported = 220,
        cdirNotFound = 221,
        badAesAuthCode = 224,
        badPassword = 213,
        noMemory = 505,
    };

    explicit CZipException(int cause);
    // A failure of one entry, named after the cause's description: 'Cannot create a file for
    // the specified platform. (entry "..")', its control characters shown escaped.
    CZipException(int cause, const std::string& entryName);

    int Cause() const { return m_cause; }
    // The cause's description, at most 1023 bytes.
    std::string GetErrorMessage() const;

private:
    int m_cause;
    std::string m_description;  // filled at the throw, so a system text is the one of that moment
};

// The cause table: the text shown for a cause code. Causes that carry a system text read errno.
std::string ZipCauseDescription(int cause);

// A failure of one file on disk: the archive, a source file or an output file. Its text names the
// file and says what went wrong, for example "Cannot open /home/a/b.zip: No such file or
// directory".
class CFileException {
public:
    CFileException(const std::string& action, const std::string& path, int errorNumber);
    CFileException(const std::string& action, const std::string& path, const std::string& reason);

    // The description, at most 1023 bytes.
    std::string GetErrorMessage() const;

private:
    std::string m_description;
};

// A description that names the entry it concerns: 'Crc is mismatched. (entry "a.txt")', the
// name's control characters shown escaped.
std::string NamingEntry(const std::string& description, const std::string& entryName);

// Cuts a description to 1023 bytes without splitting a UTF-8 character.
std::string LimitDescription(std::string text);

}  // namespace tarnwick
