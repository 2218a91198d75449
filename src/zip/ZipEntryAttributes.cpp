/*
 * Works out how a file on disk is stored in a new archive. EntryAttributesFor takes the file's
 * stat result, packs its Unix mode above the MS-DOS read-only and folder bits, and asks IsUtf8Name
 * whether the name can be declared UTF-8. IsUtf8Name walks the name one sequence at a time through
 * SequenceLength, and rejects control characters as it goes.
 */
#include "zip/ZipEntryAttributes.h"

namespace tarnwick {
namespace {

constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosFolder = 0x10;

// A byte of the form 10xxxxxx, which may only follow a lead byte.
bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence at the start of `rest`, or 0 when it is not well formed.
std::size_t SequenceLength(std::string_view rest) {
    // rest must not be empty; IsUtf8Name calls this only while its view has bytes left.
    const auto lead = static_cast<unsigned char>(rest[0]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (rest.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if (!IsContinuation(byte)) return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    // The smallest test catches overlong forms: C0 80 decodes to 0, which is below 0x80, so the
    // result is 0.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < smallest || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

bool IsUtf8Name(std::string_view name) {
    while (!name.empty()) {
        const auto first = static_cast<unsigned char>(name[0]);
        // libzip refuses these in a name it is told is UTF-8.
        if (first < 0x20 && first != '\t' && first != '\n' && first != '\r') return false;
        const std::size_t length = SequenceLength(name);
        if (length == 0) return false;
        name.remove_prefix(length);
    }
    return true;
}

ZipEntryAttributes EntryAttributesFor(const struct stat& info, std::string_view nameInArchive) {
    // A missing owner-write bit marks the entry read-only for DOS readers. For example, a folder
    // of mode 040755 keeps write, gets only the folder bit, and yields 0x41ED0010.
    std::uint32_t dosBits = (info.st_mode & S_IWUSR) ? 0 : kDosReadOnly;
    if (S_ISDIR(info.st_mode)) dosBits |= kDosFolder;
    const auto mode = static_cast<std::uint32_t>(info.st_mode & 0xFFFF);
    return {ZIP_OPSYS_UNIX, (mode << 16) | dosBits,
            IsUtf8Name(nameInArchive) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS};
}

}  // namespace tarnwick
