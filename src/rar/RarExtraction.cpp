// The extraction run: walks the engine's entries and writes them through the output layer, with
// every hook of the message layer live.

#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "rar/RarExtraction.h"

#include "output/DiskWriter.h"
#include "output/OutputFailure.h"
#include "rar/EngineOutcomeMessages.h"
#include "rar/RarVolumeJoin.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {
namespace {

// Size of m_buffer, the block each ReadData call fills, for file data and for symlink targets.
constexpr std::size_t kBlockSize = 64 * 1024;
// A symlink target read from entry data may grow to this many bytes; past it the entry is refused
// as a CreateFile failure with ENAMETOOLONG, reported as cannot-create and passed over, and the
// walk goes on.
constexpr std::size_t kLongestLinkTarget = 64 * 1024;

// State of one walk: WriteEntries builds it and calls WalkEntries once. The DiskWriter is made at
// the start of that call, and every later step writes through it.
class ExtractionRun {
public:
    // encryptedNames: the entries our header reader saw marked encrypted; oldEncryptedNames:
    // those among them with a cipher older than RAR 2.9's, which are reported and passed over.
    // joined: the volume set the engine reads as one archive, or null.
    ExtractionRun(CUnrarDriver& driver, RarEngine& engine, const JoinedVolumes* joined,
                  bool archiveHasEncryptedEntries, std::set<std::string> encryptedNames,
                  std::set<std::string> oldEncryptedNames, bool havePassword)
        : m_driver(driver),
          m_engine(engine),
          m_joined(joined),
          m_encrypted(archiveHasEncryptedEntries),
          m_encryptedNames(std::move(encryptedNames)),
          m_oldEncryptedNames(std::move(oldEncryptedNames)),
          m_havePassword(havePassword) {}

    // Returns how many entries were written.
    int WalkEntries(const std::string& continuedEntry) {
        // The writer is opened and free space is checked before any entry is read. A failure goes
        // through Refused with kind Folder and no name. NoSpace unwinds the run from there; other
        // steps return 0 written.
        try {
            m_writer.emplace(m_driver.destination, m_driver.Settings().output);
            m_writer->CheckFreeSpace(m_driver.job.totalBytes);
        } catch (const OutputError& error) {
            Refused(error.Failure(), EntryKind::Folder, {});
            return 0;
        }
        // Finish runs on every exit, including the RarExit thrown by StopRun, and the exception is
        // then rethrown unchanged.
        try {
            WalkEntriesUnchecked(continuedEntry);
        } catch (...) {
            m_writer->Finish();
            throw;
        }
        m_writer->Finish();
        return m_written;
    }

private:
    void WalkEntriesUnchecked(const std::string& continuedEntry) {
        bool first = true;
        for (;;) {
            EngineEntry entry;
            // m_entryName changes only on Ok, so after a failure it still names the last good
            // entry; the joined-volume lookup in CurrentVolume relies on this. FollowVolume runs
            // before the end check, so a volume reached only at the end is still announced.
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
            // These entries get the message and CrcError, and nothing is written for them.
            if (m_oldEncryptedNames.contains(entry.name)) {
                m_driver.ReportMessage(RarMessage::OldEncryptionUnsupported, entry.name.c_str());
                m_driver.RecordExitCode(RarExitCode::CrcError);
                continue;
            }
            // a library may take the data of an entry marked encrypted for plain text
            const bool encrypted = entry.encrypted || m_encryptedNames.contains(entry.name);
            // The prompt hook is called once for each encrypted entry while no password is held,
            // and the entry is still handed to WriteEntry.
            if (encrypted && !m_havePassword) m_driver.OnPasswordNeeded();
            if (!WriteEntry(entry)) break;
        }
    }

    // The volume being read: of a joined set, the one in which the current entry ends.
    std::string CurrentVolume() const {
        // With a joined set, the volume is looked up by the current entry's name; otherwise the
        // engine is asked. Either result is mapped back through OriginalVolumeOf.
        return m_driver.OriginalVolumeOf(m_joined ? m_joined->VolumeOf(m_entryName)
                                                  : m_engine.CurrentVolume());
    }

