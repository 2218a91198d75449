#pragma once
// What the unpack run tells a RAR job, through the driver's hooks and catalogue: progress goes to
// OnDataWritten, each file put in place to RecordOutputFile, and what the output refused to the
// catalogue's texts and exit codes.

#include "unpack/UnpackRun.h"

namespace tarnwick {

class CUnrarDriver;

class RarRunEvents final : public UnpackEvents {
public:
    explicit RarRunEvents(CUnrarDriver& driver) : m_driver(driver) {}

    // False once OnDataWritten stops the run (a cancel).
    bool Progress(std::int64_t bytes) override;
    void Written(const std::string& path) override;
    // Each refusal is reported in the catalogue's words with the cause the output layer knows
    // ("Cannot create /d/x: a folder is in the way"; a full disk as "Not enough disk space");
    // bytes past an entry's declared size in the output layer's words. Whether the run goes on
    // is the run's call (`fatal`); after a disk that failed as a whole, what the writing threads
    // still had in hand is not reported one by one.
    void Refused(const OutputFailure& failure, const SourceEntry& entry, bool fatal) override;

    // The output ended the run: the driver stops with a write error.
    bool EndedByOutput() const { return m_endedByOutput; }
    // The output refused something: a run that wrote nothing then says what it could not write,
    // never that the archive is damaged.
    bool AnyRefused() const { return m_anyRefused; }
    // The disk failed as a whole (full, read-only, failing) and ended the run.
    bool DiskFailed() const { return m_diskFailed; }

private:
    CUnrarDriver& m_driver;
    bool m_endedByOutput = false;
    bool m_anyRefused = false;
    bool m_diskFailed = false;
};

}  // namespace tarnwick
