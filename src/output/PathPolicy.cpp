/*
 * Reduces stored names to components below the destination and checks symbolic link targets,
 * working only on the text of the names. A drive prefix is dropped, empty and "." parts are
 * skipped, and ".." pops a component; a ".." with nothing left to pop means the name climbs.
 */
#include "output/PathPolicy.h"

namespace tarnwick {
namespace {

bool StartsWithDrive(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return false;
    const char letter = name[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

std::vector<std::string_view> Split(std::string_view path, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Using <= keeps a trailing empty part, so "a/" gives {"a",""} and "" gives {""}; the callers
    // skip such parts.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(separators, start);
        if (end == std::string_view::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The components of a stored name below the destination; `climbs` tells a name that leads above
// the destination from one that names nothing.
struct NameWalk {
    std::vector<std::string> components;
    bool climbs = false;
};

NameWalk WalkName(std::string_view storedName, const PathPolicy& policy) {
    NameWalk walk;
    if (StartsWithDrive(storedName)) storedName.remove_prefix(2);
    for (const auto part : Split(storedName, policy.backslashSeparatesFolders ? "/\\" : "/")) {
        // ".." is applied as it is met, so "a/../../b" climbs at its second ".." even though it
        // would end below the destination.
        if (part == "..") {
            if (walk.components.empty()) {
                walk.climbs = true;
                return walk;
            }
            walk.components.pop_back();
        } else if (!part.empty() && part != ".") {
            walk.components.emplace_back(part);
        }
    }
    return walk;
}

}  // namespace

std::optional<std::vector<std::string>> ComponentsBelowDestination(std::string_view storedName,
                                                                   const PathPolicy& policy) {
    if (storedName.find('\0') != std::string_view::npos) return std::nullopt;
    NameWalk walk = WalkName(storedName, policy);
    if (walk.climbs || walk.components.empty()) return std::nullopt;
    return std::move(walk.components);
}

bool ClimbsAboveDestination(std::string_view storedName, const PathPolicy& policy) {
    return WalkName(storedName, policy).climbs;
}

bool LinkStaysInside(const std::vector<std::string>& link, std::string_view target) {
    if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) {
        return false;
    }
    // depth counts the folders holding the link: for {"a","b","l"} it is 2, so "../../x" stays
    // inside and "../../../x" does not.
    std::size_t depth = link.empty() ? 0 : link.size() - 1;  // the folders holding the link
    bool descending = false;
    for (const auto part : Split(target, "/")) {
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Once a named part has been passed, any later ".." is refused, so "x/../y" fails even
            // though it would stay inside.
            if (descending || depth == 0) return false;
            --depth;
        } else {
            descending = true;
        }
    }
    return true;
}

std::string JoinPath(const std::string& destination, const std::vector<std::string>& components) {
    std::string path = destination;
    for (const auto& component : components) {
        // A '/' is added only when the path does not already end in one, so destination "/" gives
        // "/a", not "//a".
        if (path.empty() || path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

}  // namespace tarnwick
