/*
 * Decodes the PPMd part of the stream into the window. Each byte from the model is a literal
 * unless it equals core.ppmdEscape. In that case a second byte is a code that DecodeEscaped acts
 * on: a new block header, the end of the entry, a filter record, a match or a run. Any other code
 * writes the escape byte itself. Damage reports any failed model decode as UnexpectedEnd once the
 * bits have run out, and as Corrupt before that. The loop also returns when a block header
 * switches back to LZ.
 */
#include "rar/decode/PpmdBlock.h"

#include "rar/decode/BlockHeader.h"
#include "rar/decode/FilterInput.h"

namespace tarnwick::rar29 {

namespace {

constexpr int kNewBlock = 0;
constexpr int kEndOfEntry = 2;
constexpr int kFilter = 3;
constexpr int kMatch = 4;
constexpr int kRun = 5;

DecodeStatus Damage(const DecoderCore& core) {
    return core.bits.PastEnd() ? DecodeStatus::UnexpectedEnd : DecodeStatus::Corrupt;
}

// A match: three bytes of distance (high first, less 2) and a byte of length (less 32).
bool DecodeMatch(DecoderCore& core) {
    // The bytes 0x00, 0x01, 0x02 give 0x0102 and a copy distance of 0x0104. A length byte of 10
    // copies 42 bytes.
    std::uint32_t distance = 0;
    for (int i = 0; i < 3; ++i) {
        const int byte = core.ppmd.DecodeByte(core.bits);
        if (byte < 0) return false;
        distance = distance << 8 | static_cast<std::uint32_t>(byte);
    }
    const int length = core.ppmd.DecodeByte(core.bits);
    if (length < 0) return false;
    core.window.CopyMatch(distance + 2, static_cast<std::uint32_t>(length) + 32);
    return true;
}

DecodeStatus DecodeEscaped(DecoderCore& core, int code) {
    switch (code) {
        case kNewBlock:
            return ReadBlockHeader(core);
        case kEndOfEntry:
            // Marks the entry ended, and makes the next entry's decoding begin by reading a block
            // header.
            core.needBlockHeader = true;
            core.entryEnded = true;
            return DecodeStatus::Ok;
        case kFilter: {
            const bool read =
                ReadFilterFromStream([&core] { return core.ppmd.DecodeByte(core.bits); },
                                     core.window.End(), core.filters);
            return read ? DecodeStatus::Ok : Damage(core);
        }
        case kMatch:
            return DecodeMatch(core) ? DecodeStatus::Ok : Damage(core);
        case kRun: {
            const int length = core.ppmd.DecodeByte(core.bits);
            if (length < 0) return Damage(core);
            // Distance 1 repeats the last byte written. A length byte of 0 gives 4 copies.
            core.window.CopyMatch(1, static_cast<std::uint32_t>(length) + 4);
            return DecodeStatus::Ok;
        }
        default:
            // Covers code 1 and every code from 6 on.
            core.window.Put(static_cast<std::uint8_t>(core.ppmdEscape));
            return DecodeStatus::Ok;
    }
}

}  // namespace

DecodeStatus DecodePpmdBlock(DecoderCore& core, std::uint64_t stopAt) {
    while (core.window.End() < stopAt && core.inPpmd && !core.entryEnded) {
        const int byte = core.ppmd.DecodeByte(core.bits);
        if (byte < 0) return Damage(core);
        if (byte != core.ppmdEscape) {
            core.window.Put(static_cast<std::uint8_t>(byte));
            continue;
        }
        const int code = core.ppmd.DecodeByte(core.bits);
        if (code < 0) return Damage(core);
        const DecodeStatus status = DecodeEscaped(core, code);
        if (status != DecodeStatus::Ok) return status;
    }
    return DecodeStatus::Ok;
}

}  // namespace tarnwick::rar29
