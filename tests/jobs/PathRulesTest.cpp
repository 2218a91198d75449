/*
 * Table tests for the path helpers in both Windows and Posix separator styles, plus IsFolder
 * against a real temporary folder and FitTextToWidth with injected measuring functions.
 * ExpectTable applies one helper in one style to each input and expected pair, and names the input
 * that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "jobs/PathRules.h"

namespace tarnwick {
namespace {

struct PathCase {
    const char* input;
    const char* expected;
};

using PathFunction = std::string (*)(std::string_view, PathStyle);

void ExpectTable(PathFunction function, PathStyle style, std::initializer_list<PathCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(function(c.input, style), c.expected) << "input: " << c.input;
    }
}

TEST(PathRules, ExtensionOf) {
    // ExtensionOf takes the text after the last dot, lower-cased, without checking for separators.
    // A dotted folder holding an extensionless file therefore yields the rest of the path. A
    // trailing dot or no dot gives empty.
    const PathCase cases[] = {{R"(C:\a\Archive.ZIP)", "zip"},
                              {R"(C:\a\archive)", ""},
                              {R"(C:\a\archive.)", ""},
                              {R"(C:\a\x.tar.gz)", "gz"},
                              {R"(C:\old.files\archive)", R"(files\archive)"},
                              {"/home/u/B.RAR", "rar"},
                              {"/old.files/archive", "files/archive"}};
    for (const auto& c : cases) EXPECT_EQ(ExtensionOf(c.input), c.expected) << c.input;
}

TEST(PathRules, FolderOfWindows) {
    // A file directly under a drive keeps the drive's separator, "C:\". A UNC path stops at the
    // share. A lone leading separator yields empty.
    ExpectTable(FolderOf, PathStyle::Windows,
                {{R"(C:\dir\f.zip)", R"(C:\dir)"},
                 {R"(C:\f.zip)", R"(C:\)"},
                 {"f.zip", ""},
                 {R"(\\srv\share\f.zip)", R"(\\srv\share)"},
                 {R"(C:\dir\)", R"(C:\dir)"},
                 {R"(\f.zip)", ""}});
}

TEST(PathRules, FolderOfPosix) {
    // Posix style treats backslashes as ordinary characters, so a Windows path has no folder.
    ExpectTable(FolderOf, PathStyle::Posix,
                {{"/dir/f.zip", "/dir"},
                 {"/f.zip", "/"},
                 {"f.zip", ""},
                 {"/dir/", "/dir"},
                 {R"(C:\dir\f.zip)", ""}});
}

TEST(PathRules, FileNameOf) {
    ExpectTable(FileNameOf, PathStyle::Windows,
                {{R"(C:\dir\f.zip)", "f.zip"}, {"f.zip", "f.zip"}, {R"(C:\dir\)", ""}});
    ExpectTable(FileNameOf, PathStyle::Posix,
                {{"/dir/f.zip", "f.zip"}, {"f.zip", "f.zip"}, {"/dir/", ""}, {"a\\b", "a\\b"}});
}

TEST(PathRules, WithoutExtension) {
    // Only the last dot of the last component counts. Whitespace before that dot goes with the
    // extension ("report .txt" gives "report"). A dot-file loses its whole name.
    ExpectTable(WithoutExtension, PathStyle::Windows,
                {{R"(C:\dir\report.txt)", R"(C:\dir\report)"},
                 {R"(C:\dir\README)", R"(C:\dir\README)"},
                 {R"(C:\my.dir\README)", R"(C:\my.dir\README)"},
                 {R"(C:\dir\a.b.c)", R"(C:\dir\a.b)"},
                 {R"(C:\dir\report .txt)", R"(C:\dir\report)"},
                 {R"(C:\dir\.profile)", R"(C:\dir\)"}});
    ExpectTable(WithoutExtension, PathStyle::Posix,
                {{"/dir/report.txt", "/dir/report"},
                 {"/my.dir/README", "/my.dir/README"},
                 {"/dir/report \t.txt", "/dir/report"},
                 {"/dir/.profile", "/dir/"}});
}

TEST(PathRules, SourceParentOf) {
    // One trailing separator is ignored. "C:\dir" gives "C:" with no separator; a root or a bare
    // name gives empty; Posix "/dir" also gives empty rather than "/".
    ExpectTable(SourceParentOf, PathStyle::Windows,
                {{R"(C:\a\b)", R"(C:\a)"},
                 {R"(C:\a\b\)", R"(C:\a)"},
                 {R"(C:\dir)", "C:"},
                 {R"(C:\)", ""},
                 {R"(\\srv\share\dir)", R"(\\srv\share)"},
                 {"name", ""},
                 {"", ""}});
    ExpectTable(SourceParentOf, PathStyle::Posix,
                {{"/a/b", "/a"}, {"/a/b/", "/a"}, {"/dir", ""}, {"/", ""}, {"name", ""}, {"", ""}});
}

TEST(PathRules, FolderProbeAddsSeparatorToUncOnly) {
    // Only a Windows UNC share that lacks a trailing separator gains one. Other paths come back
    // unchanged.
    EXPECT_EQ(FolderProbeOf(R"(\\srv\share)", PathStyle::Windows), R"(\\srv\share\)");
    EXPECT_EQ(FolderProbeOf(R"(\\srv\share\)", PathStyle::Windows), R"(\\srv\share\)");
    EXPECT_EQ(FolderProbeOf(R"(C:\dir\)", PathStyle::Windows), R"(C:\dir\)");
    EXPECT_EQ(FolderProbeOf("//srv/share", PathStyle::Posix), "//srv/share");
}

TEST(PathRules, IsFolderAsksTheFileSystem) {
    const auto folder = std::filesystem::temp_directory_path() / "tarnwick-isfolder";
    std::filesystem::create_directories(folder);
    const auto file = folder / "file.txt";
    std::ofstream(file) << "x";
    // A trailing separator on an existing folder still counts. An empty path or a missing entry
    // gives false.
    EXPECT_TRUE(IsFolder(folder.string()));
    EXPECT_TRUE(IsFolder(folder.string() + "/"));
    EXPECT_FALSE(IsFolder(file.string()));
    EXPECT_FALSE(IsFolder(""));
    EXPECT_FALSE(IsFolder((folder / "missing").string()));
    std::filesystem::remove_all(folder);
}

// One width unit per byte, so a candidate's width equals its length.
int OneUnitPerByte(const std::string& text) {
    return static_cast<int>(text.size());
}

TEST(PathRules, FitTextToWidthKeepsTextThatFits) {
    EXPECT_EQ(FitTextToWidth("abcdefghij", 10, OneUnitPerByte), "abcdefghij");
}

TEST(PathRules, FitTextToWidthTriesCandidatesFromTheLongest) {
    std::vector<std::string> tried;
    const auto measure = [&](const std::string& text) {
        tried.push_back(text);
        return OneUnitPerByte(text);
    };
    // Width 7: candidates keep equal head and tail around "...", shrinking 5+5, 4+4, 3+3, until
    // 2+3+2 = 7 units fits.
    EXPECT_EQ(FitTextToWidth("abcdefghij", 7, measure), "ab...ij");
    // Each candidate is measured once by the loop condition (the input twice: the early test and
    // the first loop test).
    const std::vector<std::string> expected = {"abcdefghij",  "abcdefghij",  "abcde...fghij",
                                               "abcd...ghij", "abcd...ghij", "abc...hij",
                                               "abc...hij",   "ab...ij"};
    EXPECT_EQ(tried, expected);
}

TEST(PathRules, FitTextToWidthNarrowerThanEllipsis) {
    // When even "..." alone is wider than the room, a negative room included, the result is the
    // bare ellipsis.
    EXPECT_EQ(FitTextToWidth("abcdefghij", 2, OneUnitPerByte), "...");
    EXPECT_EQ(FitTextToWidth("abcdefghij", -1, OneUnitPerByte), "...");
}

TEST(PathRules, FitTextToWidthNeverCutsInsideACharacter) {
    // "ääääää": six two-byte characters, one unit each.
    const std::string text = "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4";
    const auto characters = [](const std::string& t) {
        int count = 0;
        // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character is
        // one unit however many bytes it takes.
        for (unsigned char c : t) count += (c & 0xC0) != 0x80;
        return count;
    };
    // Five units leave one character on each side of "...". The cut lands between two-byte
    // sequences, never inside one.
    EXPECT_EQ(FitTextToWidth(text, 5, characters), "\xC3\xA4...\xC3\xA4");
}

}  // namespace
}  // namespace tarnwick
