#include "zip/decoders/InflateHelper.h"

namespace tarnwick {

InflateHelper::~InflateHelper() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void InflateHelper::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_job = std::move(job);
    }
    m_changed.notify_all();
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
}

InflateHelper::Done InflateHelper::Take(bool& waited) {
    std::unique_lock lock(m_mutex);
    waited = !m_done.has_value();
    m_changed.wait(lock, [this] { return m_done.has_value(); });
    Done done = std::move(*m_done);
    m_done.reset();
    return done;
}

void InflateHelper::Run() {
    MarkedInflater inflater;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_job.has_value(); });
        if (m_stopping) return;
        Job job = std::move(*m_job);
        m_job.reset();
        lock.unlock();
        const MarkedChunk chunk = inflater.Decode(job.slice.data(), job.slice.size(), job.fromBit,
                                                  job.limits, job.symbols);
        lock.lock();
        m_done = Done{chunk, std::move(job.slice), std::move(job.symbols)};
        m_changed.notify_all();
    }
}

}  // namespace tarnwick
