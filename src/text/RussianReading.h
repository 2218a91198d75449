#pragma once
// A second opinion on short Russian names, where uchardet 0.0.7 guesses Greek, Hebrew, a Western
// code page or the wrong Cyrillic one. The three Cyrillic code pages in use (CP866, KOI8-R,
// Windows-1251) place capitals and small letters in different byte ranges and the letters in
// different orders, so a wrong reading shows capitals inside small-letter words, or letters in
// an order Russian words do not have.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::text {

// True for the code pages (iconv names) that RussianCodePage weighs.
bool IsRussianCodePage(const std::string& codePage);

// The one Cyrillic code page (iconv name) in which every non-ASCII byte of `names` is a Cyrillic
// letter, no word mixes Cyrillic and Latin letters, and the names read best: fewest oddities of
// letter case (a capital after a small letter of its word) and of alphabet (letters of other
// Slavic alphabets); among readings with as few, the one whose letter pairs are Russian by a
// clear margin (RussianLetterPairs.h). Nothing when no code page qualifies or none is clearly
// best.
std::optional<std::string> RussianCodePage(const std::vector<std::string>& names);

}  // namespace tarnwick::text
