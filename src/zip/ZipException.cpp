/*
 * Turns cause codes and file failures into the texts the two exception types carry.
 * ZipCauseDescription picks the text. Causes 216, 218 and 219 join a fixed text to the current
 * errno text, and 502 takes the errno text alone. Table causes take their translated text, codes 1
 * to 30 not in the table fall back to strerror, and anything else gets the current errno text.
 * Texts are built in the constructors. GetErrorMessage trims them through LimitDescription.
 */
#include "zip/ZipException.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "output/ShownName.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

// Counted in bytes, since LimitDescription compares it against text.size().
constexpr std::size_t kDescriptionLimit = 1023;

// Built once on first use and returned by reference; the stored strings pass through UiText only
// when a cause is looked up.
const std::map<int, const char*>& FixedDescriptions() {
    static const std::map<int, const char*> table = {
        {1, UI_TEXT_NOOP("ZipCause", "Not super-user.")},
        {2, UI_TEXT_NOOP("ZipCause", "No such file or directory.")},
        {4, UI_TEXT_NOOP("ZipCause", "Interrupted system call.")},
        {5, UI_TEXT_NOOP("ZipCause", "I/O error.")},
        {6, UI_TEXT_NOOP("ZipCause", "No such device or address.")},
        {9, UI_TEXT_NOOP("ZipCause", "Bad file number.")},
        {12, UI_TEXT_NOOP("ZipCause", "Not enough space.")},
        {13, UI_TEXT_NOOP("ZipCause", "Permission denied.")},
        {14, UI_TEXT_NOOP("ZipCause", "Bad address.")},
        {17, UI_TEXT_NOOP("ZipCause", "File exists.")},
        {18, UI_TEXT_NOOP("ZipCause", "Cross-device link.")},
        {19, UI_TEXT_NOOP("ZipCause", "No such device.")},
        {20, UI_TEXT_NOOP("ZipCause", "Not a directory.")},
        {21, UI_TEXT_NOOP("ZipCause", "Is a directory.")},
        {22, UI_TEXT_NOOP("ZipCause", "Invalid argument.")},
        {23, UI_TEXT_NOOP("ZipCause", "File table overflow.")},
        {24, UI_TEXT_NOOP("ZipCause", "Too many open files.")},
        {27, UI_TEXT_NOOP("ZipCause", "File too large.")},
        {28, UI_TEXT_NOOP("ZipCause", "No space left on device.")},
        {29, UI_TEXT_NOOP("ZipCause", "Illegal seek.")},
        {30, UI_TEXT_NOOP("ZipCause", "Read-only file system.")},
        {201, UI_TEXT_NOOP("ZipCause", "Damaged or not a zip file.")},
        {202, UI_TEXT_NOOP("ZipCause", "Crc is mismatched.")},
        {203, UI_TEXT_NOOP("ZipCause", "There is no spanned archive callback object set.")},
        {204, UI_TEXT_NOOP("ZipCause", "The volume size was not defined for a split archive.")},
        {205, UI_TEXT_NOOP("ZipCause", "Volume change aborted in a segmented archive.")},
        {206, UI_TEXT_NOOP("ZipCause", "Action aborted.")},
        {207, UI_TEXT_NOOP("ZipCause", "Action aborted safely.")},
        {208,
         UI_TEXT_NOOP("ZipCause", "The device selected for the spanned archive is not removable.")},
        {209,
         UI_TEXT_NOOP("ZipCause", "The limit of the maximum number of volumes has been reached.")},
        {210,
         UI_TEXT_NOOP("ZipCause",
                      "The limit of the maximum number of files in an archive has been reached.")},
        {211,
         UI_TEXT_NOOP(
             "ZipCause",
             "The filename, the comment or local or central extra field of the file added to the "
             "archive is too long.")},
        {212, UI_TEXT_NOOP("ZipCause", "The file size is too large to be supported.")},
        {213, UI_TEXT_NOOP("ZipCause", "An incorrect password set for the file being decrypted.")},
        {214, UI_TEXT_NOOP("ZipCause", "The directory with a non-zero size found while testing.")},
        {215, UI_TEXT_NOOP("ZipCause", "An internal error.")},
        {220, UI_TEXT_NOOP("ZipCause", "Cannot create a file for the specified platform.")},
        {221, UI_TEXT_NOOP("ZipCause",
                           "The central directory was not found in the archive (or you were trying "
                           "to open not the "
                           "last volume of a segmented archive).")},
        {222,
         UI_TEXT_NOOP(
             "ZipCause",
             "The Zip64 central directory signature was not found in the archive where expected.")},
        {223, UI_TEXT_NOOP(
                  "ZipCause",
                  "The number of bytes before a zip archive must be zero in the Zip64 format.")},
        {224,
         UI_TEXT_NOOP("ZipCause", "Mismatched authentication code in WinZip AEC decrypted data.")},
        {500, UI_TEXT_NOOP("ZipCause", "Zlib library error (end of stream).")},
        {503, UI_TEXT_NOOP("ZipCause", "Zlib library error (stream error).")},
        {504, UI_TEXT_NOOP("ZipCause", "Zlib library error (data error).")},
        {505, UI_TEXT_NOOP("ZipCause", "Not enough memory.")},
        {506, UI_TEXT_NOOP("ZipCause", "Zlib library error (buffer error).")},
        {507, UI_TEXT_NOOP("ZipCause", "Zlib library error (version error).")},
        {600, UI_TEXT_NOOP("ZipCause", "Bzlib library sequence error.")},
        {601, UI_TEXT_NOOP("ZipCause", "Bzlib library parameters error.")},
        {602, UI_TEXT_NOOP("ZipCause", "Bzlib library memory error.")},
        {603, UI_TEXT_NOOP("ZipCause", "Bzlib library data error.")},
        {604, UI_TEXT_NOOP("ZipCause", "Bzlib library error (invalid magic value).")},
        {605, UI_TEXT_NOOP("ZipCause", "Bzlib library IO error.")},
        {606, UI_TEXT_NOOP("ZipCause", "Bzlib library error (unexpected EOF).")},
        {607, UI_TEXT_NOOP("ZipCause", "Bzlib library error (buffer full).")},
        {608, UI_TEXT_NOOP("ZipCause", "Bzlib library configuration error.")},
        {609, UI_TEXT_NOOP("ZipCause", "Bzlib library internal error.")},
    };
    return table;
}

