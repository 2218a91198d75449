// One path rule for every engine.

#include <gtest/gtest.h>

#include <tuple>

#include "output/PathPolicy.h"

namespace tarnwick {
namespace {

using Components = std::vector<std::string>;

TEST(PathPolicy, AbsoluteAndDriveNamesLandBelowTheDestination) {
    const PathPolicy backslash{true};
    const PathPolicy slashOnly{};
    const std::vector<std::tuple<const char*, PathPolicy, Components>> cases = {
        {"pics/a.jpg", slashOnly, {"pics", "a.jpg"}},
        {"pics\\a.jpg", backslash, {"pics", "a.jpg"}},
        {"pics\\a.jpg", slashOnly, {"pics\\a.jpg"}},  // a plain character on Unix
        {"C:\\data\\b.txt", backslash, {"data", "b.txt"}},
        {"/etc/passwd", slashOnly, {"etc", "passwd"}},
        {"./a//b/./c", slashOnly, {"a", "b", "c"}},
        {"a/../b", slashOnly, {"b"}},
    };
    for (const auto& [name, policy, expected] : cases) {
        EXPECT_EQ(ComponentsBelowDestination(name, policy), expected) << name;
    }
}

// Both are refused; only a name that climbs is hostile (a ZIP run ends at it), one that names
// nothing costs its entry.
TEST(PathPolicy, RefusesNamesThatClimbOutOrNameNothing) {
    const std::pair<const char*, bool> cases[] = {
        {"../x", true}, {"a/../../x", true}, {"..\\x", true}, {"C:..\\x", true}, {"..", true},
        {"", false},    {"/", false},        {"./", false},   {"C:", false},     {"a/..", false},
    };
    for (const auto& [name, climbs] : cases) {
        EXPECT_FALSE(ComponentsBelowDestination(name, PathPolicy{true}).has_value()) << name;
        EXPECT_EQ(ClimbsAboveDestination(name, PathPolicy{true}), climbs) << name;
    }
    EXPECT_FALSE(ComponentsBelowDestination(std::string_view("a\0b", 3), {}).has_value());
}

TEST(PathPolicy, LinksMustPointInsideTheDestination) {
    const std::tuple<Components, const char*, bool> cases[] = {
        {{"a", "link"}, "b.txt", true},
        {{"a", "link"}, "../b.txt", true},
        {{"a", "link"}, "./c/../../b.txt", false},  // ".." after a name
        {{"a", "link"}, "../../b.txt", false},
        {{"esc"}, "up/..", false},  // "up" may be a link to "." made by the same archive
        {{"link"}, "/etc/passwd", false},
        {{"link"}, "", false},
    };
    for (const auto& [link, target, inside] : cases) {
        EXPECT_EQ(LinkStaysInside(link, target), inside) << link.back() << " -> " << target;
    }
}

TEST(PathPolicy, JoinsUnderTheRootWithOneSeparator) {
    EXPECT_EQ(JoinPath("/", {"a", "b"}), "/a/b");
    EXPECT_EQ(JoinPath("/home/u", {"a"}), "/home/u/a");
}

}  // namespace
}  // namespace tarnwick
