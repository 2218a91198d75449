#include "host/EngineProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "host/EngineHost.h"
#include "host/EngineSandbox.h"

extern char** environ;

namespace tarnwick {
namespace {

constexpr auto kWaitSlice = std::chrono::milliseconds(50);
constexpr std::size_t kReceiveChunk = 64 * 1024;
constexpr std::size_t kInputChunk = 64 * 1024;  // below wire::kLongestFrame
std::atomic<EngineHostEndObserver> g_hostEndObserver = nullptr;
std::string g_hostProgram = "/proc/self/exe";

// A copy of fd numbered at least above, close-on-exec; fd itself is closed. -1 for -1.
int MoveAbove(int fd, int above) {
    if (fd < 0) return -1;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, above);
    ::close(fd);
    return moved;
}

bool KnownReply(std::uint8_t kind) {
    return kind >= static_cast<std::uint8_t>(wire::Reply::Entry) &&
           kind <= static_cast<std::uint8_t>(wire::Reply::NeedBytes);
}

}  // namespace

void SetEngineHostEndObserver(EngineHostEndObserver observer) {
    g_hostEndObserver = observer;
}

void SetEngineHostProgram(std::string path) {
    g_hostProgram = std::move(path);
}

EngineProcess::EngineProcess(const std::string& engine, EngineSource source,
                             std::uint64_t memoryAllowance, const std::atomic<bool>& cancel,
                             std::chrono::milliseconds stallLimit, EntryData entryData)
    : m_cancel(cancel),
      m_stallLimit(stallLimit),
      m_dataWithEntry(entryData == EntryData::WithSmallEntries),
      m_buffer(kReceiveChunk) {
    if (!source.volumes.empty()) m_currentVolume = source.volumes.front();
    wire::OpenRequest open{engine, memoryAllowance, std::move(source), {}, m_dataWithEntry};
    m_bytes = open.source.bytes;
    m_volumeCount = open.source.volumes.size();
    for (std::size_t i = 0; i < open.source.volumes.size(); ++i) {
        open.volumeSizes.push_back(m_bytes ? m_bytes->VolumeSize(i) : -1);
    }
    if (!Start(open)) Fail(Wait::Lost);
}

EngineProcess::~EngineProcess() {
    Stop();
    if (m_ring) ::munmap(const_cast<char*>(m_ring), wire::kRingSize);
}

int EngineProcess::MakeRing(int above) {
    UniqueFd ring(::memfd_create("tarnwick-engine-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (ring.Get() < 0 || ::ftruncate(ring.Get(), wire::kRingSize) != 0 ||
        ::fcntl(ring.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        return -1;
    }
    void* mapped = ::mmap(nullptr, wire::kRingSize, PROT_READ, MAP_SHARED, ring.Get(), 0);
    if (mapped == MAP_FAILED) return -1;
    m_ring = static_cast<const char*>(mapped);
    return ::fcntl(ring.Get(), F_DUPFD_CLOEXEC, above);
}

bool EngineProcess::Start(const wire::OpenRequest& open) {
    const std::string request = wire::EncodeOpen(open);
    if (request.size() > wire::kLongestOpenFrame) return false;
    WarnOnceWithoutFileSystemLayer();
    // both descriptors of the host are first placed above the numbers they get there, so that no
    // move finds its descriptor in place (a move clears close-on-exec) or overwrites the other
    const int above = kEngineHostRing + 1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    m_socket.Reset(ends[0]);
    const UniqueFd hostEnd(MoveAbove(ends[1], above));
    const UniqueFd ring(MakeRing(above));
    if (hostEnd.Get() < 0 || ring.Get() < 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, hostEnd.Get(), kEngineHostSocket);
    posix_spawn_file_actions_adddup2(&actions, ring.Get(), kEngineHostRing);
    // the job's standard input and output (a file a shell redirected, a terminal) are not the
    // host's to read or write; standard error stays for the host's one line
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn, not posix_spawnp: the program is the path it was named by, never one of $PATH
    char* const argv[] = {g_hostProgram.data(), const_cast<char*>(kEngineHostArgument), nullptr};
    const int spawned =
        ::posix_spawn(&m_pid, g_hostProgram.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        m_pid = -1;
        return false;
    }
    return wire::WriteFrame(m_socket.Get(), static_cast<std::uint8_t>(wire::Request::Open),
                            request);
}

void EngineProcess::Stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);  // a host that has already ended keeps the status it ended with
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (const EngineHostEndObserver observer = g_hostEndObserver) observer(status);
    m_pid = -1;
    m_socket.Reset(-1);
}

