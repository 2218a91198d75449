/*
 * Feeds a RAR archive to the unpack run as an entry source. Start collects the volumes, notes
 * per-name facts from the headers, then either starts the stored-entry reader or, after optional
 * decryption and volume joining, an engine picked by its traits. Next and Read then pull entries
 * and data from that engine, matching the names it hands out against the header notes. Each public
 * step runs inside Guarded, which turns a RarExit from a hook into Fatal and keeps its code in
 * m_stop, and engine failures become messages and exit codes through ReportFor.
 */
#include "rar/RarEntrySource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/FileSourceBytes.h"
#include "output/ShownName.h"
#include "rar/RarEngines.h"
#include "rar/RarEntryHeaders.h"
#include "rar/RarStoredReader.h"
#include "rar/crypto/RarDecryptor.h"

namespace tarnwick {
namespace {

// Entries made before RAR 2.9 use a cipher of their own, which neither we nor the engines read.
bool UsesOldCipher(const RarEntryHeader& entry) {
    // Version 29 is RAR 2.9, so only ciphers from before it fall here.
    return entry.encrypted && entry.version < 29;
}

std::optional<timespec> TimeOf(const EngineEntry& entry) {
    if (!entry.modified) return std::nullopt;
    return timespec{static_cast<time_t>(entry.modified->seconds), entry.modified->nanoseconds};
}

}  // namespace

RarEntrySource::RarEntrySource(RarSourceHooks& hooks, const std::atomic<bool>& cancel,
                               std::string archive, RarArchiveInfo info, RarSourceSettings settings)
    : m_hooks(hooks),
      m_cancel(cancel),
      m_archive(std::move(archive)),
      m_info(std::move(info)),
      m_settings(std::move(settings)),
      m_archiveName(m_archive) {}

RarEntrySource::~RarEntrySource() = default;

bool RarEntrySource::HeadersDamaged() const {
    // The joined set's damage counts too, as its headers are read again from the joined bytes.
    return m_info.headerDamaged || (m_joined && m_joined->Damaged());
}

template <typename Step>
Outcome RarEntrySource::Guarded(Step step) {
    // Every exit a hook raises ends the step as Fatal here; m_stop keeps its code for Stop().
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
    // Cleared because this runs again after decryption, over the plain headers.
    m_leftOutNames.clear();
    m_entryOrder.clear();
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        // Only the first volume's first entry may be a continuation that still enters the order
        // list; in later volumes a continuation is part of an entry already listed.
        bool first = i == 0;  // the engines hand out an entry continued from before it too
        for (const auto& entry : set.HeadersOf(i).entries) {
            // an engine never hands these out: they are reported when it starts
            if (entry.leftOut) {
                m_leftOutNames.push_back(entry.name);
            } else if (!entry.continuedFromPrevious || first) {
                m_entryOrder.push_back(entry.name);
            }
            first = false;
            // Every header is noted, continuations and left-out entries included; a repeated name
            // just sets the same set entry or mode again.
            ReadEntryHeader(entry);
        }
    }
}

void RarEntrySource::ReadEntryHeader(const RarEntryHeader& entry) {
    // The old-cipher test goes first, so such an entry lands in only one of the two sets.
    if (UsesOldCipher(entry)) {
        m_oldEncryptedNames.insert(entry.name);
    } else if (entry.encrypted) {
        m_encryptedNames.insert(entry.name);
    }
    if (entry.unixMode) m_unixModes[entry.name] = *entry.unixMode;
}

