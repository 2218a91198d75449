// PPMd entries are decoded by libarchive in the engine host: one host for all of an archive's
// PPMd entries, its address space bounded by the model the entry declares.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "host/EngineHost.h"
#include "host/EngineMemory.h"
#include "host/EngineProcess.h"
#include "host/EngineStream.h"
#include "zip/LibarchiveZipStream.h"
#include "zip/RecordedZipJob.h"

namespace tarnwick::testing {
namespace {

std::atomic<int> g_hostsEnded = 0;
std::atomic<bool> g_hostKilledBySandbox = false;

class PpmdEngine : public ::testing::Test {
protected:
    void SetUp() override {
        g_hostsEnded = 0;
        g_hostKilledBySandbox = false;
        SetEngineHostEndObserver([](int status) {
            ++g_hostsEnded;
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) g_hostKilledBySandbox = true;
        });
    }
    void TearDown() override { SetEngineHostEndObserver(nullptr); }
};

TEST_F(PpmdEngine, AllEntriesOfAnArchiveShareOneHost) {
    TempFolder folder;
    const auto run = UnpackFixture("7z-ppmd.zip", folder.Path());
    EXPECT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    EXPECT_EQ(ReadFile(folder / "text.txt"), ReadFile(Fixture("payload/text.txt")));
    EXPECT_EQ(ReadFile(folder / "sub/repeats.bin"), ReadFile(Fixture("payload/sub/repeats.bin")));
    EXPECT_EQ(g_hostsEnded, 1);  // two PPMd entries
    EXPECT_FALSE(g_hostKilledBySandbox);
}

// ppmd-model-256m.zip is one PPMd entry, text.txt, whose model takes 256 MiB. The archive opens
// with that entry's local header, so the file itself is the stream the engine reads.
EngineOutcome DecodeWithAllowance(std::uint64_t allowance, std::string& content) {
    std::ifstream file(Fixture("ppmd-model-256m.zip"), std::ios::binary);
    const std::string archive{std::istreambuf_iterator<char>(file), {}};
    std::size_t fed = 0;
    const std::atomic<bool> cancel = false;
    EngineStream stream(std::string(kLibarchiveZipStream), cancel);
    EngineEntry entry;
    EngineOutcome outcome = stream.Begin(
        [&](std::span<char> into) {
            const std::size_t size = std::min(into.size(), archive.size() - fed);
            std::copy_n(archive.data() + fed, size, into.data());
            fed += size;
            return size;
        },
        allowance, entry);
    char buffer[4096];
    std::size_t got = 0;
    while (outcome == EngineOutcome::Ok &&
           (outcome = stream.Read(buffer, got)) == EngineOutcome::Ok && got > 0) {
        content.append(buffer, got);
    }
    return outcome;
}

TEST_F(PpmdEngine, HostHasRoomForTheDeclaredModelAndNoMore) {
    TempFolder folder;
    const auto run = UnpackFixture("ppmd-model-256m.zip", folder.Path());
    EXPECT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    EXPECT_EQ(ReadFile(folder / "text.txt"), ReadFile(Fixture("payload/text.txt")));

    if (!EngineHostLimitsMemory()) {
        GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
    }
    std::string content;
    EXPECT_EQ(DecodeWithAllowance(StreamMemoryAllowance(256u << 20), content), EngineOutcome::Ok);
    EXPECT_EQ(content, ReadFile(Fixture("payload/text.txt")));
    content.clear();
    EXPECT_EQ(DecodeWithAllowance(StreamMemoryAllowance(1u << 20), content),
              EngineOutcome::EngineLost);
    EXPECT_TRUE(content.empty());
    EXPECT_FALSE(g_hostKilledBySandbox);
}

}  // namespace
}  // namespace tarnwick::testing
