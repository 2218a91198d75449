#pragma once
// Runs an engine on a thread of its own so that a library stuck inside a damaged archive cannot
// hold the job: every call waits in short slices, gives up when the job is cancelled or when the
// engine has not answered within the stall limit, and from then on the engine is abandoned. An
// abandoned engine finishes (or not) on its own thread, with its own copies of everything; the
// job never touches it again.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "rar/RarEngine.h"

namespace tarnwick {

class EngineThread : public RarEngine {
public:
    EngineThread(RarEngineFactory open, VolumeSet set, const std::atomic<bool>& cancel,
                 std::chrono::milliseconds stallLimit);
    ~EngineThread() override;
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // Stalled after a cancel or a stall; the caller tells the two apart by the cancel flag.
    EngineOutcome NextEntry(EngineEntry& entry) override;
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override;
    std::string CurrentVolume() const override;

private:
    struct Shared;
    EngineOutcome Call(int request, std::size_t wanted = 0);

    std::shared_ptr<Shared> m_shared;
    const std::atomic<bool>& m_cancel;
    std::chrono::milliseconds m_stallLimit;
    bool m_abandoned = false;
    std::thread m_thread;
};

}  // namespace tarnwick
