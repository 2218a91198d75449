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
    // A name or link that would leave the destination and an entry that cannot be made are
    // reported and passed over; a failed write and a job that cannot fit end the run.
    void Refused(const OutputFailure& failure, const SourceEntry& entry, bool fatal) override;

    // The output ended the run: the driver stops with a write error.
    bool EndedByOutput() const { return m_endedByOutput; }
    // The output refused something: a run that wrote nothing then says what it could not write,
    // never that the archive is damaged.
    bool AnyRefused() const { return m_anyRefused; }

private:
    CUnrarDriver& m_driver;
    bool m_endedByOutput = false;
    bool m_anyRefused = false;
};

}  // namespace tarnwick
