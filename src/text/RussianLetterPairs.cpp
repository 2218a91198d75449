#include "text/RussianLetterPairs.h"

#include <cstdint>

namespace tarnwick::text {
namespace {

constexpr int kEdge = 0;  // the start or end of a word
constexpr int kLetters = 33;

constexpr std::int16_t kPairs[kLetters][kLetters] = {
#include "text/RussianLetterPairs.inc"
};

// а-я as 1-32, capitals and ё folded; 0 for any other character.
int LetterIndex(char32_t c) {
    if (c == U'ё' || c == U'Ё') c = U'е';
    if (c >= U'А' && c <= U'Я') c += U'а' - U'А';
    return c >= U'а' && c <= U'я' ? static_cast<int>(c - U'а') + 1 : kEdge;
}

}  // namespace

int RussianLetterPairScore(std::u32string_view text) {
    int score = 0;
    int before = kEdge;
    for (const char32_t c : text) {
        const int letter = LetterIndex(c);
        if (letter != kEdge || before != kEdge) score += kPairs[before][letter];
        before = letter;
    }
    if (before != kEdge) score += kPairs[before][kEdge];
    return score;
}

}  // namespace tarnwick::text
