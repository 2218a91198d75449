#pragma once
// The record of one job, shared by the work window (GUI thread) and its worker thread.
// Nothing here is locked: the GUI thread writes every input before it starts the worker, the
// worker writes every result before it posts its final message, and the GUI thread reads the
// results only when it handles that message. Only the cancel flag crosses while both run.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

struct JobState {
    std::string sourcePath;
    bool interactive = false;
    bool createZip = false;
    std::atomic<bool> cancelRequested = false;
    std::string password;
    bool passwordRejected = false;
    std::vector<std::string> errors;
    std::string zipPath;
    std::string resultPath;
    std::string currentOutputPath;
    std::string sourceParentPath;
    // One line the completion adds to its box (unpack jobs: the older files moved out of the
    // way); empty when there is nothing to say.
    std::string notice;
    std::int64_t bytesDone = 0;
    std::int64_t totalBytes = 0;
};

// Clears what a new run must not inherit; keeps the source, the job's kind, the password and the
// byte counts.
void ResetJobState(JobState& job);

// Overwrites the password's bytes before emptying it, so it does not linger in freed memory.
void WipePassword(std::string& password);

}  // namespace tarnwick
