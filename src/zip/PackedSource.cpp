/*
 * Implements a libzip function source that hands libzip the compressed pieces the pipeline made
 * for one file. A PackedSource keeps only the item's fixed fields. The state of the file being
 * read (its piece, offset, running CRC and end flag) lives once in the shared PackingSession and
 * is reset on each Open. That works because libzip opens and reads sources one at a time. Dispatch
 * routes libzip's commands to Handle and deletes the source on ZIP_SOURCE_FREE. The session keeps
 * the first failure as an exception and the latest one as the zip_error_t that libzip asks for.
 */
#include "zip/PackedSource.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "zip/CZipArchiveCallback.h"
#include "zip/NameBelowRoot.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

class PackedSource {
public:
    PackedSource(PackingSession& session, const PackedSourceItem& item)
        : m_session(session),
          m_fileNumber(item.fileNumber),
          m_size(item.size),
          m_modified(item.modified),
          m_stored(item.stored) {}

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                return Open();
            case ZIP_SOURCE_READ:
                return Read(static_cast<char*>(data), length);
            case ZIP_SOURCE_CLOSE:
                // There is nothing to release: the file's state stays in the session until the
                // next source opens.
                return 0;
            case ZIP_SOURCE_STAT:
                return Stat(data, length);
            case ZIP_SOURCE_ERROR:
                // libzip asks for the error of the source that failed, which is the session's
                // shared one.
                return zip_error_to_data(&m_session.error, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&m_session.error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

private:
    zip_int64_t Open() {
        if (m_opened) {  // the pieces are handed out once
            zip_error_set(&m_session.error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        m_opened = true;
        PackingSession::FileBeingRead& file = m_session.current;
        // Clears the previous file's piece, offset, CRC and end flag, which all sources share.
        file = {};
        file.number = m_fileNumber;
        try {
            file.path = m_session.pipeline->PathOf(m_fileNumber);
        } catch (...) {
            return Fail(std::current_exception(), ZIP_ER_INTERNAL);
        }
        if (m_session.callback) {
            m_session.callback->Init(NameBelowRoot(m_session.root, file.path), file.path);
        }
        // A progress call of 0 lets a cancel made between files take effect before any of this
        // file's data is read.
        return ReportProgress(0) ? 0 : -1;
    }

    zip_int64_t Read(char* data, zip_uint64_t length) {
        PackingSession::FileBeingRead& file = m_session.current;
        // Loops past pieces that hold no bytes; once the last piece has been taken and emptied it
        // returns 0, which tells libzip the data has ended.
        while (file.used == file.piece.data.size()) {
            if (file.ended) return 0;
            if (!TakePiece(file)) return -1;
        }
        const std::size_t got = std::min<std::size_t>(length, file.piece.data.size() - file.used);
        std::memcpy(data, file.piece.data.data() + file.used, got);
        file.used += got;
        return static_cast<zip_int64_t>(got);
    }

    bool TakePiece(PackingSession::FileBeingRead& file) {
        try {
            file.piece = m_session.pipeline->Take(m_fileNumber);
        } catch (...) {
            return Fail(std::current_exception(), ZIP_ER_INTERNAL);
        }
        const CompressedPiece& piece = file.piece;
        // A failure the pipeline met while reading the file is kept as it came, and libzip is
        // given ZIP_ER_READ.
        if (piece.failure) return Fail(piece.failure, ZIP_ER_READ);
        file.used = 0;
        file.ended = piece.last;
        if (piece.grew) m_session.report.Changed(NameBelowRoot(m_session.root, file.path));
        // The running CRC starts at 0, the CRC of no bytes, so combining it with the first piece's
        // CRC yields that piece's; each later piece is folded in with its input length.
        file.crc = static_cast<std::uint32_t>(
            crc32_combine(file.crc, piece.crc, static_cast<z_off_t>(piece.inputSize)));
        // Progress counts the file's own bytes the piece holds, not its compressed size.
        return ReportProgress(piece.inputSize);
    }

    // Method and size are known from the start; the CRC once every piece has been taken,
    // which is when libzip asks for it.
    zip_int64_t Stat(void* data, zip_uint64_t length) {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_session.error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
        // The file's size before compression, as listed when it was queued.
        st->size = static_cast<zip_uint64_t>(m_size);
        st->mtime = m_modified;
        st->comp_method = m_stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        const PackingSession::FileBeingRead& file = m_session.current;
        // The file number alone is not enough: the session's default state has number 0 and would
        // match a source numbered 0 that was never opened.
        if (m_opened && file.number == m_fileNumber && file.ended) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = file.crc;
        }
        return sizeof(zip_stat_t);
    }

    bool ReportProgress(std::int64_t bytes) {
        // Without a callback there is nothing to cancel.
        if (!m_session.callback || m_session.callback->Callback(bytes)) return true;
        return Fail(std::make_exception_ptr(CZipException(CZipException::aborted)),
                    ZIP_ER_CANCELLED);
    }

    bool Fail(std::exception_ptr failure, int code) {
        // Only the first failure is kept, so a cancel or error raised later cannot hide its cause.
        if (!m_session.failure) m_session.failure = std::move(failure);
        zip_error_set(&m_session.error, code, 0);
        return false;
    }

    PackingSession& m_session;
    // The item's fields side by side with the flag, so a source takes 40 bytes, not 48: an
    // archive holds one source per file until it is written.
    const std::size_t m_fileNumber;
    const std::int64_t m_size;
    const std::time_t m_modified;
    const bool m_stored;
    bool m_opened = false;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<PackedSource*>(state);
    // libzip frees the source through ZIP_SOURCE_FREE; once the libzip source exists, this is
    // where the PackedSource is deleted.
    if (command == ZIP_SOURCE_FREE) {
        delete source;
        return 0;
    }
    return source->Handle(data, length, command);
}

}  // namespace

zip_source_t* CreatePackedSource(PackingSession& session, const PackedSourceItem& item,
                                 zip_error_t& error) {
    auto* source = new PackedSource(session, item);
    zip_source_t* created = zip_source_function_create(Dispatch, source, &error);
    // When creation fails, libzip has not taken the state, so it is deleted here.
    if (!created) delete source;
    return created;
}

}  // namespace tarnwick
