/*
 * Decoding a symbol runs in two phases: the current context is coded first, as binary or with
 * statistics, and after an escape the decoder steps through shorter contexts with every symbol
 * already ruled out masked. Each helper returns -1 on damage or a failed Consume, -2 for an
 * escape, otherwise the symbol. The model is told of a choice only after the coder consumed its
 * interval.
 */
#include "rar/ppmd/PpmdSymbolDecoder.h"

#include <array>

namespace tarnwick::rar29 {

namespace {

using SymbolMask = std::array<bool, 256>;

// In a context with statistics, before any escape: a symbol, or -2 for an escape.
int DecodeInStats(PpmdModel& model, PpmdRangeDecoder& coder, ByteSource& in) {
    PpmdContext* context = model.Current();
    PpmdState* state = model.StatsOf(context);
    const std::uint32_t total = context->summFreq;
    // A count of total or more means damaged data or an ended source.
    const std::uint32_t count = coder.CountWithin(total);
    if (count >= total) return -1;
    // States take cumulative intervals: freqs 10 and 5 in summFreq 20 give [0,10), [10,15), and
    // escape [15,20).
    std::uint32_t high = state->freq;
    if (count < high) {
        if (!coder.Consume(in, 0, state->freq)) return -1;
        const int symbol = state->symbol;
        model.FirstHit();
        return symbol;
    }
    for (unsigned i = 1; i < context->numStats; ++i) {
        ++state;
        high += state->freq;
        if (count < high) {
            if (!coder.Consume(in, high - state->freq, state->freq)) return -1;
            const int symbol = state->symbol;
            model.LaterHit(state);
            return symbol;
        }
    }
    // The escape takes the part of summFreq that lies beyond the states' sum.
    if (!coder.Consume(in, high, total - high)) return -1;
    model.Escape();
    return -2;
}

// In a binary context: its symbol, or -2 for an escape.
int DecodeInBinary(PpmdModel& model, PpmdRangeDecoder& coder, ByteSource& in) {
    std::uint16_t* probability = model.BinaryProbability();
    if (probability == nullptr) return -1;
    const std::uint32_t count = coder.CountWithin(PpmdModel::kBinaryTotal);
    if (count >= PpmdModel::kBinaryTotal) return -1;
    // Hit is [0, p), escape [p, 2^14); with p 12000 a count of 11999 is a hit.
    if (count < *probability) {
        if (!coder.Consume(in, 0, *probability)) return -1;
        // The symbol is read before BinaryHit updates the model.
        const int symbol = model.Current()->OneState()->symbol;
        model.BinaryHit(*probability);
        return symbol;
    }
    if (!coder.Consume(in, *probability, PpmdModel::kBinaryTotal - *probability)) return -1;
    model.BinaryEscape(*probability);
    return -2;
}

// After escapes, in a shorter context: a symbol not masked, or -2 for a further escape (which
// masks the rest of this context's symbols).
int DecodeMasked(PpmdModel& model, PpmdRangeDecoder& coder, ByteSource& in, SymbolMask& masked,
                 unsigned numMasked) {
    PpmdContext* context = model.Current();
    PpmdState* stats = model.StatsOf(context);
    // Only unmasked states take part, in array order, so masked symbols get no interval.
    std::array<PpmdState*, 256> open;
    unsigned openCount = 0;
    std::uint32_t high = 0;
    for (unsigned i = 0; i < context->numStats; ++i) {
        if (masked[stats[i].symbol]) continue;
        high += stats[i].freq;
        open[openCount++] = &stats[i];
    }
    // A mismatch means the mask and the model disagree, which is treated as damage.
    if (openCount != context->numStats - numMasked) return -1;

    std::uint32_t escFreq = 0;
    PpmdSee* see = model.EscapeFrequency(numMasked, escFreq);
    // The SEE context's escape frequency is added after the open symbols.
    const std::uint32_t total = high + escFreq;
    const std::uint32_t count = coder.CountWithin(total);
    if (count >= total) return -1;
    if (count < high) {
        std::uint32_t low = 0;
        unsigned i = 0;
        while (low + open[i]->freq <= count) low += open[i++]->freq;
        if (!coder.Consume(in, low, open[i]->freq)) return -1;
        const int symbol = open[i]->symbol;
        model.MaskedHit(open[i], see);
        return symbol;
    }
    if (!coder.Consume(in, high, total - high)) return -1;
    model.MaskedEscape(see, total);
    // All open symbols join the mask, so the next context's numMasked is this one's numStats.
    for (unsigned i = 0; i < openCount; ++i) masked[open[i]->symbol] = true;
    return -2;
}

}  // namespace

int DecodePpmdSymbol(PpmdModel& model, PpmdRangeDecoder& coder, ByteSource& in) {
    PpmdContext* context = model.Current();
    const bool binary = context->numStats == 1;
    int symbol = binary ? DecodeInBinary(model, coder, in) : DecodeInStats(model, coder, in);
    // A decoded symbol is still refused if the update broke the model.
    if (symbol != -2) return model.Broken() ? -1 : symbol;

    SymbolMask masked{};
    // A binary context masks its single symbol, numStats being 1.
    unsigned numMasked = context->numStats;
    if (binary) {
        masked[context->OneState()->symbol] = true;
    } else {
        const PpmdState* stats = model.StatsOf(context);
        for (unsigned i = 0; i < numMasked; ++i) masked[stats[i].symbol] = true;
    }
    // Each round masks more symbols (a context no larger than the mask fails the count check),
    // so there are at most 256 rounds.
    while (symbol == -2) {
        if (!model.EscapeToSuffix(numMasked)) return -1;
        symbol = DecodeMasked(model, coder, in, masked, numMasked);
        numMasked = model.Current()->numStats;
    }
    return model.Broken() ? -1 : symbol;
}

}  // namespace tarnwick::rar29
