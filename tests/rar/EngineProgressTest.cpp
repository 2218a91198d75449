// What the job believes of an engine host that keeps talking: the stall limit counts answers
// (an entry, its data, an outcome), so a host that trickles frames which answer nothing still
// stalls; the job sees a cancel at every frame; and an entry's data may not outgrow the size the
// host announced. The fakes below run inside the real host and write their frames straight to its
// socket, as a host taken over by its archive could.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "RarFixtureWriter.h"
#include "RarTestSupport.h"
#include "host/EngineHost.h"
#include "host/EngineRegistry.h"
#include "host/EngineWire.h"
#include "support/CancelLater.h"

namespace tarnwick::testing {
namespace {

using namespace std::chrono_literals;

constexpr auto kTrickleGap = 20ms;

void SendToJob(wire::Reply kind, std::string_view payload) {
    if (!wire::WriteFrame(kEngineHostSocket, static_cast<std::uint8_t>(kind), payload)) {
        ::_exit(3);  // the job has gone
    }
}

// Raw bytes to the job, through the one call the host's sandbox allows for sending.
void SendBytesToJob(const char* bytes, std::size_t size) {
    iovec part{const_cast<char*>(bytes), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (::sendmsg(kEngineHostSocket, &message, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::_exit(3);
    }
}

// Takes the job's Credit for a slot, which the host would otherwise take.
void TakeCredit() {
    char frame[wire::kFrameHeader];
    std::size_t have = 0;
    while (have < sizeof frame) {
        const ssize_t got = ::recv(kEngineHostSocket, frame + have, sizeof frame - have, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) ::_exit(3);
        have += static_cast<std::size_t>(got);
    }
}

// An engine whose first NextEntry hands over to one of the behaviours below; Entry and ReadData
// give what the behaviour needs.
class TalkingEngine : public Engine {
public:
    using Behaviour = EngineOutcome (*)(TalkingEngine& engine, std::span<char> buffer,
                                        std::size_t& got);
    TalkingEngine(Behaviour onEntry, Behaviour onData, std::int64_t size, const EngineSource& set)
        : m_onEntry(onEntry), m_onData(onData), m_size(size), m_set(set) {}

    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (m_entries++ > 0) return EngineOutcome::EndOfArchive;
        std::size_t unused = 0;
        if (m_onEntry) m_onEntry(*this, {}, unused);
        entry.name = "talked.bin";
        entry.size = m_size;
        return EngineOutcome::Ok;
    }
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        got = 0;
        if (m_dataDone) return EngineOutcome::Ok;
        m_dataDone = true;
        return m_onData(*this, buffer, got);
    }
    std::string CurrentVolume() const override { return m_set.volumes.front(); }

private:
    Behaviour m_onEntry;
    Behaviour m_onData;
    std::int64_t m_size;
    EngineSource m_set;
    int m_entries = 0;
    bool m_dataDone = false;
};

// Volume frames every 20 ms, never an answer.
EngineOutcome TrickleVolumes(TalkingEngine& engine, std::span<char>, std::size_t&) {
    for (;;) {
        SendToJob(wire::Reply::Volume, engine.CurrentVolume());
        std::this_thread::sleep_for(kTrickleGap);
    }
}

// One frame's header, then its payload a byte every 20 ms: bytes that never make a frame.
EngineOutcome TrickleBytes(TalkingEngine&, std::span<char>, std::size_t&) {
    const char header[wire::kFrameHeader] = {static_cast<char>(wire::Reply::Volume), '\xe8', 3, 0,
                                             0};
    SendBytesToJob(header, sizeof header);
    for (;;) {
        SendBytesToJob("v", 1);
        std::this_thread::sleep_for(kTrickleGap);
    }
}

// The entry's data a byte at a time, 40 bytes over about 800 ms: slow, but each byte is progress.
constexpr std::int64_t kSlowBytes = 40;
EngineOutcome TrickleData(TalkingEngine&, std::span<char>, std::size_t&) {
    for (std::int64_t i = 0; i < kSlowBytes; ++i) {
        SendToJob(wire::Reply::Data, wire::EncodeSlot({0, 1}));
        TakeCredit();
        std::this_thread::sleep_for(kTrickleGap);
    }
    return EngineOutcome::Ok;  // nothing more: the host ends the stream
}

// Eight bytes for an entry that announced four, through the host's own slot.
EngineOutcome EightBytes(TalkingEngine&, std::span<char> buffer, std::size_t& got) {
    got = 8;
    std::memcpy(buffer.data(), "12345678", got);
    return EngineOutcome::Ok;
}

template <TalkingEngine::Behaviour onEntry, TalkingEngine::Behaviour onData, std::int64_t size>
std::unique_ptr<Engine> OpenTalking(const EngineSource& set) {
    return std::make_unique<TalkingEngine>(onEntry, onData, size, set);
}

EngineOutcome NoData(TalkingEngine&, std::span<char>, std::size_t&) {
    return EngineOutcome::Ok;
}

// Registered before main, so the engine host (this same program) knows them too.
const bool kTalkersRegistered =
    RegisterEngine("talk-volumes", OpenTalking<TrickleVolumes, NoData, 0>) &&
    RegisterEngine("talk-bytes", OpenTalking<TrickleBytes, NoData, 0>) &&
    RegisterEngine("talk-data-volumes", OpenTalking<nullptr, TrickleVolumes, 1 << 20>) &&
    RegisterEngine("talk-slow-data", OpenTalking<nullptr, TrickleData, kSlowBytes>) &&
    RegisterEngine("talk-oversize", OpenTalking<nullptr, EightBytes, 4>);

struct TalkedJob {
    std::vector<std::string> errors;
    std::chrono::steady_clock::duration took{};
    std::chrono::steady_clock::duration fromCancelToEnd{};  // zero when not cancelled
};

class EngineProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kTalkersRegistered);
        FixtureRecipe recipe;
        recipe.entries = {{"a.txt", "text"}};
        m_archive = WriteRarFixture(recipe, m_folder.Path().string(), "a").front();
    }

    TalkedJob RunJob(const char* engine, std::chrono::milliseconds stallLimit,
                     std::chrono::milliseconds cancelAfter) {
        JobState job;
        job.sourcePath = m_archive;
        RecordingSink sink(job);
        CancelLater cancel(job, cancelAfter);
        DriverSettings settings;
        settings.stallLimit = stallLimit;
        const RarEngineKind talker{
            engine, {.rar15 = true, .rar15Solid = true, .rar50 = true, .volumeSets = true}};
        settings.engineOverride = &talker;
        const auto started = std::chrono::steady_clock::now();
        UnpackRarWorkerWithSettings(job, sink, settings);
        const auto ended = std::chrono::steady_clock::now();
        const auto fromCancel = cancel.Stop(ended);
        EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "an engine host outlived its job";
        return {job.errors, ended - started, fromCancel};
    }

    std::string NotReadToEnd() const {
        return "\nERROR: The archive " + m_archive + " could not be read to the end\n";
    }

    TempFolder m_folder;
    std::string m_archive;
};

