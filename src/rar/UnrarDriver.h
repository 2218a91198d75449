#pragma once
// CUnrarDriver carries one RAR run for one job: a first-volume check (RarVolumeSearch.h), a
// silent size survey and the extraction, the unpack run over the archive's entry source
// (RarEntrySource.h). Everything the source and the run report comes back here, to the message
// layer, which turns it into entries of the job's errors, exit codes and progress. A hook that
// ends the run throws RarExit to Run.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "rar/RarCatalogue.h"
#include "rar/RarEngine.h"
#include "rar/RarEngineStart.h"
#include "rar/RarExitCode.h"
#include "rar/RarHeaderReader.h"
#include "rar/RarSourceHooks.h"
#include "rar/RarVolumeSearch.h"
#include "unpack/EntrySource.h"
#include "unpack/UnpackRun.h"

namespace tarnwick {

struct DriverSettings {
    // How long an engine may go without sending anything before it is killed as stuck.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(30);
    // Replaces the engine chosen from the headers (tests use it for engines that misbehave;
    // the kind's name must be registered, EngineRegistry.h).
    const RarEngineKind* engineOverride = nullptr;
    EngineIsolation isolation = EngineIsolation::ChildProcess;
    // How the unpack run writes the entries.
    OutputSettings output;
};

class CUnrarDriver final : private RarSourceHooks {
public:
    CUnrarDriver(JobState& job, JobSink& sink, DriverSettings settings = {});

    RarExitCode Run(std::string archive, std::string destination, std::string password);
    std::string FindFirstVolume(const std::string& archive);
    std::int64_t SurveyTotal(const std::string& archive);
    // Merges a code into exitCode: a warning or a cancel only into success, a fatal error only
    // into success or a warning; any other code replaces what was there.
    void RecordExitCode(RarExitCode code) override;

    // The message layer.
    void ReportMessage(RarMessage id, ...);
    // Whether a message was reported in this run (outside the survey).
    bool Reported(RarMessage id) const;
    void AddError(std::string text) override;
    [[noreturn]] void OnPasswordNeeded();
    void OnDataWritten(std::int64_t length);
    void RecordOutputFile(const std::string& path);
    void OnVolumeOpened(const std::string& path);
    void OnEntryListed(std::int64_t size, bool continued);
    const DriverSettings& Settings() const { return m_settings; }

    JobState& job;
    JobSink& sink;
    RarExitCode exitCode = RarExitCode::Success;
    bool surveyMode = false;
    std::int64_t listedTotal = 0;
    std::int64_t listedEntries = 0;  // other than folders, counted by the survey
    std::string archiveName;
    std::string destination;

private:
    // The headers of a file of this run, read at the first question only: a walk cut short by
    // the cancel flag is not kept.
    RarArchiveInfo HeadersOf(const std::string& path);
    // The volumes of the set that starts at first, reporting a missing one when asked to.
    VolumeSet CollectVolumes(const std::string& first, bool reportMissing);
    // HeadersOf, for the volume search.
    HeadersReader Headers();

    // What the entry source asks of the run (RarSourceHooks.h).
    VolumeSet CollectVolumes(const std::string& first) override;
    void Report(RarMessage id, const std::string& subject) override;
    void ReportVersionNeeded(int major, int minor) override;
    [[noreturn]] void PasswordNeeded() override { OnPasswordNeeded(); }
    void VolumeOpened(const std::string& path) override { OnVolumeOpened(path); }
    void AddToTotal(std::int64_t bytes) override;
    void Advance(std::int64_t bytes) override;
    std::unique_ptr<Engine> StartEngine(const RarEngineKind& kind, EngineSource source) override;

    void Extract(const std::string& archive);
    // Records a stop that reached a phase's guard, and any other failure.
    void AcceptStop(RarExitCode code);
    void AcceptFailure();

    DriverSettings m_settings;
    std::string m_password;
    std::map<std::string, RarArchiveInfo> m_headers;
    std::set<RarMessage> m_reported;
};

}  // namespace tarnwick
