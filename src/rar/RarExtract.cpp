// The extraction phase of a run: the unpack run over the archive's entry source, the engine
// started for it, and the messages that only the end of the walk can tell.

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/EngineProcess.h"
#include "host/EngineRegistry.h"
#include "rar/EngineMemoryRule.h"
#include "rar/RarEntrySource.h"
#include "rar/RarRunEvents.h"
#include "rar/UnrarDriver.h"
#include "unpack/SetAsideNotice.h"
#include "unpack/StoppedNotice.h"
#include "unpack/UnpackRun.h"

namespace tarnwick {
namespace {

// What the source's headers say its engine needs, and the archive itself when the engine reads it
// into memory.
std::uint64_t MemoryAllowanceFor(const EngineSource& source, const RarEngineTraits& traits) {
    EngineMemoryDemand demand;
    const std::optional<VolumeSet> set = VolumeSetOf(source);
    for (std::size_t i = 0; set && i < set->headers.size(); ++i) {
        AddDemandOf(set->headers[i], demand);
        if (traits.holdsWholeArchive) {
            demand.wholeArchiveBytes += std::max<std::int64_t>(source.bytes->VolumeSize(i), 0);
        }
    }
    return EngineMemoryAllowance(demand);
}

}  // namespace

std::unique_ptr<Engine> CUnrarDriver::StartEngine(const RarEngineKind& kind, EngineSource source) {
    if (m_settings.isolation == EngineIsolation::InProcess) {
        const EngineFactory open = FindEngine(kind.name);
        return open ? open(source) : nullptr;
    }
    const std::uint64_t allowance = MemoryAllowanceFor(source, kind.traits);
    return std::make_unique<EngineProcess>(std::string(kind.name), std::move(source), allowance,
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
