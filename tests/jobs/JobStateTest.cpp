/*
 * Pins down what a fresh JobState holds, which fields ResetJobState clears and which it keeps, and
 * that WipePassword zeroes the password's characters before emptying the string.
 */
#include <gtest/gtest.h>

#include "jobs/JobState.h"

namespace tarnwick {
namespace {

TEST(JobState, StartsEmpty) {
    JobState job;
    EXPECT_TRUE(job.sourcePath.empty());
    EXPECT_FALSE(job.interactive);
    EXPECT_FALSE(job.createZip);
    EXPECT_FALSE(job.cancelRequested);
    EXPECT_FALSE(job.passwordRejected);
    EXPECT_TRUE(job.errors.empty());
    EXPECT_EQ(job.bytesDone, 0);
    EXPECT_EQ(job.totalBytes, 0);
}

// Cancel flag, messages and every output path are per-run results and are cleared. Source, mode
// flags, password, rejection flag and byte counts survive the reset.
TEST(JobState, ResetClearsResultsAndKeepsInputsAndCounts) {
    JobState job;
    job.sourcePath = "/a/b.zip";
    job.interactive = true;
    job.createZip = true;
    job.cancelRequested = true;
    job.password = "secret";
    job.passwordRejected = true;
    job.errors = {"one", "two"};
    job.notices = {"three"};
    job.zipPath = "/a/b.zip";
    job.resultPath = "/a/first";
    job.currentOutputPath = "/a/last";
    job.sourceParentPath = "/a";
    job.bytesDone = 7;
    job.totalBytes = 9;

    ResetJobState(job);

    EXPECT_FALSE(job.cancelRequested);
    EXPECT_TRUE(job.errors.empty());
    EXPECT_TRUE(job.notices.empty());
    EXPECT_TRUE(job.zipPath.empty());
    EXPECT_TRUE(job.resultPath.empty());
    EXPECT_TRUE(job.currentOutputPath.empty());
    EXPECT_TRUE(job.sourceParentPath.empty());

    EXPECT_EQ(job.sourcePath, "/a/b.zip");
    EXPECT_TRUE(job.interactive);
    EXPECT_TRUE(job.createZip);
    EXPECT_EQ(job.password, "secret");
    EXPECT_TRUE(job.passwordRejected);
    EXPECT_EQ(job.bytesDone, 7);
    EXPECT_EQ(job.totalBytes, 9);
}

TEST(JobState, WipePasswordOverwritesTheBytes) {
    // The length goes beyond typical small-string capacity, so the characters sit in a separate
    // buffer. Reading through bytes after WipePassword relies on clear() not releasing that
    // buffer.
    std::string password = "a long enough password to live on the heap";
    const char* bytes = password.data();
    const std::size_t length = password.size();
    WipePassword(password);
    EXPECT_TRUE(password.empty());
    // Clearing keeps the buffer, so the old bytes can be inspected in place.
    EXPECT_EQ(std::string(bytes, length), std::string(length, '\0'));
}

}  // namespace
}  // namespace tarnwick
