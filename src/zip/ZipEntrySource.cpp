#include "zip/ZipEntrySource.h"

#include "rar/LibarchiveZipStream.h"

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
    m_failure = std::current_exception();
    m_reader.reset();
    return Outcome::Fatal;
}

Outcome ZipEntrySource::Next(SourceEntry& entry) {
    m_reader.reset();
    if (m_next >= m_count) return Outcome::End;
    const std::int64_t index = m_next++;
    try {
        auto described = m_archive.Describe(index);
        if (!described) {
            m_declined.push_back({m_archive.EntryName(index), Declined::NotARegularFile});
            return Outcome::Failed;
        }
        entry = std::move(*described);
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
