/*
 * Drives libarchive over a RAR volume set through its own stream callbacks and maps its entries
 * and data blocks onto the Engine interface. Each volume is a VolumeStream whose bytes are pieces:
 * runs of the volume's file with the header reader's replacement bytes between them. All streams
 * point back at one shared state, which holds the source bytes, the read buffer, the current
 * volume's path and a read-failure flag. NextEntry opens libarchive lazily on its first call;
 * after any fatal result the engine stops.
 */
#include "rar/LibarchiveEngine.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string_view>

#include "rar/RarHeaderReader.h"

namespace tarnwick {
namespace {

// The most bytes one ReadVolume call returns, and the size of the shared buffer those bytes go
// through.
constexpr std::size_t kReadBlock = 64 * 1024;

// A run of a volume as libarchive sees it: bytes of the file, or bytes of our own.
struct Piece {
    std::int64_t fileOffset = 0;
    std::int64_t size = 0;
    std::string own;  // when not empty, the piece's bytes
};

// One volume as libarchive sees it: a stream that starts at the archive's signature, with the
// header reader's edits applied for the blocks libarchive stumbles on.
struct VolumeStream {
    std::size_t index = 0;  // in the set
    std::string path;
    // File offset where libarchive's view of this volume begins; only the first volume gets a
    // nonzero one.
    std::int64_t start = 0;
    bool opened = false;
    std::vector<RarStreamEdit> edits;  // the header reader's, in file order
    std::vector<Piece> pieces;
    std::int64_t size = 0;
    // Offset in the stream, not the file, of the next byte ReadVolume returns; each open resets it
    // to zero.
    std::int64_t position = 0;
    // Back-pointer to the owning engine's state, the only way the callbacks, which receive just
    // the VolumeStream, reach the bytes and the buffer.
    struct LibarchiveEngineState* state = nullptr;
};

struct LibarchiveEngineState {
    std::shared_ptr<SourceBytes> bytes;  // the volumes' bytes
    std::vector<VolumeStream> volumes;
    std::string currentVolume;
    // One buffer for every volume: each read overwrites the block the previous read handed out,
    // whichever volume that came from.
    std::vector<char> buffer = std::vector<char>(kReadBlock);
    // Set by the callbacks when the source could not be opened or read, so Open and Classify
    // report that rather than what libarchive's message suggests.
    bool readFailed = false;
};

bool Contains(const char* text, std::string_view part) {
    return text && std::string_view(text).find(part) != std::string_view::npos;
}

// Lays the volume out as file runs with replacement runs between them, skipping edits that start
// before the current point or run past the file's end. Example: start 10, one edit at 50 of size 4
// with 6 replacement bytes, file of 100 gives file[10,50) of 40, 6 own bytes, then file[54,100) of
// 46: a stream of 92.
void CutIntoPieces(VolumeStream& volume, std::int64_t fileSize) {
    std::int64_t at = volume.start;
    for (auto& edit : volume.edits) {
        if (edit.offset < at || edit.offset + edit.size > fileSize) continue;
        volume.pieces.push_back({at, edit.offset - at, {}});
        const auto replacementSize = static_cast<std::int64_t>(edit.replacement.size());
        // The replacement is moved out, which spends the edits; OpenVolume calls this only while
        // pieces is empty.
        volume.pieces.push_back({0, replacementSize, std::move(edit.replacement)});
        at = edit.offset + edit.size;
    }
    // Clamped at zero when start lies past the end of a short file.
    volume.pieces.push_back({at, std::max<std::int64_t>(0, fileSize - at), {}});
    volume.size = 0;
    for (const auto& piece : volume.pieces) volume.size += piece.size;
}

// Also serves as the lazy open for read, seek and skip; on an already open volume it does nothing.
// A negative size from the source fails the open and sets the shared failure flag.
int OpenVolume(archive* a, void* data) {
    auto* volume = static_cast<VolumeStream*>(data);
    if (volume->opened) return ARCHIVE_OK;
    const std::int64_t fileSize =
        volume->state->bytes ? volume->state->bytes->VolumeSize(volume->index) : -1;
    if (fileSize < 0) {
        archive_set_error(a, ENOENT, "cannot open volume");
        volume->state->readFailed = true;
        return ARCHIVE_FATAL;
    }
    volume->opened = true;
    if (volume->pieces.empty()) CutIntoPieces(*volume, fileSize);
    volume->position = 0;
    volume->state->currentVolume = volume->path;
    return ARCHIVE_OK;
}

// Only clears the flag, so pieces survive a reopen; the archive may be null, as the destructor
// passes.
int CloseVolume(archive*, void* data) {
    static_cast<VolumeStream*>(data)->opened = false;
    return ARCHIVE_OK;
}

int SwitchVolume(archive* a, void* from, void* to) {
    if (from) CloseVolume(a, from);
    return to ? OpenVolume(a, to) : ARCHIVE_OK;
}

// Returns at most one piece's bytes per call, capped at kReadBlock. Example: pieces of 40, 6 and
// 46 with position 43 pass the first (43 ≥ 40), land 3 bytes into the second and return its last 3
// bytes. Past the last piece it returns 0.
la_ssize_t ReadVolume(archive* a, void* data, const void** block) {
    auto* volume = static_cast<VolumeStream*>(data);
    if (!volume->opened && OpenVolume(a, data) != ARCHIVE_OK) return -1;
    char* buffer = volume->state->buffer.data();
    *block = buffer;
    std::int64_t pieceStart = 0;
    for (const auto& piece : volume->pieces) {
        const std::int64_t into = volume->position - pieceStart;
        pieceStart += piece.size;
        if (into >= piece.size) continue;
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(piece.size - into, static_cast<std::int64_t>(kReadBlock)));
        if (!piece.own.empty()) {
            std::copy_n(piece.own.data() + into, want, buffer);
            volume->position += static_cast<std::int64_t>(want);
            return static_cast<la_ssize_t>(want);
        }
        // A file piece may come back shorter than asked; position moves by what was got and the
        // next call resumes there.
        const std::int64_t got = volume->state->bytes->ReadAt(
            volume->index, piece.fileOffset + into, std::span<char>(buffer, want));
        if (got < 0) {
            archive_set_error(a, EIO, "read error");
            volume->state->readFailed = true;
            return -1;
        }
        volume->position += got;
        return got;
    }
    return 0;
}

// Works in stream coordinates: SEEK_END counts from the sum of the pieces. A position past the end
// is accepted and then reads as 0 bytes; only a negative one is refused.
la_int64_t SeekVolume(archive* a, void* data, la_int64_t offset, int whence) {
    auto* volume = static_cast<VolumeStream*>(data);
    if (!volume->opened && OpenVolume(a, data) != ARCHIVE_OK) return ARCHIVE_FATAL;
    const std::int64_t base = whence == SEEK_CUR   ? volume->position
                              : whence == SEEK_END ? volume->size
                                                   : 0;
    if (base + offset < 0) return ARCHIVE_FATAL;
    volume->position = base + offset;
    return volume->position;
}

// Moves forward without reading, never past the stream's end. Example: size 92, position 80,
// request 50 skips 12.
la_int64_t SkipVolume(archive* a, void* data, la_int64_t request) {
    auto* volume = static_cast<VolumeStream*>(data);
    if (!volume->opened && OpenVolume(a, data) != ARCHIVE_OK) return 0;
    const std::int64_t skipped =
        std::clamp<std::int64_t>(volume->size - volume->position, 0, request);
    volume->position += skipped;
    return skipped;
}

class LibarchiveEngine : public Engine {
public:
    // Each volume's stream edits and file-copy records are read here; the volumes vector is
    // complete before Open gives libarchive the addresses of its elements.
    LibarchiveEngine(const VolumeSet& set, const EngineSource& source)
        : m_archive(archive_read_new()) {
        m_state.bytes = source.bytes;
        for (std::size_t i = 0; i < set.volumes.size(); ++i) {
            RarArchiveInfo info = set.HeadersOf(i);
            NoteFileCopies(info);
            m_state.volumes.push_back(
                {i, set.volumes[i], 0, false, std::move(info.streamEdits), {}, 0, 0, &m_state});
        }
        // Later volumes are read from their first byte.
        if (!m_state.volumes.empty()) m_state.volumes.front().start = set.signatureOffset;
        if (!set.volumes.empty()) m_state.currentVolume = set.volumes.front();
    }
    ~LibarchiveEngine() override {
        archive_read_free(m_archive);
        for (auto& volume : m_state.volumes) CloseVolume(nullptr, &volume);
    }

