/*
 * Unpacks archives built to escape the destination and checks the filesystem afterwards, not just
 * the reported errors. Each parameterised case names one archive, the prefix of its single
 * expected error, and the exact files that may appear below dest. A directory link inside dest, a
 * fixed absolute path under /tmp and an empty sibling folder show any write that lands elsewhere.
 * Further tests cover an absolute entry name, a link standing where a file is written, set-id
 * bits, and a cancel partway through a file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/CancellingSink.h"
#include "support/TestTrash.h"
#include "zip/RecordedZipJob.h"

namespace tarnwick::testing {
namespace {

// An archive unpacked in <root>/dest beside an empty <root>/outside: whatever the archive holds,
// nothing may appear anywhere but below dest.
struct HostileCase {
    const char* archive;
    // Compared as a prefix through rfind(error, 0) == 0, so case "through-link" only needs the
    // error to start with "Cannot create".
    const char* error;  // the start of the one error text
    // Relative path to content of every regular file below dest, with the archive's own name taken
    // out before comparing.
    std::map<std::string, std::string> written;
};

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchive, WritesNothingOutsideTheDestination) {
    const auto& param = GetParam();
    TempFolder root;
    const fs::path dest = root / "dest";
    const fs::path outside = root / "outside";
    fs::create_directories(dest);
    fs::create_directories(outside);
    // dest/ondisk leads to outside, so an entry written through "ondisk/..." would land there. The
    // checks below require outside to stay empty and ondisk to still be a link.
    fs::create_directory_symlink(outside, dest / "ondisk");
    const fs::path absoluteTarget = "/tmp/tarnwick-absolute-entry.txt";
    // Removed first, so a leftover from an earlier run cannot fail the check that the file does
    // not exist.
    fs::remove(absoluteTarget);

    const auto run = UnpackFixture(param.archive, dest);
    EXPECT_EQ(run->sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    ASSERT_EQ(run->job.errors.size(), 1u);
    EXPECT_EQ(run->job.errors[0].rfind(param.error, 0), 0u) << run->job.errors[0];

    auto written = FilesBelow(dest);
    written.erase(param.archive);
    EXPECT_EQ(written, param.written);
    // Nothing may appear beside dest, e.g. through "..", only the two folders made above.
    EXPECT_EQ(NamesIn(root.Path()), (std::set<std::string>{"dest", "outside"}));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(absoluteTarget));
    EXPECT_TRUE(fs::is_symlink(dest / "ondisk"));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchive,
    ::testing::Values(
        HostileCase{"traversal.zip", "Cannot create a file for the specified platform.", {}},
        HostileCase{"symlink.zip",
                    "These entries were not unpacked: link (the link leads outside the "
                    "destination, to ../outside)",
                    {{"link/pwned.txt", "pwned\n"}}},
        HostileCase{"special.zip",
                    "These entries were not unpacked: fifo (not a regular file), device (not a "
                    "regular file)",
                    {{"setuid.sh", "#!/bin/sh\n"}}},
        HostileCase{"through-link.zip", "Cannot create", {}}),
    [](const auto& info) { return fs::path(info.param.archive).stem().string().substr(0, 7); });

TEST(HostileArchive, AbsoluteNameLandsBelowTheDestination) {
    TempFolder folder;
    fs::remove("/tmp/tarnwick-absolute-entry.txt");
    const auto run = UnpackFixture("absolute.zip", folder.Path());
    EXPECT_TRUE(run->job.errors.empty());
    EXPECT_EQ(ReadFile(folder / "tmp/tarnwick-absolute-entry.txt"), "absolute\n");
    // The leading "/" is dropped, so the entry lands at folder/tmp/... and the real /tmp path
    // stays absent.
    EXPECT_FALSE(fs::exists("/tmp/tarnwick-absolute-entry.txt"));
}

TEST(HostileArchive, MovesALinkAtTheTargetToTheTrashInsteadOfWritingThroughIt) {
    TempFolder root;
    const TestTrash trash(root / "data");
    fs::create_directories(root / "dest");
    fs::create_directories(root / "outside");
    // The link's target does not exist. Writing through it would create victim.txt in outside,
    // which the last check forbids.
    fs::create_symlink(root / "outside/victim.txt", root / "dest/linkfile");
    const auto run = UnpackFixture("over-link.zip", root / "dest");
    EXPECT_TRUE(run->job.errors.empty());
    EXPECT_FALSE(fs::is_symlink(root / "dest/linkfile"));
    EXPECT_EQ(ReadFile(root / "dest/linkfile"), "replaced\n");
    // The trashed item is the original link itself, still naming its old target.
    EXPECT_EQ(fs::read_symlink(trash.Files() / "linkfile"), root / "outside/victim.txt");
    EXPECT_TRUE(fs::is_empty(root / "outside"));
}

TEST(HostileArchive, DropsSetIdBits) {
    TempFolder folder;
    UnpackFixture("special.zip", folder.Path());
    struct stat info {};
    ASSERT_EQ(::stat((folder / "setuid.sh").c_str(), &info), 0);
    // Setuid, setgid and sticky bits must all be cleared, while the file itself stays a regular
    // file.
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID | S_ISVTX), 0u);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// Cancel in the middle of a file whose name already exists: the older file survives, no part
// of the new one stays, and the path the completion deletes after a cancel names nothing the
// run did not write.
TEST(UnpackCancel, InsideAFileKeepsTheOlderFile) {
    TempFolder folder;
    WriteFile(folder / "big.bin", "older");
    fs::copy_file(Fixture("big.zip"), folder / "big.zip");
    JobState job;
    job.sourcePath = (folder / "big.zip").string();
    CancellingSink sink(job, 2);
    UnpackZipWorker(job, sink);

    EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // bytesDone strictly between 0 and totalBytes shows the cancel came partway through the data.
    EXPECT_TRUE(job.cancelRequested);
    EXPECT_GT(job.bytesDone, 0);
    EXPECT_LT(job.bytesDone, job.totalBytes);
    // Does what the completion does after a cancel. If this path named big.bin, the older file
    // would be deleted and the next check would fail.
    if (!job.currentOutputPath.empty()) fs::remove(job.currentOutputPath);
    EXPECT_EQ(ReadFile(folder / "big.bin"), "older");
    EXPECT_EQ(NamesIn(folder.Path()), (std::set<std::string>{"big.bin", "big.zip"}));
}

}  // namespace
}  // namespace tarnwick::testing
