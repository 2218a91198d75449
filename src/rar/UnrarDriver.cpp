/*
 * Drives a RAR extraction for a job. Run finds the set's first volume, surveys every volume's
 * entries for a byte total with messages held back, then extracts through Unpack. It folds what
 * happened into one exit code and the job's error list. Headers are read through HeadersOf, whose
 * per-path cache the survey, the volume search and the extraction share. Engines call back into
 * the progress and message methods, and a RarExit thrown during a run is caught in Run or
 * SurveyTotal.
 */
#include "rar/UnrarDriver.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "jobs/PathRules.h"
#include "rar/RarEngineStart.h"
#include "rar/RarEntrySource.h"
#include "rar/RarRunEvents.h"
#include "rar/RarVolumeSearch.h"
#include "text/UiText.h"
#include "unpack/SetAsideNotice.h"
#include "unpack/StoppedNotice.h"

namespace tarnwick {
namespace {

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    // For a non-negative a, clamps at INT64_MAX instead of overflowing: with a = INT64_MAX - 5 and
    // b = 10, b exceeds the headroom of 5 and the sum stays INT64_MAX.
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

// Texts longer than this are cut; the longest format with two file names stays well below it.
constexpr std::size_t kFormatBufferSize = 3072;

// A code of the list in RarExitCode.h rather than a value some engine made up.
bool IsNamedExitCode(RarExitCode code) {
    // Named codes are the range from Success through WrongPassword, plus UserStopped.
    const int value = static_cast<int>(code);
    return (value >= static_cast<int>(RarExitCode::Success) &&
            value <= static_cast<int>(RarExitCode::WrongPassword)) ||
           code == RarExitCode::UserStopped;
}

}  // namespace

CUnrarDriver::CUnrarDriver(JobState& job, JobSink& sink, DriverSettings settings)
    : job(job), sink(sink), m_settings(settings) {}

// Keeps the most serious code seen: Warning and UserStopped replace only Success, FatalError
// replaces Success or Warning, and every other code replaces whatever is there. Warning then
// FatalError ends as FatalError; FatalError then Warning stays FatalError.
void CUnrarDriver::RecordExitCode(RarExitCode code) {
    switch (code) {
        case RarExitCode::Warning:
        case RarExitCode::UserStopped:
            if (exitCode == RarExitCode::Success) exitCode = code;
            break;
        case RarExitCode::FatalError:
            if (exitCode == RarExitCode::Success || exitCode == RarExitCode::Warning) {
                exitCode = code;
            }
            break;
        default:
            exitCode = code;
    }
}

void CUnrarDriver::AcceptStop(RarExitCode code) {
    // Every branch records the code; out of memory and unnamed codes also add a message to the
    // errors.
    if (code == RarExitCode::OutOfMemory) {
        RecordExitCode(code);
        ReportMessage(RarMessage::NotEnoughMemory);
    } else if (IsNamedExitCode(code)) {
        RecordExitCode(code);
    } else {
        RecordExitCode(code);
        AddError(UiText("RarMessage", "Unhandled unrar exit code"));
    }
}

void CUnrarDriver::AcceptFailure() {
    RecordExitCode(RarExitCode::FatalError);
    AddError(UiText("RarMessage", "Unknown error"));
}

RarExitCode CUnrarDriver::Run(std::string archive, std::string destination, std::string password) {
    job.resultPath.clear();
    // "C:" and "\\server\share" get their separator; other folders stay as they are
    if constexpr (kHostPathStyle == PathStyle::Windows) {
        if (destination.size() == 2 && destination[1] == ':') destination += '\\';
        if (destination.starts_with("\\\\") && !destination.ends_with('\\')) destination += '\\';
    }
    this->destination = destination;
    // The by-value parameter is wiped once copied, and the member copy is wiped after the try
    // block, however extraction ended.
    m_password = password;
    WipePassword(password);

    // The first volume is found before the survey so that the total covers the whole set.
    // surveyMode is cleared only after the survey, so messages raised while surveying are dropped.
    archive = FindFirstVolume(archive);
    job.totalBytes = SurveyTotal(archive);
    surveyMode = false;
    archiveName = archive;
    try {
        Extract(archive);
    } catch (const RarExit& stop) {
        AcceptStop(stop.code);
    } catch (const std::bad_alloc&) {
        ReportMessage(RarMessage::NotEnoughMemory);
        exitCode = RarExitCode::OutOfMemory;
    } catch (...) {
        AcceptFailure();
    }
    WipePassword(m_password);
    return exitCode;
}

void CUnrarDriver::Extract(const std::string& archive) {
    const RarArchiveInfo info = HeadersOf(archive);
    if (!info.opened) {
        // The open error is passed to strerror as an errno value to give the cause in words.
        const std::string withCause = archive + ": " + std::strerror(info.openError);
        ReportMessage(RarMessage::CannotOpen, withCause.c_str());
        RecordExitCode(RarExitCode::OpenError);
        return;  // what cannot be opened is not known to be damaged
    }
    if (!info.IsRar()) {
        ReportMessage(RarMessage::NotRarArchive, archive.c_str());
    } else if (info.encryptedHeaders && m_password.empty()) {
        OnPasswordNeeded();
    }
    int written = 0;
    bool passedOverReported = false;  // entries passed over were each reported on their own
    bool headersDamaged = info.headerDamaged;
    if (info.IsRar()) {
        RarEntrySource source(*this, job.cancelRequested, archive, info,
                              {destination, m_settings.engineOverride});
        RarRunEvents events(*this);
        const UnpackResult result = Unpack(source, {destination, m_password, job.cancelRequested,
                                                    events, m_settings.output, job.totalBytes});
        if (std::string line = SetAsideNotice(result.setAside, destination); !line.empty()) {
            job.notices.push_back(std::move(line));
        }
        if (source.Stop()) StopRun(*source.Stop());
        if (result.cancelled) {
            RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        }
        written = result.entriesWritten;
        // When the disk failed, the notice counts entries the survey listed but the run did not
        // write: 10 listed and 7 written gives 3.
        if (events.DiskFailed()) AddError(StoppedNotice(listedEntries - written));
        if (events.EndedByOutput()) StopRun(RarExitCode::WriteError);
        passedOverReported = source.RefusalReported() || events.AnyRefused();
        // The source's own finding replaces the header flag read before the run.
        headersDamaged = source.HeadersDamaged();
    }
    // a library may pass over a header it should have refused; ours does not
    if (headersDamaged && job.errors.empty()) {
        ReportMessage(RarMessage::ArchiveHeaderCorrupt);
        RecordExitCode(RarExitCode::CrcError);
    }
    // an engine lost before the end has said so: whether the archive is damaged is not known
    if (written == 0 && !passedOverReported && !Reported(RarMessage::NotReadToEnd)) {
        ReportMessage(RarMessage::NoFilesToExtract);
        RecordExitCode(RarExitCode::NoFilesExtracted);
    }
}

std::string CUnrarDriver::FindFirstVolume(const std::string& archive) {
    try {
        const RarArchiveInfo info = HeadersOf(archive);
        if (!info.opened) return archive;  // the extraction says so, with the cause
        if (info.encryptedHeaders && m_password.empty()) OnPasswordNeeded();
        // Headers come through the cache, so the reads FirstVolumeOf makes of candidate volumes
        // are kept for the survey and extraction.
        return FirstVolumeOf(archive, info, Headers());
    } catch (...) {
        // a stop ends the check silently; exitCode keeps what the hook set
        return archive;
    }
}

std::int64_t CUnrarDriver::SurveyTotal(const std::string& archive) {
    listedTotal = 0;
    listedEntries = 0;
    // Messages are dropped while surveying, and a missing volume is not reported by this
    // collection.
    surveyMode = true;
    try {
        for (const auto& volume : CollectVolumes(archive, false).volumes) {
            if (job.cancelRequested) break;
            const RarArchiveInfo info = HeadersOf(volume);
            if (info.encryptedHeaders && m_password.empty()) OnPasswordNeeded();
            for (const auto& entry : info.entries) {
                if (job.cancelRequested) break;
                // A split file's continuations add neither size nor count, so a file over three
                // volumes is counted once. Folders add their size but are not counted in
                // listedEntries.
                OnEntryListed(entry.unpackedSize, entry.continuedFromPrevious);
                if (entry.kind != EntryKind::Folder && !entry.continuedFromPrevious)
                    ++listedEntries;
            }
        }
    } catch (const RarExit& stop) {
        AcceptStop(stop.code);
    } catch (const std::bad_alloc&) {
        exitCode = RarExitCode::OutOfMemory;
        ReportMessage(RarMessage::NotEnoughMemory);
    } catch (...) {
        AcceptFailure();
    }
    return listedTotal;
}

VolumeSet CUnrarDriver::CollectVolumes(const std::string& first, bool reportMissing) {
    CollectedVolumes collected = CollectVolumeSet(first, Headers(), job.cancelRequested);
    if (reportMissing && !collected.missing.empty()) {
        ReportMessage(RarMessage::CannotFindVolume, collected.missing.c_str());
    }
    return std::move(collected.set);
}

HeadersReader CUnrarDriver::Headers() {
    return [this](const std::string& path) { return HeadersOf(path); };
}

RarArchiveInfo CUnrarDriver::HeadersOf(const std::string& path) {
    if (const auto known = m_headers.find(path); known != m_headers.end()) return known->second;
    RarArchiveInfo info = ReadRarArchive(path, &job.cancelRequested);
    // A result read while cancel is requested is not cached, so a later call reads the path again.
    if (!job.cancelRequested) m_headers.emplace(path, info);
    return info;
}

VolumeSet CUnrarDriver::CollectVolumes(const std::string& first) {
    return CollectVolumes(first, true);
}

void CUnrarDriver::Report(RarMessage id, const std::string& subject) {
    ReportMessage(id, subject.c_str());
}

void CUnrarDriver::ReportVersionNeeded(int major, int minor) {
    ReportMessage(RarMessage::NeedNewerRar, major, minor);
}

std::unique_ptr<Engine> CUnrarDriver::StartEngine(const RarEngineKind& kind, EngineSource source) {
    return StartRarEngine(kind, std::move(source), m_settings.isolation, m_settings.stallLimit,
                          job.cancelRequested);
}

void CUnrarDriver::AddToTotal(std::int64_t bytes) {
    // Saturates, so totals added by engines cannot wrap past INT64_MAX.
    job.totalBytes = SaturatingSum(job.totalBytes, bytes);
}

void CUnrarDriver::Advance(std::int64_t bytes) {
    job.bytesDone += bytes;
    sink.ReportProgress();
}

// The message layer: everything the engines and the run report reaches the job here, on the
// worker thread.

void CUnrarDriver::ReportMessage(RarMessage id, ...) {
    // Survey messages are neither shown nor marked as reported. Any other message is marked before
    // its action runs, even one whose action is Drop, and Reported and Extract's empty-run check
    // read those marks.
    if (surveyMode) return;
    m_reported.insert(id);
    const CatalogueEntry& entry = CatalogueEntryOf(id);
    char text[kFormatBufferSize];
    va_list arguments;
    va_start(arguments, id);
    // a translation keeps the format's conversions, in order (tests/app/TranslationTest.cpp)
    const std::string format = UiText("RarMessage", entry.format);
    // vsnprintf cuts the text at kFormatBufferSize - 1 characters and always terminates it.
    std::vsnprintf(text, sizeof text, format.c_str(), arguments);
    va_end(arguments);
    switch (entry.action) {
        case MessageAction::Drop:
            break;
        case MessageAction::RecordCorruptArchive:
            AddError(FillPlaceholders(UiText("RarMessage", "Corrupt archive: %1"), {archiveName}));
            break;
        case MessageAction::WrongPassword:
            // Set directly rather than through RecordExitCode, so it overrides any earlier code.
            exitCode = RarExitCode::WrongPassword;
            StopRun(RarExitCode::WrongPassword);
        case MessageAction::RecordWithArchiveName:
            AddError(archiveName + ": " + text);
            break;
        case MessageAction::RecordUnknownOrDamaged:
            AddError(FillPlaceholders(
                UiText("RarMessage", "%1: The archive is either in unknown format or damaged"),
                {archiveName}));
            break;
        case MessageAction::Record:
            AddError(text);
            break;
    }
}

bool CUnrarDriver::Reported(RarMessage id) const {
    return m_reported.contains(id);
}

void CUnrarDriver::AddError(std::string text) {
    job.errors.push_back(std::move(text));
}

void CUnrarDriver::OnPasswordNeeded() {
    // Set directly, overriding any earlier code, before the run is stopped.
    exitCode = RarExitCode::PasswordNeeded;
    StopRun(RarExitCode::PasswordNeeded);
}

void CUnrarDriver::OnDataWritten(std::int64_t length) {
    if (job.cancelRequested) {
        // A cancel noticed here records UserStopped only when nothing else was recorded, so an
        // earlier error stays the result.
        if (exitCode == RarExitCode::Success) exitCode = RarExitCode::UserStopped;
        StopRun(RarExitCode::UserStopped);
    }
    job.bytesDone += length;
    sink.ReportProgress();
}

void CUnrarDriver::RecordOutputFile(const std::string& path) {
    // The first file written stays the job's result path, while the current path follows every
    // file.
    if (job.resultPath.empty()) job.resultPath = path;
    job.currentOutputPath = path;
}

void CUnrarDriver::OnVolumeOpened(const std::string& path) {
    // Volumes opened during the survey leave the name alone; during extraction, messages cite the
    // volume opened last.
    if (!surveyMode) archiveName = path;
}

void CUnrarDriver::OnEntryListed(std::int64_t size, bool continued) {
    // each size is bounded by the header reader; the sum saturates rather than overflow
    if (!continued) listedTotal = size > INT64_MAX - listedTotal ? INT64_MAX : listedTotal + size;
}

}  // namespace tarnwick
