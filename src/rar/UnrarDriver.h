#pragma once
// CUnrarDriver carries one RAR run for one job: a first-volume check, a silent size survey and
// the extraction, each over our header reader or an engine. Everything an engine reports comes
// back here, to the message layer (RarMessageLayer.cpp), which turns it into entries of the
// job's errors, exit codes and progress. A hook that ends the run throws RarExit to Run.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "output/DiskWriter.h"
#include "rar/RarCatalogue.h"
#include "rar/RarEngine.h"
#include "rar/RarHeaderReader.h"
#include "rar/crypto/RarDecryptor.h"

namespace tarnwick {

// The value a stopped run unwinds with, up to Run.
struct RarExit {
    int code;
};
[[noreturn]] void StopRun(int code);

// Where the engine runs. ChildProcess: in an engine host of its own, killed on cancel and on a
// stall, with a memory limit. InProcess: on the worker's thread, unguarded; only for the RAR
// worker's fuzz target, where libFuzzer watches time and memory itself.
enum class EngineIsolation { ChildProcess, InProcess };

struct DriverSettings {
    // How long an engine may go without sending anything before it is killed as stuck.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(30);
    // The registry name of an engine that replaces the one chosen from the headers (tests use
    // it for engines that misbehave).
    std::string engineOverride;
    EngineIsolation isolation = EngineIsolation::ChildProcess;
    // How unpacked entries reach the disk.
    OutputSettings output;
};

class CUnrarDriver {
public:
    CUnrarDriver(JobState& job, JobSink& sink, DriverSettings settings = {});

    int Run(std::string archive, std::string destination, std::string password);
    std::string FindFirstVolume(const std::string& archive);
    std::int64_t SurveyTotal(const std::string& archive);
    void RecordExitCode(int code);

    // The message layer.
    void ReportMessage(RarMessage id, ...);
    void AddError(std::string text);
    [[noreturn]] void OnPasswordNeeded();
    void OnDataWritten(std::int64_t length);
    void RecordOutputFile(const std::string& path, const std::string& pendingPath);
    void OnVolumeOpened(const std::string& path);
    // The archive's own volume for a volume of the plain copy; other paths come back unchanged.
    std::string OriginalVolumeOf(const std::string& path) const;
    // A RAR 1.5-4.x copy made with a password that nothing could check: a data error in it
    // stands for a wrong password.
    bool PasswordUnchecked() const { return m_passwordUnchecked; }
    void OnEntryListed(std::int64_t size, bool continued);
    const DriverSettings& Settings() const { return m_settings; }

    JobState& job;
    JobSink& sink;
    int exitCode = 0;
    bool surveyMode = false;
    std::int64_t listedTotal = 0;
    std::string archiveName;
    std::string destination;

private:
    // The volumes of the set that starts at first, reporting a missing one.
    VolumeSet CollectVolumes(const std::string& first, bool reportMissing);
    // The one place a password reaches the engines: an encrypted set is rewritten as a private
    // plain copy, which the engines then read.
    std::optional<VolumeSet> ApplyPassword(const VolumeSet& set, const std::string& password);
    void RemovePlainCopy();
    void Extract(const std::string& archive);
    // The named engine over the set, where the settings say it runs; null when it cannot be
    // opened in this process.
    std::unique_ptr<RarEngine> StartEngine(const std::string& name, const VolumeSet& set);
    // Records a stop that reached a phase's guard, and any other failure.
    void AcceptStop(int code);
    void AcceptFailure();

    DriverSettings m_settings;
    std::string m_password;
    VolumeSet m_encryptedSet;
    DecryptResult m_plainCopy;
    bool m_passwordUnchecked = false;
};

}  // namespace tarnwick
