#include "host/EngineHost.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "host/EngineRegistry.h"
#include "host/EngineSandbox.h"
#include "host/EngineWire.h"
#include "host/SanitizerBuild.h"

namespace tarnwick {
namespace {

bool ReceiveAll(int fd, char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The next request from the job; false when the job has gone or sent something malformed.
bool ReceiveRequest(int fd, wire::Request& request, std::string& payload) {
    unsigned char header[wire::kFrameHeader];
    if (!ReceiveAll(fd, reinterpret_cast<char*>(header), sizeof header)) return false;
    const std::uint32_t size =
        header[1] | header[2] << 8 | header[3] << 16 | std::uint32_t(header[4]) << 24;
    request = static_cast<wire::Request>(header[0]);
    const std::size_t longest =
        request == wire::Request::Open ? wire::kLongestOpenFrame : wire::kLongestFrame;
    if (size > longest) return false;
    payload.resize(size);
    return ReceiveAll(fd, payload.data(), size);
}

// The address space the host holds now, before any library has allocated.
std::uint64_t AddressSpaceInUse() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? std::uint64_t(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

void LimitMemory(std::uint64_t allowance) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);  // a crash here is expected damage, not worth a core file
    if (!EngineHostLimitsMemory()) return;
    const rlim_t limit = AddressSpaceInUse() + allowance;
    const rlimit space{limit, limit};
    ::setrlimit(RLIMIT_AS, &space);
}

// The engine's two ways to read from the job: the stream it decodes (EngineInput) and the
// volumes' bytes (SourceBytes). A job that has gone or breaks the protocol ends the host: nothing
// is left to answer.
class Host final : public EngineInput, public SourceBytes {
public:
    Host(int fd, char* ring) : m_fd(fd), m_ring(ring) {}

    // Asks the job for the stream's next bytes.
    std::string_view Next() override {
        if (m_inputEnded) return {};
        if (!Send(wire::Reply::NeedInput, {})) ::_exit(2);
        AwaitAnswer(wire::Request::Input, m_input);
        m_inputEnded = m_input.empty();
        return m_input;
    }

    std::int64_t VolumeSize(std::size_t i) override {
        return i < m_volumeSizes.size() ? m_volumeSizes[i] : -1;
    }

    // Serves the bytes from the job's last answer where it holds them, else asks for a whole
    // request's worth from there on: engines read on in small pieces (an entry's packed data, a
    // library's block), and each request is a round trip.
    std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) override {
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            const std::int64_t at = offset + static_cast<std::int64_t>(filled);
            if (!Holds(i, at) && !Fetch(i, at)) return -1;
            const std::string_view held = m_held.substr(static_cast<std::size_t>(at - m_heldAt));
            if (held.empty()) break;  // the volume's end
            const std::size_t taken = std::min(held.size(), buffer.size() - filled);
            std::copy_n(held.begin(), taken, buffer.data() + filled);
            filled += taken;
        }
        return static_cast<std::int64_t>(filled);
    }

    // Whether the last answer holds volume i's byte at `at`, or ended just before it at the
    // volume's end.
    bool Holds(std::size_t i, std::int64_t at) const {
        const auto heldEnd = m_heldAt + static_cast<std::int64_t>(m_held.size());
        return i == m_heldVolume && at >= m_heldAt &&
               (at < heldEnd || (at == heldEnd && m_heldToEnd));
    }

    // Asks the job for volume i's bytes from `at`, as many as one request takes; false when the
    // job could not read them.
    bool Fetch(std::size_t i, std::int64_t at) {
        const auto length = static_cast<std::uint32_t>(wire::kLongestByteRequest);
        const wire::ByteRequest asked{i, at, length};
        if (!Send(wire::Reply::NeedBytes, wire::EncodeByteRequest(asked))) ::_exit(2);
        AwaitAnswer(wire::Request::Bytes, m_bytes);
        const auto answer = wire::DecodeBytes(m_bytes, length);
        if (!answer) ::_exit(2);
        m_heldVolume = ~std::size_t{0};
        if (!*answer) return false;
        m_held = **answer;
        m_heldVolume = i;
        m_heldAt = at;
        m_heldToEnd = m_held.size() < length;
        return true;
    }

    void Restart() override {
        m_inputEnded = false;
        m_input.clear();
    }

    // Serves requests until the job goes; returns the process's exit status.
    int Serve() {
        wire::Request request{};
        std::string payload;
        if (!ReceiveRequest(m_fd, request, payload) || request != wire::Request::Open) return 2;
        auto open = wire::DecodeOpen(payload);
        if (!open) return 2;
        payload = {};
        m_open = FindEngine(open->engine);
        m_source = std::move(open->source);
        m_volumeSizes = std::move(open->volumeSizes);
        m_dataWithEntry = open->dataWithEntry;
        m_source.input = this;
        // the source's bytes are this host's own reads from the job; it outlives the engine
        m_source.bytes = std::shared_ptr<SourceBytes>(this, [](SourceBytes*) {});
        if (EngineHostSandboxed()) LoadWhatEnginesLoadLazily();
        LimitMemory(open->memoryAllowance);
        if (EngineHostSandboxed() && !ConfineEngineHost()) return 2;
        while (ReceiveRequest(m_fd, request, payload)) {
            if (!Answer(request)) return 2;
        }
        return 0;
    }

private:
    // Waits for the job's answer of the kind asked for, taking the slots it hands back meanwhile.
    void AwaitAnswer(wire::Request kind, std::string& payload) {
        wire::Request request{};
        while (ReceiveRequest(m_fd, request, payload)) {
            if (request == kind) return;
            if (request != wire::Request::Credit || !TakeCredit()) break;
        }
        ::_exit(2);
    }