bool RarEntrySource::StartStoredReader(const VolumeSet& set, SourceStart& start,
                                       const std::string& password) {
    // An explicit engine choice bypasses the stored reader even for an archive it could read.
    if (m_settings.engineOverride) return false;
    StoredMap map = MapStoredEntries(set, password, m_cancel);
    switch (map.outcome) {
        case StoredMapOutcome::NeedsEngine:
            return false;
        case StoredMapOutcome::WrongPassword:
            // the message layer ends the run here, with the wrong-password code
            m_hooks.Report(RarMessage::CrcFailedEncrypted, m_archiveName);
            return false;
        case StoredMapOutcome::Cancelled:
            // Cancellation is recorded as a user stop before the run is stopped.
            m_hooks.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        case StoredMapOutcome::Ok:
            break;
    }
    std::int64_t hiddenOutput = 0;
    for (const auto& entry : map.entries) {
        ReadEntryHeader(entry.header);
        // Continuation parts are skipped so a split entry's size is counted once.
        if (!entry.header.continuedFromPrevious) hiddenOutput += DataSizeOf(entry.header);
    }
    // encrypted headers hid the sizes from the survey
    if (m_info.encryptedHeaders) CountOutput(start, hiddenOutput);
    // With only the data to check the password, a later data error is reported as a wrong password
    // in Failed.
    if (map.passwordCheckedByData) m_passwordUnchecked = true;
    NoteContinuedEntry();
    // The stored reader then serves as the engine for Next and Read.
    m_engine = std::make_unique<RarStoredReader>(set, std::move(map.entries));
    return true;
}

std::shared_ptr<SourceBytes> RarEntrySource::ApplyPassword(VolumeSet& set,
                                                           const std::string& password) {
    // reading the archive once to lay out its plain form shows on the bar
    const auto files = BytesOfFiles(set.volumes);
    // The bar's total grows by every volume's size before decryption advances it; a negative size
    // counts as zero.
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        m_hooks.AddToTotal(std::max<std::int64_t>(files->VolumeSize(i), 0));
    }
    DecryptResult result = DecryptRarVolumes(
        set.volumes, password, m_cancel, [this](std::int64_t bytes) { m_hooks.Advance(bytes); });
    switch (result.outcome) {
        case DecryptOutcome::NotEncrypted:
            return BytesOfFiles(set.volumes);
        case DecryptOutcome::Decrypted:
            // Only RAR 5.0 carries a password check value; a RAR 1.5-4.x password shows only in
            // the data.
            m_passwordUnchecked = m_info.format == RarFormat::Rar15;
            // The encrypted headers are replaced by those read from the plain bytes, one per
            // volume.
            set.headers.clear();
            for (std::size_t i = 0; i < set.volumes.size(); ++i) {
                set.headers.push_back(ReadRarArchive(*result.plain, i));
            }
            return result.plain;
        case DecryptOutcome::NeedsPassword:
            m_hooks.PasswordNeeded();
            return nullptr;
        case DecryptOutcome::WrongPassword:
            m_hooks.Report(RarMessage::CrcFailedEncrypted, m_archiveName);
            // A wrong password is reported and falls through to the null return.
            break;
        case DecryptOutcome::Cancelled:
            m_hooks.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        case DecryptOutcome::Failed:
            m_hooks.AddError(m_archiveName + ": " + result.failure);
            m_hooks.RecordExitCode(RarExitCode::CrcError);
            break;
    }
    return nullptr;
}

void RarEntrySource::CountHiddenOutput(SourceStart& start, const VolumeSet& set) {
    // Unlike the stored reader's count, this one skips folders and uses the unpacked size even for
    // links.
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < set.volumes.size(); ++i) {
        for (const auto& entry : set.HeadersOf(i).entries) {
            if (!entry.continuedFromPrevious && entry.kind != EntryKind::Folder) {
                bytes += entry.unpackedSize;
            }
        }
    }
    CountOutput(start, bytes);
}

void RarEntrySource::CountOutput(SourceStart& start, std::int64_t bytes) {
    m_hooks.AddToTotal(bytes);
    // The same bytes go both to the progress total and to the start's output count, which is
    // checked against free space.
    start.CountOutput(bytes);
}

void RarEntrySource::NoteContinuedEntry() {
    // Only the first entry of the first volume can have begun in an earlier, absent volume.
    if (!m_info.entries.empty() && m_info.entries.front().continuedFromPrevious) {
        m_continuedEntry = m_info.entries.front().name;
        m_hooks.Report(RarMessage::StartFromPreviousVolume, ShownName(m_continuedEntry));
        m_hooks.RecordExitCode(RarExitCode::OpenError);
    }
}

