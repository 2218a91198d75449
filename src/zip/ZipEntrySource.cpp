/*
 * Walks an open CZipArchive by index for the unpack run. Next describes each entry, screens its
 * name and method, and opens the EntryReader that Read then drains. Each exception from either
 * call goes through Fail, which files it as one entry's damage or as the end of the reading. Start
 * hands over the password before any entry is opened. m_reader is reset at every Next and every
 * failure, so a reader never outlives its entry.
 */
#include "zip/ZipEntrySource.h"

#include "zip/LibarchiveZipStream.h"
#include "zip/ZipException.h"

namespace tarnwick {

ZipEntrySource::ZipEntrySource(CZipArchive& archive, const std::atomic<bool>& cancel)
    : m_archive(archive),
      m_count(archive.GetCount()),
      m_engineStream(std::string(kLibarchiveZipStream), cancel) {}

Outcome ZipEntrySource::Start(SourceStart& start) {
    m_archive.SetPassword(start.Password());
    return Outcome::Ok;
}

Outcome ZipEntrySource::Fail() {
    // Fail is only called inside a catch handler, so the bare throw rethrows the exception in
    // flight for sorting.
    m_reader.reset();
    try {
        throw;
    } catch (const CZipException& e) {
        // the password prompt ends the reading; any other damage is the entry's alone
        if (e.Cause() != CZipException::badPassword) {
            m_damaged.push_back({m_entryName, e.GetErrorMessage()});
            return Outcome::Failed;
        }
        m_passwordNeeded = true;
    } catch (...) {
        // the archive file itself failed: nothing after it can be read
    }
    // Reached for a bad password or for any exception other than CZipException; kept for
    // Failure().
    m_failure = std::current_exception();
    return Outcome::Fatal;
}

Outcome ZipEntrySource::Next(SourceEntry& entry) {
    m_reader.reset();
    if (m_next >= m_count) return Outcome::End;
    // Advanced before anything that can throw, so the next call moves past an entry that failed.
    const std::int64_t index = m_next++;
    try {
        // Set first, so that Fail can name the entry even when Describe throws.
        m_entryName = m_archive.EntryName(index);
        auto described = m_archive.Describe(index);
        if (!described) {
            m_declined.push_back({m_entryName, Declined::NotARegularFile});
            return Outcome::Failed;
        }
        entry = std::move(*described);
        // a name that climbs above the destination can only be hostile: the reading ends there
        if (ClimbsAboveDestination(entry.name, entry.policy)) {
            m_failure = std::make_exception_ptr(
                CZipException(CZipException::platformNotSupported, entry.name));
            return Outcome::Fatal;
        }
        // Folders need no reader; they come back Ok before the method check.
        if (entry.kind == EntryKind::Folder) return Outcome::Ok;
        if (!m_archive.CanRead(index)) {
            m_declined.push_back({entry.name, Declined::MethodNotSupported});
            return Outcome::Failed;
        }
        m_reader = m_archive.OpenEntry(index, m_engineStream);
        return Outcome::Ok;
    } catch (...) {
        return Fail();
    }
}

Outcome ZipEntrySource::Read(std::span<char> buffer, std::size_t& got) {
    try {
        got = m_reader->Read(buffer.data(), buffer.size());
        return Outcome::Ok;
    } catch (...) {
        return Fail();
    }
}

}  // namespace tarnwick
