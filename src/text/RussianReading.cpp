#include "text/RussianReading.h"

#include <iconv.h>

#include <algorithm>

#include "text/RussianLetterPairs.h"

namespace tarnwick::text {
namespace {

constexpr const char* kCandidates[] = {"CP1251", "KOI8-R", "CP866"};
// How much more likely, in tenths of a bit, the best reading's letter pairs must be than any
// other's with as few oddities: 10 bits, 1024 times. With a table counted without 5,000 words
// of the list, those words (26,838 readings: each code page, in small letters, capitalised and in
// capitals) got no wrong code page from 8 bits up; at 10, 1.5% stay undecided.
constexpr int kClearMargin = 100;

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

// Capitals after a small letter of their word (a word in capitals only is a natural spelling),
// and rare letters: the oddities of a word; -1 when it mixes alphabets.
int WordOddities(std::u32string_view word) {
    const bool latin = std::any_of(word.begin(), word.end(), IsLatin);
    const bool cyrillic = std::any_of(word.begin(), word.end(), IsCyrillic);
    if (latin && cyrillic) return -1;
    int oddities = static_cast<int>(std::count_if(word.begin(), word.end(), IsRareLetter));
    if (!std::all_of(word.begin(), word.end(), IsCyrillicCapital)) {
        oddities +=
            static_cast<int>(std::count_if(word.begin() + 1, word.end(), IsCyrillicCapital));
    }
    return oddities;
}

// The oddities of a reading; -1 when the reading is impossible.
int Oddities(const std::u32string& name) {
    int oddities = 0;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool letter = i < name.size() && (IsLatin(name[i]) || IsCyrillic(name[i]));
        if (i < name.size() && name[i] >= 0x80 && !IsCyrillic(name[i])) return -1;
        if (letter) continue;
        if (i > wordStart) {
            const int found =
                WordOddities(std::u32string_view(name).substr(wordStart, i - wordStart));
            if (found < 0) return -1;
            oddities += found;
        }
        wordStart = i + 1;
    }
    return oddities;
}

struct Reading {
    const char* codePage;
    int oddities = 0;
    int pairScore = 0;
};

std::optional<Reading> ReadingIn(const std::vector<std::string>& names, const char* codePage) {
    Reading reading{codePage};
    for (const auto& name : names) {
        const auto points = CodePoints(name, codePage);
        const int oddities = points ? Oddities(*points) : -1;
        if (oddities < 0) return std::nullopt;
        reading.oddities += oddities;
        reading.pairScore += RussianLetterPairScore(*points);
    }
    return reading;
}

}  // namespace

bool IsRussianCodePage(const std::string& codePage) {
    return std::any_of(std::begin(kCandidates), std::end(kCandidates),
                       [&](const char* candidate) { return codePage == candidate; });
}

std::optional<std::string> RussianCodePage(const std::vector<std::string>& names) {
    std::vector<Reading> readings;
    for (const char* codePage : kCandidates) {
        if (auto reading = ReadingIn(names, codePage)) readings.push_back(*reading);
    }
    if (readings.empty()) return std::nullopt;
    const int fewest =
        std::min_element(readings.begin(), readings.end(), [](const auto& a, const auto& b) {
            return a.oddities < b.oddities;
        })->oddities;
    std::erase_if(readings, [&](const Reading& r) { return r.oddities > fewest; });
    std::sort(readings.begin(), readings.end(),
              [](const auto& a, const auto& b) { return a.pairScore > b.pairScore; });
    if (readings.size() > 1 && readings[0].pairScore - readings[1].pairScore < kClearMargin) {
        return std::nullopt;
    }
    return std::string(readings[0].codePage);
}

}  // namespace tarnwick::text
