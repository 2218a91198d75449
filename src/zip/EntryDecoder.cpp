#include "zip/EntryDecoder.h"

#include <zip.h>

#include <climits>

#include "zip/CZipArchive.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// zlib's codes run from Z_STREAM_END (1) down to Z_VERSION_ERROR (-6), the causes from 500 up;
// bzip2's from BZ_SEQUENCE_ERROR (-1) down to BZ_CONFIG_ERROR (-9), the causes from 600 up.
CZipException ZlibFailure(int code) {
    return CZipException(501 - code);
}
CZipException BzipFailure(int code) {
    return CZipException(599 - code);
}

}  // namespace

EntryDecoder::EntryDecoder(int method, Source source)
    : m_method(method), m_source(std::move(source)), m_input(CZipArchive::kBufferSize) {
    if (m_method == ZIP_CM_DEFLATE) {
        // Negative window bits: raw Deflate data, as ZIP stores it.
        const int result = inflateInit2(&m_zlib, -MAX_WBITS);
        if (result != Z_OK) throw ZlibFailure(result);
    } else if (m_method == ZIP_CM_BZIP2) {
        const int result = BZ2_bzDecompressInit(&m_bzip2, 0, 0);
        if (result != BZ_OK) throw BzipFailure(result);
    }
}

EntryDecoder::~EntryDecoder() {
    if (m_method == ZIP_CM_DEFLATE) inflateEnd(&m_zlib);
    if (m_method == ZIP_CM_BZIP2) BZ2_bzDecompressEnd(&m_bzip2);
}

bool EntryDecoder::Refill() {
    if (m_inputEnded) return false;
    m_inputAvailable = m_source(m_input.data(), m_input.size());
    m_inputEnded = m_inputAvailable == 0;
    return !m_inputEnded;
}

std::size_t EntryDecoder::Read(char* buffer, std::size_t size) {
    switch (m_method) {
        case ZIP_CM_DEFLATE:
            return Inflate(buffer, size);
        case ZIP_CM_BZIP2:
            return Bunzip(buffer, size);
        default:
            return m_source(buffer, size);
    }
}

std::size_t EntryDecoder::Inflate(char* buffer, std::size_t size) {
    m_zlib.next_out = reinterpret_cast<Bytef*>(buffer);
    m_zlib.avail_out = static_cast<uInt>(size);
    while (!m_streamEnded && m_zlib.avail_out > 0) {
        if (m_zlib.avail_in == 0) {
            if (!Refill()) throw ZlibFailure(Z_BUF_ERROR);  // the data ends inside the stream
            m_zlib.next_in = reinterpret_cast<Bytef*>(m_input.data());
            m_zlib.avail_in = static_cast<uInt>(m_inputAvailable);
        }
        const int result = inflate(&m_zlib, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_streamEnded = true;
        } else if (result != Z_OK) {
            throw ZlibFailure(result == Z_NEED_DICT ? Z_DATA_ERROR : result);
        }
    }
    return size - m_zlib.avail_out;
}

std::size_t EntryDecoder::Bunzip(char* buffer, std::size_t size) {
    m_bzip2.next_out = buffer;
    m_bzip2.avail_out = static_cast<unsigned>(size);
    while (!m_streamEnded && m_bzip2.avail_out > 0) {
        if (m_bzip2.avail_in == 0) {
            if (!Refill()) throw BzipFailure(BZ_UNEXPECTED_EOF);
            m_bzip2.next_in = m_input.data();
            m_bzip2.avail_in = static_cast<unsigned>(m_inputAvailable);
        }
        const int result = BZ2_bzDecompress(&m_bzip2);
        if (result == BZ_STREAM_END) {
            m_streamEnded = true;
        } else if (result != BZ_OK) {
            throw BzipFailure(result);
        }
    }
    return size - m_bzip2.avail_out;
}

}  // namespace tarnwick
