#pragma once
// A ZIP archive as the unpack run reads it (unpack/EntrySource.h): the entries of an open
// CZipArchive in archive order, their bytes decrypted, decompressed and checked by EntryReader.
// What the run cannot be given is kept here for the ZIP worker's texts: the entries passed over
// and the failure that ended the reading.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/EngineStream.h"
#include "unpack/EntrySource.h"
#include "zip/CZipArchive.h"
#include "zip/EntryReader.h"

namespace tarnwick {

class ZipEntrySource final : public EntrySource {
public:
    enum class Declined { MethodNotSupported, NotARegularFile };
    struct DeclinedEntry {
        std::string name;
        Declined why;
    };
    // An entry whose data failed its reading or its checks: the rest of the archive is still read.
    struct DamagedEntry {
        std::string name;
        std::string text;  // the library's text for the failure
    };

    // `archive` is open and outlives the source; `cancel` stops a wait on the engine host.
    ZipEntrySource(CZipArchive& archive, const std::atomic<bool>& cancel);

    // Hands the password to the archive, as the worker did after its size pass.
    Outcome Start(SourceStart& start) override;
    // Failed for an entry declined (DeclinedEntries) or damaged (DamagedEntries); Fatal for a
    // missing or wrong password, a failure to read the archive file, or a name that climbs
    // above the destination.
    Outcome Next(SourceEntry& entry) override;
    // Failed when the entry's data is damaged; Fatal as for Next.
    Outcome Read(std::span<char> buffer, std::size_t& got) override;
    bool StoppedForPassword() const override { return m_passwordNeeded; }

    const std::vector<DeclinedEntry>& DeclinedEntries() const { return m_declined; }
    const std::vector<DamagedEntry>& DamagedEntries() const { return m_damaged; }
    // What ended the reading (a CZipException or CFileException), or null.
    std::exception_ptr Failure() const { return m_failure; }

private:
    // Sorts the failure being handled: this entry's damage, or the end of the reading.
    Outcome Fail();

    CZipArchive& m_archive;
    std::int64_t m_count;
    std::int64_t m_next = 0;
    EngineStream m_engineStream;  // PPMd entries, in one engine host for the archive
    std::unique_ptr<EntryReader> m_reader;
    std::vector<DeclinedEntry> m_declined;
    std::vector<DamagedEntry> m_damaged;
    std::string m_entryName;
    std::exception_ptr m_failure;
    bool m_passwordNeeded = false;
};

}  // namespace tarnwick
