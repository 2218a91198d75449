// The extraction phase of a run: the volumes to read, the password applied, the engine chosen and
// started, and the messages that only the end of the walk can tell.

#include <set>
#include <utility>

#include "rar/EngineThread.h"
#include "rar/RarEngines.h"
#include "rar/RarExtraction.h"
#include "rar/RarVolumeJoin.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {

void CUnrarDriver::Extract(const std::string& archive) {
    RarArchiveInfo info = HeadersOf(archive);
    if (!info.opened) {
        ReportMessage(RarMessage::CannotOpen, archive.c_str());
        RecordExitCode(RarExitCode::OpenError);
    } else if (!info.IsRar()) {
        ReportMessage(RarMessage::NotRarArchive, archive.c_str());
    } else if (info.encryptedHeaders && m_password.empty()) {
        OnPasswordNeeded();
    }
    int written = 0;
    std::unique_ptr<JoinedVolumes> joined;
    if (info.IsRar()) {
        VolumeSet set = CollectVolumes(archive, true);
        std::set<std::string> encryptedNames;
        for (const auto& volume : set.volumes) {
            for (const auto& entry : HeadersOf(volume).entries) {
                if (entry.encrypted) encryptedNames.insert(entry.name);
            }
        }
        const bool encryptedEntries = info.encryptedHeaders || !encryptedNames.empty();
        if (encryptedEntries && !m_password.empty()) {
            const auto plain = ApplyPassword(set, m_password);
            if (!plain) return;
            set = *plain;
            // the plain copy shows what encrypted headers hid
            info = HeadersOf(set.volumes.front());
        }
        const RarEngineKind* engineKind =
            m_settings.engineOverride ? m_settings.engineOverride : EngineFor(info);
        if (engineKind && NeedsJoinedVolumes(engineKind->traits, info, set)) {
            const auto folder = ScratchFolderFor("joined", set.volumes);
            if (!folder) return;
            joined = JoinedVolumes::Join(set, *folder, job.cancelRequested,
                                         [this](std::int64_t bytes) { OnCopyWritten(bytes); });
            if (!joined) {
                if (job.cancelRequested) {
                    RecordExitCode(RarExitCode::UserStopped);
                    StopRun(RarExitCode::UserStopped);
                }
                ReportMessage(RarMessage::WriteError, folder->c_str());
                RecordExitCode(RarExitCode::WriteError);
                return;
            }
            set = joined->Set();
        }
        if (engineKind) {
            std::string continued;
            if (!info.entries.empty() && info.entries.front().continuedFromPrevious) {
                continued = info.entries.front().name;
                ReportMessage(RarMessage::StartFromPreviousVolume, continued.c_str());
                RecordExitCode(RarExitCode::OpenError);
            }
            EngineThread engine(engineKind->open, set, job.cancelRequested, m_settings.stallLimit);
            written = WriteEntries(*this, engine, joined.get(), encryptedEntries,
                                   std::move(encryptedNames), !m_password.empty(), continued);
        } else {
            ReportMessage(RarMessage::NeedNewerRar, 1, 5);
        }
    }
    // a library may pass over a header it should have refused; ours does not
    if ((info.headerDamaged || (joined && joined->Damaged())) && job.errors.empty()) {
        ReportMessage(RarMessage::ArchiveHeaderCorrupt);
        RecordExitCode(RarExitCode::CrcError);
    }
    if (written == 0) {
        ReportMessage(RarMessage::NoFilesToExtract);
        RecordExitCode(RarExitCode::NoFilesExtracted);
    }
}

}  // namespace tarnwick
