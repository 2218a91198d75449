#pragma once
// The shared loop of the decoders built on a streaming library (isa-l, bzip2, liblzma, libzstd):
// it feeds the compressed data in 64 KiB pieces and keeps calling the library after the data is
// used up, for as long as the library still hands out content it holds.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zip/EntryDecoder.h"
#include "zip/ZipException.h"

namespace tarnwick {

class StreamDecoder : public EntryDecoder {
public:
    std::size_t Read(char* buffer, std::size_t size) final;

protected:
    struct Buffers {
        const std::uint8_t* in;
        std::size_t inSize;  // 0 once the compressed data is used up
        std::uint8_t* out;
        std::size_t outSize;
    };

    explicit StreamDecoder(Source source);

    // Decodes what it can from `in` into `out` and advances both past what it used. Returns true
    // once the stream has ended; raises CZipException on damaged data.
    virtual bool Step(Buffers& buffers) = 0;
    // The failure for data that ends before its stream does.
    virtual CZipException Truncated() const = 0;

private:
    Source m_source;
    std::unique_ptr<char[]> m_input;
    const std::uint8_t* m_next = nullptr;
    std::size_t m_available = 0;
    bool m_inputEnded = false;
    bool m_streamEnded = false;
};

}  // namespace tarnwick
