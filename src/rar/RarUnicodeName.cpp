/*
 * Turns a RAR 1.5-4.x name field into a '/'-separated name, as UTF-8 where a Unicode form allows
 * it. NameOfRarEntry splits the field at the zero byte with StoredNameBytes. A flagged field with
 * no zero byte that is valid UTF-8 is taken as it is. Otherwise DecodeUnits rebuilds UTF-16 units
 * from the coded form, copying runs from the byte form, and Utf16ToUtf8 encodes them. If nothing
 * decodes, the byte form is kept and the name is not marked Unicode.
 */
#include "rar/RarUnicodeName.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/CodePageConversion.h"

namespace tarnwick {
namespace {

// Written in place of any surrogate that lacks its partner.
constexpr char32_t kReplacement = 0xfffd;

// Example: U+00E9 is below 0x800, so it becomes 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xd800 && unit < 0xdc00;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xdc00 && unit < 0xe000;
}

std::string Utf16ToUtf8(const std::vector<char16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // A high surrogate directly followed by a low one forms one code point. Example: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four UTF-8 bytes.
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (units[++i] - 0xdc00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

// Decodes the coded UTF-16 form against the byte form. The coded form simply ends where its
// bytes do; a code that needs more bytes than are left ends it too.
std::vector<char16_t> DecodeUnits(std::string_view bytes, std::string_view coded) {
    std::vector<char16_t> units;
    std::size_t at = 0;
    const auto left = [&] { return coded.size() - at; };
    const auto next = [&] { return static_cast<std::uint8_t>(coded[at++]); };
    // An empty coded form yields no units, so the caller falls back to the byte form.
    if (left() == 0) return units;
    const char16_t sharedHigh = static_cast<char16_t>(next() << 8);
    std::uint8_t codes = 0;
    int codesLeft = 0;
    while (left() > 0) {
        // Each code byte carries four two-bit codes, read from its top bits down.
        if (codesLeft == 0) {
            codes = next();
            codesLeft = 4;
        }
        const int code = codes >> 6;
        codes = static_cast<std::uint8_t>(codes << 2);
        --codesLeft;
        if (code == 0 || code == 1) {
            if (left() < 1) break;
            units.push_back(static_cast<char16_t>((code == 1 ? sharedHigh : 0) | next()));
        } else if (code == 2) {
            if (left() < 2) break;
            const std::uint8_t low = next();
            units.push_back(static_cast<char16_t>(low | (next() << 8)));
        } else {
            if (left() < 1) break;
            const std::uint8_t length = next();
            const bool corrected = length & 0x80;
            if (corrected && left() < 1) break;
            const std::uint8_t correction = corrected ? next() : 0;
            const char16_t high = corrected ? sharedHigh : 0;
            // A run copies from the byte form at the position given by the number of units so far,
            // and stops at the byte form's end. Example: length 0x81 copies 3 bytes, each with the
            // correction added and the shared high byte in front.
            for (int n = (length & 0x7f) + 2; n > 0 && units.size() < bytes.size(); --n) {
                const auto byte = static_cast<std::uint8_t>(bytes[units.size()]);
                units.push_back(static_cast<char16_t>(high | std::uint8_t(byte + correction)));
            }
        }
    }
    // the name ends at a zero character
    units.erase(std::find(units.begin(), units.end(), u'\0'), units.end());
    return units;
}

std::string SlashSeparated(std::string_view name) {
    std::string separated(name);
    std::replace(separated.begin(), separated.end(), '\\', '/');
    return separated;
}

}  // namespace

// Without the flag, the whole field is the byte form, zero bytes included.
std::string_view StoredNameBytes(std::string_view field, bool unicodeFlag) {
    return unicodeFlag ? field.substr(0, field.find('\0')) : field;
}

RarEntryName NameOfRarEntry(std::string_view field, bool unicodeFlag) {
    const std::string_view bytes = StoredNameBytes(field, unicodeFlag);
    // Equal sizes mean the field has no zero byte, so no coded form follows it.
    if (unicodeFlag && bytes.size() == field.size() && text::IsUtf8(bytes)) {
        return {SlashSeparated(bytes), true};
    }
    if (unicodeFlag && bytes.size() < field.size()) {
        const auto units = DecodeUnits(bytes, field.substr(bytes.size() + 1));
        // No units means the Unicode form gave nothing, so the stored bytes are used and the name
        // is not marked Unicode.
        if (!units.empty()) return {SlashSeparated(Utf16ToUtf8(units)), true};
    }
    return {SlashSeparated(bytes), false};
}

}  // namespace tarnwick
