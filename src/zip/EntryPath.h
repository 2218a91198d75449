#pragma once
// Where below the destination folder an entry's stored name may be written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Splits a stored name (UTF-8) into the folder and file components it is written to below the
// destination. Both '/' and '\' separate; a leading drive ("C:") and leading separators are
// dropped, so an absolute name lands below the destination; "." and empty components are
// skipped and ".." steps back one component. Returns nothing when the name climbs above the
// destination or names no file at all.
std::optional<std::vector<std::string>> EntryPathBelowDestination(std::string_view storedName);

// The destination joined with the components by '/', as shown to the user.
std::string JoinPath(const std::string& destination, const std::vector<std::string>& components);

}  // namespace tarnwick
