#pragma once
// Where below the destination a stored name is written, and which link targets stay inside it.
// One rule for every engine:
// - a leading drive ("C:") and leading separators are dropped, so an absolute name lands below
//   the destination, as unzip, unrar and bsdtar write it: nothing is lost and nothing escapes;
// - "." and empty components are skipped, ".." steps back one component within the name, and a
//   name that climbs above the destination is refused: it can only be hostile.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct PathPolicy {
    // '\' separates folders too. ZIP entries made on MS-DOS and Windows store their folders with
    // it, so the ZIP adapter sets this for entries of those hosts. A Unix-made name and every
    // RAR name may hold '\' as an ordinary character (the RAR header reader already turns the
    // separators of RAR 1.5-4.x Windows names into '/').
    bool backslashSeparatesFolders = false;
};

// The components (folders, then the entry's own name) of a stored name below the destination,
// or nothing when the name climbs above it or names nothing at all.
std::optional<std::vector<std::string>> ComponentsBelowDestination(std::string_view storedName,
                                                                   const PathPolicy& policy);

// True when the stored name climbs above the destination: a ".." with no folder of the name
// left to step back from. Such a name can only be hostile; one that merely names nothing ("",
// ".", "a/..") is not.
bool ClimbsAboveDestination(std::string_view storedName, const PathPolicy& policy);

// True when a symbolic link at `link` (components below the destination) pointing at `target`
// stays inside the destination. The target must be relative, and a ".." may only lead it: after
// a name, ".." would climb out of that name, which may itself be a link.
bool LinkStaysInside(const std::vector<std::string>& link, std::string_view target);

// The destination joined with the components by '/', as shown to the user.
std::string JoinPath(const std::string& destination, const std::vector<std::string>& components);

}  // namespace tarnwick
