#include "rar/RarEntrySource.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/FileSourceBytes.h"
#include "output/ShownName.h"
#include "rar/RarEngines.h"
#include "rar/RarStoredReader.h"
#include "rar/UnrarDriver.h"

namespace tarnwick {
namespace {

// Entries made before RAR 2.9 use a cipher of their own, which neither we nor the engines read.
bool UsesOldCipher(const RarEntryHeader& entry) {
    return entry.encrypted && entry.version < 29;
}

std::optional<timespec> TimeOf(const EngineEntry& entry) {
    if (!entry.modified) return std::nullopt;
    return timespec{static_cast<time_t>(entry.modified->seconds), entry.modified->nanoseconds};
}

}  // namespace

RarEntrySource::RarEntrySource(CUnrarDriver& driver, std::string archive, RarArchiveInfo info)
    : m_driver(driver), m_archive(std::move(archive)), m_info(std::move(info)) {}

RarEntrySource::~RarEntrySource() = default;

bool RarEntrySource::HeadersDamaged() const {
    return m_info.headerDamaged || (m_joined && m_joined->Damaged());
}

template <typename Step>
Outcome RarEntrySource::Guarded(Step step) {
    try {
        return step();
    } catch (const RarExit& stop) {
        m_stop = stop.code;
        return Outcome::Fatal;
    }
}

Outcome RarEntrySource::Start(SourceStart& start) {
    return Guarded([&] { return StartUnguarded(start); });
}

Outcome RarEntrySource::Next(SourceEntry& entry) {
    return Guarded([&] { return NextUnguarded(entry); });
}

void RarEntrySource::ReadEntryHeaders(const VolumeSet& set) {
    m_leftOutNames.clear();
    m_entryOrder.clear();
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        bool first = i == 0;  // the engines hand out an entry continued from before it too
        for (const auto& entry : set.HeadersOf(i).entries) {
            // an engine never hands these out: they are reported when it starts
            if (entry.leftOut) {
                m_leftOutNames.push_back(entry.name);
            } else if (!entry.continuedFromPrevious || first) {
                m_entryOrder.push_back(entry.name);
            }
            first = false;
            ReadEntryHeader(entry);
        }
    }
}

void RarEntrySource::ReadEntryHeader(const RarEntryHeader& entry) {
    if (UsesOldCipher(entry)) {
        m_oldEncryptedNames.insert(entry.name);
    } else if (entry.encrypted) {
        m_encryptedNames.insert(entry.name);
    }
    if (entry.unixMode) m_unixModes[entry.name] = *entry.unixMode;
}

bool RarEntrySource::StartStoredReader(const VolumeSet& set, SourceStart& start,
                                       const std::string& password) {
    if (m_driver.Settings().engineOverride) return false;
    StoredMap map = MapStoredEntries(set, password, m_driver.job.cancelRequested);
    switch (map.outcome) {
        case StoredMapOutcome::NeedsEngine:
            return false;
        case StoredMapOutcome::WrongPassword:
            // the message layer ends the run here, with the wrong-password code
            m_driver.ReportMessage(RarMessage::CrcFailedEncrypted, m_driver.archiveName.c_str());
            return false;
        case StoredMapOutcome::Cancelled:
            m_driver.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        case StoredMapOutcome::Ok:
            break;
    }
    std::int64_t hiddenOutput = 0;
    for (const auto& entry : map.entries) {
        ReadEntryHeader(entry.header);
        if (!entry.header.continuedFromPrevious) hiddenOutput += entry.entry.size;
    }
    // encrypted headers hid the sizes from the survey
    if (m_info.encryptedHeaders) CountOutput(start, hiddenOutput);
    if (map.passwordCheckedByData) m_driver.PasswordShownByDataOnly();
    NoteContinuedEntry();
    m_engine = std::make_unique<RarStoredReader>(set, std::move(map.entries));
    return true;
}

void RarEntrySource::CountHiddenOutput(SourceStart& start, const VolumeSet& set) {
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        for (const auto& entry : set.HeadersOf(i).entries) {
            if (!entry.continuedFromPrevious && !entry.folder) bytes += entry.unpackedSize;
        }
    }
    CountOutput(start, bytes);
}

void RarEntrySource::CountOutput(SourceStart& start, std::int64_t bytes) {
    m_driver.job.totalBytes += bytes;
    start.CountOutput(bytes);
}

void RarEntrySource::NoteContinuedEntry() {
    if (!m_info.entries.empty() && m_info.entries.front().continuedFromPrevious) {
        m_continuedEntry = m_info.entries.front().name;
        m_driver.ReportMessage(RarMessage::StartFromPreviousVolume,
                               ShownName(m_continuedEntry).c_str());
        m_driver.RecordExitCode(RarExitCode::OpenError);
    }
}

