/*
 * Runs one job's work on a thread, joining any previous run before the next.
 */
#include "jobs/WorkerThread.h"

namespace tarnwick {

void WorkerThread::Start(std::function<void()> work) {
    Join();
    m_thread = std::thread(std::move(work));
}

void WorkerThread::Join() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace tarnwick
