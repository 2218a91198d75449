// Inputs the fuzz targets found, kept under tests/rar/samples, each with a test named after the
// fault it showed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "RarTestSupport.h"
#include "host/EngineHost.h"
#include "host/EngineProcess.h"
#include "host/EngineSandbox.h"
#include "rar/EngineMemoryRule.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick::testing {
namespace {

const fs::path kSamples = TARNWICK_RAR_SAMPLES;
const fs::path kSeeds = TARNWICK_RAR_FUZZ_SEEDS;

std::uint64_t ResidentBytesNow() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    unsigned long resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return std::uint64_t(resident) * 4096;
}

std::uint64_t LargestChildPeakBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return std::uint64_t(usage.ru_maxrss) * 1024;
}

// 125 bytes of RAR 2.9 whose filter data made libunarr take about 962 MiB. The engine host is
// held to the memory rule: the archive ends with an error and the host's peak stays under what
// the rule allows on top of what this same program holds when it starts.
TEST(FuzzFindingTest, Rar29FilterDataOf962MiBEndsWithAnErrorUnderTheMemoryRule) {
    if (!EngineHostLimitsMemory()) {
        GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
    }
    TempFolder temp;
    const fs::path archive = temp / "rar29-model-962mib.rar";
    fs::copy_file(kSamples / archive.filename(), archive);
    EngineMemoryDemand demand;
    AddDemandOf(ReadRarArchive(archive.string()), demand);
    demand.wholeArchiveBytes =
        static_cast<std::int64_t>(fs::file_size(archive));  // libunarr holds it

    const JobOutcome outcome = RunUnpackJob(archive);
    EXPECT_FALSE(outcome.errors.empty());
    EXPECT_LT(LargestChildPeakBytes(), ResidentBytesNow() + EngineMemoryAllowance(demand));
    EXPECT_LT(LargestChildPeakBytes(), 512ull * 1024 * 1024);
}

// Every sample, whatever its fault: the job posts one final message, and its engine host stays
// under the memory rule. (The header reader's and the decryption layer's own faults are tested
// where they are fixed.)
TEST(FuzzFindingTest, EverySampleEndsItsJobWithOneMessageUnderTheMemoryRule) {
    const char* const samples[] = {
        "rar29-model-962mib.rar",      // libunarr took 962 MiB
        "rar5-edit-past-end.rar",      // the header reader's edit reached past the file's end
        "rar3-four-salts-slow.rar",    // four salts, four key derivations
        "rar3-header-salts-slow.rar",  // encrypted headers with a salt per block: 12 s under ASan
    };
    for (const char* sample : samples) {
        SCOPED_TRACE(sample);
        TempFolder temp;
        const fs::path archive = temp / sample;
        fs::copy_file(kSamples / sample, archive);
        EngineMemoryDemand demand;
        AddDemandOf(ReadRarArchive(archive.string()), demand);
        demand.wholeArchiveBytes = static_cast<std::int64_t>(fs::file_size(archive));
        EXPECT_EQ(RunUnpackJob(archive).messages.size(), 1u);
        if (EngineHostLimitsMemory()) {
            EXPECT_LT(LargestChildPeakBytes(), ResidentBytesNow() + EngineMemoryAllowance(demand));
        }
    }
}

// The fuzz targets run the engines in their own process; here the targets' RAR seeds and every
// sample run through the sandboxed engine host instead, with the seeds' password, so that a call
// the engines make on such input and the filter does not allow shows up as a host killed by SIGSYS.
TEST(FuzzFindingTest, SeedsAndSamplesNeverMeetTheSandboxFilter) {
    if (!EngineHostSandboxed())
        GTEST_SKIP() << "this build's sanitizer runs the engine host outside its sandbox";
    static std::atomic<int> filterKills = 0;
    SetEngineHostEndObserver([](int status) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) ++filterKills;
    });
    std::vector<fs::path> inputs;
    for (const fs::path& folder : {kSeeds, kSamples}) {
        for (const auto& item : fs::directory_iterator(folder)) inputs.push_back(item.path());
    }
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        TempFolder temp;
        const fs::path archive = temp / input.filename();
        fs::copy_file(input, archive);
        RunUnpackJob(archive, "fuzz-password");
        EXPECT_EQ(filterKills, 0);
    }
    SetEngineHostEndObserver(nullptr);
    EXPECT_GE(inputs.size(), 12u);
}

}  // namespace
}  // namespace tarnwick::testing
