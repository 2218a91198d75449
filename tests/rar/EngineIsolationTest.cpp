// Engines run in a child process: one that crashes (abort, SIGBUS), hangs, is stopped or
// allocates without end costs its job one error and nothing more; cancel ends any of them within a
// second; no child outlives its job. The child is sandboxed: one that reaches for a file, the
// network, another program or a process of its own is killed by the system-call filter, at the same
// cost.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

#include "RarFixtureWriter.h"
#include "RarTestSupport.h"
#include "host/EngineHost.h"
#include "host/EngineProcess.h"
#include "host/EngineRegistry.h"
#include "host/EngineSandbox.h"
#include "rar/LibarchiveEngine.h"
#include "support/CancelLater.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;

// An engine whose entries hold no data, for the fakes below.
class EngineWithoutData : public Engine {
public:
    EngineOutcome ReadData(std::span<char>, std::size_t& got) override {
        got = 0;
        return EngineOutcome::Ok;
    }
    std::string CurrentVolume() const override { return {}; }
};

// Each fake misbehaves on its first call, as a library does inside a hostile archive; it is
// given the set it was opened with, whose archive lies in the job's destination.
class FakeEngine : public EngineWithoutData {
public:
    using Behaviour = void (*)(const EngineSource& set);
    FakeEngine(Behaviour behaviour, const EngineSource& set) : m_behaviour(behaviour), m_set(set) {}
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (m_cameBack) return EngineOutcome::EndOfArchive;
        m_behaviour(m_set);
        m_cameBack = true;
        entry.name = "the fake came back";  // a job that writes this entry has failed the test
        return EngineOutcome::Ok;
    }

private:
    Behaviour m_behaviour;
    EngineSource m_set;
    bool m_cameBack = false;
};

void Crash(const EngineSource&) {
    std::abort();
}

// Reads a mapped file that another program has cut short, as libunarr does with an archive
// truncated during a job: SIGBUS.
void ReadACutMapping(const EngineSource&) {
    constexpr std::size_t kSize = 64 * 1024;
    char path[] = "/tmp/tarnwick-cut-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0 || ::ftruncate(fd, kSize) != 0) return;
    void* mapped = ::mmap(nullptr, kSize, PROT_READ, MAP_SHARED, fd, 0);
    ::unlink(path);
    if (mapped == MAP_FAILED || ::ftruncate(fd, 0) != 0) return;
    static_cast<volatile const char*>(mapped)[kSize / 2];
}

void Hang(const EngineSource&) {
    for (;;) std::this_thread::sleep_for(1h);
}

// A host stopped by a signal answers nothing and cannot be asked to end; only a kill ends it.
void StopItself(const EngineSource&) {
    ::raise(SIGSTOP);
}

// Takes memory a mebibyte at a time and touches it, never checking what malloc returns, as a
// careless library would; stops at 4 GiB so that a host without its limit fails the test
// instead of the machine.
void AllocateWithoutEnd(const EngineSource&) {
    constexpr std::size_t kStep = 1024 * 1024;
    for (std::size_t taken = 0; taken < 4096 * kStep; taken += kStep) {
        auto* block = static_cast<char*>(std::malloc(kStep));
        std::memset(block, 1, kStep);
        std::this_thread::sleep_for(100us);
    }
}

// What a library taken over by its archive would do next; in the sandbox each is its last act.
void ReadPasswords(const EngineSource&) {
    char line[64];
    const int fd = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::read(fd, line, sizeof line) > 0) ::close(fd);
}

void CreateInDestination(const EngineSource& set) {
    const fs::path planted = fs::path(set.volumes.front()).parent_path() / "planted";
    const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

void ConnectToLoopback(const EngineSource&) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
}

void RunAnotherProgram(const EngineSource&) {
    char program[] = "/bin/true";
    char* const argv[] = {program, nullptr};
    char* const noEnvironment[] = {nullptr};
    ::execve(program, argv, noEnvironment);
}

void StartAProcess(const EngineSource&) {
    if (::fork() == 0) ::_exit(0);
}

// Names its one entry by what the host's standard input gave it.
class StandardInputEngine : public EngineWithoutData {
public:
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (m_done) return EngineOutcome::EndOfArchive;
        m_done = true;
        char bytes[64];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        entry.name = "standard input gave " + std::to_string(got);
        return EngineOutcome::Ok;
    }

private:
    bool m_done = false;
};
std::unique_ptr<Engine> OpenStandardInputEngine(const EngineSource&) {
    return std::make_unique<StandardInputEngine>();
}
const bool kStandardInputEngineRegistered =
    RegisterEngine("test-standard-input", OpenStandardInputEngine);

// Takes its time over the first entry, so that the host can be looked at while it serves.
class LingeringEngine : public EngineWithoutData {
public:
    EngineOutcome NextEntry(EngineEntry&) override {
        std::this_thread::sleep_for(1500ms);
        return EngineOutcome::EndOfArchive;
    }
};
std::unique_ptr<Engine> OpenLingeringEngine(const EngineSource&) {
    return std::make_unique<LingeringEngine>();
}
const bool kLingeringEngineRegistered = RegisterEngine("test-linger", OpenLingeringEngine);

