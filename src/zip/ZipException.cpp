#include "zip/ZipException.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "output/ShownName.h"

namespace tarnwick {
namespace {

constexpr std::size_t kDescriptionLimit = 1023;

const std::map<int, const char*>& FixedDescriptions() {
    static const std::map<int, const char*> table = {
        {1, "Not super-user."},
        {2, "No such file or directory."},
        {4, "Interrupted system call."},
        {5, "I/O error."},
        {6, "No such device or address."},
        {9, "Bad file number."},
        {12, "Not enough space."},
        {13, "Permission denied."},
        {14, "Bad address."},
        {17, "File exists."},
        {18, "Cross-device link."},
        {19, "No such device."},
        {20, "Not a directory."},
        {21, "Is a directory."},
        {22, "Invalid argument."},
        {23, "File table overflow."},
        {24, "Too many open files."},
        {27, "File too large."},
        {28, "No space left on device."},
        {29, "Illegal seek."},
        {30, "Read-only file system."},
        {201, "Damaged or not a zip file."},
        {202, "Crc is mismatched."},
        {203, "There is no spanned archive callback object set."},
        {204, "The volume size was not defined for a split archive."},
        {205, "Volume change aborted in a segmented archive."},
        {206, "Action aborted."},
        {207, "Action aborted safely."},
        {208, "The device selected for the spanned archive is not removable."},
        {209, "The limit of the maximum number of volumes has been reached."},
        {210, "The limit of the maximum number of files in an archive has been reached."},
        {211,
         "The filename, the comment or local or central extra field of the file added to the "
         "archive is too long."},
        {212, "The file size is too large to be supported."},
        {213, "An incorrect password set for the file being decrypted."},
        {214, "The directory with a non-zero size found while testing."},
        {215, "An internal error."},
        {220, "Cannot create a file for the specified platform."},
        {221,
         "The central directory was not found in the archive (or you were trying to open not the "
         "last volume of a segmented archive)."},
        {222, "The Zip64 central directory signature was not found in the archive where expected."},
        {223, "The number of bytes before a zip archive must be zero in the Zip64 format."},
        {224, "Mismatched authentication code in WinZip AEC decrypted data."},
        {500, "Zlib library error (end of stream)."},
        {503, "Zlib library error (stream error)."},
        {504, "Zlib library error (data error)."},
        {505, "Not enough memory."},
        {506, "Zlib library error (buffer error)."},
        {507, "Zlib library error (version error)."},
        {600, "Bzlib library sequence error."},
        {601, "Bzlib library parameters error."},
        {602, "Bzlib library memory error."},
        {603, "Bzlib library data error."},
        {604, "Bzlib library error (invalid magic value)."},
        {605, "Bzlib library IO error."},
        {606, "Bzlib library error (unexpected EOF)."},
        {607, "Bzlib library error (buffer full)."},
        {608, "Bzlib library configuration error."},
        {609, "Bzlib library internal error."},
    };
    return table;
}

// The host's text for the current error number; "Unspecified error" when there is none.
std::string SystemErrorText() {
    const int number = errno;
    if (number == 0) return "Unspecified error";
    return std::strerror(number);
}

std::string JoinedWithSystemText(const char* what) {
    return std::string(what) + " (" + SystemErrorText() + ").";
}

}  // namespace

std::string ZipCauseDescription(int cause) {
    switch (cause) {
        case 216:
            return JoinedWithSystemText("A file error occurred");
        case 218:
            return JoinedWithSystemText("Error while removing a file");
        case 219:
            return JoinedWithSystemText("Error while renaming a file");
        case 502:
            return std::strerror(errno);
        default:
            break;
    }
    const auto& table = FixedDescriptions();
    if (const auto found = table.find(cause); found != table.end()) return found->second;
    if (cause >= 1 && cause <= 30) return std::strerror(cause);
    return SystemErrorText();
}

std::string LimitDescription(std::string text) {
    if (text.size() <= kDescriptionLimit) return text;
    std::size_t cut = kDescriptionLimit;
    // Step back over continuation bytes so the cut falls before a character's first byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

CZipException::CZipException(int cause)
    : m_cause(cause), m_description(ZipCauseDescription(cause)) {}

CZipException::CZipException(int cause, const std::string& entryName)
    : m_cause(cause), m_description(NamingEntry(ZipCauseDescription(cause), entryName)) {}

std::string NamingEntry(const std::string& description, const std::string& entryName) {
    return description + " (entry \"" + ShownName(entryName) + "\")";
}

std::string CZipException::GetErrorMessage() const {
    return LimitDescription(m_description);
}

CFileException::CFileException(const std::string& action, const std::string& path, int errorNumber)
    : CFileException(
          action, path,
          std::string(errorNumber != 0 ? std::strerror(errorNumber) : "Unspecified error")) {}

CFileException::CFileException(const std::string& action, const std::string& path,
                               const std::string& reason)
    : m_description(action + " " + path + ": " + reason) {}

std::string CFileException::GetErrorMessage() const {
    return LimitDescription(m_description);
}

}  // namespace tarnwick
