#pragma once
// Presses a job's Cancel from another thread after a while, as a person would, and remembers
// when; it does nothing once stopped, so a job that ends first is never cancelled.

#include <chrono>
#include <stop_token>
#include <thread>

#include "jobs/JobState.h"

namespace tarnwick::testing {

class CancelLater {
public:
    using Clock = std::chrono::steady_clock;

    CancelLater(JobState& job, std::chrono::milliseconds after)
        : m_thread([this, &job, after](std::stop_token stop) {
              const auto until = Clock::now() + after;
              while (!stop.stop_requested() && Clock::now() < until) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
              if (stop.stop_requested()) return;
              m_pressed = Clock::now();
              job.cancelRequested = true;
          }) {}

    // Stops the thread; how long after the press the job `ended`, zero when it was never pressed.
    Clock::duration Stop(Clock::time_point ended) {
        m_thread.request_stop();
        m_thread.join();
        return m_pressed == Clock::time_point{} ? Clock::duration{} : ended - m_pressed;
    }

private:
    Clock::time_point m_pressed{};
    std::jthread m_thread;  // last: it starts once the rest is ready
};

}  // namespace tarnwick::testing
