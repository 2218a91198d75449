// The RAR worker with a password: encrypted archives written by our fixture writer (checked
// against an independent extractor in the crypto tests) unpack with the right password, and a
// wrong or missing one ends in the password messages with nothing left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "FixtureKinds.h"
#include "TestFolders.h"
#include "rar/UnpackRarWorker.h"
#include "support/RecordingSink.h"

namespace tarnwick {
namespace {

using testing::FixtureKind;
using testing::FixtureKinds;
using testing::ScratchFolder;

struct RunResult {
    std::vector<MessageId> messages;
    std::vector<std::string> errors;
};

RunResult Unpack(const std::string& archive, const std::string& password) {
    JobState job;
    job.sourcePath = archive;
    job.password = password;
    testing::RecordingSink sink(job);
    UnpackRarWorker(job, sink);
    return {sink.messages, job.errors};
}

std::set<std::string> FolderListing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(std::filesystem::relative(item.path(), folder).string());
    }
    return names;
}

class RarPassword : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(RarPassword, RightPasswordUnpacksTheFiles) {
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(GetParam().recipe, scratch.path(), "secret");
    // Started from the last volume: the worker finds the first one itself.
    const RunResult result = Unpack(volumes.back(), testing::kFixturePassword);
    EXPECT_EQ(result.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    auto files = testing::FilesUnder(scratch.path());
    for (const auto& volume : volumes) files.erase(std::filesystem::path(volume).filename());
    EXPECT_EQ(files, testing::Expected(GetParam().recipe));
}

TEST_P(RarPassword, WrongOrMissingPasswordLeavesNothingBehind) {
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(GetParam().recipe, scratch.path(), "secret");
    const auto before = FolderListing(scratch.path());

    const RunResult wrong = Unpack(volumes.front(), "not the password");
    EXPECT_EQ(wrong.messages, std::vector<MessageId>{UWM_WRONG_PASSWORD});
    const RunResult missing = Unpack(volumes.front(), "");
    EXPECT_EQ(missing.messages, std::vector<MessageId>{UWM_NEED_PASSWORD});

    EXPECT_EQ(FolderListing(scratch.path()), before);
    for (const auto& error : wrong.errors) {
        EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
    }
}

// Every kind: their entries are stored, so our own reader takes them (RarStoredReadTest.cpp has
// the volume edges). libarchive 3.6, which read the RAR 5.0 sets before, loses the entry that
// follows one ending exactly at a volume's end, and fails the checksum of that entry when the
// one before ends a byte short of it; sets where entries end mid-volume, such as one file over ten
// volumes, it reads.
INSTANTIATE_TEST_SUITE_P(Kinds, RarPassword, ::testing::ValuesIn(FixtureKinds()),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace tarnwick
