#include "zip/decoders/StreamDecoder.h"

#include "zip/CZipArchive.h"

namespace tarnwick {

StreamDecoder::StreamDecoder(Source source)
    : m_source(std::move(source)),
      // filled before it is read: zeroing it would cost more than decoding a small entry
      m_input(std::make_unique_for_overwrite<char[]>(CZipArchive::kBufferSize)) {}

std::size_t StreamDecoder::Read(char* buffer, std::size_t size) {
    auto* out = reinterpret_cast<std::uint8_t*>(buffer);
    std::size_t produced = 0;
    while (!m_streamEnded && produced < size) {
        if (m_available == 0 && !m_inputEnded) {
            m_available = m_source(m_input.get(), CZipArchive::kBufferSize);
            m_inputEnded = m_available == 0;
            m_next = reinterpret_cast<const std::uint8_t*>(m_input.get());
        }
        Buffers buffers{m_next, m_available, out + produced, size - produced};
        m_streamEnded = Step(buffers);
        const std::size_t used = m_available - buffers.inSize;
        const std::size_t made = (size - produced) - buffers.outSize;
        m_next = buffers.in;
        m_available = buffers.inSize;
        produced += made;
        // A library that can neither take input nor give output is waiting for data that is
        // not there: the library still holding content was given its chance just now.
        if (!m_streamEnded && used == 0 && made == 0) throw Truncated();
    }
    return produced;
}

}  // namespace tarnwick