Outcome RarEntrySource::StartUnguarded(SourceStart& start) {
    VolumeSet set = m_hooks.CollectVolumes(m_archive);
    ReadEntryHeaders(set);
    // Either encrypted headers or any encrypted entry marks the archive as encrypted.
    m_encrypted = m_info.encryptedHeaders || !m_encryptedNames.empty();
    m_havePassword = !start.Password().empty();
    // The stored reader is tried first, with or without a password.
    if (StartStoredReader(set, start, start.Password())) return Outcome::Ok;
    std::shared_ptr<SourceBytes> bytes = BytesOfFiles(set.volumes);
    // Without a password the engine gets the raw bytes, and its failures later ask for one.
    if (m_encrypted && m_havePassword) {
        bytes = ApplyPassword(set, start.Password());
        if (!bytes) return Outcome::Fatal;
        // the plain headers show what encrypted headers hid
        const bool sizesWereHidden = m_info.encryptedHeaders;
        // The first volume's plain headers replace m_info, so the engine choice below sees the
        // real entries.
        m_info = set.HeadersOf(0);
        ReadEntryHeaders(set);
        if (sizesWereHidden) CountHiddenOutput(start, set);
    }
    const RarEngineKind* kind =
        m_settings.engineOverride ? m_settings.engineOverride : EngineFor(m_info);
    // A RAR 1.4 archive yields no engine from EngineReads, so it is reported as an unsupported
    // format.
    if (!kind && m_info.format == RarFormat::Rar14) {
        m_hooks.Report(RarMessage::OldFormatUnsupported, m_archive);
        m_hooks.RecordExitCode(RarExitCode::NoFilesExtracted);
        m_oldFormat = true;
        return Outcome::Fatal;
    }
    if (!kind) {
        // Any other archive no engine reads is reported as needing version 1.5.
        m_hooks.ReportVersionNeeded(1, 5);
        return Outcome::Fatal;
    }
    if (NeedsJoinedVolumes(kind->traits, m_info, set)) {
        m_joined = JoinedVolumes::Join(set, bytes, m_cancel);
        // A join interrupted by cancel is treated as a user stop.
        if (m_cancel) {
            m_hooks.RecordExitCode(RarExitCode::UserStopped);
            StopRun(RarExitCode::UserStopped);
        }
        // one volume, named as the set's first; its headers read once, handed to the engine
        if (m_joined) {
            // The set becomes one volume under the first volume's path, with headers read once
            // from the joined bytes.
            set = {{set.volumes.front()}, 0, {ReadRarArchive(*m_joined, 0)}};
            bytes = m_joined;
        }
    }
    NoteContinuedEntry();
    // The bytes move into the engine source; m_joined keeps its own pointer for VolumeOf.
    m_engine = m_hooks.StartEngine(*kind, EngineSourceOf(set, std::move(bytes)));
    if (!m_engine) {
        m_hooks.Report(RarMessage::CannotOpen, m_archive);
        m_hooks.RecordExitCode(RarExitCode::OpenError);
        return Outcome::Fatal;
    }
    // Left-out entries are reported only once an engine has actually started.
    ReportLeftOut();
    return Outcome::Ok;
}

void RarEntrySource::ReportLeftOut() {
    for (const std::string& name : m_leftOutNames) {
        if (name.empty()) {  // no name to show: the archive that holds the header is named
            m_hooks.Report(RarMessage::FileHeaderCorrupt, ShownName(m_archive));
            m_hooks.RecordExitCode(RarExitCode::CrcError);
            continue;
        }
        // A left-out entry with a name is reported as a path too long to create, under the
        // destination.
        const std::string path = JoinPath(m_settings.destination, {name});
        m_hooks.Report(RarMessage::CannotCreate,
                       ShownName(path) + ": " + std::strerror(ENAMETOOLONG));
        m_hooks.RecordExitCode(RarExitCode::CreateError);
    }
}

