// The extraction run: walks the engine's entries and writes them through
// the output tree, with every hook of the message layer live.

#include <set>
#include <utility>
#include <vector>

#include "rar/RarExtraction.h"

#include "rar/EngineOutcomeMessages.h"
#include "rar/OutputTree.h"
#include "rar/RarVolumeJoin.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
constexpr std::size_t kLongestLinkTarget = 64 * 1024;

class ExtractionRun {
public:
    // encryptedNames: the entries our header reader saw marked encrypted.
    // joined: the volume set the engine reads as one archive, or null.
    ExtractionRun(CUnrarDriver& driver, RarEngine& engine, const JoinedVolumes* joined,
                  bool archiveHasEncryptedEntries, std::set<std::string> encryptedNames,
                  bool havePassword)
        : m_driver(driver),
          m_engine(engine),
          m_joined(joined),
          m_tree(driver.destination),
          m_encrypted(archiveHasEncryptedEntries),
          m_encryptedNames(std::move(encryptedNames)),
          m_havePassword(havePassword) {}

    // Returns how many entries were written.
    int WalkEntries(const std::string& continuedEntry) {
        bool first = true;
        for (;;) {
            EngineEntry entry;
            const EngineOutcome outcome = m_engine.NextEntry(entry);
            if (outcome == EngineOutcome::Ok) m_entryName = entry.name;
            FollowVolume();
            if (outcome == EngineOutcome::EndOfArchive) break;
            if (outcome != EngineOutcome::Ok) {
                if (Failed(outcome, "???") != AfterOutcome::NextEntry) break;
                continue;
            }
            // the entry continued from a missing earlier volume has been reported; skip it
            if (std::exchange(first, false) && !continuedEntry.empty() &&
                entry.name == continuedEntry) {
                continue;
            }
            // a library may take the data of an entry marked encrypted for plain text
            const bool encrypted = entry.encrypted || m_encryptedNames.contains(entry.name);
            if (encrypted && !m_havePassword) m_driver.OnPasswordNeeded();
            if (!WriteEntry(entry)) break;
        }
        return m_written;
    }

private:
    // The volume being read: of a joined set, the one in which the current entry ends.
    std::string CurrentVolume() const {
        return m_driver.OriginalVolumeOf(m_joined ? m_joined->VolumeOf(m_entryName)
                                                  : m_engine.CurrentVolume());
    }

    void FollowVolume() {
        const std::string volume = CurrentVolume();
        if (!volume.empty() && volume != m_driver.archiveName) m_driver.OnVolumeOpened(volume);
    }

    AfterOutcome Failed(EngineOutcome outcome, const std::string& entryName) {
        if (outcome == EngineOutcome::Stalled && m_driver.job.cancelRequested) {
            m_driver.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        }
        // an engine that cannot read encrypted data says so in its own words
        if (outcome == EngineOutcome::PasswordNeeded || (m_encrypted && !m_havePassword)) {
            m_driver.OnPasswordNeeded();
        }
        const bool dataError =
            outcome == EngineOutcome::ChecksumFailed || outcome == EngineOutcome::DataCorrupt;
        if (dataError && m_driver.PasswordUnchecked()) {
            m_driver.ReportMessage(RarMessage::CrcFailedEncrypted, entryName.c_str());
        }
        const OutcomeReport& report = ReportFor(outcome);
        std::string subject;
        switch (report.subject) {
            case MessageSubject::None:
                break;
            case MessageSubject::ArchivePath:
                subject = m_driver.archiveName;
                break;
            case MessageSubject::VolumePath:
                subject = CurrentVolume();
                if (subject.empty()) subject = m_driver.archiveName;
                break;
            case MessageSubject::EntryName:
                subject = entryName;
                break;
        }
        m_driver.ReportMessage(report.message, subject.c_str());
        if (report.exitCode != RarExitCode::Success) m_driver.RecordExitCode(report.exitCode);
        if (report.after == AfterOutcome::StopRun) StopRun(report.exitCode);
        return report.after;
    }

    void CannotCreate(RarMessage message, const std::string& path) {
        m_driver.ReportMessage(message, path.c_str());
        m_driver.RecordExitCode(RarExitCode::CreateError);
    }

