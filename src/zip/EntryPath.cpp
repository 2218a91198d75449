/*
 * Splits stored names into components that stay below the destination, chooses separators by host,
 * and joins components for display.
 */
#include "zip/EntryPath.h"

#include "zip/EntryHost.h"

namespace tarnwick {
namespace {

bool IsDriveLetter(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return false;
    const char letter = name[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::optional<std::vector<std::string>> EntryPathBelowDestination(std::string_view storedName,
                                                                  NameSeparators separators) {
    const char* const separatorSet = separators == NameSeparators::SlashAndBackslash ? "/\\" : "/";
    // One drive prefix is removed before splitting, so "C:foo" becomes "foo"; a "C:" later in the
    // name stays a component.
    if (IsDriveLetter(storedName)) storedName.remove_prefix(2);
    std::vector<std::string> components;
    std::size_t start = 0;
    // The <= lets the text after the last separator, even when empty, be examined; start = end + 1
    // then passes the size and ends the loop. Example: "/a/./b/../c/" yields {a, c}.
    while (start <= storedName.size()) {
        std::size_t end = storedName.find_first_of(separatorSet, start);
        if (end == std::string_view::npos) end = storedName.size();
        const std::string_view component = storedName.substr(start, end - start);
        if (component == "..") {
            // In "a/../../b" the second ".." finds nothing to pop, so the whole name is refused.
            if (components.empty()) return std::nullopt;
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        start = end + 1;
    }
    if (components.empty()) return std::nullopt;
    return components;
}

NameSeparators SeparatorsFor(std::uint8_t host) {
    return BackslashSeparatesFolders(host) ? NameSeparators::SlashAndBackslash
                                           : NameSeparators::SlashOnly;
}

std::string JoinPath(const std::string& destination, const std::vector<std::string>& components) {
    std::string path = destination;
    for (const auto& component : components) {
        // A destination already ending in '/' gets no second one.
        if (path.empty() || path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

}  // namespace tarnwick
