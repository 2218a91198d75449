#include "rar/ppmd/RarPpmd.h"

#include "rar/ppmd/PpmdModel.h"
#include "rar/ppmd/PpmdRangeDecoder.h"
#include "rar/ppmd/PpmdSymbolDecoder.h"

namespace tarnwick::rar29 {

namespace {

// The flags byte of a PPMd block: the order's low five bits, a reset (a fresh model whose
// memory in MiB, less one, follows), a new escape byte (following the memory byte). The top
// bit, which marks the block as PPMd, is the LZ decoder's.
constexpr int kOrderBits = 0x1F;
constexpr int kReset = 0x20;
constexpr int kNewEscape = 0x40;

// The order as the flags byte codes it: 1-16 as they stand, then steps of three up to 64.
unsigned OrderOf(int flags) {
    const unsigned coded = static_cast<unsigned>(flags & kOrderBits) + 1;
    return coded > 16 ? 16 + (coded - 16) * 3 : coded;
}

}  // namespace

struct RarPpmd::Model {
    PpmdModel model;
    PpmdRangeDecoder coder;
    bool usable = false;  // a model is there to go on with, and no damage was met since
};

RarPpmd::RarPpmd() : m_model(std::make_unique<Model>()) {}
RarPpmd::~RarPpmd() = default;

PpmdStart RarPpmd::StartBlock(ByteSource& in, int& escape) {
    Model& state = *m_model;
    const int flags = in.NextByte();
    if (flags < 0) return PpmdStart::Corrupt;
    const bool reset = (flags & kReset) != 0;
    int memoryByte = 0;
    if (reset) {
        memoryByte = in.NextByte();
        if (memoryByte < 0) return PpmdStart::Corrupt;
    } else if (!state.usable) {
        return PpmdStart::Corrupt;
    }
    if ((flags & kNewEscape) != 0) {
        const int newEscape = in.NextByte();
        if (newEscape < 0) return PpmdStart::Corrupt;
        escape = newEscape;
    }
    if (reset) {
        state.usable = false;
        const unsigned order = OrderOf(flags);
        if (order < 2) return PpmdStart::Corrupt;
        const std::uint32_t bytes = static_cast<std::uint32_t>(memoryByte + 1) << 20;
        if (!state.model.Reserve(bytes)) return PpmdStart::OutOfMemory;
        state.model.Start(order);
    }
    if (!state.coder.Prime(in)) {
        state.usable = false;
        return PpmdStart::Corrupt;
    }
    state.usable = true;
    return PpmdStart::Ok;
}

int RarPpmd::DecodeByte(ByteSource& in) {
    Model& state = *m_model;
    if (!state.usable) return -1;
    const int symbol = DecodePpmdSymbol(state.model, state.coder, in);
    if (symbol < 0) state.usable = false;
    return symbol;
}

void RarPpmd::Forget() {
    m_model = std::make_unique<Model>();
}

}  // namespace tarnwick::rar29