Outcome RarEntrySource::StartUnguarded(SourceStart& start) {
    VolumeSet set = m_driver.CollectVolumes(m_archive, true);
    ReadEntryHeaders(set);
    m_encrypted = m_info.encryptedHeaders || !m_encryptedNames.empty();
    m_havePassword = !start.Password().empty();
    if (StartStoredReader(set, start, start.Password())) return Outcome::Ok;
    std::shared_ptr<SourceBytes> bytes = BytesOfFiles(set.volumes);
    if (m_encrypted && m_havePassword) {
        bytes = m_driver.ApplyPassword(set, start.Password());
        if (!bytes) return Outcome::Fatal;
        // the plain headers show what encrypted headers hid
        const bool sizesWereHidden = m_info.encryptedHeaders;
        m_info = set.HeadersOf(0);
        ReadEntryHeaders(set);
        if (sizesWereHidden) CountHiddenOutput(start, set);
    }
    const DriverSettings& settings = m_driver.Settings();
    const RarEngineKind* kind =
        settings.engineOverride ? settings.engineOverride : EngineFor(m_info);
    if (!kind && m_info.format == RarFormat::Rar14) {
        m_driver.ReportMessage(RarMessage::OldFormatUnsupported, m_archive.c_str());
        m_driver.RecordExitCode(RarExitCode::NoFilesExtracted);
        m_oldFormat = true;
        return Outcome::Fatal;
    }
    if (!kind) {
        m_driver.ReportMessage(RarMessage::NeedNewerRar, 1, 5);
        return Outcome::Fatal;
    }
    if (NeedsJoinedVolumes(kind->traits, m_info, set)) {
        m_joined = JoinedVolumes::Join(set, bytes, m_driver.job.cancelRequested);
        if (m_driver.job.cancelRequested) {
            m_driver.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        }
        // one volume, named as the set's first; its headers read once, handed to the engine
        if (m_joined) {
            set = {{set.volumes.front()}, 0, {ReadRarArchive(*m_joined, 0)}};
            bytes = m_joined;
        }
    }
    NoteContinuedEntry();
    m_engine = m_driver.StartEngine(*kind, EngineSourceOf(set, std::move(bytes)));
    if (!m_engine) {
        m_driver.ReportMessage(RarMessage::CannotOpen, m_archive.c_str());
        m_driver.RecordExitCode(RarExitCode::OpenError);
        return Outcome::Fatal;
    }
    ReportLeftOut();
    return Outcome::Ok;
}

void RarEntrySource::ReportLeftOut() {
    for (const std::string& name : m_leftOutNames) {
        if (name.empty()) {  // no name to show: the archive that holds the header is named
            m_driver.ReportMessage(RarMessage::FileHeaderCorrupt, ShownName(m_archive).c_str());
            m_driver.RecordExitCode(RarExitCode::CrcError);
            continue;
        }
        const std::string path = JoinPath(m_driver.destination, {name});
        m_driver.ReportMessage(RarMessage::CannotCreate,
                               (ShownName(path) + ": " + std::strerror(ENAMETOOLONG)).c_str());
        m_driver.RecordExitCode(RarExitCode::CreateError);
    }
}

Outcome RarEntrySource::NextUnguarded(SourceEntry& entry) {
    for (;;) {
        EngineEntry read;
        const EngineOutcome outcome = m_engine->NextEntry(read);
        if (outcome == EngineOutcome::Ok) {
            m_entryName = read.name;
            ++m_entriesRead;
        }
        FollowVolume();
        if (outcome == EngineOutcome::EndOfArchive) return Outcome::End;
        if (outcome != EngineOutcome::Ok) return Failed(outcome, EntryAfterTheLastRead());
        // the entry continued from a missing earlier volume has been reported; skip it
        if (std::exchange(m_first, false) && !m_continuedEntry.empty() &&
            read.name == m_continuedEntry) {
            continue;
        }
        if (m_oldEncryptedNames.contains(read.name)) {
            m_driver.ReportMessage(RarMessage::OldEncryptionUnsupported,
                                   ShownName(read.name).c_str());
            m_driver.RecordExitCode(RarExitCode::CrcError);
            continue;
        }
        // a library may take the data of an entry marked encrypted for plain text
        entry.encrypted = read.encrypted || m_encryptedNames.contains(read.name);
        if (entry.encrypted && !m_havePassword) m_driver.OnPasswordNeeded();
        if (const auto mode = m_unixModes.find(read.name); mode != m_unixModes.end()) {
            entry.permissions = static_cast<mode_t>(mode->second & 0777);
        }
        entry.kind = read.kind;
        entry.linkTarget = std::move(read.linkTarget);
        entry.size = read.size;
        entry.modified = TimeOf(read);
        entry.name = std::move(read.name);
        return Outcome::Ok;
    }
}

Outcome RarEntrySource::Read(std::span<char> buffer, std::size_t& got) {
    return Guarded([&] {
        const EngineOutcome outcome = m_engine->ReadData(buffer, got);
        if (outcome == EngineOutcome::Ok) return Outcome::Ok;
        FollowVolume();  // a failure names the volume where it happened
        return Failed(outcome, m_entryName);
    });
}

bool RarEntrySource::StoppedForPassword() const {
    return m_driver.exitCode == RarExitCode::PasswordNeeded ||
           m_driver.exitCode == RarExitCode::WrongPassword;
}

std::string RarEntrySource::EntryAfterTheLastRead() const {
    if (m_entriesRead < m_entryOrder.size()) return m_entryOrder[m_entriesRead];
    const std::string volume = CurrentVolume();
    return volume.empty() ? m_driver.archiveName : volume;
}

std::string RarEntrySource::CurrentVolume() const {
    return m_joined ? m_joined->VolumeOf(m_entryName) : m_engine->CurrentVolume();
}

void RarEntrySource::FollowVolume() {
    const std::string volume = CurrentVolume();
    if (!volume.empty() && volume != m_driver.archiveName) m_driver.OnVolumeOpened(volume);
}

Outcome RarEntrySource::Failed(EngineOutcome outcome, const std::string& entryName) {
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
        m_driver.ReportMessage(RarMessage::CrcFailedEncrypted, ShownName(entryName).c_str());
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
    m_driver.ReportMessage(report.message, ShownName(subject).c_str());
    if (report.exitCode != RarExitCode::Success) m_driver.RecordExitCode(report.exitCode);
    if (report.after == AfterOutcome::StopRun) StopRun(report.exitCode);
    return report.after == AfterOutcome::NextEntry ? Outcome::Failed : Outcome::Fatal;
}

}  // namespace tarnwick
