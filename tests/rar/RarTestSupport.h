#pragma once
// Helpers of the RAR tests: the fixtures' table and a job run headless.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FixtureTable.h"
#include "jobs/JobState.h"
#include "rar/UnpackRarWorker.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

namespace tarnwick::testing {

// Sets the cancel flag when the work has not ended within a few seconds, so work that would run
// forever (or nearly) ends cancelled and the test fails instead of hanging.
class Watchdog {
public:
    explicit Watchdog(std::atomic<bool>& cancel)
        : m_thread([this, &cancel](std::stop_token stop) {
              std::mutex mutex;
              std::unique_lock lock(mutex);
              std::condition_variable_any wake;
              if (!wake.wait_for(lock, stop, std::chrono::seconds(5), [] { return false; }) &&
                  !stop.stop_requested()) {
                  cancel = true;
              }
          }) {}

private:
    std::jthread m_thread;
};

inline void CopyVolumes(const FixtureRecord& record, const fs::path& folder) {
    for (const auto& volume : record.volumes) {
        fs::copy_file(kRarFixtures / volume, folder / volume);
    }
}

struct JobOutcome {
    std::vector<MessageId> messages;
    std::vector<std::string> errors;
    std::string resultPath;
    std::string currentOutputPath;
};

inline JobOutcome RunUnpackJob(const fs::path& archive, const std::string& password = {}) {
    JobState job;
    job.sourcePath = archive.string();
    job.password = password;
    RecordingSink sink(job);
    UnpackRarWorker(job, sink);
    return {sink.messages, job.errors, job.resultPath, job.currentOutputPath};
}

inline std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) joined += text + "|";
    return joined;
}

}  // namespace tarnwick::testing
