#include "rar/decode/Rar29Decoder.h"

#include "rar/decode/BlockHeader.h"
#include "rar/decode/DecoderCore.h"
#include "rar/decode/FilterOutput.h"
#include "rar/decode/LzBlock.h"
#include "rar/decode/PpmdBlock.h"

#include <algorithm>

namespace tarnwick::rar29 {

struct Rar29Decoder::State {
    DecoderCore core;
    // Window positions: the entry's first byte, the byte after its last, the next to give out.
    std::uint64_t entryStart = 0;
    std::uint64_t entryEnd = 0;
    std::uint64_t given = 0;
    FilteredBytes filtered;  // a filtered block being given out, from `given` on
    DecodeStatus failure = DecodeStatus::Ok;
    // Damage met after the entry's last byte: a solid entry going on from here fails with it.
    DecodeStatus failureAfterEntry = DecodeStatus::Ok;
    bool drained = false;  // the end-of-file code after the entry's last byte was looked for

    DecodeStatus DecodeMore(std::uint64_t stopAt);
    std::size_t GiveOut(std::span<std::uint8_t> out);
    void DrainEntryEnd();
};

// Runs the block decoders until the window reaches stopAt or the entry's end code is read.
DecodeStatus Rar29Decoder::State::DecodeMore(std::uint64_t stopAt) {
    while (core.window.End() < stopAt && !core.entryEnded) {
        DecodeStatus status = DecodeStatus::Ok;
        if (core.needBlockHeader) status = ReadBlockHeader(core);
        if (status == DecodeStatus::Ok) {
            status = core.inPpmd ? DecodePpmdBlock(core, stopAt) : DecodeLzBlock(core, stopAt);
        }
        // Bits past the end of a failed input are the failure's, not the data's.
        if (core.bits.Failed()) return DecodeStatus::ReadFailed;
        if (status != DecodeStatus::Ok) return status;
    }
    return DecodeStatus::Ok;
}

// Gives out what is ready: filtered bytes, then window bytes up to the next filter's block
// (which waits until it is whole) or the end of what is decoded.
std::size_t Rar29Decoder::State::GiveOut(std::span<std::uint8_t> out) {
    const std::uint64_t entryLeft = entryEnd - given;
    out = out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), entryLeft)));
    if (!filtered.Empty()) {
        const std::size_t n = filtered.Take(out);
        given += n;
        return n;
    }
    std::uint64_t ready = core.window.End();
    if (!core.filters.pending.empty()) ready = std::min(ready, core.filters.pending.front().start);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), ready - given));
    core.window.CopyOut(given, out.first(n));
    given += n;
    return n;
}

// A solid archive's next entry needs the state after this entry's end-of-file code, which
// follows its last byte: read it now, while this entry's data can still be read.
void Rar29Decoder::State::DrainEntryEnd() {
    drained = true;
    if (core.entryEnded || core.bits.AtEnd()) return;
    const DecodeStatus status = DecodeMore(core.window.End() + 1);
    if (status != DecodeStatus::Ok && status != DecodeStatus::UnexpectedEnd) {
        failureAfterEntry = status;
    }
}

Rar29Decoder::Rar29Decoder() : m_state(std::make_unique<State>()) {}
Rar29Decoder::~Rar29Decoder() = default;

void Rar29Decoder::BeginEntry(PackedInput& input, std::uint64_t unpackedSize, bool solid) {
    State& state = *m_state;
    const bool previousWhole = state.given == state.entryEnd;
    if (!solid) {
        state.core.Reset();
        state.failure = DecodeStatus::Ok;
    } else if (state.failure == DecodeStatus::Ok) {
        state.failure = state.failureAfterEntry;
        // The state it would go on from was never reached.
        if (!previousWhole) state.failure = DecodeStatus::Corrupt;
    }
    state.failureAfterEntry = DecodeStatus::Ok;
    state.core.bits.Start(input);
    state.core.entryEnded = false;
    state.entryStart = state.given = state.core.window.End();
    state.entryEnd = state.entryStart + unpackedSize;
    state.filtered.Clear();
    state.drained = false;
}

DecodeStatus Rar29Decoder::Read(std::span<std::uint8_t> buffer, std::size_t& got) {
    State& state = *m_state;
    got = 0;
    while (state.failure == DecodeStatus::Ok && got < buffer.size()) {
        if (state.given == state.entryEnd) {
            if (!state.drained) state.DrainEntryEnd();
            break;
        }
        const std::size_t n = state.GiveOut(buffer.subspan(got));
        got += n;
        if (n != 0) continue;
        DecodeStatus status =
            RunDueFilters(state.core, state.given, state.entryStart, state.filtered);
        if (status == DecodeStatus::Ok && state.filtered.Empty()) {
            if (state.core.entryEnded) {
                status = DecodeStatus::Corrupt;  // the stream ended the entry early
            } else {
                const std::uint64_t stopAt =
                    std::max(state.entryEnd, FrontFilterEnd(state.core.filters));
                status = state.DecodeMore(
                    std::min(stopAt, state.given + Window::kSize - kMaxStepOvershoot));
            }
        }
        state.failure = status;
    }
    return got != 0 && state.failure != DecodeStatus::Ok ? DecodeStatus::Ok : state.failure;
}

}  // namespace tarnwick::rar29
