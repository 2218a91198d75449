#pragma once
// The progress callback both ZIP workers attach to their archive. It moves the job's progress,
// answers cancellation and records which file on disk is being handled.

#include <cstdint>
#include <string>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"

namespace tarnwick {

class CZipArchiveCallback {
public:
    CZipArchiveCallback(JobState& job, JobSink& sink) : m_job(job), m_sink(sink) {}
    virtual ~CZipArchiveCallback() = default;

    // Called with the bytes handled since the previous call, about every 64 KiB, and with 0
    // between items. Returns false to abort the operation.
    virtual bool Callback(std::int64_t bytes);

    // Called at the start of each item, before its data is touched: its name in the archive and
    // its file on disk (the target of an extraction, the source of an addition).
    virtual void Init(const std::string& nameInArchive, const std::string& pathOnDisk);

private:
    JobState& m_job;
    JobSink& m_sink;
};

}  // namespace tarnwick
