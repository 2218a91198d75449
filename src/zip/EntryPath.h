#pragma once
// Where below the destination folder an entry's stored name may be written.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Which characters separate folders in a stored name: '/' always; '\' too in names from
// MS-DOS and Windows hosts, while elsewhere it is a character of the file's name.
enum class NameSeparators { SlashOnly, SlashAndBackslash };

// Splits a stored name into the folder and file components it is written to below the
// destination. A leading drive ("C:") and leading separators are dropped, so an absolute name
// lands below the destination; "." and empty components are skipped and ".." steps back one
// component. Returns nothing when the name climbs above the destination or names no file at all.
std::optional<std::vector<std::string>> EntryPathBelowDestination(std::string_view storedName,
                                                                  NameSeparators separators);

// How names from an archive's `host` (its "made by" system) are split.
NameSeparators SeparatorsFor(std::uint8_t host);

// The destination joined with the components by '/', as shown to the user.
std::string JoinPath(const std::string& destination, const std::vector<std::string>& components);

}  // namespace tarnwick
