#pragma once
// A stream of the job's own decoded by a stream engine in an engine host (EngineProcess.h): the
// job feeds the engine its input and reads back the content. One host serves the streams one
// after the other while its memory allowance covers them; a larger allowance, or a stream left
// unfinished or failed, gets a new host.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/EngineProcess.h"

namespace tarnwick {

class EngineStream {
public:
    // engine: a stream engine's name in the registry (LibarchiveZipStream.h).
    EngineStream(std::string engine, const std::atomic<bool>& cancel,
                 std::chrono::milliseconds stallLimit = std::chrono::seconds(30));

    // Starts decoding `input` in a host whose address space may grow by `memoryAllowance`
    // beyond what it holds when it starts. Ok: `entry` is what the engine read of the stream's
    // header, and Read gives the content.
    EngineOutcome Begin(EngineProcess::StreamInput input, std::uint64_t memoryAllowance,
                        EngineEntry& entry);
    // The content's next bytes; Ok with got == 0 at its end. Stalled after a cancel or a stall.
    EngineOutcome Read(std::span<char> buffer, std::size_t& got);

private:
    std::string m_engine;
    const std::atomic<bool>& m_cancel;
    std::chrono::milliseconds m_stallLimit;
    std::unique_ptr<EngineProcess> m_process;
    std::uint64_t m_allowance = 0;
    bool m_reusable = false;  // the host's last stream ended as it should
};

}  // namespace tarnwick
