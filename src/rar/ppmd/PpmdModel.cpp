/*
 * Updates the PPMd model after each decoding decision. A one-symbol context goes through
 * BinaryProbability, then BinaryHit or BinaryEscape. A context with more symbols goes through
 * FirstHit or LaterHit, or Escape. After an escape, EscapeToSuffix moves to a suffix with unmasked
 * symbols, EscapeFrequency gives its SEE estimate, and MaskedHit or MaskedEscape adapts that
 * estimate. A hit either moves to the found symbol's successor or grows the model. Inconsistent
 * model data sets m_broken and yields nullptr or false.
 */
#include "rar/ppmd/PpmdModel.h"

#include <algorithm>

namespace tarnwick::rar29 {

namespace {

constexpr unsigned kMaxFreq = 124;
constexpr unsigned kPeriodBits = 7;
constexpr std::array<std::uint16_t, 8> kInitBinEsc = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3,
                                                      0x64A1, 0x5ABC, 0x6632, 0x6051};
// Indexed in BinaryEscape by a binary probability shifted right by 10.
constexpr std::array<std::uint8_t, 16> kExpEscape = {25, 14, 9, 7, 5, 5, 4, 4,
                                                     4,  3,  3, 3, 2, 2, 2, 2};

// Which SEE row serves a count of unmasked symbols (1..256): one row each for 1, 2, 3 and 4,
// then rows of 2, 3, 4, ... counts each.
constexpr std::array<std::uint8_t, 256> MakeSeeRows() {
    // Trace: counts 1, 2, 3 and 4 get rows 0 to 3; then left runs out, so counts 5-6 get row 4
    // (width 2) and counts 7-9 get row 5 (width 3).
    std::array<std::uint8_t, 256> rows{0, 1, 2};
    unsigned row = 3;
    unsigned width = 1;
    unsigned left = 1;
    for (unsigned i = 3; i < 256; ++i) {
        rows[i] = static_cast<std::uint8_t>(row);
        if (--left == 0) {
            ++row;
            left = ++width;
        }
    }
    return rows;
}
constexpr auto kSeeRows = MakeSeeRows();

// The binary table's column part for the suffix's symbol count (1..256).
constexpr std::uint8_t SuffixColumn(unsigned numStats) {
    return numStats == 1 ? 0 : numStats == 2 ? 2 : numStats <= 11 ? 4 : 6;
}
// 8 for symbols of 0x40 and above.
constexpr unsigned HighBits(std::uint8_t symbol) {
    return symbol >= 0x40 ? 8 : 0;
}

std::uint16_t Mean(std::uint16_t probability) {
    // Rounds probability / 128: 12288 gives (12288 + 32) >> 7 = 96.
    return static_cast<std::uint16_t>((probability + (1u << (kPeriodBits - 2))) >> kPeriodBits);
}

}  // namespace

void PpmdModel::Start(unsigned maxOrder) {
    m_maxOrder = maxOrder;
    m_broken = false;
    m_restarts = 0;
    m_initEsc = 0;
    m_hiBitsFlag = 0;
    m_dummySee = {0, kPeriodBits, 64};
    Restart();
}

void PpmdModel::RestartFull() {
    ++m_restarts;
    Restart();
}

void PpmdModel::Restart() {
    m_heap.Clear();
    m_orderFall = m_maxOrder;
    // Negative run length; with maxOrder 6 it starts at -7, and orders above 12 all start at -13.
    m_runLength = m_initRunLength = -static_cast<int>(std::min(m_maxOrder, 12u)) - 1;
    m_prevSuccess = 0;

    m_minContext = m_maxContext = ContextAt(m_heap.TakeRootContext());
    m_minContext->suffix = 0;
    m_minContext->numStats = 256;
    // The 256 frequencies of 1, plus 1.
    m_minContext->summFreq = 256 + 1;
    // 128 units of 12 bytes hold the 256 states, two to a unit.
    const std::uint32_t stats = m_heap.TakeRootStats(256 / 2);
    m_minContext->stats = stats;
    m_foundState = StateAt(stats);
    for (unsigned i = 0; i < 256; ++i) {
        m_foundState[i] = {static_cast<std::uint8_t>(i), 1, 0, 0};
    }

    for (unsigned i = 0; i < 128; ++i) {
        for (unsigned k = 0; k < 8; ++k) {
            // Each of the 8 base values repeats in columns k, k+8, ..., k+56, so all 64 columns
            // are set.
            const auto value = static_cast<std::uint16_t>(kBinaryTotal - kInitBinEsc[k] / (i + 2));
            for (unsigned m = 0; m < 64; m += 8) m_binSumm[i][k + m] = value;
        }
    }
    for (unsigned i = 0; i < 25; ++i) {
        for (PpmdSee& see : m_see[i]) {
            see.shift = kPeriodBits - 4;
            // shift 3, so row 0 starts at summ 80 and a mean of 10, and each later row's mean is 5
            // higher.
            see.summ = static_cast<std::uint16_t>((5 * i + 10) << see.shift);
            see.count = 4;
        }
    }
}

PpmdState* PpmdModel::FindState(PpmdContext* context, std::uint8_t symbol) {
    if (context->numStats == 1) return context->OneState();
    PpmdState* stats = StatsOf(context);
    PpmdState* found = std::find_if(stats, stats + context->numStats,
                                    [symbol](const PpmdState& s) { return s.symbol == symbol; });
    if (found != stats + context->numStats) return found;
    // A symbol missing from its context means the model no longer matches the encoder's.
    m_broken = true;
    return nullptr;
}

