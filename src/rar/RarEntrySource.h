#pragma once
// A RAR archive as the unpack run reads it (unpack/EntrySource.h). An archive whose entries are
// all stored is read by our own reader (RarStoredReader.h), encrypted or not. Any other starts
// the engine chosen from the headers, after reading an encrypted set as the plain archive it
// holds (crypto/RarDecryptor.h) and joining a volume set, on request, for an engine that reads
// single archives (RarVolumeJoin.h). What it meets on the way goes to its hooks
// (RarSourceHooks.h) as it happens; a hook that ends the run (RarExit) ends the reading as Fatal,
// and the driver raises it again once the run is over.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rar/EngineOutcomeMessages.h"
#include "rar/RarEngine.h"
#include "rar/RarExitCode.h"
#include "rar/RarSourceHooks.h"
#include "rar/RarVolumeJoin.h"
#include "unpack/EntrySource.h"

namespace tarnwick {

struct RarSourceSettings {
    std::string destination;                        // where the entries go, for the texts
    const RarEngineKind* engineOverride = nullptr;  // replaces the engine the headers choose
};

class RarEntrySource final : public EntrySource {
public:
    // `info`: the headers of `archive`, the set's first volume, a RAR archive. `cancel` stops a
    // layout of an encrypted archive.
    RarEntrySource(RarSourceHooks& hooks, const std::atomic<bool>& cancel, std::string archive,
                   RarArchiveInfo info, RarSourceSettings settings);
    ~RarEntrySource() override;

    Outcome Start(SourceStart& start) override;
    Outcome Next(SourceEntry& entry) override;
    Outcome Read(std::span<char> buffer, std::size_t& got) override;
    // A hook stopped the run for a password not given, or for a wrong one.
    bool StoppedForPassword() const override;

    // The stop a hook asked for, to be raised again after the run.
    std::optional<RarExitCode> Stop() const { return m_stop; }
    // What it could not read was reported on its own: entries with a cipher older than RAR 2.9's
    // (each passed over), or an archive in the RAR 1.4 format.
    // Entries left out of the stream for a name no engine takes (RarEntryHeader::leftOut) are
    // reported too, once the engine has started.
    bool RefusalReported() const {
        return !m_oldEncryptedNames.empty() || m_oldFormat || !m_leftOutNames.empty();
    }
    // Our header reader met a header it could not read, in the archive or in its joined set.
    bool HeadersDamaged() const;

private:
    template <typename Step>
    Outcome Guarded(Step step);
    Outcome StartUnguarded(SourceStart& start);
    // Starts our stored reader when the set is one it reads; false leaves the set to an engine.
    bool StartStoredReader(const VolumeSet& set, SourceStart& start, const std::string& password);
    // The bytes an engine reads of an encrypted set: the plain archive it holds, decrypted on
    // request, set's headers then the plain ones. Null when the run stops here (reported).
    std::shared_ptr<SourceBytes> ApplyPassword(VolumeSet& set, const std::string& password);
    // Counts what entries behind encrypted headers will write, once the password has shown
    // them: on the bar and against the free space.
    void CountHiddenOutput(SourceStart& start, const VolumeSet& set);
    void CountOutput(SourceStart& start, std::int64_t bytes);
    // Reports an entry continued from a volume before the first, which the walk passes over.
    void NoteContinuedEntry();
    Outcome NextUnguarded(SourceEntry& entry);
    // Reports an engine's failure; Failed when the walk goes on, Fatal when it cannot.
    Outcome Failed(EngineOutcome outcome, const std::string& entryName);
    // The volume being read: of a joined set, the one in which the current entry ends.
    std::string CurrentVolume() const;
    void FollowVolume();
    // Notes what the set's headers say of its entries: encryption, Unix modes and their order.
    void ReadEntryHeaders(const VolumeSet& set);
    void ReadEntryHeader(const RarEntryHeader& entry);
    void ReportLeftOut();
    // The entry an engine failed to read the header of: the next one our headers list after
    // those it has read, else the volume being read. An engine's failure never shows a name
    // nobody can look for.
    std::string EntryAfterTheLastRead() const;

    RarSourceHooks& m_hooks;
    const std::atomic<bool>& m_cancel;
    std::string m_archive;
    RarArchiveInfo m_info;
    RarSourceSettings m_settings;
    std::string m_archiveName;  // the volume being read, as the texts name the archive
    std::shared_ptr<JoinedVolumes> m_joined;
    std::unique_ptr<Engine> m_engine;
    std::set<std::string> m_encryptedNames;
    std::set<std::string> m_oldEncryptedNames;
    std::map<std::string, std::uint32_t> m_unixModes;
    std::vector<std::string> m_leftOutNames;
    std::vector<std::string> m_entryOrder;  // each entry an engine hands out once, where it starts
    std::size_t m_entriesRead = 0;          // entries the engine has handed out
    bool m_encrypted = false;               // encrypted headers or entries
    bool m_havePassword = false;
    // A RAR 1.5-4.x archive read with a password that nothing could check: a data error in it
    // stands for a wrong password.
    bool m_passwordUnchecked = false;
    bool m_oldFormat = false;      // RAR 1.4, reported at the start
    std::string m_continuedEntry;  // reported at the start; passed over when it comes first
    bool m_first = true;
    std::string m_entryName;
    std::optional<RarExitCode> m_stop;
};

}  // namespace tarnwick
