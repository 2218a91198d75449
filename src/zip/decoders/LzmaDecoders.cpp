// LZMA (method 14) and XZ (method 95) through liblzma.

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "zip/decoders/DecoderWindow.h"
#include "zip/decoders/MethodDecoders.h"
#include "zip/decoders/StreamDecoder.h"

namespace tarnwick {
namespace {

CZipException LzmaFailure(lzma_ret code) {
    return CZipException(code == LZMA_MEM_ERROR ? CZipException::noMemory
                                                : CZipException::badZipFile);
}

class LiblzmaDecoder : public StreamDecoder {
public:
    ~LiblzmaDecoder() override { lzma_end(&m_lzma); }

protected:
    explicit LiblzmaDecoder(Source source) : StreamDecoder(std::move(source)) {}

    // Runs liblzma over the buffers; true at the stream's end.
    bool Code(Buffers& buffers) {
        m_lzma.next_in = buffers.in;
        m_lzma.avail_in = buffers.inSize;
        m_lzma.next_out = buffers.out;
        m_lzma.avail_out = buffers.outSize;
        // LZMA_FINISH once the data is used up: liblzma then reports data that stops early.
        const lzma_ret result = lzma_code(&m_lzma, buffers.inSize == 0 ? LZMA_FINISH : LZMA_RUN);
        buffers.in = m_lzma.next_in;
        buffers.inSize = m_lzma.avail_in;
        buffers.out = m_lzma.next_out;
        buffers.outSize = m_lzma.avail_out;
        if (result == LZMA_STREAM_END) return true;
        if (result == LZMA_OK || result == LZMA_BUF_ERROR) return false;
        throw LzmaFailure(result);
    }

    CZipException Truncated() const override { return CZipException(CZipException::badZipFile); }

    lzma_stream m_lzma = LZMA_STREAM_INIT;
};

// XZ keeps its dictionary size in each block, out of reach before decoding starts, and xz's
// presets use up to 64 MiB for content of any size: the decoder's memory limit is the window for
// the entry's content, at least that, plus liblzma's own state. A block asking for more ends the
// entry as damaged.
class XzDecoder final : public LiblzmaDecoder {
public:
    XzDecoder(Source source, std::uint64_t size) : LiblzmaDecoder(std::move(source)) {
        constexpr std::uint64_t kLargestPresetDictionary = 64 << 20;
        constexpr std::uint64_t kDecoderState = 1 << 20;
        const std::uint64_t limit =
            DecoderWindowFor(size, kLargestPresetDictionary) + kDecoderState;
        const lzma_ret result = lzma_stream_decoder(&m_lzma, limit, 0);
        if (result != LZMA_OK) throw LzmaFailure(result);
    }

private:
    bool Step(Buffers& buffers) override { return Code(buffers); }
};

// ZIP's LZMA data starts with its own header: the LZMA SDK's version (2 bytes), the size of the
// properties (2 bytes, little-endian, 5) and the properties, which set up a raw LZMA1 decoder.
class LzmaDecoder final : public LiblzmaDecoder {
public:
    LzmaDecoder(Source source, std::uint64_t size, bool endMarker)
        : LiblzmaDecoder(std::move(source)),
          m_declaredSize(size),
          m_size(endMarker ? UINT64_MAX : size) {}

private:
    static constexpr std::size_t kPropsSize = 5;
    static constexpr std::size_t kZipHeaderSize = 4 + kPropsSize;

    bool Step(Buffers& buffers) override {
        if (m_started) return Code(buffers);
        const std::size_t take = std::min(buffers.inSize, kZipHeaderSize - m_headerHave);
        std::memcpy(m_zipHeader.data() + m_headerHave, buffers.in, take);
        m_headerHave += take;
        buffers.in += take;
        buffers.inSize -= take;
        if (m_headerHave == kZipHeaderSize) Start();
        return false;
    }

    void Start() {
        if (m_zipHeader[2] != kPropsSize || m_zipHeader[3] != 0) throw Truncated();
        lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
        lzma_ret result =
            lzma_properties_decode(&filters[0], nullptr, m_zipHeader.data() + 4, kPropsSize);
        if (result != LZMA_OK) throw LzmaFailure(result);
        auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // the properties may ask for up to 4 GiB; the content never reaches back further than
        // its own size
        options->dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            options->dict_size, DecoderWindowFor(m_declaredSize, LZMA_DICT_SIZE_MIN)));
        // Without the marker the data ends after `size` bytes of content; a marker right there
        // is taken too, as some writers add one without setting the flag.
        lzma_set_ext_size(*options, m_size);
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        result = lzma_raw_decoder(&m_lzma, filters);
        std::free(options);
        if (result != LZMA_OK) throw LzmaFailure(result);
        m_started = true;
    }

    std::uint64_t m_declaredSize;
    std::uint64_t m_size;  // UINT64_MAX: the data ends with a marker
    std::array<std::uint8_t, kZipHeaderSize> m_zipHeader{};
    std::size_t m_headerHave = 0;
    bool m_started = false;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeLzmaDecoder(EntryDecoder::Source source, std::uint64_t size,
                                              bool endMarker) {
    return std::make_unique<LzmaDecoder>(std::move(source), size, endMarker);
}

std::unique_ptr<EntryDecoder> MakeXzDecoder(EntryDecoder::Source source, std::uint64_t size) {
    return std::make_unique<XzDecoder>(std::move(source), size);
}

}  // namespace tarnwick
