#pragma once
// Deflate (method 8) on two cores, for an entry large enough to pay for it. This thread inflates
// with isa-l as the single-core decoder does, while a helper thread (InflateHelper) finds a
// block start some way ahead by trial decoding and decodes a chunk from there with the window
// unknown (and with isa-l too, once the bytes that need the window have died out). Once isa-l has
// reached that block start, and isa-l's own state confirms a block starts exactly there, the
// chunk's marks are resolved from the last 32 KiB isa-l gave, the chunk is handed out, and isa-l
// starts again after it with that window. Then the next round.
//
// Nothing the helper does decides the content: a chunk is used only where isa-l confirms its
// start, and a chunk that cannot be confirmed, or refers to content before the stream's start,
// is dropped and isa-l inflates that stretch itself. So damaged data fails as it does with the
// single-core decoder, with zlib's causes, and costs this thread no more; the helper's work per
// round is bounded by its slice and its chunk size; this thread waits for the helper's search,
// not for its chunk, before going on, and four misses in a row end the splitting.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "zip/EntryDecoder.h"
#include "zip/decoders/InflateHelper.h"

struct inflate_state;

namespace tarnwick {

// True where splitting pays: content of 8 MiB or more, and two cores or more.
bool SplitInflatePays(std::uint64_t contentSize);

struct SplitInflateSettings {
    std::size_t chunkOutput = std::size_t{1} << 20;     // what the helper decodes per round
    std::size_t maxChunkOutput = std::size_t{2} << 20;  // a chunk gives up beyond this
    std::size_t searchBytes = 256 * 1024;               // how far a block start is looked for
    std::size_t firstShare = 512 * 1024;  // compressed bytes this thread inflates before round 1
};

class SplitInflateDecoder final : public EntryDecoder {
public:
    SplitInflateDecoder(Source source, const SplitInflateSettings& settings);
    ~SplitInflateDecoder() override;

    std::size_t Read(char* buffer, std::size_t size) override;

    // How many chunks the helper decoded were used: what tests look at to know a split happened.
    std::size_t ChunksUsed() const { return m_chunksUsed; }

private:
    enum class Phase {
        Ahead,       // isa-l inflates up to the job's slice while the helper searches it
        ToBoundary,  // isa-l inflates up to the block start the helper found
        Resolving,   // the helper's chunk is handed out
        Alone,       // no helper: isa-l inflates to the end
    };

    std::size_t Inflate(std::uint8_t* out, std::size_t room);
    std::size_t Resolve(std::uint8_t* out, std::size_t room);
    void AtStop();
    void AtSliceStart();
    void TakeChunk();  // takes the helper's chunk, waiting for it when it is not done
    void UseChunk();
    void FinishChunk();
    void KeepBuffers();  // the chunk's buffers go to the next job
    void Miss();
    // Inflates up to the posted job's slice, or to the end when there is none.
    void GoOn();
    // Hands the helper the slice from `fromBit` on, when the data reaches there.
    void PostJob(std::uint64_t fromBit);
    void RestartAt(std::uint64_t bit);
    std::uint64_t InputEnd() const { return m_inputBase + m_input.size(); }
    void ReadMore();
    void KeepTail(const std::uint8_t* bytes, std::size_t size);

    Source m_source;
    SplitInflateSettings m_settings;
    std::vector<std::uint8_t> m_input;  // compressed bytes from m_inputBase on
    std::uint64_t m_inputBase = 0;
    bool m_inputEnded = false;

    std::unique_ptr<inflate_state> m_state;
    std::uint64_t m_fed = 0;  // the next byte isa-l is given
    std::uint64_t m_stopByte;
    bool m_wantsInput = false;  // isa-l's last call ended for want of input, not of room
    Phase m_phase = Phase::Ahead;
    bool m_ended = false;

    std::uint64_t m_total = 0;         // content handed out so far
    std::vector<std::uint8_t> m_tail;  // its last 32 KiB or more
    std::size_t m_tailSize = 0;
    std::array<std::uint8_t, kDeflateWindow> m_window{};  // the 32 KiB before the chunk

    InflateHelper m_helper;
    bool m_jobPosted = false;
    std::uint64_t m_jobBase = 0;  // the posted job's first byte
    InflateHelper::Done m_chunk;
    std::uint64_t m_chunkBase = 0;  // the chunk's slice's first byte, in bits
    std::size_t m_resolved = 0;
    std::vector<std::uint8_t> m_spareSlice;
    std::vector<MarkedSymbol> m_spareSymbols;
    std::vector<std::uint8_t> m_spareBytes;
    double m_share = 1.5;  // compressed bits this thread takes per bit the helper takes
    int m_misses = 0;
    std::size_t m_chunksUsed = 0;
};

}  // namespace tarnwick
