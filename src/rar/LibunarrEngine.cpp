/*
 * Reads a single RAR archive through libunarr from an in-memory copy that starts at the signature,
 * filling in what libunarr lacks from the header reader's records, keyed by header offset.
 * NextEntry opens libunarr lazily and matches each entry to its record for name, encryption, time
 * and symlink kind; at libunarr's end it hands out the recorded folders. ReadData pulls the
 * entry's declared size.
 */
#include "rar/LibunarrEngine.h"

#include <unarr.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "rar/RarDosTime.h"
#include "rar/RarHeaderReader.h"
#include "text/CodePageConversion.h"

namespace tarnwick {
namespace {

// The archive read into memory from its signature on: libunarr reads a path or a block of memory
// only, and from offset 0 only.
class ArchiveInMemory {
public:
    // Copies volume 0 from start to its end; no source, an unknown size, a start at or past the
    // end, or a short read leaves Read false.
    ArchiveInMemory(SourceBytes* bytes, std::int64_t start) {
        const std::int64_t size = bytes ? bytes->VolumeSize(0) : -1;
        if (size <= start) return;
        m_bytes.resize(static_cast<std::size_t>(size - start));
        const std::int64_t got = bytes->ReadAt(0, start, m_bytes);
        m_read = got == static_cast<std::int64_t>(m_bytes.size());
    }

    bool Read() const { return m_read; }
    const char* Archive() const { return m_bytes.data(); }
    std::size_t ArchiveSize() const { return m_bytes.size(); }

private:
    std::vector<char> m_bytes;
    bool m_read = false;
};

class LibunarrEngine : public Engine {
public:
    // Only the first volume is used; keying its records by header offset serves the lookup and
    // sets the folders' order.
    LibunarrEngine(const VolumeSet& set, const EngineSource& source)
        : m_path(set.volumes.empty() ? std::string() : set.volumes.front()),
          m_archiveBytes(set.volumes.empty() ? nullptr : source.bytes.get(), set.signatureOffset) {
        if (!set.volumes.empty()) {
            for (auto& header : set.HeadersOf(0).entries) {
                m_headers.emplace(header.headerOffset, std::move(header));
            }
        }
        m_nextFolder = m_headers.begin();
    }
    ~LibunarrEngine() override {
        if (m_archive) ar_close_archive(m_archive);
        if (m_stream) ar_close(m_stream);
    }

    // When the first call fails, m_archive stays null and every later call reports the end.
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (!m_opened) {
            m_opened = true;
            if (!m_archiveBytes.Read()) return EngineOutcome::CannotOpen;
            m_stream = ar_open_memory(m_archiveBytes.Archive(), m_archiveBytes.ArchiveSize());
            m_archive = m_stream ? ar_open_rar_archive(m_stream) : nullptr;
            if (!m_archive) return EngineOutcome::WrongFormat;
        }
        if (!m_archive) return EngineOutcome::EndOfArchive;
        if (!ar_parse_entry(m_archive)) {
            if (ar_at_eof(m_archive)) return NextFolder(entry);
            // libunarr cannot resynchronise after a header it could not read
            ar_close_archive(m_archive);
            m_archive = nullptr;
            return EngineOutcome::EntryHeaderCorrupt;
        }
        entry = {};
        const char* name = ar_entry_get_name(m_archive);
        entry.name = name ? name : "";
        entry.size = static_cast<std::int64_t>(ar_entry_get_size(m_archive));
        // An entry with no record at libunarr's offset keeps libunarr's name and default fields.
        const auto header = m_headers.find(ar_entry_get_offset(m_archive));
        if (header != m_headers.end()) {
            // Our names: libunarr decodes RAR's Unicode form wrongly beyond Latin-1, and takes
            // the UTF-8 names RAR on Linux stores without one for the DOS code page.
            if (text::IsUtf8(header->second.name)) entry.name = header->second.name;
            entry.encrypted = header->second.encrypted;
            // libunarr's own time (ar_entry_get_filetime) is an hour off in summer time
            entry.modified = FromDosTime(header->second.dosTime);
            if (header->second.kind == EntryKind::Symlink) entry.kind = EntryKind::Symlink;
        }
        m_left = entry.size;
        return EngineOutcome::Ok;
    }

    // Asks for min(left, buffer) bytes at once. Example: 10000 left and a 4096-byte buffer give
    // 4096, 4096, 1808, then 0. Any failure ends the entry as corrupt.
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        got = static_cast<std::size_t>(std::min<std::int64_t>(m_left, buffer.size()));
        if (got == 0) return EngineOutcome::Ok;
        if (!ar_entry_uncompress(m_archive, buffer.data(), got)) {
            got = 0;
            m_left = 0;
            return EngineOutcome::DataCorrupt;
        }
        m_left -= static_cast<std::int64_t>(got);
        return EngineOutcome::Ok;
    }

    std::string CurrentVolume() const override { return m_path; }

private:
    // libunarr passes over folder entries; our headers list them, handed out after the files.
    EngineOutcome NextFolder(EngineEntry& entry) {
        // Resumes from m_nextFolder, so each folder goes out once; records that are not folders,
        // and names that are not UTF-8, are passed over.
        for (; m_nextFolder != m_headers.end(); ++m_nextFolder) {
            const RarEntryHeader& header = m_nextFolder->second;
            if (header.kind != EntryKind::Folder || !text::IsUtf8(header.name)) continue;
            entry = {};
            entry.name = header.name;
            entry.kind = EntryKind::Folder;
            entry.modified = FromDosTime(header.dosTime);
            ++m_nextFolder;
            return EngineOutcome::Ok;
        }
        return EngineOutcome::EndOfArchive;
    }

    std::string m_path;
    ArchiveInMemory m_archiveBytes;
    std::map<std::int64_t, RarEntryHeader> m_headers;
    std::map<std::int64_t, RarEntryHeader>::const_iterator m_nextFolder;
    ar_stream* m_stream = nullptr;
    ar_archive* m_archive = nullptr;
    bool m_opened = false;
    std::int64_t m_left = 0;
};

}  // namespace

std::unique_ptr<Engine> OpenLibunarrEngine(const EngineSource& source) {
    const std::optional<VolumeSet> set = VolumeSetOf(source);
    if (!set) return nullptr;
    return std::make_unique<LibunarrEngine>(*set, source);
}

}  // namespace tarnwick
