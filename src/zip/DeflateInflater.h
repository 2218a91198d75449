#pragma once
// Raw Deflate decoding (ZIP method 8) with isa-l's igzip, about twice zlib's speed.

#include <isa-l/igzip_lib.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace tarnwick {

class DeflateInflater {
public:
    // Fills `buffer` with the next compressed bytes; returns how many, 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    // Compressed data is read from `source` through `input`, which the caller owns.
    DeflateInflater(Source source, char* input, std::size_t inputSize);

    // Fills `buffer` with the next `size` bytes of content, fewer only at the stream's end, and
    // keeps decoding after the input has ended: a few bytes of input can still hold much output.
    // Returns 0 once the stream is complete. Damaged data raises CZipException with zlib's data
    // error cause, input that ends inside the stream its buffer error cause, as zlib's would.
    std::size_t Read(char* buffer, std::size_t size);

private:
    Source m_source;
    char* m_input;
    std::size_t m_inputSize;
    bool m_inputEnded = false;
    std::unique_ptr<inflate_state> m_state;  // some 40 KiB
};

}  // namespace tarnwick
