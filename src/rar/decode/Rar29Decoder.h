#pragma once
// Our own decoder of the compression RAR 2.9 and later use in RAR 1.5-4.x archives (entry
// versions 29 and 36): LZ77 with Huffman tables, the standard filters RAR sends as programs for
// its virtual machine, and PPMd blocks (ppmd/RarPpmd.h). It runs in the engine host only: what
// it decodes comes from an untrusted archive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tarnwick::rar29 {

// The packed data of the entry being decoded, read on demand.
class PackedInput {
public:
    virtual ~PackedInput() = default;
    // Fills up to buffer.size() bytes: how many; 0 at the end of the entry's packed data, -1
    // when reading fails.
    virtual std::ptrdiff_t Read(std::span<std::uint8_t> buffer) = 0;
};

enum class DecodeStatus {
    Ok,
    Corrupt,        // the data cannot be decoded (a bad table, code, distance or filter)
    UnexpectedEnd,  // the packed data ends before the entry's content does
    ReadFailed,     // the input failed
    OutOfMemory,    // a PPMd block asks for more memory than can be had
};

class Rar29Decoder {
public:
    Rar29Decoder();
    ~Rar29Decoder();
    Rar29Decoder(const Rar29Decoder&) = delete;
    Rar29Decoder& operator=(const Rar29Decoder&) = delete;

    // Starts an entry of unpackedSize bytes read from input, which must outlive the entry's
    // reads. solid: the entry goes on from the one before (its header's solid flag), with its
    // window, tables, filters and PPMd model; else everything starts afresh. A solid entry goes on
    // only from an entry read to its end; after one that was not, it is Corrupt.
    void BeginEntry(PackedInput& input, std::uint64_t unpackedSize, bool solid);

    // The entry's next content into buffer: got bytes, 0 with Ok once unpackedSize bytes have
    // been given. After a status other than Ok, the decoder gives nothing more until the next
    // non-solid entry.
    DecodeStatus Read(std::span<std::uint8_t> buffer, std::size_t& got);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace tarnwick::rar29
