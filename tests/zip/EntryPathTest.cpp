/*
 * Checks how an entry name becomes a list of path components that stay below the destination. The
 * archive's host byte picks the separators. A leading root or drive prefix is removed, "." and
 * empty parts are dropped, and ".." either removes the component before it or gets the name
 * refused. JoinPath then places the components under a root.
 */
#include <gtest/gtest.h>

#include "zip/EntryPath.h"

namespace tarnwick {
namespace {

using Components = std::vector<std::string>;
constexpr auto kWindows = NameSeparators::SlashAndBackslash;
constexpr auto kUnix = NameSeparators::SlashOnly;

// Each name is traced to its components, e.g. "a/../b": "a" is kept, ".." removes it, and only "b"
// is left.
TEST(EntryPath, StaysBelowTheDestination) {
    const std::vector<std::pair<const char*, Components>> cases = {
        {"pics/a.jpg", {"pics", "a.jpg"}},      {"pics\\a.jpg", {"pics", "a.jpg"}},
        {"C:\\data\\b.txt", {"data", "b.txt"}}, {"/etc/passwd", {"etc", "passwd"}},
        {"./a//b/./c", {"a", "b", "c"}},        {"a/../b", {"b"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(EntryPathBelowDestination(name, kWindows), expected) << name;
    }
}

TEST(EntryPath, RefusesNamesThatClimbOutOrNameNothing) {
    // In "a/../../x" the second ".." has nothing left to remove, so the name is refused. "", "/",
    // "./" and "C:" reduce to no components at all.
    for (const char* name : {"../x", "a/../../x", "..\\x", "C:..\\x", "", "/", "./", "C:"}) {
        EXPECT_FALSE(EntryPathBelowDestination(name, kWindows).has_value()) << name;
    }
    // Only the forms without a backslash or a drive are checked here, since under SlashOnly those
    // are plain names.
    for (const char* name : {"../x", "a/../../x", "", "/"}) {
        EXPECT_FALSE(EntryPathBelowDestination(name, kUnix).has_value()) << name;
    }
}

// On Unix a backslash is a character of the name, so "..\x" is a file called that.
TEST(EntryPath, InUnixNamesABackslashBelongsToTheName) {
    const std::vector<std::pair<const char*, Components>> cases = {
        {"back\\slash.txt", {"back\\slash.txt"}},
        {"dir/a\\b", {"dir", "a\\b"}},
        {"..\\x", {"..\\x"}},
        {"dir\\", {"dir\\"}},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(EntryPathBelowDestination(name, kUnix), expected) << name;
    }
}

TEST(EntryPath, OnlyMsDosOs2AndWindowsHostsSplitAtBackslashes) {
    // These are host codes from the zip format's "version made by" byte: 0 MS-DOS, 6 OS/2 HPFS, 10
    // NTFS and 14 VFAT.
    for (const std::uint8_t host : {0, 6, 10, 14}) {
        EXPECT_EQ(SeparatorsFor(host), kWindows) << int(host);
    }
    for (const std::uint8_t host : {3, 7, 19, 11, 1})
        EXPECT_EQ(SeparatorsFor(host), kUnix) << int(host);
}

TEST(EntryPath, JoinsUnderTheRootWithOneSeparator) {
    // With a root of "/", the components are appended with no doubled slash, giving "/a/b" rather
    // than "//a/b".
    EXPECT_EQ(JoinPath("/", {"a", "b"}), "/a/b");
    EXPECT_EQ(JoinPath("/home/u", {"a"}), "/home/u/a");
}

}  // namespace
}  // namespace tarnwick
