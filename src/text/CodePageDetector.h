#pragma once
// Which legacy code page a set of names was written in. Archives made on Russian, Japanese or
// Chinese systems store names in the system's code page without saying which; all names of one
// archive come from one system, so they are judged together.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::text {

// The code page of `names` (raw bytes) as an iconv name ("CP866", "KOI8-R", "CP932", ...),
// or "UTF-8": the Russian reading (RussianReading.h) when it is clear and uchardet guesses a
// Cyrillic code page or nothing, else uchardet's guess. Nothing when the guess is weak: too few
// non-ASCII bytes to judge, a Latin code page (which uchardet cannot tell from the caller's own
// default), or a name that is not valid in the guessed code page. The caller then keeps its default
// (CP437 for ZIP).
std::optional<std::string> DetectCodePage(const std::vector<std::string>& names);

}  // namespace tarnwick::text
