#pragma once
// The command line: every argument after the program's name, in order. Only the first one is
// used, as the path of an archive to unpack at once, unless it is exactly one of the options
// --help, --version or --create-zip.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwick {

class CCustomCommandLineInfo {
public:
    virtual ~CCustomCommandLineInfo() = default;
    // Called once per argument; the flag and last-argument indications are not used.
    virtual void ParseParam(const QString& param, bool isFlag, bool isLast);

    QStringList m_arrArgs;
};

// Splits off the program's name and hands each argument to ParseParam. A leading '-' is dropped
// (a POSIX absolute path starts with '/', so only '-' marks a flag); a relative path is made
// absolute against currentFolder.
void ParseCommandLine(const QStringList& arguments, const QString& currentFolder,
                      CCustomCommandLineInfo& info);

// The text to print instead of opening a window: the usage when the first argument (after the
// program's name) is exactly "--help", the version line "Tarnwick 2.0" when it is exactly
// "--version". Nothing for any other command line, which ParseCommandLine takes as before.
std::optional<QString> InformationTextFor(const QStringList& arguments);

// The line to print on stderr, ending the program with exit status 2, for a command line that
// asks for an option without what the option needs: "--create-zip" with no path, or an empty
// one, after it.
std::optional<QString> UsageErrorFor(const QStringList& arguments);

// The file or folder to pack at once when the first argument is exactly "--create-zip": the
// second argument, taken as it stands (a leading '-' is kept) and made absolute against
// currentFolder; further arguments are ignored. Nothing for any other command line.
std::optional<QString> CreateZipPathFor(const QStringList& arguments, const QString& currentFolder);

}  // namespace tarnwick
