#include "zip/DeflateInflater.h"

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// The causes zlib's failures map to, so a damaged entry reads the same whichever decoder met it.
constexpr int kZlibDataError = 504;
constexpr int kZlibBufferError = 506;

}  // namespace

DeflateInflater::DeflateInflater(Source source, char* input, std::size_t inputSize)
    : m_source(std::move(source)),
      m_input(input),
      m_inputSize(inputSize),
      m_state(std::make_unique_for_overwrite<inflate_state>()) {
    // Sets every field decoding reads: zeroing the whole state first would cost more than a small
    // entry's decoding.
    isal_inflate_init(m_state.get());  // raw Deflate, full 32 KiB window
}

std::size_t DeflateInflater::Read(char* buffer, std::size_t size) {
    inflate_state& state = *m_state;
    state.next_out = reinterpret_cast<uint8_t*>(buffer);
    state.avail_out = static_cast<uint32_t>(size);
    while (state.block_state != ISAL_BLOCK_FINISH && state.avail_out > 0) {
        if (state.avail_in == 0 && !m_inputEnded) {
            const std::size_t got = m_source(m_input, m_inputSize);
            m_inputEnded = got == 0;
            state.next_in = reinterpret_cast<uint8_t*>(m_input);
            state.avail_in = static_cast<uint32_t>(got);
        }
        const uint32_t roomBefore = state.avail_out;
        const uint32_t inputBefore = state.avail_in;
        if (isal_inflate(&state) < 0) throw CZipException(kZlibDataError);
        const bool progressed = state.avail_out != roomBefore || state.avail_in != inputBefore;
        // With the input gone, decoding goes on while it still gives output.
        if (m_inputEnded && !progressed && state.block_state != ISAL_BLOCK_FINISH) {
            throw CZipException(kZlibBufferError);
        }
    }
    return size - state.avail_out;
}

}  // namespace tarnwick
