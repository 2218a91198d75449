// The extraction phase of a run: the volumes to read, the password applied, the engine chosen and
// started, and the messages that only the end of the walk can tell.

#include <filesystem>
#include <set>
#include <utility>

#include "rar/EngineThread.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/RarExtraction.h"
#include "rar/RarVolumeJoin.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {
namespace {

// libarchive reads RAR 5.0, volume sets included; libunarr reads RAR 1.5-4.x, solid archives
// and streams libarchive decodes wrongly included, and their volume sets once joined into one
// archive. RAR 1.4 has no engine.
RarEngineFactory EngineFor(const RarArchiveInfo& info) {
    if (info.format == RarFormat::Rar50) return OpenLibarchiveEngine;
    if (info.format == RarFormat::Rar15) return OpenLibunarrEngine;
    return nullptr;
}

}  // namespace

void CUnrarDriver::Extract(const std::string& archive) {
    RarArchiveInfo info = ReadRarArchive(archive);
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
            for (const auto& entry : ReadRarArchive(volume).entries) {
                if (entry.encrypted) encryptedNames.insert(entry.name);
            }
        }
        const bool encryptedEntries = info.encryptedHeaders || !encryptedNames.empty();
        if (encryptedEntries && !m_password.empty()) {
            const auto plain = ApplyPassword(set, m_password);
            if (!plain) return;
            set = *plain;
            // the plain copy shows what encrypted headers hid
            info = ReadRarArchive(set.volumes.front());
        }
        const RarEngineFactory open =
            m_settings.engineOverride ? m_settings.engineOverride : EngineFor(info);
        // libunarr reads one archive only: a volume set is joined into one first
        if (open == OpenLibunarrEngine && (info.volume || set.volumes.size() > 1)) {
            joined = JoinedVolumes::Join(set, job.cancelRequested);
            if (!joined) {
                if (job.cancelRequested) {
                    RecordExitCode(RarExitCode::UserStopped);
                    StopRun(RarExitCode::UserStopped);
                }
                ReportMessage(RarMessage::WriteError,
                              std::filesystem::temp_directory_path().c_str());
                RecordExitCode(RarExitCode::WriteError);
                return;
            }
            set = joined->Set();
        }
        if (open) {
            std::string continued;
            if (!info.entries.empty() && info.entries.front().continuedFromPrevious) {
                continued = info.entries.front().name;
                ReportMessage(RarMessage::StartFromPreviousVolume, continued.c_str());
                RecordExitCode(RarExitCode::OpenError);
            }
            EngineThread engine(open, set, job.cancelRequested, m_settings.stallLimit);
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
