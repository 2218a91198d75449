// The scratch space: where it goes, who may enter it, and that it leaves nothing behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "output/ScratchSpace.h"
#include "support/TempFolder.h"
#include "support/TemporaryFilesIn.h"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the set-id and sticky bits along with the permissions. A path that cannot be stat-ed gives
// 0, so it never matches 0700.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// In the "missing" row the destination folder does not exist, so asking for a place beside it must
// fall back to the temporary folder.
TEST(ScratchSpaceTest, GoesBesideTheDestinationWhenAskedAndItCanElseToTheTemporaryFolder) {
    struct Case {
        const char* label;
        const char* destination;  // under the test's folder
        bool askBeside;
        bool besideDestination;
    } cases[] = {
        {"beside", "out", true, true},
        {"temporary folder", "out", false, false},
        {"no such folder", "missing", true, false},
    };
    // Each row gets its own temp folder, so leftovers from one row cannot make another pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        fs::create_directory(temp / "out");
        // Makes temp/tmp the temporary folder for this scope, which the parent check below expects
        // when the scratch space does not go beside.
        const TemporaryFilesIn tmpdir(temp / "tmp");
        fs::path made;
        {
            const auto scratch = ScratchSpace::Make((temp / c.destination).string(), c.askBeside);
            ASSERT_NE(scratch, nullptr);
            made = scratch->Path();
            EXPECT_EQ(made.parent_path(), c.besideDestination ? temp / "out" : temp / "tmp");
            // Only the owner may enter the scratch space or the folders made in it.
            EXPECT_EQ(ModeOf(made), 0700u);
            const auto copy = scratch->MakeFolder("plain");
            ASSERT_TRUE(copy);
            EXPECT_EQ(ModeOf(*copy), 0700u);
            // A second folder of the same name is refused rather than shared.
            EXPECT_FALSE(scratch->MakeFolder("plain"));  // never two copies in one folder
            // A file left inside means the cleanup must remove contents, not only empty folders.
            std::ofstream(*copy + "/volume.rar") << "data";
        }
        // Once the scratch space is destroyed, neither the destination nor the temporary folder
        // keeps anything.
        EXPECT_FALSE(fs::exists(made));
        EXPECT_TRUE(fs::is_empty(temp / "out"));
        EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    }
}

}  // namespace
}  // namespace tarnwick::testing
