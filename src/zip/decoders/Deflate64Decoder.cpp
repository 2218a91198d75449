// Deflate64 (method 9), PKWARE's "enhanced deflate": Deflate with a 64 KiB window, length code
// 285 followed by 16 extra bits, and distance codes 30 and 31. No Debian library reads it, so the
// decoder is our own. It is resumable at any symbol: Read stops when the caller's buffer is full
// and the next call carries on from the same place, a match cut in two included.

#include <algorithm>
#include <array>
#include <vector>

#include "zip/CZipArchive.h"
#include "zip/ZipException.h"
#include "zip/decoders/MethodDecoders.h"

namespace tarnwick {
namespace {

// A power of two, so window positions wrap with a mask.
constexpr std::size_t kWindowSize = 65536;
constexpr int kMaxCodeLength = 15;
// Sized for the largest counts a dynamic header can declare: 31 + 257 literal/length codes and 31
// + 1 distance codes.
constexpr int kLiteralCodes = 288;
constexpr int kDistanceCodes = 32;

// Indexed by symbol minus 257. The last entry takes 16 extra bits, so symbol 285 yields 3 plus a
// 16-bit value.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
// Code 31 with 14 extra bits, all ones, gives 49153 + 16383 = 65536, the whole window.
constexpr std::array<std::uint16_t, 32> kDistanceBase = {
    1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3, 4,
                                                         4,  5,  5,  6,  6,  7,  7,  8,  8,  9, 9,
                                                         10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
// The order in which a dynamic header sends the code-length code lengths; those it does not send
// stay 0.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Every format check in this decoder reports the same cause, badZipFile.
[[noreturn]] void Damaged() {
    throw CZipException(CZipException::badZipFile);
}

// A canonical Huffman code as one lookup table indexed by the next `bits` input bits (first bit
// lowest); each slot holds the symbol and its code length, length 0 for no code.
class HuffmanTable {
public:
    // Counts codes per length and rejects an over-full set. It then gives each symbol its
    // canonical code in symbol order. Finally it fills every slot whose low bits equal that code,
    // bit-reversed, stepping by 2^length.
    void Build(const std::uint8_t* lengths, int count) {
        std::array<int, kMaxCodeLength + 1> perLength{};
        m_bits = 0;
        for (int s = 0; s < count; ++s) {
            // Each length must be 0 to 15; the dynamic header's 3-bit fields and symbols below 16
            // keep them in range.
            ++perLength[lengths[s]];
            if (lengths[s] > m_bits) m_bits = lengths[s];
        }
        // Unused symbols are taken out of the count, so they use no code space.
        perLength[0] = 0;
        std::array<unsigned, kMaxCodeLength + 2> next{};
        int left = 1;
        for (int length = 1; length <= kMaxCodeLength; ++length) {
            // left is the number of codes still free at this length and goes negative when
            // over-subscribed. An incomplete set passes: its unreached slots keep length 0, and
            // Decode rejects those.
            left = 2 * left - perLength[length];
            if (left < 0) Damaged();  // more codes than the lengths allow
            // next[length] is the first code of that length. For lengths {2,1,3,3}, next[2] is 2
            // and next[3] is 6, so symbol 1 gets 0, symbol 0 gets 10, and symbols 2 and 3 get 110
            // and 111.
            next[length + 1] = (next[length] + perLength[length]) << 1;
        }
        // Has 2^m_bits slots; when every length is zero, this is a single empty slot.
        m_slots.assign(std::size_t{1} << m_bits, 0);
        for (int s = 0; s < count; ++s) {
            const int length = lengths[s];
            if (length == 0) continue;
            // Reversed because input bits arrive lowest first, while a Huffman code is defined
            // from its top bit.
            const unsigned code = Reversed(next[length]++, length);
            for (std::size_t slot = code; slot < m_slots.size(); slot += std::size_t{1} << length) {
                // The symbol sits above the low 8 bits, which hold the length; symbol 256 with
                // length 7 is stored as 0x10007.
                m_slots[slot] = static_cast<std::uint32_t>(s << 8 | length);
            }
        }
    }

    int Bits() const { return m_bits; }
    std::uint32_t Slot(std::uint32_t bits) const { return m_slots[bits]; }

private:
    static unsigned Reversed(unsigned code, int length) {
        unsigned reversed = 0;
        for (int i = 0; i < length; ++i, code >>= 1) reversed = (reversed << 1) | (code & 1);
        return reversed;
    }

    std::vector<std::uint32_t> m_slots;
    int m_bits = 0;
};

class Deflate64Decoder final : public EntryDecoder {
public:
    explicit Deflate64Decoder(Source source)
        : m_source(std::move(source)), m_input(CZipArchive::kBufferSize), m_window(kWindowSize) {}

    // Loops until the buffer is full or the final block has ended. It returns less than size only
    // at the end of the content, and returns 0 on every call after that.
    std::size_t Read(char* buffer, std::size_t size) override {
        auto* out = reinterpret_cast<std::uint8_t*>(buffer);
        std::size_t produced = 0;
        while (produced < size) {
            if (m_copyLeft > 0) {
                produced += CopyMatch(out + produced, size - produced);
            } else if (m_state == State::Header) {
                // m_finalSeen is set when the last block's header is read, so reaching Header
                // again means that block is finished.
                if (m_finalSeen) break;
                ReadBlockHeader();
            } else if (m_state == State::Stored) {
                produced += CopyStored(out + produced, size - produced);
            } else {
                produced += DecodeSymbols(out + produced, size - produced);
            }
        }
        return produced;
    }

private:
    enum class State { Header, Stored, Huffman };

    // Bits are taken lowest first. Fill() never asks the source beyond the data it needs.
    bool FillByte() {
        // m_input is refilled only once used up; an empty source is reported as false, and the
        // callers decide what that means.
        if (m_next == m_available) {
            m_available = m_source(reinterpret_cast<char*>(m_input.data()), m_input.size());
            m_next = 0;
            if (m_available == 0) return false;
        }
        // New bytes go above the bits already held. Callers fill only while fewer than 16 bits are
        // held, so the shift stays below 24.
        m_bitBuffer |= static_cast<std::uint64_t>(m_input[m_next++]) << m_bitCount;
        m_bitCount += 8;
        return true;
    }
    std::uint32_t Bits(int count) {
        while (m_bitCount < count) {
            // Input that runs out partway through a field means the stream is truncated.
            if (!FillByte()) Damaged();
        }
        const auto value = static_cast<std::uint32_t>(m_bitBuffer & ((1ull << count) - 1));
        m_bitBuffer >>= count;
        m_bitCount -= count;
        return value;
    }
    int Decode(const HuffmanTable& table) {
        // Near the end of the data fewer bits than the longest code may remain.
        while (m_bitCount < table.Bits() && FillByte()) {
        }
        const std::uint32_t slot =
            table.Slot(static_cast<std::uint32_t>(m_bitBuffer & ((1ull << table.Bits()) - 1)));
        const int length = slot & 0xFF;
        // Length 0 is a slot no code reaches. A length beyond m_bitCount means the lookup used
        // zero bits past the end of the input.
        if (length == 0 || length > m_bitCount) Damaged();
        m_bitBuffer >>= length;
        m_bitCount -= length;
        return static_cast<int>(slot >> 8);
    }

    void ReadBlockHeader() {
        m_finalSeen = Bits(1) == 1;
        switch (Bits(2)) {
            case 0: {
                // Bits are taken from whole bytes, so m_bitCount % 8 is what is left of the
                // current byte; dropping it byte-aligns the stored data.
                Bits(m_bitCount % 8);
                const std::uint32_t length = Bits(16);
                // The second field must be the complement of the first: 0x0005 followed by 0xFFFA
                // passes.
                if ((length ^ Bits(16)) != 0xFFFF) Damaged();
                m_storedLeft = length;
                m_state = State::Stored;
                break;
            }
            case 1:
                UseFixedCodes();
                m_state = State::Huffman;
                break;
            case 2:
                ReadDynamicCodes();
                m_state = State::Huffman;
                break;
            default:
                // Block type 3 has no meaning and is rejected.
                Damaged();
        }
    }

    // Rebuilt for each fixed block: 8 bits for 0–143, 9 for 144–255, 7 for 256–279 and 8 for
    // 280–287.
    void UseFixedCodes() {
        std::array<std::uint8_t, kLiteralCodes> literal{};
        std::fill(literal.begin(), literal.begin() + 144, 8);
        std::fill(literal.begin() + 144, literal.begin() + 256, 9);
        std::fill(literal.begin() + 256, literal.begin() + 280, 7);
        std::fill(literal.begin() + 280, literal.end(), 8);
        std::array<std::uint8_t, kDistanceCodes> distance{};
        // All 32 distance codes get 5 bits, so codes 30 and 31 are usable in fixed blocks too.
        distance.fill(5);
        m_literals.Build(literal.data(), kLiteralCodes);
        m_distances.Build(distance.data(), kDistanceCodes);
    }

    void ReadDynamicCodes() {
        // For example, fields of 29, 29 and 14 give 286 literal/length codes, 30 distance codes
        // and 18 code-length codes.
        const int literalCount = static_cast<int>(Bits(5)) + 257;
        const int distanceCount = static_cast<int>(Bits(5)) + 1;
        const int codeLengthCount = static_cast<int>(Bits(4)) + 4;
        std::array<std::uint8_t, 19> codeLengthLengths{};
        // Lengths arrive in kCodeLengthOrder, so the first one read belongs to symbol 16.
        for (int i = 0; i < codeLengthCount; ++i) codeLengthLengths[kCodeLengthOrder[i]] = Bits(3);
        HuffmanTable codeLengths;
        codeLengths.Build(codeLengthLengths.data(), 19);

        std::array<std::uint8_t, kLiteralCodes + kDistanceCodes> lengths{};
        const int total = literalCount + distanceCount;
        for (int i = 0; i < total;) {
            // Literal and distance lengths are read as one run, so a repeat may cross from one
            // into the other.
            const int symbol = Decode(codeLengths);
            if (symbol < 16) {
                lengths[i++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t value = 0;
            std::uint32_t repeat = 0;
            if (symbol == 16) {
                // Symbol 16 repeats the previous length, so there must be one.
                if (i == 0) Damaged();
                value = lengths[i - 1];
                repeat = 3 + Bits(2);
            } else {
                // Symbols 17 and 18 repeat a zero length, 3 to 10 and 11 to 138 times.
                repeat = symbol == 17 ? 3 + Bits(3) : 11 + Bits(7);
            }
            // A repeat may not run past the declared total.
            if (i + static_cast<int>(repeat) > total) Damaged();
            std::fill_n(lengths.begin() + i, repeat, value);
            i += static_cast<int>(repeat);
        }
        if (lengths[256] == 0) Damaged();  // a block needs its end code
        // Both tables are built from the one array; the distance lengths start right after the
        // last literal length.
        m_literals.Build(lengths.data(), literalCount);
        m_distances.Build(lengths.data() + literalCount, distanceCount);
    }

    void Emit(std::uint8_t byte, std::uint8_t* out) {
        *out = byte;
        m_window[m_windowPos] = byte;
        m_windowPos = (m_windowPos + 1) & (kWindowSize - 1);
        // Counts bytes produced, capped at the window size, for the distance check in
        // DecodeSymbols.
        if (m_windowFill < kWindowSize) ++m_windowFill;
    }

    std::size_t CopyMatch(std::uint8_t* out, std::size_t room) {
        const std::size_t count = std::min<std::size_t>(room, m_copyLeft);
        for (std::size_t i = 0; i < count; ++i) {
            // Copied byte by byte, so a match longer than its distance repeats bytes it has just
            // written: distance 1 and length 5 after 'a' give 'aaaaa'.
            Emit(m_window[(m_windowPos - m_copyDistance) & (kWindowSize - 1)], out + i);
        }
        // The rest of a match is kept for the next Read, so a match may span two caller buffers.
        m_copyLeft -= count;
        return count;
    }

    std::size_t CopyStored(std::uint8_t* out, std::size_t room) {
        std::size_t count = 0;
        while (count < room && m_storedLeft > 0) {
            // Taken through the bit buffer, which is byte-aligned once the header skip is done.
            Emit(static_cast<std::uint8_t>(Bits(8)), out + count);
            ++count;
            --m_storedLeft;
        }
        // The state goes back to Header only after the whole block has been copied.
        if (m_storedLeft == 0) m_state = State::Header;
        return count;
    }

    std::size_t DecodeSymbols(std::uint8_t* out, std::size_t room) {
        std::size_t count = 0;
        while (count < room) {
            const int symbol = Decode(m_literals);
            if (symbol < 256) {
                Emit(static_cast<std::uint8_t>(symbol), out + count++);
                continue;
            }
            if (symbol == 256) {
                m_state = State::Header;
                break;
            }
            const int lengthCode = symbol - 257;
            // Fixed codes give symbols 286 and 287 lengths, but they have no base, so decoding one
            // is rejected.
            if (lengthCode >= static_cast<int>(kLengthBase.size())) Damaged();
            // Symbol 266, for example, is code 9: base 13 plus 1 extra bit gives 13 or 14.
            m_copyLeft = kLengthBase[lengthCode] + Bits(kLengthExtra[lengthCode]);
            const int distanceCode = Decode(m_distances);
            // Decode returns a symbol below the distance table's count, at most 32, so both arrays
            // are indexed in range.
            m_copyDistance = kDistanceBase[distanceCode] + Bits(kDistanceExtra[distanceCode]);
            if (m_copyDistance > m_windowFill) Damaged();  // reaches before the content's start
            // Stops so that the Read loop copies the match through CopyMatch into whatever room is
            // left.
            break;
        }
        return count;
    }

    Source m_source;
    std::vector<std::uint8_t> m_input;
    // Read and fill positions in m_input; when they are equal, it is used up.
    std::size_t m_next = 0;
    std::size_t m_available = 0;
    // Pending input bits, lowest first; the low m_bitCount of them are valid.
    std::uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;

    State m_state = State::Header;
    bool m_finalSeen = false;
    std::uint32_t m_storedLeft = 0;
    HuffmanTable m_literals;
    HuffmanTable m_distances;

    // The last 64 KiB produced, as a ring written at m_windowPos.
    std::vector<std::uint8_t> m_window;
    std::size_t m_windowPos = 0;
    std::size_t m_windowFill = 0;
    // The bytes still to copy for the current match, with its distance in m_copyDistance; both are
    // kept across Read calls.
    std::uint32_t m_copyLeft = 0;
    std::size_t m_copyDistance = 0;
};

}  // namespace

std::unique_ptr<EntryDecoder> MakeDeflate64Decoder(EntryDecoder::Source source) {
    return std::make_unique<Deflate64Decoder>(std::move(source));
}

}  // namespace tarnwick
