/*
 * Builds the name field of a RAR 3.x header flagged for a Unicode name: the byte form, a zero
 * byte, then the name's UTF-16 units coded against that byte form. The UTF-8 name is first turned
 * into UTF-16, and the most common non-zero high byte is stored as the coded form's first byte.
 * The loop then walks the units and, at each one, picks a copied run, a corrected run, a one-byte
 * code or a two-byte code. CodedName packs the two-bit codes four to a flag byte, placed ahead of
 * their data.
 */
#include "Rar3NameCoder.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

// A run length is stored less 2 in seven bits, so runs go from 2 to 129 units.
constexpr std::size_t kLongestRun = 0x7f + 2;

std::u16string Utf16Of(const std::string& utf8) {
    std::u16string units;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // The mask keeps the lead byte's payload: 5 bits for two-byte sequences, 4 for three-byte
        // and 3 for four-byte. For example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        const int follow = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        char32_t c = follow == 0 ? lead : lead & (0x3f >> follow);
        if (i + follow >= utf8.size()) throw std::invalid_argument("truncated UTF-8");
        for (int k = 1; k <= follow; ++k) c = (c << 6) | (utf8[i + k] & 0x3f);
        i += follow + 1;
        // Characters past U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

// The high byte most characters share.
std::uint8_t SharedHigh(const std::u16string& units) {
    std::map<std::uint8_t, int> counts;
    for (const char16_t unit : units) {
        // Only units with a non-zero high byte are counted. The map is ordered and max_element
        // keeps the first maximum, so a tie goes to the lower high byte, and a name with no such
        // units gives 0.
        if (unit >> 8) ++counts[static_cast<std::uint8_t>(unit >> 8)];
    }
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

class CodedName {
public:
    explicit CodedName(std::uint8_t high) : m_bytes{high} {}

    void Put(int code, std::initializer_list<std::uint8_t> data) {
        // Every fourth code opens a new flag byte ahead of its data. Codes fill bits 7-6, 5-4, 3-2
        // and then 1-0.
        if (m_codes % 4 == 0) {
            m_codesAt = m_bytes.size();
            m_bytes.push_back(0);
        }
        m_bytes[m_codesAt] |= static_cast<std::uint8_t>(code << (6 - 2 * (m_codes++ % 4)));
        m_bytes.insert(m_bytes.end(), data);
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_codesAt = 0;
    int m_codes = 0;
};

}  // namespace

std::vector<std::uint8_t> RarUnicodeNameField(const std::string& legacyName,
                                              const std::string& name) {
    const std::u16string units = Utf16Of(name);
    const auto legacy = [&](std::size_t i) { return static_cast<std::uint8_t>(legacyName[i]); };
    const std::uint8_t high = SharedHigh(units);
    CodedName coded(high);
    for (std::size_t i = 0; i < units.size();) {
        // how far from i the byte form gives each character, as it is or corrected
        const auto runFrom = [&](auto fits) {
            std::size_t n = 0;
            // Unit i is paired with byte i of the byte form. A run stops at the end of either
            // form, at kLongestRun, or at the first unit that does not fit.
            while (i + n < units.size() && i + n < legacyName.size() && n < kLongestRun &&
                   fits(units[i + n], legacy(i + n))) {
                ++n;
            }
            return n;
        };
        const std::size_t plain = runFrom([](char16_t u, std::uint8_t b) { return u == b; });
        // The correction is the unit's low byte minus the legacy byte, modulo 256. For 'П' U+041F
        // over 0xCF, it is 0x50, and then 'р' U+0440 over 0xF0 also fits, since 0xF0 + 0x50 wraps
        // to 0x40.
        const std::uint8_t correction =
            i < legacyName.size() ? static_cast<std::uint8_t>((units[i] & 0xff) - legacy(i)) : 0;
        const std::size_t corrected = runFrom([&](char16_t u, std::uint8_t b) {
            return (u >> 8) == high && (u & 0xff) == std::uint8_t(b + correction);
        });
        const char16_t unit = units[i];
        // The order of preference is a plain run, then a corrected run (only when a shared high
        // byte exists), then a single byte with code 0 (high byte 0) or code 1 (shared high byte),
        // and otherwise code 2 with the low byte first.
        if (plain >= 2) {
            coded.Put(3, {static_cast<std::uint8_t>(plain - 2)});
            i += plain;
        } else if (corrected >= 2 && high != 0) {
            // The top bit marks a corrected run, and the correction byte follows the length.
            coded.Put(3, {static_cast<std::uint8_t>(0x80 | (corrected - 2)), correction});
            i += corrected;
        } else if ((unit >> 8) == 0 || (unit >> 8) == high) {
            coded.Put((unit >> 8) == 0 ? 0 : 1, {static_cast<std::uint8_t>(unit)});
            ++i;
        } else {
            coded.Put(2, {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
            ++i;
        }
    }
    // The byte form comes first, unchanged, then a zero byte and the coded bytes, whose first byte
    // is the shared high byte.
    std::vector<std::uint8_t> field(legacyName.begin(), legacyName.end());
    field.push_back(0);
    field.insert(field.end(), coded.Bytes().begin(), coded.Bytes().end());
    return field;
}

}  // namespace tarnwick::testing
