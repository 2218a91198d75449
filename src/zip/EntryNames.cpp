#include "zip/EntryNames.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/CodePageConversion.h"
#include "text/CodePageDetector.h"

namespace tarnwick {
namespace {

constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr char kDefaultCodePage[] = "CP437";

bool IsAscii(std::string_view name) {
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
    std::string name(field->substr(5));
    if (crc != stored || !text::IsUtf8(name)) return std::nullopt;
    return name;
}

// The name when it needs no code page; nothing when it does.
std::optional<std::string> NameWithoutCodePage(const ZipDirectoryEntry& entry) {
    if (auto unicode = UnicodePath(entry)) return unicode;
    std::string raw(entry.rawName);
    if ((entry.flags & kFlagUtf8) || IsAscii(raw)) return raw;
    if (!WritesOemNames(entry.host) && text::IsUtf8(raw)) return raw;
    return std::nullopt;
}

// A name in no code page we can tell. On Linux a Unix-made name's bytes are the name, so they
// come back as stored; other hosts' writers used the OEM code page, where every byte has a
// meaning.
std::string UndetectedName(const ZipDirectoryEntry& entry) {
    std::string raw(entry.rawName);
    if (entry.host == ZIP_OPSYS_UNIX) return raw;
    return text::ToUtf8(raw, kDefaultCodePage).value_or(raw);
}

}  // namespace

std::optional<std::string> DetectNamesCodePage(const std::vector<ZipDirectoryEntry>& entries) {
    std::vector<std::string> legacy;
    for (const auto& entry : entries) {
        if (!NameWithoutCodePage(entry)) legacy.emplace_back(entry.rawName);
    }
    return text::DetectCodePage(legacy);
}

std::string DecodeEntryName(const ZipDirectoryEntry& entry,
                            const std::optional<std::string>& codePage) {
    if (auto name = NameWithoutCodePage(entry)) return std::move(*name);
    if (codePage) {
        if (auto converted = text::ToUtf8(entry.rawName, *codePage)) {
            return std::move(*converted);
        }
    }
    return UndetectedName(entry);
}

}  // namespace tarnwick
