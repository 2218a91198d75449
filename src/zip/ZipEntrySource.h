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

#include "rar/EngineStream.h"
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

    // `archive` is open and outlives the source; `cancel` stops a wait on the engine host.
    ZipEntrySource(CZipArchive& archive, const std::atomic<bool>& cancel);

    // Hands the password to the archive, as the worker did after its size pass.
    Outcome Start(SourceStart& start) override;
    // Failed for an entry declined (DeclinedEntries); Fatal when its reading cannot begin.
    Outcome Next(SourceEntry& entry) override;
    // Fatal on any failure: a ZIP run stops at the entry that fails.
    Outcome Read(std::span<char> buffer, std::size_t& got) override;

    const std::vector<DeclinedEntry>& DeclinedEntries() const { return m_declined; }
    // What ended the reading (a CZipException or CFileException), or null.
    std::exception_ptr Failure() const { return m_failure; }

private:
    Outcome Fail();

    CZipArchive& m_archive;
    std::int64_t m_count;
    std::int64_t m_next = 0;
    EngineStream m_engineStream;  // PPMd entries, in one engine host for the archive
    std::unique_ptr<EntryReader> m_reader;
    std::vector<DeclinedEntry> m_declined;
    std::exception_ptr m_failure;
};

}  // namespace tarnwick
