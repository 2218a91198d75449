#pragma once
// How Russian a reading of some names looks, letter by letter: each letter weighed by how often
// it follows the one before it in Russian words (a table counted over a word list by
// tools/make_russian_letter_pairs.py).

#include <string_view>

namespace tarnwick::text {

// The log-likelihood, in tenths of a bit (0 or less), that `text` is Russian: the sum over each
// run of Russian letters (case ignored, ё as е) of log2 P(letter | the one before), counting the
// run's start and end. Readings of the same bytes in different code pages are compared by it:
// a difference of 10 bits means 1024 times as likely.
int RussianLetterPairScore(std::u32string_view text);

}  // namespace tarnwick::text
