#pragma once
// Runs an engine in an engine host, a child process of its own (EngineHost.h), so that a crash,
// a hang or a memory bomb inside a library costs one job, never the program. Every call waits in
// short slices and kills the host when the job is cancelled (seen at every frame and every slice)
// or when no answer has come within the stall limit; the host is killed and reaped when the
// EngineProcess goes, so nothing of the job keeps running. Every frame from the host is checked
// before it is believed, and an entry's data may not outgrow the size its Entry announced.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/Engine.h"
#include "host/EngineWire.h"
#include "output/UniqueFd.h"

namespace tarnwick {

// Called with the wait status of every engine host as it is reaped, on the job's thread: a seam
// for tests that check how a host ended (a signal of the sandbox, a crash, the job's kill). Null
// (the default) calls nothing.
using EngineHostEndObserver = void (*)(int waitStatus);
void SetEngineHostEndObserver(EngineHostEndObserver observer);

// The program EngineProcess starts as the engine host (with kEngineHostArgument): the running
// program itself by default, for programs that serve as their own host. A program that does not
// (the GUI) names its host program by an absolute path once at start, before any job; a path that
// names no program makes every job's engine EngineLost.
void SetEngineHostProgram(std::string path);

class EngineProcess : public Engine {
public:
    // How an entry's data comes: when the job asks for it, or for a small file right behind its
    // entry (wire::OpenRequest::dataWithEntry).
    enum class EntryData { OnRequest, WithSmallEntries };

    // engine: a name from the registry (EngineRegistry.h). memoryAllowance: the address space
    // the host may take on top of what it holds when it starts.
    EngineProcess(const std::string& engine, EngineSource source, std::uint64_t memoryAllowance,
                  const std::atomic<bool>& cancel, std::chrono::milliseconds stallLimit,
                  EntryData entryData = EntryData::OnRequest);
    ~EngineProcess() override;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    // Fills `into` with the next bytes of the stream a stream engine decodes; 0 at its end.
    using StreamInput = std::function<std::size_t(std::span<char> into)>;
    // The stream the host's engine asks for from now on; unset, it meets the end at once.
    void SetInput(StreamInput input) { m_input = std::move(input); }

    // Stalled after a cancel or a stall (the caller tells the two apart by the cancel flag);
    // EngineLost when the host died, broke the protocol or could not be started.
    EngineOutcome NextEntry(EngineEntry& entry) override;
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override;
    std::string CurrentVolume() const override { return m_currentVolume; }

private:
    struct Frame {
        wire::Reply kind{};
        std::string_view payload;  // valid until the next frame is read
    };
    enum class Wait { Frame, Stalled, Lost };
    enum class Parse { Frame, NeedMore, Invalid };

    bool Start(const wire::OpenRequest& open);
    // Makes and maps the ring, sealed at its size so the host cannot shrink it under the job's
    // reads; returns a descriptor of it numbered at least above, or -1.
    int MakeRing(int above);
    bool Send(wire::Request request);
    // Waits for the next frame other than Volume (which it takes in), at most the stall limit;
    // the caller kills the host on any answer but Frame.
    Wait NextFrame(Frame& frame);
    // Counts a Data frame's bytes against what the entry has left; false when they outgrow it.
    bool TakeSlot(wire::SlotData slot);
    Parse TakeFrame(Frame& frame);
    // Takes in what the host has sent; false when it has closed its end.
    bool Receive();
    EngineOutcome Fail(Wait wait);
    // Reads and drops the rest of a data stream the job left unfinished.
    EngineOutcome FinishStream();
    // Answers the host's NeedInput; false when the host has gone.
    bool SendInput();
    // Answers the host's NeedBytes from the source's bytes; false when the request is malformed
    // or the host has gone.
    bool SendBytes(std::string_view request);
    // Hands the slot held back to the host; false when the host has gone.
    bool ReturnSlot();
    // Whether the next frame from the host, already here, ends the data stream.
    bool StreamEndsNext();
    void Stop();

    const std::atomic<bool>& m_cancel;
    std::chrono::milliseconds m_stallLimit;
    pid_t m_pid = -1;
    UniqueFd m_socket{-1};
    // Set once the host is gone: the answer to every later call.
    std::optional<EngineOutcome> m_failure;
    bool m_streaming = false;
    bool m_dataWithEntry = false;
    std::uint64_t m_entryLeft = 0;  // bytes the current entry may still send
    std::string m_currentVolume;
    // Bytes from the host: [m_begin, m_end) not yet taken as frames.
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    const char* m_ring = nullptr;    // mapped read-only
    std::string_view m_pendingData;  // the part of the last slot the caller has not had
    bool m_slotHeld = false;         // a slot whose Credit has not been sent (Send sends it)
    StreamInput m_input;
    std::vector<char> m_inputBuffer;
    std::shared_ptr<SourceBytes> m_bytes;  // the volumes the host reads; null for a stream
    std::size_t m_volumeCount = 0;
    std::vector<char> m_bytesBuffer;
};

}  // namespace tarnwick
