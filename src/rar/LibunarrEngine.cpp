#include "rar/LibunarrEngine.h"

#include <sys/mman.h>
#include <unarr.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

#include "rar/RarDosTime.h"
#include "rar/RarHeaderReader.h"
#include "text/CodePageConversion.h"

namespace tarnwick {
namespace {

// The archive mapped into memory from its signature on: libunarr reads from offset 0 only.
class MappedArchive {
public:
    // Takes fd, the archive's (-1: none), and closes it: the mapping does not need it.
    MappedArchive(int fd, std::int64_t start) {
        if (fd < 0) return;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size > start) {
            void* data =
                ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                m_data = data;
                m_size = static_cast<std::size_t>(size);
                m_start = static_cast<std::size_t>(start);
            }
        }
        ::close(fd);
    }
    ~MappedArchive() {
        if (m_data) ::munmap(m_data, m_size);
    }
    MappedArchive(const MappedArchive&) = delete;
    MappedArchive& operator=(const MappedArchive&) = delete;

    bool Mapped() const { return m_data != nullptr; }
    const char* Archive() const { return static_cast<const char*>(m_data) + m_start; }
    std::size_t ArchiveSize() const { return m_size - m_start; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_start = 0;
};

class LibunarrEngine : public Engine {
public:
    LibunarrEngine(const VolumeSet& set, const EngineSource& source)
        : m_path(set.volumes.empty() ? std::string() : set.volumes.front()),
          m_mapped(set.volumes.empty() ? -1 : source.OpenVolume(0), set.signatureOffset) {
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

    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (!m_opened) {
            m_opened = true;
            if (!m_mapped.Mapped()) return EngineOutcome::CannotOpen;
            m_stream = ar_open_memory(m_mapped.Archive(), m_mapped.ArchiveSize());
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
        const auto header = m_headers.find(ar_entry_get_offset(m_archive));
        if (header != m_headers.end()) {
            // Our names: libunarr decodes RAR's Unicode form wrongly beyond Latin-1, and takes
            // the UTF-8 names RAR on Linux stores without one for the DOS code page.
            if (text::IsUtf8(header->second.name)) entry.name = header->second.name;
            entry.encrypted = header->second.encrypted;
            // libunarr's own time (ar_entry_get_filetime) is an hour off in summer time
            entry.modified = FromDosTime(header->second.dosTime);
            if (header->second.symlink) entry.kind = EntryKind::Symlink;
        }
        m_left = entry.size;
        return EngineOutcome::Ok;
    }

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
        for (; m_nextFolder != m_headers.end(); ++m_nextFolder) {
            const RarEntryHeader& header = m_nextFolder->second;
            if (!header.folder || !text::IsUtf8(header.name)) continue;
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
    MappedArchive m_mapped;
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