    // After a recorded failure every call reports the end, so the failure is told once.
    // ARCHIVE_WARN counts as success. The kind is chosen in order: hard link, symbolic link,
    // folder, then a copy recorded for this name.
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (m_failed) return EngineOutcome::EndOfArchive;
        if (!m_opened) {
            m_opened = true;
            if (const auto outcome = Open(); outcome != EngineOutcome::Ok) return Fail(outcome);
        }
        archive_entry* header = nullptr;
        const int result = archive_read_next_header(m_archive, &header);
        if (result == ARCHIVE_EOF) return EngineOutcome::EndOfArchive;
        if (result < ARCHIVE_WARN) return Fail(Classify(EngineOutcome::EntryHeaderCorrupt));
        entry = {};
        const char* name = archive_entry_pathname_utf8(header);
        if (!name) name = archive_entry_pathname(header);
        entry.name = name ? name : "";
        // a RAR 5.0 entry packed from a stream declares no size: nothing to hold its bytes to
        entry.size = archive_entry_size_is_set(header) ? archive_entry_size(header) : INT64_MAX;
        entry.encrypted = archive_entry_is_data_encrypted(header);
        if (const char* target = archive_entry_hardlink_utf8(header)) {
            entry.kind = EntryKind::Hardlink;
            entry.linkTarget = target;
        } else if (archive_entry_filetype(header) == AE_IFLNK) {
            entry.kind = EntryKind::Symlink;
            const char* link = archive_entry_symlink_utf8(header);
            entry.linkTarget = link ? link : "";
        } else if (archive_entry_filetype(header) == AE_IFDIR) {
            entry.kind = EntryKind::Folder;
        } else if (auto source = FileCopySource(entry.name)) {
            entry.kind = EntryKind::FileCopy;
            entry.linkTarget = std::move(*source);
        }
        if (archive_entry_mtime_is_set(header)) {
            entry.modified = EntryTime{archive_entry_mtime(header),
                                       static_cast<std::int32_t>(archive_entry_mtime_nsec(header))};
        }
        m_pending = {};
        m_position = 0;
        return EngineOutcome::Ok;
    }