    bool Answer(wire::Request request) {
        switch (request) {
            case wire::Request::NextEntry:
                return AnswerNextEntry();
            case wire::Request::StreamData:
                return StreamData();
            case wire::Request::Credit:
                return TakeCredit();
            case wire::Request::Open:
            case wire::Request::Input:  // only ever sent when asked
            case wire::Request::Bytes:
                break;
        }
        return false;
    }

    bool TakeCredit() {
        if (m_slotsInUse == 0) return false;
        --m_slotsInUse;
        return true;
    }

    // Runs one engine call; an engine that cannot be opened answers CannotOpen to every call.
    // Running out of memory under the limit means the archive asked for more than it declared.
    template <typename Call>
    EngineOutcome Guarded(Call call) {
        try {
            if (!m_engine && m_open) m_engine = m_open(m_source);
            if (!m_engine) return EngineOutcome::CannotOpen;
            const EngineOutcome outcome = call(*m_engine);
            return outcome == EngineOutcome::OutOfMemory ? EngineOutcome::EngineLost : outcome;
        } catch (const std::bad_alloc&) {
            return EngineOutcome::EngineLost;
        } catch (...) {
            return EngineOutcome::DataCorrupt;
        }
    }

    bool Send(wire::Reply kind, std::string_view payload) {
        return wire::WriteFrame(m_fd, static_cast<std::uint8_t>(kind), payload);
    }

    bool SendVolume() {
        if (!m_engine) return true;
        std::string volume = m_engine->CurrentVolume();
        if (volume == m_volume) return true;
        m_volume = std::move(volume);
        return Send(wire::Reply::Volume, m_volume);
    }

    bool SendOutcome(EngineOutcome outcome) {
        return SendVolume() && Send(wire::Reply::Outcome, wire::EncodeOutcome(outcome));
    }

    bool AnswerNextEntry() {
        EngineEntry entry;
        const EngineOutcome outcome =
            Guarded([&](Engine& engine) { return engine.NextEntry(entry); });
        if (outcome != EngineOutcome::Ok) return SendOutcome(outcome);
        if (!SendVolume() || !Send(wire::Reply::Entry, wire::EncodeEntry(entry))) return false;
        return !(m_dataWithEntry && wire::DataComesWithEntry(entry)) || StreamData();
    }

    // Fills the ring's slots with the current entry's data and tells the job of each, without
    // waiting for the job in between unless every slot is still the job's.
    bool StreamData() {
        for (;;) {
            while (m_slotsInUse == wire::kRingSlots) {
                wire::Request request{};
                std::string payload;
                if (!ReceiveRequest(m_fd, request, payload) || request != wire::Request::Credit ||
                    !TakeCredit()) {
                    return false;
                }
            }
            const std::uint32_t slot = m_nextSlot;
            const std::span<char> space(m_ring + slot * wire::kSlotSize, wire::kSlotSize);
            std::size_t filled = 0;
            std::size_t got = 0;
            EngineOutcome outcome = EngineOutcome::Ok;
            do {
                got = 0;
                outcome = Guarded(
                    [&](Engine& engine) { return engine.ReadData(space.subspan(filled), got); });
                if (outcome == EngineOutcome::Ok) filled += std::min(got, space.size() - filled);
            } while (outcome == EngineOutcome::Ok && got > 0 && filled < space.size());
            const bool ended = outcome != EngineOutcome::Ok || got == 0;
            if (filled == 0) return SendOutcome(outcome);
            if (!SendVolume()) return false;
            const std::string data = wire::EncodeSlot({slot, static_cast<std::uint32_t>(filled)});
            ++m_slotsInUse;
            m_nextSlot = (slot + 1) % wire::kRingSlots;
            if (!ended) {
                if (!Send(wire::Reply::Data, data)) return false;
                continue;
            }
            // the last slot and the stream's end in one write: the job sees both at once and
            // hands the slot back with its next request instead of waking the host for it
            const std::string end = wire::EncodeOutcome(outcome);
            return wire::WriteFramePair(m_fd, {static_cast<std::uint8_t>(wire::Reply::Data), data},
                                        {static_cast<std::uint8_t>(wire::Reply::Outcome), end});
        }
    }

    int m_fd;
    char* m_ring;
    EngineFactory m_open = nullptr;
    EngineSource m_source;
    std::vector<std::int64_t> m_volumeSizes;
    bool m_dataWithEntry = false;
    std::unique_ptr<Engine> m_engine;
    std::string m_volume;
    std::size_t m_slotsInUse = 0;  // slots sent and not yet handed back
    std::uint32_t m_nextSlot = 0;
    std::string m_input;  // the stream's bytes the job sent last
    bool m_inputEnded = false;
    std::string m_bytes;  // the job's last Bytes answer
    // The volume's bytes that answer holds, from m_heldAt; m_heldToEnd: up to the volume's end.
    std::string_view m_held;
    std::size_t m_heldVolume = ~std::size_t{0};
    std::int64_t m_heldAt = 0;
    bool m_heldToEnd = false;
};

}  // namespace

bool EngineHostLimitsMemory() {
    return !kAddressSanitizerBuild;
}

void RunEngineHostIfAsked(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kEngineHostArgument) != 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // a job that dies takes its host with it
    ::signal(SIGPIPE, SIG_IGN);
    if (argc != 2) ::_exit(2);
    // nothing of the job's program but the socket and the ring
    ::close_range(kEngineHostRing + 1, ~0U, 0);
    void* ring =
        ::mmap(nullptr, wire::kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED, kEngineHostRing, 0);
    if (ring == MAP_FAILED) ::_exit(2);
    Host host(kEngineHostSocket, static_cast<char*>(ring));
    std::fflush(nullptr);
    ::_exit(host.Serve());
}

}  // namespace tarnwick
