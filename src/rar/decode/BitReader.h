#pragma once
// The entry's packed data as a stream of bits, most significant bit of each byte first, read
// from PackedInput a chunk at a time. It also hands whole bytes to the PPMd range decoder: the
// format aligns to a byte before a PPMd block, and the LZ side goes on from the byte where PPMd
// stopped.

#include "rar/decode/Rar29Decoder.h"
#include "rar/ppmd/RarPpmd.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick::rar29 {

class BitReader final : public ByteSource {
public:
    BitReader();

    // Starts on a new entry's packed data; input must outlive the reads.
    void Start(PackedInput& input);

    // The next count bits (0..24) without taking them. Past the end of the data the bits read
    // as zeroes, and PastEnd() says so once they are taken.
    std::uint32_t Peek(int count);
    void Skip(int count);
    std::uint32_t Take(int count) {
        const std::uint32_t value = Peek(count);
        Skip(count);
        return value;
    }
    void AlignToByte();

    // The next whole byte (the reader must be aligned), -1 past the end.
    int NextByte() override;

    // More bits were taken than the data holds.
    bool PastEnd() const { return m_ended && (m_pos > m_size || (m_pos == m_size && m_bit > 0)); }
    // Not a single bit remains.
    bool AtEnd();
    bool Failed() const { return m_failed; }

private:
    void Refill();

    PackedInput* m_input = nullptr;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_size = 0;  // bytes held in m_buffer
    std::size_t m_pos = 0;   // the byte of the next bit; beyond m_size once past the end
    int m_bit = 0;           // bits of that byte already taken
    bool m_ended = false;
    bool m_failed = false;
};

}  // namespace tarnwick::rar29
