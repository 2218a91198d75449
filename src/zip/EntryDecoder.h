#pragma once
// Turns the compressed data of one entry back into its content. One decoder per compression
// method; the reader above it knows nothing of the method.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarnwick {

class EngineStream;

class EntryDecoder {
public:
    // Fills `buffer` with the next compressed bytes; returns how many, 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    // What a decoder needs to know of its entry besides the data.
    struct Settings {
        int method = 0;                    // the ZIP compression method
        std::uint64_t size = 0;            // the content's size as the archive declares it
        bool lzmaEndMarker = false;        // general purpose bit 1: LZMA data ends with a marker
        std::uint64_t compressedSize = 0;  // the data's size, encryption's own bytes left out
        // Where the methods no library of this process reads are decoded (PPMd): a stream
        // engine in the engine host. Not owned.
        EngineStream* engineStream = nullptr;
    };

    // True for the methods a decoder exists for: stored, Deflate, Deflate64, bzip2, LZMA, XZ,
    // Zstandard and PPMd.
    static bool Supports(int method);
    // A decoder for a supported method reading its compressed data from `source`.
    static std::unique_ptr<EntryDecoder> For(const Settings& settings, Source source);

    virtual ~EntryDecoder() = default;

    // Fills `buffer` with the next `size` bytes of content, fewer only at its end; returns 0 once
    // the content is complete. Damaged or truncated data raises CZipException: zlib's cause for
    // Deflate, bzip2's for bzip2, "Damaged or not a zip file." for the others.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

}  // namespace tarnwick