Outcome RarEntrySource::NextUnguarded(SourceEntry& entry) {
    for (;;) {
        EngineEntry read;
        // The loop repeats only for entries that are skipped after being reported.
        const EngineOutcome outcome = m_engine->NextEntry(read);
        if (outcome == EngineOutcome::Ok) {
            m_entryName = read.name;
            // Only successful entries advance the count that indexes m_entryOrder.
            ++m_entriesRead;
        }
        // The volume is followed before the outcome is checked, so a failure names the volume it
        // happened in.
        FollowVolume();
        if (outcome == EngineOutcome::EndOfArchive) return Outcome::End;
        if (outcome != EngineOutcome::Ok) return Failed(outcome, EntryAfterTheLastRead());
        // the entry continued from a missing earlier volume has been reported; skip it
        if (std::exchange(m_first, false) && !m_continuedEntry.empty() &&
            read.name == m_continuedEntry) {
            continue;
        }
        // An entry with the pre-2.9 cipher is reported and passed over, and the walk goes on.
        if (m_oldEncryptedNames.contains(read.name)) {
            m_hooks.Report(RarMessage::OldEncryptionUnsupported, ShownName(read.name));
            m_hooks.RecordExitCode(RarExitCode::CrcError);
            continue;
        }
        // a library may take the data of an entry marked encrypted for plain text
        entry.encrypted = read.encrypted || m_encryptedNames.contains(read.name);
        if (entry.encrypted && !m_havePassword) m_hooks.PasswordNeeded();
        if (const auto mode = m_unixModes.find(read.name); mode != m_unixModes.end()) {
            // Only the permission bits are kept; the file type bits are dropped.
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
        // Any other outcome goes through Failed, which names the current entry.
        if (outcome == EngineOutcome::Ok) return Outcome::Ok;
        FollowVolume();  // a failure names the volume where it happened
        return Failed(outcome, m_entryName);
    });
}

bool RarEntrySource::StoppedForPassword() const {
    return m_stop == RarExitCode::PasswordNeeded || m_stop == RarExitCode::WrongPassword;
}

std::string RarEntrySource::EntryAfterTheLastRead() const {
    // Example: with order {a, b, c} and one entry read, the failure names b.
    if (m_entriesRead < m_entryOrder.size()) return m_entryOrder[m_entriesRead];
    const std::string volume = CurrentVolume();
    // Past the listed entries, the volume stands in, or the archive when the engine names none.
    return volume.empty() ? m_archiveName : volume;
}

std::string RarEntrySource::CurrentVolume() const {
    // A joined set reads as one file, so its volume is found from the current entry's name.
    return m_joined ? m_joined->VolumeOf(m_entryName) : m_engine->CurrentVolume();
}

void RarEntrySource::FollowVolume() {
    const std::string volume = CurrentVolume();
    // An empty name or the same volume gives no new notice.
    if (volume.empty() || volume == m_archiveName) return;
    m_archiveName = volume;
    m_hooks.VolumeOpened(volume);
}

Outcome RarEntrySource::Failed(EngineOutcome outcome, const std::string& entryName) {
    // A stall while cancel is set is taken as the user's stop, not an engine fault.
    if (outcome == EngineOutcome::Stalled && m_cancel) {
        m_hooks.RecordExitCode(RarExitCode::UserStopped);
        StopRun(RarExitCode::UserStopped);
    }
    // an engine that cannot read encrypted data says so in its own words
    if (outcome == EngineOutcome::PasswordNeeded || (m_encrypted && !m_havePassword)) {
        m_hooks.PasswordNeeded();
    }
    const bool dataError =
        outcome == EngineOutcome::ChecksumFailed || outcome == EngineOutcome::DataCorrupt;
    // With an unchecked password, a data error is reported first as a wrong password.
    if (dataError && m_passwordUnchecked) {
        m_hooks.Report(RarMessage::CrcFailedEncrypted, ShownName(entryName));
    }
    const OutcomeReport& report = ReportFor(outcome);
    std::string subject;
    switch (report.subject) {
        case MessageSubject::None:
            break;
        case MessageSubject::ArchivePath:
            subject = m_archiveName;
            break;
        case MessageSubject::VolumePath:
            subject = CurrentVolume();
            // When the engine names no volume, the archive name stands in.
            if (subject.empty()) subject = m_archiveName;
            break;
        case MessageSubject::EntryName:
            subject = entryName;
            break;
    }
    m_hooks.Report(report.message, ShownName(subject));
    // A Success code is never recorded, so it cannot override an earlier error.
    if (report.exitCode != RarExitCode::Success) m_hooks.RecordExitCode(report.exitCode);
    if (report.stopsRun) StopRun(report.exitCode);
    // The report decides whether the walk goes on as Failed or ends as Fatal.
    return report.after;
}

}  // namespace tarnwick
