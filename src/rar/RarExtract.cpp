// The extraction phase of a run: the volumes to read, the password applied, the engine chosen and
// started, and the messages that only the end of the walk can tell.

#include <filesystem>
#include <set>
#include <utility>

#include "rar/EngineMemoryRule.h"
#include "rar/EngineProcess.h"
#include "rar/EngineRegistry.h"
#include "rar/RarEngines.h"
#include "rar/RarExtraction.h"
#include "rar/RarVolumeJoin.h"
#include "rar/UnrarDriver.h"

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

// Entries made before RAR 2.9 use a cipher of their own, which neither we nor the engines read.
bool HasOldEncryption(const RarEntryHeader& entry) {
    return entry.encrypted && entry.version < 29;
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
    bool oldEncryption = false;  // entries we cannot decrypt, each reported on its own
    std::unique_ptr<JoinedVolumes> joined;
    if (info.IsRar()) {
        VolumeSet set = CollectVolumes(archive, true);
        std::set<std::string> encryptedNames, oldEncryptedNames;
        for (const auto& volume : set.volumes) {
            for (const auto& entry : HeadersOf(volume).entries) {
                if (HasOldEncryption(entry)) {
                    oldEncryption = true;
                    oldEncryptedNames.insert(entry.name);
                } else if (entry.encrypted) {
                    encryptedNames.insert(entry.name);
                }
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
            set.headers = {HeadersOf(set.volumes.front())};  // read once, handed to the engine
        }
        if (engineKind) {
            std::string continued;
            if (!info.entries.empty() && info.entries.front().continuedFromPrevious) {
                continued = info.entries.front().name;
                ReportMessage(RarMessage::StartFromPreviousVolume, continued.c_str());
                RecordExitCode(RarExitCode::OpenError);
            }
            const std::unique_ptr<RarEngine> engine = StartEngine(*engineKind, set);
            if (engine) {
                written = WriteEntries(*this, *engine, joined.get(), encryptedEntries,
                                       std::move(encryptedNames), std::move(oldEncryptedNames),
                                       !m_password.empty(), continued);
            } else {
                ReportMessage(RarMessage::CannotOpen, archive.c_str());
                RecordExitCode(RarExitCode::OpenError);
            }
        } else {
            ReportMessage(RarMessage::NeedNewerRar, 1, 5);
        }
    }
    // a library may pass over a header it should have refused; ours does not
    if ((info.headerDamaged || (joined && joined->Damaged())) && job.errors.empty()) {
        ReportMessage(RarMessage::ArchiveHeaderCorrupt);
        RecordExitCode(RarExitCode::CrcError);
    }
    if (written == 0 && !oldEncryption) {
        ReportMessage(RarMessage::NoFilesToExtract);
        RecordExitCode(RarExitCode::NoFilesExtracted);
    }
}

}  // namespace tarnwick
