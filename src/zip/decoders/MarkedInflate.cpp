/*
 * Searches a slice of Deflate data, bit by bit, for the first place StartsDynamicBlock accepts,
 * then decodes whole blocks from there into 16-bit symbols without knowing the 32 KiB that came
 * before. A match reaching before the chunk yields marks naming window positions instead of bytes.
 * DecodeFrom drives the blocks, handing a shared Output to CopyStored or DecodeSymbols, which
 * report whether a block completed, was damaged or would overflow. CopyMatch records the earliest
 * window byte any mark names. The fixed codes are built once per inflater; the dynamic codes are
 * overwritten by each dynamic block's header.
 */
#include "zip/decoders/MarkedInflate.h"

#include <algorithm>

#include "zip/decoders/DeflateCodes.h"
#include "zip/decoders/SliceBits.h"

namespace tarnwick {

struct MarkedInflaterCodes {
    DeflateCodes fixed;
    DeflateCodes dynamic;
};

namespace {

// Full means the block needs more room than capacity leaves, so the chunk is dropped rather than
// cut inside a block.
enum class BlockEnd { Complete, Damaged, Full };

// Where one chunk's symbols go and what the marks in them name.
struct Output {
    MarkedSymbol* symbols;
    std::size_t size;
    std::size_t capacity;
    // Starts at kDeflateWindow (no mark) and only CopyMatch lowers it.
    std::size_t earliestMark;
};

BlockEnd CopyStored(SliceBits& bits, const std::uint8_t* data, std::size_t size, Output& out) {
    bits.AlignToByte();
    const std::uint32_t length = bits.Take(16);
    // A stored block's length is followed by its ones' complement, e.g. 0x0005 then 0xFFFA, whose
    // XOR is 0xFFFF.
    if ((length ^ bits.Take(16)) != 0xFFFF) return BlockEnd::Damaged;
    const std::uint64_t at = bits.Position() / 8;
    if (bits.Overrun() || at + length > size) return BlockEnd::Damaged;
    if (length > out.capacity - out.size) return BlockEnd::Full;
    std::copy_n(data + at, length, out.symbols + out.size);
    out.size += length;
    // The bytes were copied around the reader, so a fresh reader starts just past them.
    bits = SliceBits(data, size, (at + length) * 8);
    return BlockEnd::Complete;
}

// Copies a match; the part that lies before the chunk becomes marks.
void CopyMatch(Output& out, std::size_t length, std::size_t distance) {
    MarkedSymbol* to = out.symbols + out.size;
    // The source lies inside the chunk; copying forward one symbol at a time repeats overlapping
    // runs, e.g. distance 1 and length 4 give four copies of the last symbol.
    if (distance <= out.size) {
        const MarkedSymbol* from = to - distance;
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    } else {
        // Negative here: with size 10 and distance 15, first is -5, naming window byte 32763.
        const auto first =
            static_cast<std::ptrdiff_t>(out.size) - static_cast<std::ptrdiff_t>(distance);
        out.earliestMark =
            std::min(out.earliestMark, static_cast<std::size_t>(kDeflateWindow + first));
        for (std::size_t i = 0; i < length; ++i) {
            const std::ptrdiff_t at = first + static_cast<std::ptrdiff_t>(i);
            // Once `at` reaches 0 the copy continues from symbols already in the chunk.
            to[i] = at >= 0 ? out.symbols[at]
                            : static_cast<MarkedSymbol>(kWindowMark + kDeflateWindow + at);
        }
    }
    out.size += length;
}

BlockEnd DecodeSymbols(SliceBits& bits, const DeflateCodes& codes, Output& out) {
    const DeflateCode& literals = codes.literals;
    const DeflateCode& distances = codes.distances;
    for (;;) {
        bits.Refill();
        if (bits.Overrun()) return BlockEnd::Damaged;
        std::uint16_t slot = literals.Slot(bits.Peek(literals.Bits()));
        // The low 4 bits of a slot are the code's length; zero means these bits start no valid
        // code.
        if ((slot & 15) == 0) return BlockEnd::Damaged;
        bits.Skip(slot & 15);
        const int symbol = slot >> 4;
        if (symbol < 256) {
            if (out.size == out.capacity) return BlockEnd::Full;
            out.symbols[out.size++] = static_cast<MarkedSymbol>(symbol);
            continue;
        }
        if (symbol == 256) return BlockEnd::Complete;
        const int lengthCode = symbol - 257;
        // Length symbols past the table (286 and 287) never occur in valid data.
        if (lengthCode >= static_cast<int>(kDeflateLengthBase.size())) return BlockEnd::Damaged;
        const int lengthExtra = kDeflateLengthExtra[lengthCode];
        const std::size_t length = kDeflateLengthBase[lengthCode] + bits.Peek(lengthExtra);
        bits.Skip(lengthExtra);
        slot = distances.Slot(bits.Peek(distances.Bits()));
        if ((slot & 15) == 0) return BlockEnd::Damaged;
        bits.Skip(slot & 15);
        const int distanceCode = slot >> 4;
        if (distanceCode >= static_cast<int>(kDeflateDistanceBase.size())) return BlockEnd::Damaged;
        const int distanceExtra = kDeflateDistanceExtra[distanceCode];
        const std::size_t distance = kDeflateDistanceBase[distanceCode] + bits.Peek(distanceExtra);
        bits.Skip(distanceExtra);
        // Room is checked only after the whole match is read, so a Full block has consumed its
        // bits.
        if (length > out.capacity - out.size) return BlockEnd::Full;
        CopyMatch(out, length, distance);
    }
}

// The last 32 KiB decoded hold no mark: from here on the content needs nothing from before the
// chunk, and isa-l can take over with these bytes as its window.
bool WindowIsClean(const Output& out) {
    // Fewer than 32 KiB decoded cannot yet leave a window free of marks.
    if (out.size < kDeflateWindow) return false;
    const MarkedSymbol* last = out.symbols + out.size - kDeflateWindow;
    return std::all_of(last, last + kDeflateWindow,
                       [](MarkedSymbol symbol) { return symbol < kWindowMark; });
}

MarkedChunk Found(MarkedChunk chunk, std::uint64_t endBit, const Output& out) {
    chunk.found = true;
    chunk.endBit = endBit;
    chunk.size = out.size;
    chunk.earliestMark = out.earliestMark;
    return chunk;
}

// Decodes whole blocks from `bit` until `target` symbols are out, the last 32 KiB hold no mark,
// the stream ends or the slice runs out. A block that is damaged or larger than the output's room
// means `bit` was no block start after all (or the data is damaged, which isa-l will then find).
MarkedChunk DecodeFrom(const std::uint8_t* data, std::size_t size, std::uint64_t bit,
                       std::size_t target, MarkedInflaterCodes& codes, Output& out) {
    SliceBits bits(data, size, bit);
    MarkedChunk chunk;
    chunk.startBit = bit;
    for (;;) {
        const std::uint64_t blockStart = bits.Position();
        // Snapshot so a chunk cut short by the slice can end at the last complete block instead.
        const Output atBlockStart = out;
        const bool final = bits.Take(1) == 1;
        const std::uint32_t type = bits.Take(2);
        BlockEnd end = BlockEnd::Damaged;
        if (type == 0) {
            end = CopyStored(bits, data, size, out);
        } else if (type == 1) {
            end = DecodeSymbols(bits, codes.fixed, out);
        } else if (type == 2 && ReadDynamicCodes(bits, codes.dynamic)) {
            end = DecodeSymbols(bits, codes.dynamic, out);
        }
        if (end == BlockEnd::Complete && final) {
            chunk.streamEnded = true;
            return Found(chunk, bits.Position(), out);
        }
        // An unfinished block whose reader ran past the slice was cut off, not proven damaged;
        // earlier complete blocks are kept, or nothing is found when there were none.
        const bool sliceRanOut = end != BlockEnd::Complete && bits.Overrun();
        if (sliceRanOut)
            return atBlockStart.size > 0 ? Found(chunk, blockStart, atBlockStart) : chunk;
        if (end != BlockEnd::Complete) return chunk;
        // Checked only at block ends, so a chunk may pass target by up to one block.
        if (out.size >= target) return Found(chunk, bits.Position(), out);
        if (WindowIsClean(out)) {
            chunk.windowClean = true;
            return Found(chunk, bits.Position(), out);
        }
    }
}

}  // namespace

MarkedInflater::MarkedInflater() : m_codes(std::make_unique<MarkedInflaterCodes>()) {
    BuildFixedCodes(m_codes->fixed);
}

MarkedInflater::~MarkedInflater() = default;

MarkedChunk MarkedInflater::Decode(const std::uint8_t* data, std::size_t size,
                                   std::uint64_t fromBit, const MarkedChunkLimits& limits,
                                   const std::function<void(std::uint64_t bit)>& found,
                                   std::vector<MarkedSymbol>& symbols) {
    // Only grows the vector, so a reused buffer keeps its allocation.
    if (symbols.size() < limits.maxOutput) symbols.resize(limits.maxOutput);
    // Clamped to the slice's bits so the search never starts past its data.
    const std::uint64_t searchEnd = std::min(fromBit + limits.searchBits, std::uint64_t{size} * 8);
    for (std::uint64_t bit = fromBit; bit < searchEnd; ++bit) {
        if (!StartsDynamicBlock(data, size, bit, m_codes->dynamic)) continue;
        found(bit);
        Output out{symbols.data(), 0, limits.maxOutput, kDeflateWindow};
        // Only this first candidate is decoded; a failure yields found == false without further
        // search.
        return DecodeFrom(data, size, bit, limits.targetOutput, *m_codes, out);
    }
    // No candidate in range: a default chunk with found false.
    return {};
}

}  // namespace tarnwick
