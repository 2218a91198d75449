/*
 * Runs a single worker thread that decodes posted chunk jobs; all hand-off goes through one mutex
 * and one condition variable. Post fills the job slot, and Run empties it and later fills the
 * result slot that Take empties. While decoding, Found publishes the block start so that
 * WaitForStart can return before the chunk is finished.
 */
#include "zip/decoders/InflateHelper.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <array>

#include "zip/decoders/IsalChunkEnd.h"

namespace tarnwick {

InflateHelper::~InflateHelper() {
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock, so Run cannot check it and then miss the notify.
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void InflateHelper::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        // Without this reset, WaitForStart could return the start found by the previous job.
        m_start.reset();
    }
    m_changed.notify_all();
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

std::optional<std::uint64_t> InflateHelper::WaitForStart() {
    std::unique_lock lock(m_mutex);
    // If the job finishes with no start found, m_start stays empty and nothing is returned.
    m_changed.wait(lock, [this] { return m_start.has_value() || m_done.has_value(); });
    return m_start;
}

InflateHelper::Done InflateHelper::Take(bool& waited) {
    std::unique_lock lock(m_mutex);
    waited = !m_done.has_value();
    m_changed.wait(lock, [this] { return m_done.has_value(); });
    Done done = std::move(*m_done);
    m_done.reset();
    return done;
}

void InflateHelper::Found(std::uint64_t bit) {
    {
        std::lock_guard lock(m_mutex);
        m_start = bit;
    }
    m_changed.notify_all();
}

void InflateHelper::Run() {
    MarkedInflater inflater;
    // The state is left uninitialised; StartIsalAt initialises it before each use.
    const auto state = std::make_unique_for_overwrite<inflate_state>();
    const auto scratch = std::make_unique<DeflateCodes>();
    std::array<std::uint8_t, kDeflateWindow> window;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job.has_value(); });
        if (m_stopping) return;
        Job job = std::move(*m_job);
        m_job.reset();
        // The lock is released while decoding, because Found and the caller's waits need the mutex
        // meanwhile.
        lock.unlock();
        MarkedChunk chunk = inflater.Decode(
            job.slice.data(), job.slice.size(), job.fromBit, job.limits,
            [this](std::uint64_t bit) { Found(bit); }, job.symbols);
        // The last kDeflateWindow decoded symbols become isa-l's window for the rest of the chunk.
        if (chunk.found && chunk.windowClean && !chunk.streamEnded) {
            std::copy_n(
                job.symbols.begin() + static_cast<std::ptrdiff_t>(chunk.size - kDeflateWindow),
                kDeflateWindow, window.begin());
            chunk.plainSize =
                InflateToBlockStart(job.slice.data(), job.slice.size(), chunk, window.data(),
                                    job.limits.targetOutput - chunk.size, job.limits.maxOutput,
                                    job.bytes, *state, *scratch);
        }
        lock.lock();
        m_done = Done{chunk, std::move(job.slice), std::move(job.symbols), std::move(job.bytes)};
        m_changed.notify_all();
    }
}

}  // namespace tarnwick