    // Serves the entry from two things kept between calls: m_gap, zeros owed before libarchive's
    // last block, then m_pending, that block's unread rest. Example: 100 bytes handed out and a
    // block at offset 4196 give 4096 zeros first, then the block. At the entry's end it returns Ok
    // with got zero.
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        got = 0;
        if (m_failed) return EngineOutcome::DataCorrupt;
        // libarchive may hand out empty blocks while it fills its window
        while (m_pending.empty() && m_gap == 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int result = archive_read_data_block(m_archive, &block, &size, &offset);
            if (result == ARCHIVE_EOF) return EngineOutcome::Ok;
            if (result < ARCHIVE_WARN) return Fail(Classify(EngineOutcome::DataCorrupt));
            m_gap = std::max<std::int64_t>(0, offset - m_position);
            m_pending = {static_cast<const char*>(block), size};
        }
        if (m_gap > 0) {  // a hole in a sparse entry reads as zeros
            got = static_cast<std::size_t>(std::min<std::int64_t>(m_gap, buffer.size()));
            std::fill_n(buffer.data(), got, '\0');
            m_gap -= static_cast<std::int64_t>(got);
        } else {
            got = std::min(buffer.size(), m_pending.size());
            std::copy_n(m_pending.data(), got, buffer.data());
            m_pending = m_pending.subspan(got);
        }
        m_position += static_cast<std::int64_t>(got);
        return EngineOutcome::Ok;
    }

    std::string CurrentVolume() const override { return m_state.currentVolume; }