    void FollowVolume() {
        const std::string volume = CurrentVolume();
        // Nothing is announced when no volume is known or when it is the archive the run was
        // started on.
        if (!volume.empty() && volume != m_driver.archiveName) m_driver.OnVolumeOpened(volume);
    }

    // The order is: cancel, then the password prompt, then an extra CRC message when the password
    // is unchecked, then the catalogue's report. Example: ChecksumFailed with an unchecked
    // password gives CrcFailedEncrypted followed by the report's own message.
    AfterOutcome Failed(EngineOutcome outcome, const std::string& entryName) {
        // A stall after a cancel request counts as the user stopping, not as an engine fault.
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
                // When no volume is known, the archive's own name stands as the subject.
                if (subject.empty()) subject = m_driver.archiveName;
                break;
            case MessageSubject::EntryName:
                subject = entryName;
                break;
        }
        m_driver.ReportMessage(report.message, subject.c_str());
        if (report.exitCode != RarExitCode::Success) m_driver.RecordExitCode(report.exitCode);
        // StopRun throws, so the return below is reached only for outcomes that continue or end
        // the walk quietly.
        if (report.after == AfterOutcome::StopRun) StopRun(report.exitCode);
        return report.after;
    }

    // What the output layer refused becomes the catalogue's text: a name or link that would
    // leave the destination and an entry that cannot be made are reported and passed over; a
    // failed write, and a job that cannot fit, stop the run.
    void Refused(const OutputFailure& failure, EntryKind kind, const std::string& storedName) {
        // StopRun never returns, so NoSpace and WriteFile never fall into the next case.
        // UnsafeName returns with WriteError alone. OpenFolder and the create and link steps reach
        // the CreateError below.
        switch (failure.step) {
            case OutputStep::UnsafeName:
                m_driver.ReportMessage(RarMessage::InvalidFileName, storedName.c_str());
                m_driver.RecordExitCode(RarExitCode::WriteError);
                return;
            case OutputStep::NoSpace:
                m_driver.AddError(failure.Text());
                m_driver.RecordExitCode(RarExitCode::WriteError);
                StopRun(RarExitCode::WriteError);
            case OutputStep::WriteFile:
                m_driver.ReportMessage(RarMessage::WriteError, failure.path.c_str());
                m_driver.RecordExitCode(RarExitCode::WriteError);
                StopRun(RarExitCode::WriteError);
            case OutputStep::OpenFolder:
                m_driver.ReportMessage(RarMessage::CannotCreateFolder, failure.path.c_str());
                break;
            case OutputStep::CreateFile:
            case OutputStep::LinkOutside:
            case OutputStep::LinkSource:
                // The opening failure in WalkEntries passes kind Folder, so it takes the folder
                // message.
                m_driver.ReportMessage(kind == EntryKind::Folder ? RarMessage::CannotCreateFolder
                                                                 : RarMessage::CannotCreate,
                                       failure.path.c_str());
                break;
        }
        m_driver.RecordExitCode(RarExitCode::CreateError);
    }

    static std::optional<timespec> TimeOf(const EngineEntry& entry) {
        if (!entry.modified) return std::nullopt;
        // An entry without a modified time gives nullopt, and that is passed on to the writer.
        return timespec{static_cast<time_t>(entry.modified->seconds), entry.modified->nanoseconds};
    }

    // Returns false when the walk must end.
    bool WriteEntry(const EngineEntry& entry) {
        // Any OutputError from Resolve or from a write is turned into a report by Refused. The
        // walk then continues unless Refused stopped it. Engine failures met while reading data go
        // through Failed instead.
        try {
            const OutputPath path = m_writer->Resolve(entry.name, m_policy);
            switch (entry.kind) {
                case EntryKind::Folder:
                    m_writer->MakeFolder(path, TimeOf(entry));
                    return true;
                case EntryKind::Hardlink:
                    // A hard link counts as written, but it adds no bytes to progress. A file copy
                    // adds the byte count CopyFile returns.
                    m_writer->MakeHardlink(path, entry.linkTarget, m_policy);
                    Written(path.fullPath);
                    return true;
                case EntryKind::FileCopy: {
                    const auto bytes =
                        m_writer->CopyFile(path, entry.linkTarget, m_policy, {0666, TimeOf(entry)});
                    Written(path.fullPath);
                    m_driver.OnDataWritten(bytes);
                    return true;
                }
                case EntryKind::Symlink:
                    return WriteSymlink(entry, path);
                case EntryKind::File:
                    return WriteFile(entry, path);
            }
        } catch (const OutputError& error) {
            Refused(error.Failure(), entry.kind, entry.name);
        }
        return true;
    }

