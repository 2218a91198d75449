/*
 * Reverses the standard preprocessing filters on one decoded block, in place. RunStandardFilter
 * picks the routine by the filter's kind. It passes the block's offset in the entry to the x86 and
 * Itanium routines and the filter's first registers to the delta, RGB and audio routines. The two
 * address routines rewrite operands found inside the bytes and never fail. The delta routine
 * builds the block anew in a second buffer, swaps it in, and fails on a channel count of zero or
 * above 128.
 */
#include "rar/decode/StandardFilters.h"

#include "rar/decode/PredictionFilters.h"
#include "rar/format/ByteCodec.h"

namespace tarnwick::rar29 {

namespace {

// x86 CALL (E8) and optionally JMP (E9) operands: the compressor made absolute addresses of
// relative ones within a 16 MiB span; give the relative ones back.
void UndoX86(std::vector<std::uint8_t>& data, std::uint32_t fileOffset, bool jumpsToo) {
    constexpr std::int32_t kSpan = 0x1000000;
    // The bound keeps all four operand bytes after an opcode inside the block, so an opcode among
    // the last four bytes is left alone.
    for (std::size_t i = 0; i + 4 < data.size(); ++i) {
        if (data[i] != 0xE8 && !(jumpsToo && data[i] == 0xE9)) continue;
        // here is the operand's own position in the entry, one past the opcode: for i = 0x10 and
        // fileOffset 0x1000 it is 0x1011, so a stored 0x2011 becomes 0x1000.
        const std::uint32_t here = fileOffset + static_cast<std::uint32_t>(i) + 1;
        const auto address = static_cast<std::int32_t>(Le32(&data[i + 1]));
        // A negative address is moved up by the span only when it still lands at or after the
        // entry's start; otherwise, and for values at or above the span, the bytes stay as they
        // are.
        if (address < 0) {
            if (static_cast<std::int64_t>(address) + here >= 0) {
                PutLe32(&data[i + 1], static_cast<std::uint32_t>(address + kSpan));
            }
        } else if (address < kSpan) {
            PutLe32(&data[i + 1], static_cast<std::uint32_t>(address) - here);
        }
        // Steps over the operand just handled so its bytes are never taken for an opcode.
        i += 4;
    }
}

// Reads count bits from bit bitPos of a bundle, lowest first: bitPos 42 loads four bytes from byte
// 5 and drops 2 bits, so count may not exceed 32 minus bitPos % 8.
std::uint32_t BundleBits(const std::uint8_t* bundle, unsigned bitPos, unsigned count) {
    const std::uint32_t word = Le32(bundle + bitPos / 8) >> (bitPos % 8);
    return word & (0xFFFFFFFFu >> (32 - count));
}

void SetBundleBits(std::uint8_t* bundle, std::uint32_t value, unsigned bitPos, unsigned count) {
    const unsigned shift = bitPos % 8;  // count + shift stays within 32 bits
    const std::uint32_t mask = (0xFFFFFFFFu >> (32 - count)) << shift;
    const std::uint32_t word = Le32(bundle + bitPos / 8);
    PutLe32(bundle + bitPos / 8, (word & ~mask) | (value << shift & mask));
}

// Itanium: 16-byte bundles whose template says which of its three 41-bit slots may hold a
// branch; a branch's 20-bit target was made absolute (in bundles).
void UndoItanium(std::vector<std::uint8_t>& data, std::uint32_t fileOffset) {
    static constexpr std::uint8_t kBranchSlots[16] = {4, 4, 6, 6, 0, 0, 7, 7,
                                                      4, 4, 0, 0, 4, 4, 0, 0};
    std::uint32_t bundleNumber = fileOffset >> 4;
    for (std::size_t at = 0; at + 21 < data.size(); at += 16, ++bundleNumber) {
        // Only templates whose low five bits are 16 to 31 are looked up; lower ones are skipped.
        const int templ = (data[at] & 0x1F) - 0x10;
        if (templ < 0) continue;
        const std::uint8_t slots = kBranchSlots[templ];
        for (unsigned slot = 0; slot < 3; ++slot) {
            if (!(slots & (1u << slot))) continue;
            // Slot s starts after the 5 template bits, at bit 5 + 41s: 5, 46 and 87.
            const unsigned slotStart = slot * 41 + 5;
            if (BundleBits(&data[at], slotStart + 37, 4) != 5) continue;
            const std::uint32_t target = BundleBits(&data[at], slotStart + 13, 20);
            // The target is made relative to this bundle's number again, wrapped to 20 bits.
            SetBundleBits(&data[at], (target - bundleNumber) & 0xFFFFF, slotStart + 13, 20);
        }
    }
}

// Bytes were stored channel by channel as differences from the channel's previous byte.
bool UndoDelta(std::vector<std::uint8_t>& data, std::uint32_t channels) {
    if (channels == 0 || channels > 128) return false;
    std::vector<std::uint8_t> out(data.size());
    std::size_t from = 0;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        std::uint8_t last = 0;
        for (std::size_t i = channel; i < out.size(); i += channels) {
            // Each channel's bytes come one after another from the packed input but land channels
            // bytes apart, and a stored d turns the previous value p into p - d; with 3 channels,
            // channel 0 fills out[0], out[3] and so on.
            last = static_cast<std::uint8_t>(last - data[from++]);
            out[i] = last;
        }
    }
    data.swap(out);
    return true;
}

}  // namespace

bool RunStandardFilter(const PendingFilter& filter, std::uint32_t fileOffset,
                       std::vector<std::uint8_t>& block) {
    switch (filter.kind) {
        case FilterKind::E8:
        case FilterKind::E8E9:
            UndoX86(block, fileOffset, filter.kind == FilterKind::E8E9);
            return true;
        case FilterKind::Itanium:
            UndoItanium(block, fileOffset);
            return true;
        case FilterKind::Delta:
            return UndoDelta(block, filter.registers[0]);
        case FilterKind::Rgb:
            return UndoRgb(block, filter.registers[0], filter.registers[1]);
        case FilterKind::Audio:
            return UndoAudio(block, filter.registers[0]);
    }
    // Reached only for a kind the switch does not name.
    return false;
}

}  // namespace tarnwick::rar29