private:
    // libarchive 3.6 hands a RAR 5.0 file copy out as an empty file; our headers say which
    // entries are copies, and of what. Per name, in archive order: the source, or empty for an
    // entry that is no copy.
    void NoteFileCopies(const RarArchiveInfo& info) {
        for (const auto& header : info.entries) {
            if (header.continuedFromPrevious) continue;
            const bool copy = header.kind == EntryKind::FileCopy;
            // Every non-continued entry queues a record, copy or not, so each name's queue stays
            // in archive order.
            m_copySources[header.name].push_back(copy ? header.linkTarget : std::string());
        }
    }

    // Pops the name's next record, so duplicate names match up in order; no record left, or an
    // empty one, means no copy.
    std::optional<std::string> FileCopySource(const std::string& name) {
        const auto found = m_copySources.find(name);
        if (found == m_copySources.end() || found->second.empty()) return std::nullopt;
        std::string source = std::move(found->second.front());
        found->second.pop_front();
        if (source.empty()) return std::nullopt;
        return source;
    }

    // The first volume is the callback data and the rest are appended in set order. A failed open
    // is a read failure when the callbacks flagged one, otherwise classified with wrong format as
    // the default.
    EngineOutcome Open() {
        archive_read_support_format_rar(m_archive);
        archive_read_support_format_rar5(m_archive);
        archive_read_set_open_callback(m_archive, OpenVolume);
        archive_read_set_read_callback(m_archive, ReadVolume);
        archive_read_set_seek_callback(m_archive, SeekVolume);
        archive_read_set_skip_callback(m_archive, SkipVolume);
        archive_read_set_close_callback(m_archive, CloseVolume);
        archive_read_set_switch_callback(m_archive, SwitchVolume);
        if (m_state.volumes.empty()) return EngineOutcome::CannotOpen;
        archive_read_set_callback_data(m_archive, &m_state.volumes.front());
        for (std::size_t i = 1; i < m_state.volumes.size(); ++i) {
            archive_read_append_callback_data(m_archive, &m_state.volumes[i]);
        }
        if (archive_read_open1(m_archive) == ARCHIVE_OK) return EngineOutcome::Ok;
        if (m_state.readFailed) return EngineOutcome::CannotOpen;
        return Classify(EngineOutcome::WrongFormat);
    }

    // libarchive reports errors as an errno and a text of its own; this sorts them into outcomes.
    EngineOutcome Classify(EngineOutcome otherwise) const {
        // Checked in order: ENOMEM, the callbacks' read failure, then message fragments without
        // their first letter, so "Encrypted" and "encrypted" both match "ncrypt".
        const char* text = archive_error_string(m_archive);
        if (archive_errno(m_archive) == ENOMEM) return EngineOutcome::OutOfMemory;
        if (m_state.readFailed) return EngineOutcome::ReadFailed;
        if (Contains(text, "ncrypt") || Contains(text, "assword")) {
            return EngineOutcome::PasswordNeeded;
        }
        if (Contains(text, "runcated") || Contains(text, "remature")) {
            return EngineOutcome::UnexpectedEnd;
        }
        if (Contains(text, "CRC") || Contains(text, "hecksum")) {
            return EngineOutcome::ChecksumFailed;
        }
        if (Contains(text, "nsupported") || Contains(text, "unavailable")) {
            return EngineOutcome::Unsupported;
        }
        return otherwise;
    }

    // After a fatal error libarchive cannot go on; the walk ends with the failure reported once.
    EngineOutcome Fail(EngineOutcome outcome) {
        m_failed = true;
        return outcome;
    }

    archive* m_archive;
    LibarchiveEngineState m_state;
    std::map<std::string, std::deque<std::string>> m_copySources;
    bool m_opened = false;
    bool m_failed = false;
    // Points into libarchive's block; valid until the next archive_read_data_block call.
    std::span<const char> m_pending;
    std::int64_t m_position = 0;
    std::int64_t m_gap = 0;
};

}  // namespace

std::unique_ptr<Engine> OpenLibarchiveEngine(const EngineSource& source) {
    const std::optional<VolumeSet> set = VolumeSetOf(source);
    if (!set) return nullptr;
    return std::make_unique<LibarchiveEngine>(*set, source);
}

}  // namespace tarnwick
