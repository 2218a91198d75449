#include "zip/PackedSource.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "zip/CZipArchiveCallback.h"
#include "zip/CompressionPipeline.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

class PackedSource {
public:
    explicit PackedSource(const PackedSourceItem& item) : m_item(item) { zip_error_init(&m_error); }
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
        if (m_item.callback) m_item.callback->Init(m_item.nameInArchive, m_item.pathOnDisk);
        return ReportProgress(0) ? 0 : -1;
    }

    zip_int64_t Read(char* data, zip_uint64_t length) {
        while (m_used == m_piece.data.size()) {
            if (m_ended) return 0;
            if (!TakePiece()) return -1;
        }
        const std::size_t got = std::min<std::size_t>(length, m_piece.data.size() - m_used);
        std::memcpy(data, m_piece.data.data() + m_used, got);
        m_used += got;
        return static_cast<zip_int64_t>(got);
    }

    bool TakePiece() {
        try {
            m_piece = m_item.pipeline->Take(m_item.fileNumber);
        } catch (...) {
            return Fail(std::current_exception(), ZIP_ER_INTERNAL);
        }
        if (m_piece.failure) return Fail(m_piece.failure, ZIP_ER_READ);
        m_used = 0;
        m_ended = m_piece.last;
        m_crc = static_cast<std::uint32_t>(
            crc32_combine(m_crc, m_piece.crc, static_cast<z_off_t>(m_piece.inputSize)));
        return ReportProgress(m_piece.inputSize);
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
        if (!m_item.callback || m_item.callback->Callback(bytes)) return true;
        return Fail(std::make_exception_ptr(CZipException(CZipException::aborted)),
                    ZIP_ER_CANCELLED);
    }

    bool Fail(std::exception_ptr failure, int code) {
        if (m_item.failure && !*m_item.failure) *m_item.failure = std::move(failure);
        zip_error_set(&m_error, code, 0);
        return false;
    }

    PackedSourceItem m_item;
    zip_error_t m_error;
    bool m_opened = false;
    bool m_ended = false;
    CompressedPiece m_piece;
    std::size_t m_used = 0;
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

zip_source_t* CreatePackedSource(const PackedSourceItem& item, zip_error_t& error) {
    auto* source = new PackedSource(item);
    zip_source_t* created = zip_source_function_create(Dispatch, source, &error);
    if (!created) delete source;
    return created;
}

}  // namespace tarnwick
