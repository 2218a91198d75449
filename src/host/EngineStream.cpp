/*
 * Keeps one engine host across the job's streams. Begin reuses the host only when its last stream
 * ended cleanly and the new allowance is no larger than the one it was started with; otherwise it
 * ends the old host and starts a fresh one. Read then marks the host reusable once its stream
 * ends.
 */
#include "host/EngineStream.h"

namespace tarnwick {

EngineStream::EngineStream(std::string engine, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds stallLimit)
    : m_engine(std::move(engine)), m_cancel(cancel), m_stallLimit(stallLimit) {}

EngineOutcome EngineStream::Begin(EngineProcess::StreamInput input, std::uint64_t memoryAllowance,
                                  EngineEntry& entry) {
    if (!m_process || !m_reusable || memoryAllowance > m_allowance) {
        m_process.reset();  // the old host is ended first
        m_process = std::make_unique<EngineProcess>(m_engine, EngineSource{}, memoryAllowance,
                                                    m_cancel, m_stallLimit);
        m_allowance = memoryAllowance;
    }
    // Stays false unless Read sees this stream end with Ok and no bytes, so a stream left
    // unfinished or failed gets a new host at the next Begin.
    m_reusable = false;
    m_process->SetInput(std::move(input));
    return m_process->NextEntry(entry);
}

EngineOutcome EngineStream::Read(std::span<char> buffer, std::size_t& got) {
    got = 0;
    if (!m_process) return EngineOutcome::DataCorrupt;
    const EngineOutcome outcome = m_process->ReadData(buffer, got);
    // An end with Ok is the only clean one; a Stalled or EngineLost outcome leaves the host to be
    // replaced.
    m_reusable = outcome == EngineOutcome::Ok && got == 0;
    if (m_reusable) m_process->SetInput(nullptr);  // the input may end with its stream
    return outcome;
}

}  // namespace tarnwick
