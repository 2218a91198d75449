#include <gtest/gtest.h>

#include "zip/EntryPath.h"

namespace tarnwick {
namespace {

using Components = std::vector<std::string>;

TEST(EntryPath, StaysBelowTheDestination) {
    const std::vector<std::pair<const char*, Components>> cases = {
        {"pics/a.jpg", {"pics", "a.jpg"}},      {"pics\\a.jpg", {"pics", "a.jpg"}},
        {"C:\\data\\b.txt", {"data", "b.txt"}}, {"/etc/passwd", {"etc", "passwd"}},
        {"./a//b/./c", {"a", "b", "c"}},        {"a/../b", {"b"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(EntryPathBelowDestination(name), expected) << name;
    }
}

TEST(EntryPath, RefusesNamesThatClimbOutOrNameNothing) {
    for (const char* name : {"../x", "a/../../x", "..\\x", "C:..\\x", "", "/", "./", "C:"}) {
        EXPECT_FALSE(EntryPathBelowDestination(name).has_value()) << name;
    }
}

TEST(EntryPath, JoinsUnderTheRootWithOneSeparator) {
    EXPECT_EQ(JoinPath("/", {"a", "b"}), "/a/b");
    EXPECT_EQ(JoinPath("/home/u", {"a"}), "/home/u/a");
}

}  // namespace
}  // namespace tarnwick