template <FakeEngine::Behaviour behaviour>
std::unique_ptr<Engine> OpenFake(const EngineSource& set) {
    return std::make_unique<FakeEngine>(behaviour, set);
}

// Registered before main, so the engine host (this same program) knows them too.
const bool kFakesRegistered = RegisterEngine("test-crash", OpenFake<Crash>) &&
                              RegisterEngine("test-sigbus", OpenFake<ReadACutMapping>) &&
                              RegisterEngine("test-hang", OpenFake<Hang>) &&
                              RegisterEngine("test-stop", OpenFake<StopItself>) &&
                              RegisterEngine("test-allocate", OpenFake<AllocateWithoutEnd>) &&
                              RegisterEngine("test-open", OpenFake<ReadPasswords>) &&
                              RegisterEngine("test-create", OpenFake<CreateInDestination>) &&
                              RegisterEngine("test-connect", OpenFake<ConnectToLoopback>) &&
                              RegisterEngine("test-execve", OpenFake<RunAnotherProgram>) &&
                              RegisterEngine("test-fork", OpenFake<StartAProcess>);

bool NoChildProcessLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// How the last engine host ended, as its job reaped it.
std::atomic<int> g_lastHostStatus = 0;

void NoteHostEnd(int waitStatus) {
    g_lastHostStatus = waitStatus;
}

enum class Needs { Nothing, MemoryLimit, Sandbox };

struct Misbehaviour {
    const char* engine;
    Needs needs = Needs::Nothing;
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
        if (GetParam().needs == Needs::MemoryLimit && !EngineHostLimitsMemory()) {
            GTEST_SKIP() << "this build's sanitizer cannot run under an address-space limit";
        }
        if (GetParam().needs == Needs::Sandbox && !EngineHostSandboxed()) {
            GTEST_SKIP() << "this build's sanitizer runs the engine host outside its sandbox";
        }
        SetEngineHostEndObserver(NoteHostEnd);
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
        CancelLater cancel(job, cancelAfter);
        DriverSettings settings;
        settings.stallLimit = stallLimit;
        // a fake reads any archive itself, volume sets too
        const RarEngineKind fake{
            GetParam().engine,
            {.rar15 = true, .rar15Solid = true, .rar50 = true, .volumeSets = true}};
        settings.engineOverride = &fake;
        UnpackRarWorkerWithSettings(job, sink, settings);
        const auto ended = std::chrono::steady_clock::now();
        const auto fromCancel = cancel.Stop(ended);
        fromCancelToEnd = fromCancel;
        EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
        return job.errors;
    }

    void TearDown() override { SetEngineHostEndObserver(nullptr); }

    // Everything in the destination: the archive and whatever the job left.
    std::vector<fs::path> FolderContents() const {
        std::vector<fs::path> contents;
        for (const auto& item : fs::directory_iterator(m_folder.Path())) {
            contents.push_back(item.path());
        }
        return contents;
    }

    TempFolder m_folder;
    std::string archive;
};

// The archive is intact: the job says it could not be read to the end, never that it is damaged.
TEST_P(MisbehavingEngineTest, EndsItsJobUnreadToTheEndAndTheNextJobRuns) {
    std::chrono::steady_clock::duration unused{};
    EXPECT_EQ(RunJob(500ms, 1h, unused),
              std::vector<std::string>{"\nERROR: The archive " + archive +
                                       " could not be read to the end\n"});
    EXPECT_EQ(FolderContents(), std::vector<fs::path>{archive});
    EXPECT_TRUE(NoChildProcessLeft());
    if (GetParam().needs == Needs::Sandbox) {
        const int status = g_lastHostStatus;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "wait status " << status;
    }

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
                         ::testing::Values(Misbehaviour{"test-crash"}, Misbehaviour{"test-sigbus"},
                                           Misbehaviour{"test-hang"}, Misbehaviour{"test-stop"},
                                           Misbehaviour{"test-allocate", Needs::MemoryLimit},
                                           Misbehaviour{"test-open", Needs::Sandbox},
                                           Misbehaviour{"test-create", Needs::Sandbox},
                                           Misbehaviour{"test-connect", Needs::Sandbox},
                                           Misbehaviour{"test-execve", Needs::Sandbox},
                                           Misbehaviour{"test-fork", Needs::Sandbox}),
                         PrintMisbehaviour);

// The processes this program has started and not yet reaped.
std::vector<std::string> ChildProcesses() {
    std::vector<std::string> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (std::string pid; list >> pid;) children.push_back(pid);
    }
    return children;
}

// Where each open descriptor of a process leads, by number.
std::map<int, std::string> OpenDescriptors(const std::string& pid) {
    std::map<int, std::string> open;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + pid + "/fd", error)) {
        open[std::stoi(fd.path().filename())] = fs::read_symlink(fd.path(), error).string();
    }
    return open;
}

