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
        : m_session(session), m_item(item) {
        zip_error_init(&m_error);
    }
    ~PackedSource() { zip_error_fini(&m_error); }

    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
            case ZIP_SOURCE_OPEN:
                return Open();
            case ZIP_SOURCE_READ:
                return Read(static_cast<char*>(data), length);
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT:
                return Stat(data, length);
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&m_error, data, length);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&m_error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    }

private:
    zip_int64_t Open() {
        if (m_opened) {  // the pieces are handed out once
            zip_error_set(&m_error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        m_opened = true;
        try {
            m_session.currentPath = m_session.pipeline->PathOf(m_item.fileNumber);
        } catch (...) {
            return Fail(std::current_exception(), ZIP_ER_INTERNAL);
        }
        m_session.piece = {};
        m_session.used = 0;
        if (m_session.callback) {
            m_session.callback->Init(NameBelowRoot(m_session.root, m_session.currentPath),
                                     m_session.currentPath);
        }
        return ReportProgress(0) ? 0 : -1;
    }

    zip_int64_t Read(char* data, zip_uint64_t length) {
        CompressedPiece& piece = m_session.piece;
        while (m_session.used == piece.data.size()) {
            if (m_ended) return 0;
            if (!TakePiece()) return -1;
        }
        const std::size_t got = std::min<std::size_t>(length, piece.data.size() - m_session.used);
        std::memcpy(data, piece.data.data() + m_session.used, got);
        m_session.used += got;
        return static_cast<zip_int64_t>(got);
    }

    bool TakePiece() {
        CompressedPiece& piece = m_session.piece;
        try {
            piece = m_session.pipeline->Take(m_item.fileNumber);
        } catch (...) {
            return Fail(std::current_exception(), ZIP_ER_INTERNAL);
        }
        if (piece.failure) return Fail(piece.failure, ZIP_ER_READ);
        m_session.used = 0;
        m_ended = piece.last;
        if (piece.grew) {
            m_session.report.Changed(NameBelowRoot(m_session.root, m_session.currentPath));
        }
        m_crc = static_cast<std::uint32_t>(
            crc32_combine(m_crc, piece.crc, static_cast<z_off_t>(piece.inputSize)));
        return ReportProgress(piece.inputSize);
    }

    // Method and size are known from the start; the CRC once every piece has been taken,
    // which is when libzip asks for it.
    zip_int64_t Stat(void* data, zip_uint64_t length) {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &m_error);
        if (!st) return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD;
        st->size = static_cast<zip_uint64_t>(m_item.size);
        st->mtime = m_item.modified;
        st->comp_method = m_item.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (m_ended) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = m_crc;
        }
        return sizeof(zip_stat_t);
    }

    bool ReportProgress(std::int64_t bytes) {
        if (!m_session.callback || m_session.callback->Callback(bytes)) return true;
        return Fail(std::make_exception_ptr(CZipException(CZipException::aborted)),
                    ZIP_ER_CANCELLED);
    }

    bool Fail(std::exception_ptr failure, int code) {
        if (!m_session.failure) m_session.failure = std::move(failure);
        zip_error_set(&m_error, code, 0);
        return false;
    }

    PackingSession& m_session;
    const PackedSourceItem m_item;
    zip_error_t m_error;
    bool m_opened = false;
    bool m_ended = false;
    std::uint32_t m_crc = 0;
};

zip_int64_t Dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* source = static_cast<PackedSource*>(state);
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
    if (!created) delete source;
    return created;
}

}  // namespace tarnwick