constexpr const char* kHostsThatNeverAnswer[] = {"talk-volumes", "talk-bytes", "talk-data-volumes"};

TEST_F(EngineProgressTest, CancelEndsAJobWhoseHostKeepsTalkingWithinASecond) {
    for (const char* engine : kHostsThatNeverAnswer) {
        SCOPED_TRACE(engine);
        const TalkedJob run = RunJob(engine, 1h, 200ms);
        EXPECT_GT(run.fromCancelToEnd, 0s);
        EXPECT_LT(run.fromCancelToEnd, 1s);
        EXPECT_FALSE(fs::exists(m_folder / "talked.bin"));
    }
}

TEST_F(EngineProgressTest, AHostThatTalksWithoutAnsweringStallsAtTheLimit) {
    constexpr auto kLimit = 400ms;
    for (const char* engine : kHostsThatNeverAnswer) {
        SCOPED_TRACE(engine);
        const TalkedJob run = RunJob(engine, kLimit, 1h);
        EXPECT_GE(run.took, kLimit);
        EXPECT_LT(run.took, kLimit + 2s);
        EXPECT_EQ(run.errors, std::vector<std::string>{NotReadToEnd()});
        EXPECT_FALSE(fs::exists(m_folder / "talked.bin"));
    }
}

// 40 bytes over some 800 ms, under a limit of 400 ms: every byte is an answer.
TEST_F(EngineProgressTest, SlowDataIsProgressAndNeverStalls) {
    const TalkedJob run = RunJob("talk-slow-data", 400ms, 1h);
    EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
    EXPECT_GT(run.took, 400ms);
    EXPECT_EQ(fs::file_size(m_folder / "talked.bin"), std::uintmax_t(kSlowBytes));
}

TEST_F(EngineProgressTest, DataBeyondTheAnnouncedSizeFailsTheEntryAndIsNeverWritten) {
    const TalkedJob run = RunJob("talk-oversize", 30s, 1h);
    EXPECT_EQ(run.errors, std::vector<std::string>{NotReadToEnd()});
    EXPECT_FALSE(fs::exists(m_folder / "talked.bin"));
}

}  // namespace
}  // namespace tarnwick::testing
