// The fuzz harness's own files: it must clean up whatever an archive made, as deep as the unpack
// run can make it, or every later run of the targets stops at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz/FuzzFiles.h"
#include "support/TempFolder.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {
namespace {

// A tree below `folder` deeper than PATH_MAX, made one level at a time as the unpack run makes
// it, with a file, a read-only folder and a link to `outside` at the bottom.
void MakeDeepTree(const fs::path& folder, const fs::path& outside) {
    int current = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(current, 0);
    for (int level = 0; level < PATH_MAX / 4 + 10; ++level) {
        ASSERT_EQ(::mkdirat(current, "abc", 0700), 0);
        const int next = ::openat(current, "abc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        ASSERT_GE(next, 0);
        current = next;
    }
    const int file = ::openat(current, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0400);
    ::close(file);
    ASSERT_EQ(::mkdirat(current, "locked", 0), 0);
    ASSERT_EQ(::symlinkat(outside.c_str(), current, "link"), 0);
    ::close(current);
}

TEST(FuzzFiles, EmptiesATreeDeeperThanPathMaxAndKeepsWhatLinksLeadTo) {
    TempFolder temp;
    WriteFile(temp / "outside/kept.txt", "kept");
    fs::create_directory(temp / "tree");
    MakeDeepTree(temp / "tree", temp / "outside");
    if (::testing::Test::HasFatalFailure()) return;

    fuzz::EmptyFolder((temp / "tree").string());

    EXPECT_TRUE(fs::is_directory(temp / "tree"));
    EXPECT_TRUE(fs::is_empty(temp / "tree"));
    EXPECT_EQ(ReadFile(temp / "outside/kept.txt"), "kept");
}

}  // namespace
}  // namespace tarnwick::testing
