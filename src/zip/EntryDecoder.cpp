#include "zip/EntryDecoder.h"

#include <zip.h>

#include <climits>

#include "zip/CZipArchive.h"
#include "zip/DeflateInflater.h"
#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// bzip2's codes run from BZ_SEQUENCE_ERROR (-1) down to BZ_CONFIG_ERROR (-9), the causes from
// 600 up.
CZipException BzipFailure(int code) {
    return CZipException(599 - code);
}

}  // namespace

EntryDecoder::EntryDecoder(int method, Source source)
    : m_method(method), m_source(std::move(source)), m_input(CZipArchive::kBufferSize) {
    if (m_method == ZIP_CM_DEFLATE) {
        m_inflater = std::make_unique<DeflateInflater>(m_source, m_input.data(), m_input.size());
    } else if (m_method == ZIP_CM_BZIP2) {
        const int result = BZ2_bzDecompressInit(&m_bzip2, 0, 0);
        if (result != BZ_OK) throw BzipFailure(result);
    }
}

EntryDecoder::~EntryDecoder() {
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
            return m_inflater->Read(buffer, size);
        case ZIP_CM_BZIP2:
            return Bunzip(buffer, size);
        default:
            return m_source(buffer, size);
    }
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