    // Returns false when the walk must end.
    bool WriteEntry(const EngineEntry& entry) {
        const auto relative = SafeRelativePath(entry.name);
        if (!relative) {
            m_driver.ReportMessage(RarMessage::InvalidFileName, entry.name.c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            return true;
        }
        const std::string path = m_tree.FullPath(*relative);
        switch (entry.kind) {
            case EntryKind::Folder:
                if (!m_tree.MakeFolder(*relative))
                    CannotCreate(RarMessage::CannotCreateFolder, path);
                return true;
            case EntryKind::Hardlink: {
                const auto target = SafeRelativePath(entry.linkTarget);
                if (!target || !m_tree.MakeHardlink(*relative, *target)) {
                    CannotCreate(RarMessage::CannotCreate, path);
                } else {
                    Written(path);
                }
                return true;
            }
            case EntryKind::Symlink:
                return WriteSymlink(entry, *relative, path);
            case EntryKind::FileCopy:  // no engine hands these out yet: never an empty file
                CannotCreate(RarMessage::CannotCreate, path);
                return true;
            case EntryKind::File:
                return WriteFile(entry, *relative, path);
        }
        return true;
    }

    bool WriteSymlink(const EngineEntry& entry, const std::string& relative,
                      const std::string& path) {
        std::string target = entry.linkTarget;
        if (target.empty()) {  // the target is the entry's data
            for (;;) {
                std::size_t got = 0;
                const EngineOutcome outcome = m_engine.ReadData(m_buffer, got);
                if (outcome != EngineOutcome::Ok) {
                    return Failed(outcome, entry.name) == AfterOutcome::NextEntry;
                }
                if (got == 0) break;
                m_driver.OnDataWritten(static_cast<std::int64_t>(got));
                target.append(m_buffer.data(), got);
                if (target.size() > kLongestLinkTarget) break;
            }
        }
        if (target.size() > kLongestLinkTarget || !m_tree.MakeSymlink(relative, target)) {
            CannotCreate(RarMessage::CannotCreate, path);
        } else {
            Written(path);
        }
        return true;
    }

    bool WriteFile(const EngineEntry& entry, const std::string& relative, const std::string& path) {
        auto file = m_tree.BeginFile(relative);
        if (!file) {
            CannotCreate(RarMessage::CannotCreate, path);
            return true;
        }
        m_driver.RecordOutputFile(path, file->TemporaryPath());
        for (;;) {
            std::size_t got = 0;
            const EngineOutcome outcome = m_engine.ReadData(m_buffer, got);
            if (outcome != EngineOutcome::Ok) {
                file.reset();  // an unfinished file is removed
                return Failed(outcome, entry.name) == AfterOutcome::NextEntry;
            }
            if (got == 0) break;
            m_driver.OnDataWritten(static_cast<std::int64_t>(got));
            if (!file->Write(m_buffer.data(), got)) {
                m_driver.ReportMessage(RarMessage::WriteError, path.c_str());
                m_driver.RecordExitCode(RarExitCode::WriteError);
                StopRun(RarExitCode::WriteError);
            }
        }
        if (!file->Commit()) {
            m_driver.ReportMessage(RarMessage::WriteError, path.c_str());
            m_driver.RecordExitCode(RarExitCode::WriteError);
            StopRun(RarExitCode::WriteError);
        }
        m_tree.NoteWritten(relative);
        Written(path);
        return true;
    }

    void Written(const std::string& path) {
        m_driver.job.currentOutputPath = path;
        if (m_driver.job.resultPath.empty()) m_driver.job.resultPath = path;
        ++m_written;
    }

    CUnrarDriver& m_driver;
    RarEngine& m_engine;
    const JoinedVolumes* m_joined;
    std::string m_entryName;
    OutputTree m_tree;
    bool m_encrypted;
    std::set<std::string> m_encryptedNames;
    bool m_havePassword;
    std::vector<char> m_buffer = std::vector<char>(kBlockSize);
    int m_written = 0;
};

}  // namespace

int WriteEntries(CUnrarDriver& driver, RarEngine& engine, const JoinedVolumes* joined,
                 bool archiveHasEncryptedEntries, std::set<std::string> encryptedNames,
                 bool havePassword, const std::string& continuedEntry) {
    ExtractionRun run(driver, engine, joined, archiveHasEncryptedEntries, std::move(encryptedNames),
                      havePassword);
    return run.WalkEntries(continuedEntry);
}

}  // namespace tarnwick
