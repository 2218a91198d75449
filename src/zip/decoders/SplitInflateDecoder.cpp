#include "zip/decoders/SplitInflateDecoder.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <thread>

#include "zip/ZipException.h"
#include "zip/decoders/IsalBlocks.h"

namespace tarnwick {
namespace {

// zlib's causes, as the single-core decoder raises them.
constexpr int kZlibDataError = 504;
constexpr int kZlibBufferError = 506;

constexpr std::size_t kReadSize = 256 * 1024;
// Compressed bytes already inflated are dropped from the front of the input once they are this
// many and half of what it holds, so the bytes after them are moved seldom; a few are kept,
// since isa-l may start again just after a byte it has taken.
constexpr std::size_t kDropAt = 1 << 20;
constexpr std::size_t kKeepBehind = 16;
// The helper stops after this many chunks in a row that could not be used.
constexpr int kMissesToGiveUp = 4;
constexpr std::uint64_t kNoStop = std::numeric_limits<std::uint64_t>::max();

std::uint32_t Clamp(std::size_t size) {
    return static_cast<std::uint32_t>(
        std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

bool SplitInflatePays(std::uint64_t contentSize) {
    return contentSize >= (std::uint64_t{8} << 20) && std::thread::hardware_concurrency() >= 2;
}

SplitInflateDecoder::SplitInflateDecoder(Source source, const SplitInflateSettings& settings)
    : m_source(std::move(source)),
      m_settings(settings),
      m_state(std::make_unique_for_overwrite<inflate_state>()),
      m_stopByte(kNoStop),
      m_tail(2 * kDeflateWindow) {
    isal_inflate_init(m_state.get());
    m_state->avail_in = 0;
    PostJob(std::uint64_t{m_settings.firstShare} * 8);
    GoOn();
}

SplitInflateDecoder::~SplitInflateDecoder() = default;

std::size_t SplitInflateDecoder::Read(char* buffer, std::size_t size) {
    auto* out = reinterpret_cast<std::uint8_t*>(buffer);
    std::size_t produced = 0;
    while (produced < size && !m_ended) {
        const std::size_t made = m_phase == Phase::Resolving
                                     ? Resolve(out + produced, size - produced)
                                     : Inflate(out + produced, size - produced);
        KeepTail(out + produced, made);
        produced += made;
    }
    return produced;
}

std::size_t SplitInflateDecoder::Inflate(std::uint8_t* out, std::size_t room) {
    inflate_state& state = *m_state;
    if (state.avail_in == 0) {
        if (m_fed == m_stopByte && m_wantsInput) {
            AtStop();
            return 0;
        }
        if (m_fed == InputEnd() && !m_inputEnded) ReadMore();
        state.next_in = m_input.data() + (m_fed - m_inputBase);
        state.avail_in = Clamp(std::min(m_stopByte, InputEnd()) - m_fed);
    }
    state.next_out = out;
    state.avail_out = Clamp(room);
    const std::uint32_t inGiven = state.avail_in;
    const std::uint32_t outGiven = state.avail_out;
    const int result = isal_inflate(&state);
    const std::uint32_t used = inGiven - state.avail_in;
    const std::uint32_t made = outGiven - state.avail_out;
    m_fed += used;
    m_wantsInput = state.avail_in == 0 && state.avail_out > 0;
    if (result < 0) throw CZipException(kZlibDataError);
    if (state.block_state == ISAL_BLOCK_FINISH) {
        m_ended = true;
    } else if (used == 0 && made == 0 && m_fed != m_stopByte) {
        // no input left, none to come, and isa-l waits for it: the data ends inside the stream
        throw CZipException(kZlibBufferError);
    }
    return made;
}

std::size_t SplitInflateDecoder::Resolve(std::uint8_t* out, std::size_t room) {
    const MarkedChunk& chunk = m_chunk.chunk;
    if (m_resolved == chunk.size + chunk.plainSize) {
        FinishChunk();
        return 0;
    }
    if (m_resolved >= chunk.size) {
        const std::size_t count = std::min(room, chunk.size + chunk.plainSize - m_resolved);
        std::copy_n(m_chunk.bytes.data() + (m_resolved - chunk.size), count, out);
        m_resolved += count;
        return count;
    }
    const std::size_t count = std::min(room, chunk.size - m_resolved);
    const MarkedSymbol* symbols = m_chunk.symbols.data() + m_resolved;
    for (std::size_t i = 0; i < count; ++i) {
        const MarkedSymbol symbol = symbols[i];
        out[i] = symbol < kWindowMark ? static_cast<std::uint8_t>(symbol)
                                      : m_window[symbol - kWindowMark];
    }
    m_resolved += count;
    return count;
}

void SplitInflateDecoder::AtStop() {
    if (m_phase == Phase::Ahead) {
        AtSliceStart();
    } else {
        UseChunk();
    }
}

// isa-l has inflated everything before the job's slice: once the helper has found its block
// start (a short search), isa-l goes on to it while the helper decodes the chunk.
void SplitInflateDecoder::AtSliceStart() {
    m_chunkBase = m_jobBase * 8;
    const std::optional<std::uint64_t> start = m_helper.WaitForStart();
    if (!start) {
        TakeChunk();
        KeepBuffers();
        Miss();
        return;
    }
    m_stopByte = (m_chunkBase + *start + 7) / 8;
    m_phase = Phase::ToBoundary;
}

void SplitInflateDecoder::TakeChunk() {
    bool waited = false;
    m_chunk = m_helper.Take(waited);
    m_jobPosted = false;
    m_spareSlice = std::move(m_chunk.slice);
    // This thread waited: it goes faster than the helper, so it takes more of the next round.
    m_share = std::clamp(waited ? m_share * 1.25 : m_share / 1.25, 0.25, 16.0);
}

// isa-l has taken every byte up to the chunk's block start: the chunk is used when the helper
// got somewhere from there, isa-l stands exactly there, and isa-l has given all the content the
// chunk's marks name.
void SplitInflateDecoder::UseChunk() {
    TakeChunk();
    const MarkedChunk& chunk = m_chunk.chunk;
    const std::size_t known =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_total, kDeflateWindow));
    if (!chunk.found || !IsalStandsAt(*m_state, m_fed, m_chunkBase + chunk.startBit) ||
        chunk.earliestMark < kDeflateWindow - known) {
        KeepBuffers();
        Miss();
        return;
    }
    std::copy_n(m_tail.data() + m_tailSize - known, known, m_window.end() - known);
    m_misses = 0;
    m_resolved = 0;
    m_phase = Phase::Resolving;
    if (!chunk.streamEnded) {
        const double helperBits = static_cast<double>(chunk.endBit - chunk.startBit);
        PostJob(m_chunkBase + chunk.endBit + static_cast<std::uint64_t>(helperBits * m_share));
    }
}

void SplitInflateDecoder::FinishChunk() {
    ++m_chunksUsed;
    const MarkedChunk& chunk = m_chunk.chunk;
    KeepBuffers();
    if (chunk.streamEnded) {
        m_ended = true;
        return;
    }
    RestartAt(m_chunkBase + chunk.endBit);
    GoOn();
}

void SplitInflateDecoder::KeepBuffers() {
    m_spareSymbols = std::move(m_chunk.symbols);
    m_spareBytes = std::move(m_chunk.bytes);
}

// The helper's chunk is not used: isa-l goes on from where it stands, and after
// kMissesToGiveUp misses in a row it goes on alone.
void SplitInflateDecoder::Miss() {
    if (++m_misses < kMissesToGiveUp) PostJob((m_fed + m_settings.searchBytes) * 8);
    GoOn();
}

void SplitInflateDecoder::GoOn() {
    m_phase = m_jobPosted ? Phase::Ahead : Phase::Alone;
    m_stopByte = m_jobPosted ? m_jobBase : kNoStop;
}

void SplitInflateDecoder::PostJob(std::uint64_t fromBit) {
    const std::uint64_t first = fromBit / 8;
    while (InputEnd() < first + m_settings.searchBytes + m_settings.maxChunkOutput &&
           !m_inputEnded) {
        ReadMore();
    }
    if (first >= InputEnd()) return;  // the data ends before: nothing left to share
    const std::uint64_t last =
        std::min(InputEnd(), first + m_settings.searchBytes + m_settings.maxChunkOutput);
    InflateHelper::Job job{std::move(m_spareSlice),
                           fromBit % 8,
                           {m_settings.chunkOutput, m_settings.maxChunkOutput,
                            std::uint64_t{m_settings.searchBytes} * 8},
                           std::move(m_spareSymbols),
                           std::move(m_spareBytes)};
    job.slice.assign(m_input.begin() + static_cast<std::ptrdiff_t>(first - m_inputBase),
                     m_input.begin() + static_cast<std::ptrdiff_t>(last - m_inputBase));
    m_helper.Post(std::move(job));
    m_jobPosted = true;
    m_jobBase = first;
}

// Starts isa-l again at a block start with the content handed out so far as its window.
void SplitInflateDecoder::RestartAt(std::uint64_t bit) {
    const std::size_t known = std::min<std::size_t>(m_tailSize, kDeflateWindow);
    m_fed = bit / 8;
    m_fed += StartIsalAt(*m_state, m_input.data() + (m_fed - m_inputBase),
                         static_cast<unsigned>(bit % 8), m_tail.data() + m_tailSize - known, known);
    m_wantsInput = false;
}

// Called only while isa-l holds no pointer into the input (avail_in is 0).
void SplitInflateDecoder::ReadMore() {
    if (m_fed - m_inputBase > std::max<std::uint64_t>(kDropAt, m_input.size() / 2)) {
        const std::size_t drop = static_cast<std::size_t>(m_fed - m_inputBase - kKeepBehind);
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(drop));
        m_inputBase += drop;
    }
    const std::size_t held = m_input.size();
    m_input.resize(held + kReadSize);
    const std::size_t got = m_source(reinterpret_cast<char*>(m_input.data() + held), kReadSize);
    m_input.resize(held + got);
    m_inputEnded = got == 0;
}

void SplitInflateDecoder::KeepTail(const std::uint8_t* bytes, std::size_t size) {
    m_total += size;
    if (size >= kDeflateWindow) {
        std::copy_n(bytes + size - kDeflateWindow, kDeflateWindow, m_tail.data());
        m_tailSize = kDeflateWindow;
        return;
    }
    if (m_tailSize + size > m_tail.size()) {
        const std::size_t keep = kDeflateWindow - size;
        std::copy(m_tail.begin() + static_cast<std::ptrdiff_t>(m_tailSize - keep),
                  m_tail.begin() + static_cast<std::ptrdiff_t>(m_tailSize), m_tail.begin());
        m_tailSize = keep;
    }
    std::copy_n(bytes, size, m_tail.data() + m_tailSize);
    m_tailSize += size;
}

}  // namespace tarnwick