std::uint16_t* PpmdModel::BinaryProbability() {
    PpmdState* state = m_minContext->OneState();
    m_hiBitsFlag = HighBits(m_foundState->symbol);
    // freq selects one of 128 rows, so 0 and values above 128 are out of range.
    if (state->freq == 0 || state->freq > 128 || m_minContext->suffix == 0) {
        m_broken = true;
        return nullptr;
    }
    // Column = prevSuccess (0/1) + suffix part (0/2/4/6) + 8 for the previous symbol's high bits +
    // 16 for this one's + 32 when the run length is negative; the maximum is 63.
    const unsigned column = m_prevSuccess +
                            SuffixColumn(ContextAt(m_minContext->suffix)->numStats) + m_hiBitsFlag +
                            2 * HighBits(state->symbol) + ((m_runLength >> 26) & 0x20);
    return &m_binSumm[state->freq - 1][column];
}

void PpmdModel::BinaryHit(std::uint16_t& probability) {
    probability = static_cast<std::uint16_t>(probability + (1u << kPeriodBits) - Mean(probability));
    m_foundState = m_minContext->OneState();
    // The cap keeps freq within the 128 rows of m_binSumm.
    if (m_foundState->freq < 128) ++m_foundState->freq;
    m_prevSuccess = 1;
    ++m_runLength;
    NextContext();
}

void PpmdModel::BinaryEscape(std::uint16_t& probability) {
    probability = static_cast<std::uint16_t>(probability - Mean(probability));
    m_initEsc = kExpEscape[probability >> 10];
    m_prevSuccess = 0;
}

void PpmdModel::FirstHit() {
    m_foundState = StatsOf(m_minContext);
    // Success means the first symbol holds more than half of the context's total.
    m_prevSuccess = 2u * m_foundState->freq > m_minContext->summFreq;
    m_runLength += static_cast<int>(m_prevSuccess);
    m_minContext->summFreq += 4;
    m_foundState->freq += 4;
    if (m_foundState->freq > kMaxFreq) Rescale();
    NextContext();
}

void PpmdModel::LaterHit(PpmdState* state) {
    m_prevSuccess = 0;
    m_foundState = state;
    state->freq += 4;
    m_minContext->summFreq += 4;
    // state[-1] must exist: this path is only for states after the first. The swap moves a grown
    // state ahead of a smaller neighbour.
    if (state[0].freq > state[-1].freq) {
        std::swap(state[0], state[-1]);
        m_foundState = state - 1;
        if (m_foundState->freq > kMaxFreq) Rescale();
    }
    NextContext();
}

void PpmdModel::Escape() {
    m_hiBitsFlag = HighBits(m_foundState->symbol);
    m_prevSuccess = 0;
}

bool PpmdModel::EscapeToSuffix(unsigned numMasked) {
    // A sound model's chain is at most maxOrder long; the bound keeps a broken one finite.
    for (unsigned steps = 0; steps <= kMaxOrder; ++steps) {
        ++m_orderFall;
        if (m_minContext->suffix == 0) return false;
        m_minContext = ContextAt(m_minContext->suffix);
        // A suffix whose symbols are all masked offers nothing to decode, so the walk goes on;
        // each step adds to m_orderFall.
        if (m_minContext->numStats != numMasked) return true;
    }
    m_broken = true;
    return false;
}

PpmdSee* PpmdModel::EscapeFrequency(unsigned numMasked, std::uint32_t& escFreq) {
    const unsigned numStats = m_minContext->numStats;
    // A context holding every symbol gets the fixed escape frequency 1 and the dummy SEE, whose
    // adaptation goes nowhere.
    if (numStats == 256) {
        escFreq = 1;
        return &m_dummySee;
    }
    const unsigned unmasked = numStats - numMasked;
    const unsigned suffixStats = ContextAt(m_minContext->suffix)->numStats;
    // The row comes from the unmasked count; the column adds 1, 2 and 4 for the three tests and 8
    // for m_hiBitsFlag.
    PpmdSee* see = &m_see[kSeeRows[unmasked - 1]][0] + (unmasked < suffixStats - numStats) +
                   2 * (m_minContext->summFreq < 11 * numStats) + 4 * (numMasked > unmasked) +
                   m_hiBitsFlag;
    const unsigned mean = see->summ >> see->shift;
    see->summ = static_cast<std::uint16_t>(see->summ - mean);
    // escFreq is never 0, so the escape always has room in the coder's total.
    escFreq = mean + (mean == 0);
    return see;
}

void PpmdModel::MaskedHit(PpmdState* state, PpmdSee* see) {
    // When count reaches 0, summ doubles and shift grows: at shift 3, count becomes 24 and shift
    // 4.
    if (see->shift < kPeriodBits && --see->count == 0) {
        see->summ = static_cast<std::uint16_t>(see->summ * 2);
        see->count = static_cast<std::uint8_t>(3 << see->shift++);
    }
    m_foundState = state;
    m_minContext->summFreq += 4;
    state->freq += 4;
    if (state->freq > kMaxFreq) Rescale();
    m_runLength = m_initRunLength;
    UpdateModel();
}

void PpmdModel::MaskedEscape(PpmdSee* see, std::uint32_t total) {
    // Returns the decoded total to the SEE sum that EscapeFrequency took its mean from.
    see->summ = static_cast<std::uint16_t>(see->summ + total);
}

// Goes on to the found symbol's successor when it is a real context at the longest order,
// else grows the model.
void PpmdModel::NextContext() {
    const std::uint32_t successor = m_foundState->Successor();
    // A successor above the text area is a real context. One at or below it is raw and still
    // points into the text, as is any successor found while m_orderFall is above 0; both go to
    // UpdateModel.
    if (m_orderFall == 0 && successor > m_heap.Text()) {
        m_minContext = m_maxContext = ContextAt(successor);
    } else {
        UpdateModel();
    }
}

}  // namespace tarnwick::rar29
