// Engines run in a child process: one that crashes (abort, SIGBUS), hangs or allocates without
// end costs its job the damage text and nothing more; cancel ends any of them within a second;
// no child outlives its job.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

#include "RarFixtureWriter.h"
#include "RarTestSupport.h"
#include "rar/EngineHost.h"
#include "rar/EngineRegistry.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;

// Each fake misbehaves on its first call, as a library does inside a hostile archive.
class FakeEngine : public RarEngine {
public:
    using Behaviour = void (*)();
    explicit FakeEngine(Behaviour behaviour) : m_behaviour(behaviour) {}
    EngineOutcome NextEntry(EngineEntry& entry) override {
        m_behaviour();
        entry.name = "the fake came back";  // a job that writes this entry has failed the test
        return EngineOutcome::Ok;
    }
    EngineOutcome ReadData(std::span<char>, std::size_t& got) override {
        got = 0;
        return EngineOutcome::Ok;
    }
    std::string CurrentVolume() const override { return {}; }

private:
    Behaviour m_behaviour;
};

void Crash() {
    std::abort();
}

// Reads a mapped file that another program has cut short, as libunarr does with an archive
// truncated during a job: SIGBUS.
void ReadACutMapping() {
    constexpr std::size_t kSize = 64 * 1024;
    char path[] = "/tmp/tarnwick-cut-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 || ::ftruncate(fd, kSize) != 0) return;
    void* mapped = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    ::unlink(path);
    if (mapped == MAP_FAILED || ::ftruncate(fd, 0) != 0) return;
    static_cast<volatile const char*>(mapped)[kSize / 2];
}

void Hang() {
    for (;;) std::this_thread::sleep_for(1h);
}

// Takes memory a mebibyte at a time and touches it, never checking what malloc returns, as a
// careless library would; stops at 4 GiB so that a host without its limit fails the test
// instead of the machine.
void AllocateWithoutEnd() {
    constexpr std::size_t kStep = 1024 * 1024;
    for (std::size_t taken = 0; taken < 4096 * kStep; taken += kStep) {
        auto* block = static_cast<char*>(std::malloc(kStep));
        std::memset(block, 1, kStep);
        std::this_thread::sleep_for(100us);
    }
}

template <FakeEngine::Behaviour behaviour>
std::unique_ptr<RarEngine> OpenFake(const VolumeSet&) {
    return std::make_unique<FakeEngine>(behaviour);
}

// Registered before main, so the engine host (this same program) knows them too.
const bool kFakesRegistered = RegisterRarEngine("test-crash", OpenFake<Crash>) &&
                              RegisterRarEngine("test-sigbus", OpenFake<ReadACutMapping>) &&
                              RegisterRarEngine("test-hang", OpenFake<Hang>) &&
                              RegisterRarEngine("test-allocate", OpenFake<AllocateWithoutEnd>);

bool NoChildProcessLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

struct Misbehaviour {
    const char* engine;
    bool needsMemoryLimit;
};

void PrintTo(const Misbehaviour& misbehaviour, std::ostream* out) {
    *out << misbehaviour.engine;
}

std::string PrintMisbehaviour(const ::testing::TestParamInfo<Misbehaviour>& info) {
    return std::string(info.param.engine).substr(5);
}

class MisbehavingEngineTest : public ::testing::TestWithParam<Misbehaviour> {
protected:
    void SetUp() override {
        ASSERT_TRUE(kFakesRegistered);
        if (GetParam().needsMemoryLimit && !EngineHostLimitsMemory()) {
            GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
        }
        FixtureRecipe recipe;
        recipe.entries = {{"a.txt", "text"}};
        archive = WriteRarFixture(recipe, m_folder.Path().string(), "a").front();
    }

    // The job's errors; fromCancelToEnd: how long the job took to end once cancelled, zero when
    // it ended before cancelAfter.
    std::vector<std::string> RunJob(std::chrono::milliseconds stallLimit,
                                    std::chrono::milliseconds cancelAfter,
                                    std::chrono::steady_clock::duration& fromCancelToEnd) {
        JobState job;
        job.sourcePath = archive;
        RecordingSink sink(job);
        std::chrono::steady_clock::time_point cancelled;
        std::jthread cancel([&](std::stop_token stop) {
            const auto until = std::chrono::steady_clock::now() + cancelAfter;
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(5ms);
            }
            if (stop.stop_requested()) return;
            cancelled = std::chrono::steady_clock::now();
            job.cancelRequested = true;
        });
        DriverSettings settings;
        settings.stallLimit = stallLimit;
        // a fake reads any archive itself, volume sets too
        const RarEngineKind fake{
            GetParam().engine,
            {.rar15 = true, .rar15Solid = true, .rar50 = true, .volumeSets = true}};
        settings.engineOverride = &fake;
        UnpackRarWorkerWithSettings(job, sink, settings);
        const auto ended = std::chrono::steady_clock::now();
        cancel.request_stop();
        cancel.join();
        fromCancelToEnd =
            job.cancelRequested ? ended - cancelled : std::chrono::steady_clock::duration{};
        EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
        return job.errors;
    }

    TempFolder m_folder;
    std::string archive;
};

TEST_P(MisbehavingEngineTest, EndsItsJobWithTheDamageTextAndTheNextJobRuns) {
    std::chrono::steady_clock::duration unused{};
    EXPECT_EQ(RunJob(500ms, 1h, unused),
              (std::vector<std::string>{
                  "\nERROR: Bad archive " + archive + "\n",
                  archive + ": The archive is either in unknown format or damaged"}));
    EXPECT_FALSE(fs::exists(m_folder / "the fake came back"));
    EXPECT_TRUE(NoChildProcessLeft());

    const JobOutcome next = RunUnpackJob(archive);
    EXPECT_TRUE(next.errors.empty()) << Joined(next.errors);
    EXPECT_TRUE(fs::exists(m_folder / "a.txt"));
}

TEST_P(MisbehavingEngineTest, CancelEndsItsJobWithinASecond) {
    std::chrono::steady_clock::duration fromCancelToEnd{};
    RunJob(1h, 50ms, fromCancelToEnd);
    EXPECT_LT(fromCancelToEnd, 1s);
    EXPECT_FALSE(fs::exists(m_folder / "the fake came back"));
    EXPECT_TRUE(NoChildProcessLeft());
}

INSTANTIATE_TEST_SUITE_P(Fakes, MisbehavingEngineTest,
                         ::testing::Values(Misbehaviour{"test-crash", false},
                                           Misbehaviour{"test-sigbus", false},
                                           Misbehaviour{"test-hang", false},
                                           Misbehaviour{"test-allocate", true}),
                         PrintMisbehaviour);

}  // namespace
}  // namespace tarnwick::testing
