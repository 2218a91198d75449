#include "text/CyrillicLetterCase.h"

#include <iconv.h>

#include <climits>
#include <cstdint>

namespace tarnwick::text {
namespace {

constexpr const char* kCandidates[] = {"CP1251", "KOI8-R", "CP866"};

// The name's characters as code points; nothing when it is not valid in the code page.
std::optional<std::u32string> CodePoints(const std::string& bytes, const char* codePage) {
    const iconv_t converter = iconv_open("UTF-32LE", codePage);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::u32string points(bytes.size(), U'\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = reinterpret_cast<char*>(points.data());
    std::size_t outLeft = points.size() * sizeof(char32_t);
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    points.resize(points.size() - outLeft / sizeof(char32_t));
    return points;
}

bool IsCyrillic(char32_t c) {
    return c >= 0x0400 && c <= 0x045F;
}
bool IsCyrillicCapital(char32_t c) {
    return c >= 0x0400 && c <= 0x042F;
}
// Letters of other Slavic alphabets (Ђ, Ћ, Ў, ...): rare in Russian names, common in a wrong
// reading. Ё and ё are Russian.
bool IsRareLetter(char32_t c) {
    return (c >= 0x0400 && c <= 0x040F && c != 0x0401) || (c >= 0x0450 && c != 0x0451);
}
bool IsLatin(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

// Capitals that follow another letter of their word, and rare letters: the oddities of a
// reading; -1 when the reading is impossible.
int Oddities(const std::u32string& name) {
    int oddities = 0;
    bool inWord = false;
    bool latin = false;
    bool cyrillic = false;
    for (const char32_t c : name) {
        if (c >= 0x80 && !IsCyrillic(c)) return -1;
        if (!IsLatin(c) && !IsCyrillic(c)) {
            inWord = latin = cyrillic = false;
            continue;
        }
        latin = latin || IsLatin(c);
        cyrillic = cyrillic || IsCyrillic(c);
        if (latin && cyrillic) return -1;
        if (inWord && IsCyrillicCapital(c)) ++oddities;
        if (IsRareLetter(c)) ++oddities;
        inWord = true;
    }
    return oddities;
}

}  // namespace

std::optional<std::string> CyrillicByLetterCase(const std::vector<std::string>& names) {
    const char* best = nullptr;
    int bestOddities = INT_MAX;
    bool tie = false;
    for (const char* codePage : kCandidates) {
        int oddities = 0;
        for (const auto& name : names) {
            const auto points = CodePoints(name, codePage);
            const int found = points ? Oddities(*points) : -1;
            if (found < 0) {
                oddities = -1;
                break;
            }
            oddities += found;
        }
        if (oddities < 0) continue;
        if (oddities < bestOddities) {
            best = codePage;
            bestOddities = oddities;
            tie = false;
        } else if (oddities == bestOddities) {
            tie = true;
        }
    }
    if (!best || tie) return std::nullopt;
    return std::string(best);
}

}  // namespace tarnwick::text
