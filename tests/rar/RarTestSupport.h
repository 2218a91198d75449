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

#include "jobs/JobState.h"
#include "rar/UnpackRarWorker.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

namespace tarnwick::testing {

namespace fs = std::filesystem;

inline const fs::path kRarFixtures = fs::path(TARNWICK_SHARED_FIXTURES) / "rar";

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

struct FixtureRecord {
    std::string status;
    std::string first;
    std::vector<std::string> volumes;
    std::map<std::string, std::string> files;  // path -> sha256 or "symlink:target"
};

// The manifest's records, keyed by first volume; empty when the fixtures are absent. The manifest
// is read now, through manifest_to_table.py, which flattens it to one line per expected file:
// "status<TAB>first volume<TAB>volumes (space separated)<TAB>path<TAB>sha256 or symlink:target".
inline std::map<std::string, FixtureRecord> ReadFixtureTable() {
    std::map<std::string, FixtureRecord> records;
    const fs::path manifest = kRarFixtures / "manifest.json";
    if (!fs::exists(manifest)) return records;
    const std::string command =
        "python3 '" TARNWICK_MANIFEST_TO_TABLE "' '" + manifest.string() + "' -";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string table;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        table.append(buffer, got);
    }
    if (::pclose(pipe.release()) != 0) throw std::runtime_error("cannot read " + manifest.string());
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        for (std::string field; std::getline(stream, field, '\t');) fields.push_back(field);
        fields.resize(5);
        FixtureRecord& record = records[fields[1]];
        record.status = fields[0];
        record.first = fields[1];
        record.volumes.clear();
        std::stringstream volumes(fields[2]);
        for (std::string volume; volumes >> volume;) record.volumes.push_back(volume);
        if (!fields[3].empty()) record.files[fields[3]] = fields[4];
    }
    return records;
}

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