    bool WriteSymlink(const EngineEntry& entry, const OutputPath& path) {
        std::string target = entry.linkTarget;
        // Each chunk of the target counts toward progress, just like file data.
        if (target.empty()) {  // the target is the entry's data
            for (;;) {
                std::size_t got = 0;
                const EngineOutcome outcome = m_engine.ReadData(m_buffer, got);
                if (outcome != EngineOutcome::Ok) {
                    return Failed(outcome, entry.name) == AfterOutcome::NextEntry;
                }
                // A read of zero bytes with Ok marks the end of the entry's data.
                if (got == 0) break;
                m_driver.OnDataWritten(static_cast<std::int64_t>(got));
                target.append(m_buffer.data(), got);
                if (target.size() > kLongestLinkTarget) {
                    // The throw is caught in WriteEntry and reported through Refused as a
                    // CreateFile failure.
                    RaiseOutputError(OutputStep::CreateFile, path.fullPath, ENAMETOOLONG);
                }
            }
        }
        m_writer->MakeSymlink(path, target, TimeOf(entry));
        Written(path.fullPath);
        return true;
    }

    bool WriteFile(const EngineEntry& entry, const OutputPath& path) {
        auto file = m_writer->BeginFile(path, {0666, TimeOf(entry)});
        // The final and temporary paths are recorded before any data is written.
        m_driver.RecordOutputFile(path.fullPath, file->TemporaryPath());
        for (;;) {
            std::size_t got = 0;
            const EngineOutcome outcome = m_engine.ReadData(m_buffer, got);
            if (outcome != EngineOutcome::Ok) {
                file.reset();  // an unfinished file is removed
                return Failed(outcome, entry.name) == AfterOutcome::NextEntry;
            }
            if (got == 0) break;
            m_driver.OnDataWritten(static_cast<std::int64_t>(got));
            file->Write(m_buffer.data(), got);
        }
        // Commit comes only after the data has ended without error, and only a committed file is
        // counted.
        file->Commit();
        Written(path.fullPath);
        return true;
    }

    void Written(const std::string& path) {
        // currentOutputPath follows each written entry, while resultPath keeps the first one
        // written.
        m_driver.job.currentOutputPath = path;
        if (m_driver.job.resultPath.empty()) m_driver.job.resultPath = path;
        ++m_written;
    }

    CUnrarDriver& m_driver;
    RarEngine& m_engine;
    const JoinedVolumes* m_joined;
    std::string m_entryName;
    std::optional<DiskWriter> m_writer;  // opened when the walk starts
    // Default-constructed and shared by every Resolve, link and copy call of the walk.
    const PathPolicy m_policy;
    bool m_encrypted;
    std::set<std::string> m_encryptedNames;
    std::set<std::string> m_oldEncryptedNames;
    bool m_havePassword;
    std::vector<char> m_buffer = std::vector<char>(kBlockSize);
    int m_written = 0;
};

}  // namespace

// A RarExit from StopRun passes through to the caller; a normal return gives the count of written
// entries.
int WriteEntries(CUnrarDriver& driver, RarEngine& engine, const JoinedVolumes* joined,
                 bool archiveHasEncryptedEntries, std::set<std::string> encryptedNames,
                 std::set<std::string> oldEncryptedNames, bool havePassword,
                 const std::string& continuedEntry) {
    ExtractionRun run(driver, engine, joined, archiveHasEncryptedEntries, std::move(encryptedNames),
                      std::move(oldEncryptedNames), havePassword);
    return run.WalkEntries(continuedEntry);
}

}  // namespace tarnwick
