// A file another writer made by its path takes its target's name: whatever holds the name is set
// aside first (a folder stays and refuses it), and nothing is left under the hidden name.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "output/OutputFailure.h"
#include "output/PlaceWhenComplete.h"
#include "support/TempFolder.h"
#include "support/TestTrash.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {
namespace {

// The bytes written under the hidden name. One case also puts them at the target, so the placement
// meets a file with the very same content.
constexpr const char* kNew = "the new archive";

using Listing = std::map<std::string, std::string>;

// One row per thing that can hold the target name. The folder and trash listings are written as
// TreeBelow reports them: a link appears as "link to <target>" and a folder as "folder".
struct PlaceCase {
    const char* label;
    std::function<void(const fs::path& folder)> before;  // what lies at "notes.zip" first
    Listing folder;                                      // afterwards
    Listing trash;
    bool setAside;  // the older thing is returned
    // The errno carried by the OutputError; EISDIR is expected when a folder holds the name.
    int error;      // 0: the new file takes the name
};

// Lets gtest name a failing row by its label.
void PrintTo(const PlaceCase& row, std::ostream* out) {
    *out << row.label;
}

class PlaceWhenCompleteTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceWhenCompleteTest, TakesTheNameWithoutLosingWhatHeldIt) {
    const PlaceCase& row = GetParam();
    TempFolder temp;
    // The trash that trash.Files() later reads back lives under this test's own folder.
    const TestTrash trash(temp / "data");
    const fs::path folder = temp / "out";
    fs::create_directories(folder);
    // This file lies outside "out". The link case points at it, and the last check shows that
    // setting the link aside leaves it untouched.
    WriteFile(temp / "elsewhere.txt", "a person's file");
    row.before(folder);
    const std::string target = (folder / "notes.zip").string();

    // The name must sit in the target's folder, start with ".notes.zip." and be free.
    // symlink_status makes even a dangling link there count as taken.
    const std::string written = FreeNameBeside(target);
    EXPECT_EQ(fs::path(written).parent_path(), folder);
    EXPECT_EQ(fs::path(written).filename().string().rfind(".notes.zip.", 0), 0u) << written;
    EXPECT_FALSE(fs::exists(fs::symlink_status(written)));
    WriteFile(written, kNew);

    // Stays empty when nothing was set aside: either nothing held the name, or identical bytes
    // were simply replaced.
    std::optional<SetAsideFile> older;
    int error = 0;
    // Only a failure at the WriteFile step for the target path is accepted; its errno is kept for
    // comparison with the row.
    try {
        older = PlaceWhenComplete(written, target);
    } catch (const OutputError& failure) {
        EXPECT_EQ(failure.Failure().step, OutputStep::WriteFile);
        EXPECT_EQ(failure.Failure().path, target);
        error = failure.Failure().error;
    }
    EXPECT_EQ(error, row.error);
    EXPECT_EQ(older.has_value(), row.setAside);
    if (older) {
        EXPECT_EQ(older->originalPath, target);
    }
    // Every expected listing holds only "notes.zip". The hidden name is therefore gone in every
    // case, including the refused one.
    EXPECT_EQ(TreeBelow(folder), row.folder);
    EXPECT_EQ(TreeBelow(trash.Files()), row.trash);
    EXPECT_EQ(ReadFile(temp / "elsewhere.txt"), "a person's file");
}

// Five rows: nothing there, an older file, the same bytes, a link and a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaceWhenCompleteTest,
    ::testing::Values(
        PlaceCase{"NothingThere", [](const fs::path&) {}, {{"notes.zip", kNew}}, {}, false, 0},
        PlaceCase{"AnOlderFileGoesToTheTrash",
                  [](const fs::path& folder) { WriteFile(folder / "notes.zip", "older"); },
                  {{"notes.zip", kNew}},
                  {{"notes.zip", "older"}},
                  true,
                  0},
        PlaceCase{"TheSameBytesAreSimplyReplaced",
                  [](const fs::path& folder) { WriteFile(folder / "notes.zip", kNew); },
                  {{"notes.zip", kNew}},
                  {},
                  false,
                  0},
        PlaceCase{"ALinkGoesItselfAndItsTargetStays",
                  [](const fs::path& folder) {
                      // The target is relative: from out/notes.zip, "../elsewhere.txt" resolves to
                      // the file written above.
                      fs::create_symlink("../elsewhere.txt", folder / "notes.zip");
                  },
                  {{"notes.zip", kNew}},
                  {{"notes.zip", "link to ../elsewhere.txt"}},
                  true,
                  0},
        PlaceCase{"AFolderStaysAndRefusesTheName",
                  [](const fs::path& folder) { fs::create_directory(folder / "notes.zip"); },
                  {{"notes.zip", "folder"}},
                  {},
                  false,
                  EISDIR}),
    [](const auto& info) { return std::string(info.param.label); });

// A target whose folder does not exist makes FreeNameBeside throw at the CreateFile step with
// ENOENT, instead of returning a name.
TEST(FreeNameBeside, AFolderThatIsNotThereTakesNoName) {
    TempFolder temp;
    const std::string target = (temp / "missing" / "notes.zip").string();
    try {
        FreeNameBeside(target);
        ADD_FAILURE() << "a name was made";
    } catch (const OutputError& failure) {
        EXPECT_EQ(failure.Failure().step, OutputStep::CreateFile);
        EXPECT_EQ(failure.Failure().path, target);
        EXPECT_EQ(failure.Failure().error, ENOENT);
    }
}

}  // namespace
}  // namespace tarnwick::testing
