/*
 * Wraps libarchive's streamable ZIP reader as an Engine fed block by block from an EngineInput.
 * Each NextEntry discards the previous reader, restarts the input and reads only the first local
 * header of the new stream. ReadData then copies that entry's decoded data out of libarchive's
 * blocks into the caller's buffer, keeping any remainder for the next call. libarchive failures
 * are mapped to outcomes, and Classify singles out out-of-memory and truncated input.
 */
#include "zip/LibarchiveZipStream.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/EngineRegistry.h"

namespace tarnwick {
namespace {

// libarchive's read callback: the view's bytes go to libarchive as they are, and a view of size 0
// tells it the input has ended.
la_ssize_t ReadInput(archive*, void* data, const void** block) {
    const std::string_view bytes = static_cast<EngineInput*>(data)->Next();
    *block = bytes.data();
    return static_cast<la_ssize_t>(bytes.size());
}

class LibarchiveZipStream final : public Engine {
public:
    explicit LibarchiveZipStream(EngineInput* input) : m_input(input) {}
    ~LibarchiveZipStream() override { Close(); }

    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (!m_input) return EngineOutcome::CannotOpen;
        Close();
        m_input->Restart();
        m_archive = archive_read_new();
        archive_read_support_format_zip_streamable(m_archive);
        archive_read_set_format_option(m_archive, "zip", "ignorecrc32", "1");
        if (archive_read_open(m_archive, m_input, nullptr, ReadInput, nullptr) != ARCHIVE_OK) {
            return Classify(EngineOutcome::WrongFormat);
        }
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(m_archive, &header);
        if (result == ARCHIVE_EOF) return EngineOutcome::EndOfArchive;
        // Warnings (ARCHIVE_WARN) are accepted; only worse results fail the header.
        if (result < ARCHIVE_WARN) return Classify(EngineOutcome::EntryHeaderCorrupt);
        entry = {};
        const char* name = archive_entry_pathname(header);
        entry.name = name ? name : "";
        entry.size = archive_entry_size(header);
        // Drops any bytes left over from the previous entry's last block.
        m_pending = {};
        return EngineOutcome::Ok;
    }

    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        got = 0;
        if (!m_archive) return EngineOutcome::DataCorrupt;
        // Loops because a block may hold no bytes; at ARCHIVE_EOF it answers Ok with got 0, which
        // marks the end of the entry's data.
        while (m_pending.empty()) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int result = archive_read_data_block(m_archive, &block, &size, &offset);
            if (result == ARCHIVE_EOF) return EngineOutcome::Ok;
            if (result < ARCHIVE_WARN) return Classify(EngineOutcome::DataCorrupt);
            m_pending = {static_cast<const char*>(block), size};
        }
        // A block larger than the buffer is handed out over several calls, and m_pending keeps the
        // rest until then.
        got = std::min(buffer.size(), m_pending.size());
        std::copy_n(m_pending.data(), got, buffer.data());
        m_pending = m_pending.subspan(got);
        return EngineOutcome::Ok;
    }

    std::string CurrentVolume() const override { return {}; }

private:
    void Close() {
        if (m_archive) archive_read_free(m_archive);
        m_archive = nullptr;
    }

    // Matching "runcated" and "remature" catches either capitalization of "truncated" and
    // "premature" in libarchive's message.
    EngineOutcome Classify(EngineOutcome otherwise) const {
        if (archive_errno(m_archive) == ENOMEM) return EngineOutcome::OutOfMemory;
        const char* text = archive_error_string(m_archive);
        if (text && (std::strstr(text, "runcated") || std::strstr(text, "remature"))) {
            return EngineOutcome::UnexpectedEnd;
        }
        return otherwise;
    }

    EngineInput* m_input;
    archive* m_archive = nullptr;
    std::span<const char> m_pending;
};

}  // namespace

std::unique_ptr<Engine> OpenLibarchiveZipStream(const EngineSource& source) {
    return std::make_unique<LibarchiveZipStream>(source.input);
}

void RegisterZipEngines() {
    RegisterEngine(std::string(kLibarchiveZipStream), OpenLibarchiveZipStream);
}

}  // namespace tarnwick
