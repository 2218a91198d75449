// Writing under the destination and nowhere else.

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "RarTestSupport.h"
#include "rar/OutputTree.h"

namespace tarnwick::testing {
namespace {

TEST(OutputTreeTest, StoredNamesThatLeaveTheDestinationAreRefused) {
    // Each stored name is paired with the relative path SafeRelativePath gives, or nullopt for a
    // refusal; "./a//b.txt" shows that "." and empty segments are dropped, and "a/.." names the
    // destination itself, which is refused.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"a/b.txt", "a/b.txt"}, {"./a//b.txt", "a/b.txt"},   {"/etc/passwd", std::nullopt},
        {"../x", std::nullopt}, {"a/../../x", std::nullopt}, {"a/..", std::nullopt},
        {"", std::nullopt},     {".", std::nullopt},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(SafeRelativePath(stored), expected) << stored;
    }
}

TEST(OutputTreeTest, LinksMustPointInsideTheDestination) {
    // Targets resolve from the link's own folder: from a/, "../b.txt" is the top-level b.txt,
    // while "../../b.txt" climbs above the destination.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"a/link", "b.txt", true},
        {"a/link", "../b.txt", true},
        {"a/link", "./c/../../b.txt", false},  // ".." after a name
        {"a/link", "../../b.txt", false},
        {"esc", "up/..", false},  // "up" may be a link to "." made by the same archive
        {"link", "/etc/passwd", false},
        {"link", "", false},
    };
    for (const auto& [link, target, inside] : cases) {
        EXPECT_EQ(LinkStaysInside(link, target), inside) << link << " -> " << target;
    }
}

TEST(OutputTreeTest, AHardLinkNamesOnlyARegularFileThisJobWrote) {
    TempFolder temp;
    OutputTree tree(temp.Path().string());
    // Accepted: from a/ the target ../x is the top-level x.
    ASSERT_TRUE(tree.MakeSymlink("a/l", "../x"));
    EXPECT_FALSE(tree.MakeHardlink("l2", "a/l"));  // it would point at ../x from the top
    // symlink_status also sees a dangling link, so this proves nothing at all was made at l2.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.Path() / "l2")));

    auto file = tree.BeginFile("f.txt");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Commit());
    // Only names passed to NoteWritten may be hard-link targets; not-written.txt below was never
    // noted and is refused.
    tree.NoteWritten("f.txt");
    EXPECT_TRUE(tree.MakeHardlink("g.txt", "f.txt"));
    EXPECT_FALSE(tree.MakeHardlink("h.txt", "not-written.txt"));
}

TEST(OutputTreeTest, LongNamesFitTheirTemporaryName) {
    TempFolder temp;
    OutputTree tree(temp.Path().string());
    // 250 bytes leaves little room under the usual 255-byte name limit for any temporary name
    // BeginFile derives from it.
    const std::string name(250, 'n');
    auto file = tree.BeginFile(name);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Commit());
    EXPECT_TRUE(fs::exists(temp.Path() / name));
}

TEST(OutputTreeTest, NeverWritesThroughASymbolicLinkOnDisk) {
    TempFolder temp;
    const fs::path destination = temp.Path() / "dest";
    const fs::path outside = temp.Path() / "outside";
    fs::create_directories(destination);
    fs::create_directories(outside);
    // dest/sub leads outside; both calls below must refuse rather than follow it, which
    // fs::is_empty on outside confirms.
    fs::create_directory_symlink(outside, destination / "sub");
    OutputTree tree(destination.string());
    EXPECT_EQ(tree.BeginFile("sub/x.txt"), nullptr);
    EXPECT_FALSE(tree.MakeSymlink("sub/link", "x"));
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(OutputTreeTest, AFileReplacesItsTargetOnlyWhenCommitted) {
    TempFolder temp;
    std::ofstream(temp.Path() / "a.txt") << "before";
    OutputTree tree(temp.Path().string());
    {
        auto file = tree.BeginFile("a.txt");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->Write("after", 5));
    }  // abandoned: the temporary goes, the old file stays
    std::ifstream kept(temp.Path() / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "before");
    // Only a.txt remains, so the abandoned write left no temporary behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 1);
    auto file = tree.BeginFile("a.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->Write("after", 5));
    EXPECT_TRUE(file->Commit());
    std::ifstream replaced(temp.Path() / "a.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "after");
}

TEST(OutputTreeTest, AHardLinkOnlyToAFileThisTreeWrote) {
    TempFolder temp;
    std::ofstream(temp.Path() / "old.txt") << "old";
    OutputTree tree(temp.Path().string());
    // old.txt exists, but this tree never wrote it.
    EXPECT_FALSE(tree.MakeHardlink("link.txt", "old.txt"));
    tree.NoteWritten("old.txt");
    EXPECT_TRUE(tree.MakeHardlink("link.txt", "old.txt"));
}

}  // namespace
}  // namespace tarnwick::testing
