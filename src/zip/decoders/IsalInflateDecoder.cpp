// Deflate (method 8) through isa-l's igzip, about twice zlib's speed. Failures carry zlib's
// causes, so a damaged entry reads the same as it did when zlib decoded it.

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/StreamDecoder.h"

namespace tarnwick {
namespace {

constexpr int kZlibDataError = 504;
constexpr int kZlibBufferError = 506;

std::uint32_t Clamp(std::size_t size) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

class IsalInflateDecoder final : public StreamDecoder {
public:
    explicit IsalInflateDecoder(Source source)
        : StreamDecoder(std::move(source)),
          m_state(std::make_unique_for_overwrite<inflate_state>()) {
        // Sets every field decoding reads: zeroing the whole state (some 40 KiB) first would
        // cost more than decoding a small entry.
        isal_inflate_init(m_state.get());  // raw Deflate, full 32 KiB window
    }

private:
    bool Step(Buffers& buffers) override {
        inflate_state& state = *m_state;
        state.next_in = const_cast<std::uint8_t*>(buffers.in);
        state.avail_in = Clamp(buffers.inSize);
        state.next_out = buffers.out;
        state.avail_out = Clamp(buffers.outSize);
        const std::uint32_t inGiven = state.avail_in;
        const std::uint32_t outGiven = state.avail_out;
        const int result = isal_inflate(&state);
        buffers.in += inGiven - state.avail_in;
        buffers.inSize -= inGiven - state.avail_in;
        buffers.out += outGiven - state.avail_out;
        buffers.outSize -= outGiven - state.avail_out;
        if (result < 0) throw CZipException(kZlibDataError);
        return state.block_state == ISAL_BLOCK_FINISH;
    }

    CZipException Truncated() const override { return CZipException(kZlibBufferError); }

    std::unique_ptr<inflate_state> m_state;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeInflateDecoder(EntryDecoder::Source source) {
    return std::make_unique<IsalInflateDecoder>(std::move(source));
}

}  // namespace tarnwick