// A RAR archive of one small entry, written into `folder`.
std::string OneEntryArchive(const TempFolder& folder) {
    FixtureRecipe recipe;
    recipe.entries = {{"a.txt", "text"}};
    return WriteRarFixture(recipe, folder.Path().string(), "a").front();
}

// Runs the RAR worker with the registered fake `engine` in place of the one its headers choose.
void UnpackWithEngine(JobState& job, RecordingSink& sink, const char* engine) {
    const RarEngineKind fake{engine, {.rar15 = true, .rar50 = true}};
    DriverSettings settings;
    settings.engineOverride = &fake;
    UnpackRarWorkerWithSettings(job, sink, settings);
}

// The host reads its archive from the job: it holds no volume, only its socket and its ring
// (and standard error for its one line).
TEST(EngineHostTest, AServingHostHoldsItsSocketAndRingOnly) {
    ASSERT_TRUE(kLingeringEngineRegistered);
    TempFolder folder;
    const std::string archive = OneEntryArchive(folder);
    JobState job;
    job.sourcePath = archive;
    RecordingSink sink(job);
    std::thread running([&] { UnpackWithEngine(job, sink, "test-linger"); });
    std::vector<std::string> hosts;
    for (int tries = 0; hosts.empty() && tries < 100; ++tries) {
        std::this_thread::sleep_for(10ms);
        hosts = ChildProcesses();
    }
    std::this_thread::sleep_for(200ms);  // past the host's start-up, into the engine's call
    ASSERT_EQ(hosts.size(), 1u);
    const std::map<int, std::string> open = OpenDescriptors(hosts.front());
    running.join();

    ASSERT_FALSE(open.empty());
    EXPECT_EQ(open.rbegin()->first, kEngineHostRing) << "a descriptor past the ring";
    EXPECT_EQ(open.at(STDIN_FILENO), "/dev/null");
    EXPECT_EQ(open.at(STDOUT_FILENO), "/dev/null");
    EXPECT_TRUE(open.at(kEngineHostSocket).starts_with("socket:"));
    EXPECT_TRUE(open.at(kEngineHostRing).starts_with("/memfd:"));
}

// Started from a shell as `tarnwick a.rar < notes.txt`, the job's standard input is a person's
// file: the host reads /dev/null there instead.
TEST(EngineHostTest, TheJobsStandardInputIsNotTheHosts) {
    ASSERT_TRUE(kStandardInputEngineRegistered);
    TempFolder folder;
    const std::string archive = OneEntryArchive(folder);
    const fs::path notes = folder / "notes.txt";
    std::ofstream(notes) << "a person's notes";
    const int savedInput = ::dup(STDIN_FILENO);
    const int notesFile = ::open(notes.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(notesFile, 0);
    ASSERT_EQ(::dup2(notesFile, STDIN_FILENO), STDIN_FILENO);
    ::close(notesFile);

    JobState job;
    job.sourcePath = archive;
    RecordingSink sink(job);
    SetEngineHostEndObserver(NoteHostEnd);
    UnpackWithEngine(job, sink, "test-standard-input");
    SetEngineHostEndObserver(nullptr);
    ::dup2(savedInput, STDIN_FILENO);
    ::close(savedInput);

    // the sandbox forbids reading any descriptor but the socket; without it, /dev/null gives 0
    if (EngineHostSandboxed()) {
        EXPECT_EQ(job.errors, std::vector<std::string>{"\nERROR: The archive " + archive +
                                                       " could not be read to the end\n"});
        const int status = g_lastHostStatus;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "wait status " << status;
    } else {
        EXPECT_TRUE(job.errors.empty()) << Joined(job.errors);
        EXPECT_TRUE(fs::exists(folder / "standard input gave 0"));
    }
}

// A program that names a host program that is not there (the GUI installed without it) loses its
// job's engine as it would lose a crashed host: one error, nothing written, the next job runs.
TEST(EngineHostTest, AHostProgramThatIsNotThereCostsTheJobItsEngine) {
    TempFolder folder;
    const std::string archive = OneEntryArchive(folder);
    const auto unpack = [&] {
        JobState job;
        job.sourcePath = archive;
        RecordingSink sink(job);
        DriverSettings settings;
        settings.engineOverride = &kLibarchiveEngine;  // reads the archive once its host starts
        UnpackRarWorkerWithSettings(job, sink, settings);
        return job.errors;
    };
    SetEngineHostProgram((folder / "tarnwick-engine-host").string());
    const std::vector<std::string> errors = unpack();
    SetEngineHostProgram("/proc/self/exe");
    EXPECT_EQ(errors, std::vector<std::string>{"\nERROR: The archive " + archive +
                                               " could not be read to the end\n"});
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    EXPECT_TRUE(NoChildProcessLeft());

    EXPECT_TRUE(unpack().empty());
    EXPECT_TRUE(fs::exists(folder / "a.txt"));
}

}  // namespace
}  // namespace tarnwick::testing