// The host's text for the current error number; "Unspecified error" when there is none.
std::string SystemErrorText() {
    // Copied once, so the zero test and strerror see the same number.
    const int number = errno;
    if (number == 0) return UiText("ZipCause", "Unspecified error");
    return std::strerror(number);
}

std::string JoinedWithSystemText(const char* what) {
    // Cause 216 with errno 2, for example, gives the file-error text followed by strerror(2) in
    // parentheses, through the "%1 (%2)." pattern.
    return FillPlaceholders(UiText("ZipCause", "%1 (%2)."),
                            {UiText("ZipCause", what), SystemErrorText()});
}

}  // namespace

std::string ZipCauseDescription(int cause) {
    switch (cause) {
        case 216:
            return JoinedWithSystemText(UI_TEXT_NOOP("ZipCause", "A file error occurred"));
        case 218:
            return JoinedWithSystemText(UI_TEXT_NOOP("ZipCause", "Error while removing a file"));
        case 219:
            return JoinedWithSystemText(UI_TEXT_NOOP("ZipCause", "Error while renaming a file"));
        case 502:
            // Unlike its neighbours, cause 502 has no fixed text; only the errno text is shown.
            return std::strerror(errno);
        default:
            break;
    }
    const auto& table = FixedDescriptions();
    // Searched only after the switch, so 216, 218, 219 and 502 never get this far.
    if (const auto found = table.find(cause); found != table.end())
        return UiText("ZipCause", found->second);
    // A code from 1 to 30 not in the table, such as 3, is read as an errno value and given the C
    // library's text for it.
    if (cause >= 1 && cause <= 30) return std::strerror(cause);
    // Any other unknown cause shows the current errno text, or "Unspecified error" when errno is
    // 0.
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

// Cause() keeps the number for callers that sort failures, as ZipEntrySource does with
// badPassword.
CZipException::CZipException(int cause)
    : m_cause(cause), m_description(ZipCauseDescription(cause)) {}

// Same cause text as the one-argument form, with the entry named after it by NamingEntry.
CZipException::CZipException(int cause, const std::string& entryName)
    : m_cause(cause), m_description(NamingEntry(ZipCauseDescription(cause), entryName)) {}

std::string NamingEntry(const std::string& description, const std::string& entryName) {
    // The pattern goes through UiText, so a translation may place the cause and the name as its
    // language needs.
    return FillPlaceholders(UiText("ZipCause", "%1 (entry \"%2\")"),
                            {description, ShownName(entryName)});
}

std::string CZipException::GetErrorMessage() const {
    // Trimmed on each call rather than when built, so m_description keeps the full text.
    return LimitDescription(m_description);
}

// An error number of 0 gives "Unspecified error" rather than strerror(0).
CFileException::CFileException(const std::string& action, const std::string& path, int errorNumber)
    : CFileException(action, path,
                     errorNumber != 0 ? std::string(std::strerror(errorNumber))
                                      : UiText("ZipCause", "Unspecified error")) {}

// action is a translation key looked up in the FileAction context; path and reason are inserted as
// given.
CFileException::CFileException(const std::string& action, const std::string& path,
                               const std::string& reason)
    : m_description(FillPlaceholders(UiText("FileAction", "%1 %2: %3"),
                                     {UiText("FileAction", action.c_str()), path, reason})) {}

std::string CFileException::GetErrorMessage() const {
    return LimitDescription(m_description);
}

}  // namespace tarnwick
