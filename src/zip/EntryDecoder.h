#pragma once
// Turns the compressed data of one entry back into its content: stored, Deflate or bzip2.

#include <bzlib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

class DeflateInflater;

class EntryDecoder {
public:
    // Fills `buffer` with the next compressed bytes; returns how many, 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    // `method` is ZIP_CM_STORE, ZIP_CM_DEFLATE or ZIP_CM_BZIP2.
    EntryDecoder(int method, Source source);
    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;
    ~EntryDecoder();

    // Fills `buffer` with the next `size` bytes of content, fewer only at its end; returns 0 once
    // the content is complete. A damaged stream raises CZipException with the zlib or bzip2
    // cause.
    std::size_t Read(char* buffer, std::size_t size);

private:
    bool Refill();
    std::size_t Bunzip(char* buffer, std::size_t size);

    int m_method;
    Source m_source;
    std::vector<char> m_input;
    std::size_t m_inputAvailable = 0;
    bool m_inputEnded = false;
    bool m_streamEnded = false;
    std::unique_ptr<DeflateInflater> m_inflater;
    bz_stream m_bzip2{};
};

}  // namespace tarnwick
