#include "zip/EntryNames.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <optional>

#include "text/CodePageConversion.h"
#include "text/CodePageDetector.h"

namespace tarnwick {
namespace {

constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr char kDefaultCodePage[] = "CP437";

bool IsAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Hosts whose writers store names in the OEM code page.
bool WritesOemNames(std::uint8_t host) {
    return host == ZIP_OPSYS_DOS || host == ZIP_OPSYS_WINDOWS_NTFS || host == ZIP_OPSYS_VFAT ||
           host == ZIP_OPSYS_MVS;
}

// The field holds a version (1), the CRC-32 of the stored name, then the name as UTF-8.
std::optional<std::string> UnicodePath(const ZipDirectoryEntry& entry) {
    const auto field = FindExtraField(entry.extra, kUnicodePathId);
    if (!field || field->size() < 5 || (*field)[0] != 1) return std::nullopt;
    std::uint32_t stored = 0;
    for (int i = 4; i >= 1; --i) stored = stored << 8 | static_cast<std::uint8_t>((*field)[i]);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(entry.rawName.data()),
                           static_cast<uInt>(entry.rawName.size()));
    std::string name = field->substr(5);
    if (crc != stored || !text::IsUtf8(name)) return std::nullopt;
    return name;
}

// The name when it needs no code page; nothing when it does.
std::optional<std::string> NameWithoutCodePage(const ZipDirectoryEntry& entry) {
    if (auto unicode = UnicodePath(entry)) return unicode;
    if ((entry.flags & kFlagUtf8) || IsAscii(entry.rawName)) return entry.rawName;
    if (!WritesOemNames(entry.host) && text::IsUtf8(entry.rawName)) return entry.rawName;
    return std::nullopt;
}

// A name in no code page we can tell. On Linux a Unix-made name's bytes are the name, so they
// come back as stored; other hosts' writers used the OEM code page, where every byte has a
// meaning.
std::string UndetectedName(const ZipDirectoryEntry& entry) {
    if (entry.host == ZIP_OPSYS_UNIX) return entry.rawName;
    return text::ToUtf8(entry.rawName, kDefaultCodePage).value_or(entry.rawName);
}

}  // namespace

std::vector<std::string> DecodeEntryNames(const std::vector<ZipDirectoryEntry>& entries) {
    std::vector<std::optional<std::string>> decoded;
    decoded.reserve(entries.size());
    std::vector<std::string> legacy;
    for (const auto& entry : entries) {
        decoded.push_back(NameWithoutCodePage(entry));
        if (!decoded.back()) legacy.push_back(entry.rawName);
    }
    const std::optional<std::string> codePage = text::DetectCodePage(legacy);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (decoded[i]) {
            names.push_back(std::move(*decoded[i]));
        } else if (auto converted =
                       codePage ? text::ToUtf8(entries[i].rawName, *codePage) : std::nullopt) {
            names.push_back(std::move(*converted));
        } else {
            names.push_back(UndetectedName(entries[i]));
        }
    }
    return names;
}

}  // namespace tarnwick
