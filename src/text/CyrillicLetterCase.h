#pragma once
// A second opinion on short Russian names, where uchardet 0.0.7 guesses Greek, Hebrew or a
// Western code page: the three Cyrillic code pages in use (CP866, KOI8-R, Windows-1251) place
// capitals and small letters in different byte ranges, so only the right one reads every word
// as a capital or small letter followed by small letters.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::text {

// The one Cyrillic code page (iconv name) in which every non-ASCII byte of `names` is a Cyrillic
// letter, no word mixes Cyrillic and Latin letters, and the fewest oddities show (capitals after
// another letter of their word, letters of non-Russian alphabets); nothing when no code page
// qualifies or two read equally well.
std::optional<std::string> CyrillicByLetterCase(const std::vector<std::string>& names);

}  // namespace tarnwick::text
