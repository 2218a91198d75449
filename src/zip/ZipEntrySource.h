#pragma once
// A ZIP archive as the unpack run reads it (unpack/EntrySource.h): the entries of an open
// CZipArchive in archive order, their bytes decrypted, decompressed and checked by EntryReader.
// What the run cannot be given is kept here for the ZIP worker's texts: the entries passed over
// and the failure that ended the reading.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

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

    // `archive` is open and outlives the source.
    explicit ZipEntrySource(CZipArchive& archive);

    // Hands the password to the archive, as the worker did after its size pass.
    Outcome Start(SourceStart& start) override;
    // Failed for an entry declined (DeclinedEntries); Fatal when its reading cannot begin or its
    // name climbs above the destination.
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
    std::unique_ptr<EntryReader> m_reader;
    std::vector<DeclinedEntry> m_declined;
    std::exception_ptr m_failure;
};

}  // namespace tarnwick
