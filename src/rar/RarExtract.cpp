// The extraction phase of a run: the unpack run over the archive's entry source, the engine
// started for it, and the messages that only the end of the walk can tell.

#include <cstring>
#include <filesystem>

#include "rar/EngineMemoryRule.h"
#include "rar/EngineProcess.h"
#include "rar/EngineRegistry.h"
#include "rar/RarEntrySource.h"
#include "rar/RarRunEvents.h"
#include "rar/UnrarDriver.h"
#include "unpack/SetAsideNotice.h"
#include "unpack/StoppedNotice.h"
#include "unpack/UnpackRun.h"

namespace tarnwick {
namespace {

// What the set's headers say its engine needs, and the archive itself when the engine maps it
// into memory.
std::uint64_t MemoryAllowanceFor(const VolumeSet& set, const RarEngineTraits& traits) {
    EngineMemoryDemand demand;
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        AddDemandOf(set.HeadersOf(i), demand);
        std::error_code error;
        const auto size = std::filesystem::file_size(set.volumes[i], error);
        if (traits.mapsWholeArchive && !error)
            demand.mappedBytes += static_cast<std::int64_t>(size);
    }
    return EngineMemoryAllowance(demand);
}

}  // namespace

std::unique_ptr<RarEngine> CUnrarDriver::StartEngine(const RarEngineKind& kind,
                                                     const VolumeSet& set) {
    if (m_settings.isolation == EngineIsolation::InProcess) {
        const RarEngineFactory open = FindRarEngine(kind.name);
        return open ? open(set) : nullptr;
    }
    return std::make_unique<EngineProcess>(std::string(kind.name), set,
                                           MemoryAllowanceFor(set, kind.traits),
                                           job.cancelRequested, m_settings.stallLimit);
}

void CUnrarDriver::Extract(const std::string& archive) {
    const RarArchiveInfo info = HeadersOf(archive);
    if (!info.opened) {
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
        RarEntrySource source(*this, archive, info);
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
        if (events.DiskFailed()) AddError(StoppedNotice(listedEntries - written));
        if (events.EndedByOutput()) StopRun(RarExitCode::WriteError);
        passedOverReported = source.RefusalReported() || events.AnyRefused();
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

}  // namespace tarnwick
