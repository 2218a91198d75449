/*
 * Produces PPMd blocks by running the same PpmdModel as the decoder and range-encoding each symbol
 * where the decoder would read it. AddBlock writes the header bytes, resets the model when asked,
 * then passes each content byte to EncodeSymbol. EncodeSymbol finds the symbol's interval in the
 * current context, or escapes down through suffix contexts, making the same model updates as the
 * decoder so that the two stay in step. Encode narrows the range and shifts out the bytes that are
 * settled. The model and output persist across calls, so a block without a reset continues the
 * previous block's model.
 */
#include "PpmdTestEncoder.h"

#include <array>
#include <stdexcept>

namespace tarnwick::testing {

using rar29::PpmdContext;
using rar29::PpmdModel;
using rar29::PpmdSee;
using rar29::PpmdState;

namespace {
// Once the top byte of the interval is settled it is shifted out, and the range is kept at least
// kBottom.
constexpr std::uint32_t kTop = 1u << 24;
constexpr std::uint32_t kBottom = 1u << 15;
}  // namespace

void PpmdTestEncoder::AddBlock(const PpmdBlockSpec& block) {
    // The flags byte has bit 7 always set, bit 5 for a reset and bit 6 for a new escape byte, with
    // the order bits below; a reset with orderBits 5 gives 0xA5.
    m_out.push_back(static_cast<std::uint8_t>(0x80 | (block.reset ? 0x20 : 0) |
                                              (block.newEscape ? 0x40 : 0) | block.orderBits));
    if (block.reset) m_out.push_back(static_cast<std::uint8_t>(block.memoryByte));
    if (block.newEscape) m_out.push_back(*block.newEscape);
    if (block.reset) {
        // Up to 16 the coded value is the order; above 16 each step adds three, so orderBits 7
        // gives order 8 and orderBits 31 gives 16 + 16*3 = 64.
        const unsigned coded = block.orderBits + 1;
        // Reserves memoryByte + 1 MiB; a memoryByte of 63 gives 64 MiB.
        if (!m_model.Reserve((block.memoryByte + 1) << 20)) throw std::bad_alloc();
        m_model.Start(coded > 16 ? 16 + (coded - 16) * 3 : coded);
    }
    // The coder state restarts with every block, even when the model goes on.
    m_low = 0;
    m_range = 0xFFFFFFFFu;
    for (std::uint8_t symbol : block.content) EncodeSymbol(symbol);
    // Flushes all four bytes of low, so the final interval is fully written out.
    for (int i = 0; i < 4; ++i) {
        m_out.push_back(static_cast<std::uint8_t>(m_low >> 24));
        m_low <<= 8;
    }
}

void PpmdTestEncoder::Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    // Dividing first makes the interval (range/total)*size, so the rounding loss falls at the top
    // of the range.
    m_range /= total;
    m_low += start * m_range;
    m_range *= size;
    for (;;) {
        // If low and low+range share their top byte, that byte is settled. Otherwise, if the range
        // is still at least kBottom, nothing more is needed. If it is smaller, the range is shrunk
        // to end at the next kBottom boundary, which forces a byte out without a carry.
        if ((m_low ^ (m_low + m_range)) >= kTop) {
            if (m_range >= kBottom) return;
            m_range = (0u - m_low) & (kBottom - 1);
        }
        m_out.push_back(static_cast<std::uint8_t>(m_low >> 24));
        m_low <<= 8;
        m_range <<= 8;
    }
}

// The decoder's walk (src/rar/ppmd/PpmdSymbolDecoder.cpp) with each choice made, not read.
void PpmdTestEncoder::EncodeSymbol(std::uint8_t symbol) {
    // Marks symbols already ruled out by escaped contexts, so that deeper contexts leave them out
    // of their totals.
    std::array<bool, 256> masked{};
    PpmdContext* context = m_model.Current();
    // A binary context holds one symbol whose probability is out of kBinaryTotal: a hit takes [0,
    // p) and an escape takes the rest.
    if (context->numStats == 1) {
        std::uint16_t* probability = m_model.BinaryProbability();
        if (context->OneState()->symbol == symbol) {
            Encode(0, *probability, PpmdModel::kBinaryTotal);
            return m_model.BinaryHit(*probability);
        }
        Encode(*probability, PpmdModel::kBinaryTotal - *probability, PpmdModel::kBinaryTotal);
        m_model.BinaryEscape(*probability);
        masked[context->OneState()->symbol] = true;
    } else {
        PpmdState* stats = m_model.StatsOf(context);
        std::uint32_t low = 0;
        // low sums the frequencies before the target; for frequencies 4, 2 and 3, the third symbol
        // gets [6, 9) out of summFreq.
        for (unsigned i = 0; i < context->numStats; ++i) {
            if (stats[i].symbol == symbol) {
                Encode(low, stats[i].freq, context->summFreq);
                return i == 0 ? m_model.FirstHit() : m_model.LaterHit(&stats[i]);
            }
            low += stats[i].freq;
            masked[stats[i].symbol] = true;
        }
        // The escape interval is whatever part of summFreq lies beyond all the listed frequencies.
        Encode(low, context->summFreq - low, context->summFreq);
        m_model.Escape();
    }
    // numMasked starts as the escaped context's count and then becomes each new context's count
    // after its escape.
    for (unsigned numMasked = context->numStats;; numMasked = m_model.Current()->numStats) {
        // A failed EscapeToSuffix leaves no shorter context, so the symbol cannot be encoded.
        if (!m_model.EscapeToSuffix(numMasked)) throw std::logic_error("escaped past the root");
        context = m_model.Current();
        PpmdState* stats = m_model.StatsOf(context);
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        PpmdState* chosen = nullptr;
        for (unsigned i = 0; i < context->numStats; ++i) {
            // Only unmasked symbols add to high, and low takes the running total before the chosen
            // symbol.
            if (masked[stats[i].symbol]) continue;
            if (stats[i].symbol == symbol) {
                chosen = &stats[i];
                low = high;
            }
            high += stats[i].freq;
        }
        std::uint32_t escFreq = 0;
        // The escape frequency comes from the model and depends on numMasked; the see it returns
        // is passed on to the update.
        PpmdSee* see = m_model.EscapeFrequency(numMasked, escFreq);
        if (chosen != nullptr) {
            Encode(low, chosen->freq, high + escFreq);
            return m_model.MaskedHit(chosen, see);
        }
        Encode(high, escFreq, high + escFreq);
        m_model.MaskedEscape(see, high + escFreq);
        // After an escape, every symbol of this context is masked as well for the contexts below.
        for (unsigned i = 0; i < context->numStats; ++i) masked[stats[i].symbol] = true;
    }
}

}  // namespace tarnwick::testing
