#pragma once
// Starting a RAR engine where the driver's settings say it runs.

#include <atomic>
#include <chrono>
#include <memory>

#include "rar/RarEngine.h"

namespace tarnwick {

// Where the engine runs. ChildProcess: in an engine host of its own, killed on cancel and on a
// stall, with a memory limit. InProcess: on the worker's thread, unguarded; only for the RAR
// worker's fuzz target, where libFuzzer watches time and memory itself.
enum class EngineIsolation { ChildProcess, InProcess };

// The engine of that kind over source. In a child process, its allowance is the memory its
// headers say a valid archive needs (EngineMemoryRule.h), and it is killed on cancel or after
// stallLimit without an answer. Null when it cannot be opened in this process.
std::unique_ptr<Engine> StartRarEngine(const RarEngineKind& kind, EngineSource source,
                                       EngineIsolation isolation,
                                       std::chrono::milliseconds stallLimit,
                                       const std::atomic<bool>& cancel);

}  // namespace tarnwick
