#pragma once
// Decides when a worker's byte counts move the progress display: a whole percentage that rises
// above the position last shown. Keeps the worker from handing the GUI thread a message for
// every block when the percentage has not changed.

#include <atomic>
#include <cstdint>
#include <optional>

namespace tarnwick {

class ProgressGate {
public:
    // The new position when (done / total) * 100 rises above the position last shown, else
    // nothing. Nothing at total <= 0 or at a position <= 0. A position above 100 is passed on
    // unchanged (the bar shows it full). Called on the worker thread.
    std::optional<int> Advance(std::int64_t done, std::int64_t total);

    // The highest position handed out so far.
    int Shown() const { return m_shown.load(); }

private:
    std::atomic<int> m_shown = 0;
};

}  // namespace tarnwick
