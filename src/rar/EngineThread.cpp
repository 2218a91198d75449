/*
 * Wraps an engine so that each call runs on a worker thread through one shared request slot. The
 * caller posts a request and a size, then polls for the answer in 50 ms slices. The worker opens
 * the engine on its first request and runs it without the lock. It then posts the entry, byte
 * count, outcome and volume. After a timeout or a cancel the wrapper marks itself abandoned and
 * never waits again. The state is held through a shared_ptr, so a detached worker keeps using it.
 */
#include "rar/EngineThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace tarnwick {
namespace {

// Request codes in the slot; kNoRequest means the slot is empty and the worker sleeps.
constexpr int kNoRequest = 0;
constexpr int kNextEntry = 1;
constexpr int kReadData = 2;
constexpr int kQuit = 3;
// How often a waiting call rechecks the cancel flag and the deadline.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
// Size of the shared data block; a larger read is capped to it, so one ReadData returns at most 64
// KiB.
constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

// Everything the engine's thread works on. It outlives an abandoned EngineThread.
struct EngineThread::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    // Set by Call and cleared by the worker when it takes the request, so each request runs once.
    int request = kNoRequest;
    // Reset by Call before each request, so an earlier answer is never taken for the new one.
    bool answered = false;
    EngineOutcome outcome = EngineOutcome::Ok;
    EngineEntry entry;
    std::vector<char> block = std::vector<char>(kBlock);
    // The byte count the caller asked for, already capped to the block's size.
    std::size_t wanted = 0;
    std::size_t got = 0;
    // Starts as the set's first volume, so CurrentVolume has an answer before any call.
    std::string currentVolume;
};

EngineThread::EngineThread(RarEngineFactory open, VolumeSet set, const std::atomic<bool>& cancel,
                           std::chrono::milliseconds stallLimit)
    : m_shared(std::make_shared<Shared>()), m_cancel(cancel), m_stallLimit(stallLimit) {
    if (!set.volumes.empty()) m_shared->currentVolume = set.volumes.front();
    // The lambda holds its own shared_ptr and its own copy of the volume set, so it can run on
    // after the EngineThread is gone.
    m_thread = std::thread([shared = m_shared, open, set = std::move(set)] {
        std::unique_ptr<RarEngine> engine;
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return shared->request != kNoRequest; });
            const int request = std::exchange(shared->request, kNoRequest);
            if (request == kQuit) break;
            // The lock is released while the engine runs, so Call can still time out and
            // CurrentVolume can still answer.
            lock.unlock();
            EngineEntry entry;
            std::size_t got = 0;
            std::string volume;
            // CannotOpen stands when the factory gives no engine; since engine stays null, the
            // open is tried again on the next request.
            EngineOutcome outcome = EngineOutcome::CannotOpen;
            // Nothing may leave this thread: an exception here would end the program.
            try {
                if (!engine) engine = open(set);
                if (engine) {
                    outcome = request == kNextEntry
                                  ? engine->NextEntry(entry)
                                  : engine->ReadData({shared->block.data(), shared->wanted}, got);
                    volume = engine->CurrentVolume();
                }
            } catch (const std::bad_alloc&) {
                outcome = EngineOutcome::OutOfMemory;
            } catch (...) {
                outcome = EngineOutcome::DataCorrupt;
            }
            lock.lock();
            shared->entry = std::move(entry);
            shared->got = got;
            shared->outcome = outcome;
            // An empty volume name keeps the last one known.
            if (!volume.empty()) shared->currentVolume = std::move(volume);
            shared->answered = true;
            shared->changed.notify_all();
        }
        lock.unlock();
        engine.reset();
    });
}

EngineThread::~EngineThread() {
    {
        std::lock_guard lock(m_shared->mutex);
        // The worker sees kQuit through its wait predicate as soon as it is back at the wait.
        m_shared->request = kQuit;
    }
    m_shared->changed.notify_all();
    // A thread stuck in its library cannot be joined; it keeps its own share of the state.
    if (m_abandoned) {
        // Detaching leaves the worker with its own share of Shared; joining here would block for
        // as long as the library is stuck.
        m_thread.detach();
    } else {
        m_thread.join();
    }
}

// One request is in flight at a time: each call either gets its answer or abandons the engine.
EngineOutcome EngineThread::Call(int request, std::size_t wanted) {
    if (m_abandoned) return EngineOutcome::Stalled;
    std::unique_lock lock(m_shared->mutex);
    m_shared->request = request;
    // Capping the size to the block keeps the worker from writing past it.
    m_shared->wanted = std::min(wanted, m_shared->block.size());
    m_shared->answered = false;
    m_shared->changed.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + m_stallLimit;
    // The predicate form of wait_for returns false only when a slice ends without an answer.
    // Example: with a 10 s stall limit, a silent engine is given up after about 200 slices.
    while (!m_shared->changed.wait_for(lock, kWaitSlice, [&] { return m_shared->answered; })) {
        if (m_cancel || std::chrono::steady_clock::now() >= deadline) {
            // From now on every call returns Stalled at once, and the destructor detaches the
            // worker.
            m_abandoned = true;
            return EngineOutcome::Stalled;
        }
    }
    return m_shared->outcome;
}

EngineOutcome EngineThread::NextEntry(EngineEntry& entry) {
    const EngineOutcome outcome = Call(kNextEntry);
    if (outcome == EngineOutcome::Ok) {
        std::lock_guard lock(m_shared->mutex);
        // Copied under the lock, because the worker writes entry under that same lock.
        entry = m_shared->entry;
    }
    return outcome;
}

EngineOutcome EngineThread::ReadData(std::span<char> buffer, std::size_t& got) {
    got = 0;
    const EngineOutcome outcome = Call(kReadData, buffer.size());
    if (outcome == EngineOutcome::Ok) {
        std::lock_guard lock(m_shared->mutex);
        // Never more than the caller's buffer, even if the worker reports more.
        got = std::min(buffer.size(), m_shared->got);
        std::copy_n(m_shared->block.data(), got, buffer.data());
    }
    return outcome;
}

std::string EngineThread::CurrentVolume() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->currentVolume;
}

}  // namespace tarnwick