EngineOutcome EngineProcess::Fail(Wait wait) {
    Stop();
    m_streaming = false;
    m_pendingData = {};
    m_slotHeld = false;
    m_failure = wait == Wait::Stalled ? EngineOutcome::Stalled : EngineOutcome::EngineLost;
    return *m_failure;
}

bool EngineProcess::Send(wire::Request request) {
    const auto kind = static_cast<std::uint8_t>(request);
    // a slot kept at its stream's end goes back in the same write as the next request
    if (std::exchange(m_slotHeld, false)) {
        return wire::WriteFramePair(
            m_socket.Get(), {static_cast<std::uint8_t>(wire::Request::Credit), {}}, {kind, {}});
    }
    return wire::WriteFrame(m_socket.Get(), kind, {});
}

EngineProcess::Parse EngineProcess::TakeFrame(Frame& frame) {
    const std::size_t held = m_end - m_begin;
    if (held < wire::kFrameHeader) return Parse::NeedMore;
    const auto* header = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_begin);
    const std::size_t size =
        header[1] | header[2] << 8 | header[3] << 16 | std::size_t(header[4]) << 24;
    if (!KnownReply(header[0]) || size > wire::kLongestFrame) return Parse::Invalid;
    if (held < wire::kFrameHeader + size) {
        // make room for the whole frame: move what is held to the front, or grow
        if (m_buffer.size() - m_begin < wire::kFrameHeader + size) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_begin, held);
            m_begin = 0;
            m_end = held;
            if (m_buffer.size() < wire::kFrameHeader + size) {
                m_buffer.resize(wire::kFrameHeader + size);
            }
        }
        return Parse::NeedMore;
    }
    frame.kind = static_cast<wire::Reply>(header[0]);
    frame.payload = {m_buffer.data() + m_begin + wire::kFrameHeader, size};
    m_begin += wire::kFrameHeader + size;
    return Parse::Frame;
}

