#pragma once
// The one worker thread of a job. Starting a new run first joins the previous one (which has
// already posted its final message); destruction joins, so the job record outlives its worker.

#include <functional>
#include <thread>

namespace tarnwick {

class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread() { Join(); }

    void Start(std::function<void()> work);
    void Join();

private:
    std::thread m_thread;
};

}  // namespace tarnwick