bool EngineProcess::Receive() {
    if (m_begin == m_end) m_begin = m_end = 0;
    if (m_end == m_buffer.size()) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        const ssize_t got =
            ::recv(m_socket.Get(), m_buffer.data() + m_end, m_buffer.size() - m_end, MSG_DONTWAIT);
        if (got > 0) {
            m_end += static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

EngineProcess::Wait EngineProcess::NextFrame(Frame& frame) {
    // Progress is an answer: an entry, an entry's data or an outcome. Volume frames and bytes
    // that do not complete a frame are none, so a host that keeps sending them still stalls.
    const auto deadline = std::chrono::steady_clock::now() + m_stallLimit;
    for (;;) {
        const Parse parse = TakeFrame(frame);
        if (parse == Parse::Invalid) return Wait::Lost;
        if (parse == Parse::Frame) {
            // asking for input or bytes is not progress: a host that only asks still stalls
            if (frame.kind == wire::Reply::NeedInput) {
                if (!frame.payload.empty() || !SendInput()) return Wait::Lost;
            } else if (frame.kind == wire::Reply::NeedBytes) {
                if (!SendBytes(frame.payload)) return Wait::Lost;
            } else if (frame.kind != wire::Reply::Volume) {
                return Wait::Frame;
            } else {
                m_currentVolume.assign(frame.payload);
            }
        }
        if (m_cancel || std::chrono::steady_clock::now() >= deadline) return Wait::Stalled;
        if (parse == Parse::Frame) continue;
        pollfd ready{m_socket.Get(), POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(kWaitSlice.count()));
        if (polled < 0 && errno != EINTR) return Wait::Lost;
        if (polled > 0 && !Receive()) return Wait::Lost;
    }
}

bool EngineProcess::TakeSlot(wire::SlotData slot) {
    if (slot.size > m_entryLeft) return false;
    m_entryLeft -= slot.size;
    return true;
}

bool EngineProcess::SendInput() {
    m_inputBuffer.resize(kInputChunk);
    const std::size_t got = m_input ? m_input(m_inputBuffer) : 0;
    const auto kind = static_cast<std::uint8_t>(wire::Request::Input);
    return wire::WriteFrame(m_socket.Get(), kind, {m_inputBuffer.data(), got});
}

bool EngineProcess::SendBytes(std::string_view request) {
    const auto asked = wire::DecodeByteRequest(request);
    if (!asked || !m_bytes || asked->volume >= m_volumeCount) return false;
    m_bytesBuffer.resize(asked->length);
    const std::int64_t got = m_bytes->ReadAt(asked->volume, asked->offset, m_bytesBuffer);
    const auto answer =
        got < 0 ? std::nullopt
                : std::optional<std::string_view>({m_bytesBuffer.data(), std::size_t(got)});
    return wire::WriteFrame(m_socket.Get(), static_cast<std::uint8_t>(wire::Request::Bytes),
                            wire::EncodeBytes(answer));
}

bool EngineProcess::ReturnSlot() {
    m_pendingData = {};
    return !std::exchange(m_slotHeld, false) ||
           wire::WriteFrame(m_socket.Get(), static_cast<std::uint8_t>(wire::Request::Credit), {});
}

bool EngineProcess::StreamEndsNext() {
    if (m_end - m_begin < wire::kFrameHeader && !Receive()) return false;
    return m_end - m_begin >= wire::kFrameHeader &&
           m_buffer[m_begin] == static_cast<char>(wire::Reply::Outcome);
}

EngineOutcome EngineProcess::FinishStream() {
    if (!ReturnSlot()) return Fail(Wait::Lost);
    while (m_streaming) {
        Frame frame;
        const Wait wait = m_cancel ? Wait::Stalled : NextFrame(frame);
        if (wait != Wait::Frame) return Fail(wait);
        if (frame.kind == wire::Reply::Outcome) {
            if (!wire::DecodeOutcome(frame.payload)) return Fail(Wait::Lost);
            m_streaming = false;
            continue;
        }
        const auto slot =
            frame.kind == wire::Reply::Data ? wire::DecodeSlot(frame.payload) : std::nullopt;
        if (!slot || !TakeSlot(*slot) || !Send(wire::Request::Credit)) return Fail(Wait::Lost);
    }
    return EngineOutcome::Ok;
}

EngineOutcome EngineProcess::NextEntry(EngineEntry& entry) {
    if (m_failure) return *m_failure;
    if (m_streaming && FinishStream() != EngineOutcome::Ok) return *m_failure;
    m_entryLeft = 0;  // no data without an entry announced
    if (!Send(wire::Request::NextEntry)) return Fail(Wait::Lost);
    Frame frame;
    const Wait wait = NextFrame(frame);
    if (wait != Wait::Frame) return Fail(wait);
    if (frame.kind == wire::Reply::Entry) {
        auto decoded = wire::DecodeEntry(frame.payload);
        if (!decoded) return Fail(Wait::Lost);
        entry = std::move(*decoded);
        m_entryLeft = static_cast<std::uint64_t>(entry.size);
        // the host streams it already; a job that passes over the entry drains it unread
        m_streaming = m_dataWithEntry && wire::DataComesWithEntry(entry);
        return EngineOutcome::Ok;
    }
    const auto outcome =
        frame.kind == wire::Reply::Outcome ? wire::DecodeOutcome(frame.payload) : std::nullopt;
    if (!outcome || *outcome == EngineOutcome::Ok) return Fail(Wait::Lost);
    return *outcome;
}

EngineOutcome EngineProcess::ReadData(std::span<char> buffer, std::size_t& got) {
    got = 0;
    if (m_pendingData.empty()) {
        if (m_failure) return *m_failure;
        if (!m_streaming) {
            if (!Send(wire::Request::StreamData)) return Fail(Wait::Lost);
            m_streaming = true;
        }
        Frame frame;
        const Wait wait = NextFrame(frame);
        if (wait != Wait::Frame) return Fail(wait);
        if (frame.kind == wire::Reply::Outcome) {
            const auto outcome = wire::DecodeOutcome(frame.payload);
            if (!outcome) return Fail(Wait::Lost);
            m_streaming = false;
            return *outcome;
        }
        const auto slot =
            frame.kind == wire::Reply::Data ? wire::DecodeSlot(frame.payload) : std::nullopt;
        // a host that sends more than the entry it announced is broken, whatever its reason
        if (!slot || !TakeSlot(*slot)) return Fail(Wait::Lost);
        m_pendingData = {m_ring + slot->slot * wire::kSlotSize, slot->size};
        m_slotHeld = true;
    }
    got = std::min(buffer.size(), m_pendingData.size());
    std::copy_n(m_pendingData.data(), got, buffer.data());
    m_pendingData.remove_prefix(got);
    // The slot goes back at once, so that the host fills it while the caller writes, unless
    // the host has already ended the stream: it needs no slot before the next request then, and
    // the Credit goes with that request instead of waking the host on its own.
    if (m_pendingData.empty() && !StreamEndsNext() && !ReturnSlot()) return Fail(Wait::Lost);
    return EngineOutcome::Ok;
}

}  // namespace tarnwick
