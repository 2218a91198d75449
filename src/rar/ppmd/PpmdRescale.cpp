/*
 * Rescale works in place on the current context's state array: the found state goes to the front,
 * every frequency is halved, insertion keeps the order, zero-frequency states are cut from the
 * tail and their units shrunk or freed, and m_foundState ends at the first state.
 */
#include <utility>

#include "rar/ppmd/PpmdModel.h"

namespace tarnwick::rar29 {

// Halves the frequencies of the current context once the found one passed the limit (keeping
// more weight on recent symbols at the longest orders), keeps the states sorted by frequency,
// drops those that fell to zero and gives their units back.
void PpmdModel::Rescale() {
    PpmdState* stats = StatsOf(m_minContext);
    PpmdState* state = m_foundState;
    {
        const PpmdState moved = *state;
        // Each earlier state slides down one place, so the found state lands at index 0.
        for (; state != stats; --state) state[0] = state[-1];
        *state = moved;
    }
    const unsigned numStats = m_minContext->numStats;
    // Each later state's old frequency is subtracted in the loop, leaving the escape share:
    // summFreq 100, freqs 60, 20, 10 give escFreq 10.
    unsigned escFreq = m_minContext->summFreq - state->freq;
    const unsigned adder = m_orderFall != 0;
    // The +4 keeps this state at 2 or more even from 0, so the zero scan below always stops at
    // stats.
    state->freq = static_cast<std::uint8_t>((state->freq + 4 + adder) >> 1);
    unsigned sumFreq = state->freq;

    for (unsigned i = 1; i < numStats; ++i) {
        ++state;
        escFreq -= state->freq;
        // A frequency of 1 becomes 0 when adder is 0; such states are trimmed below.
        state->freq = static_cast<std::uint8_t>((state->freq + adder) >> 1);
        sumFreq += state->freq;
        if (state[0].freq > state[-1].freq) {
            const PpmdState moved = *state;
            PpmdState* place = state;
            do {
                place[0] = place[-1];
            } while (--place != stats && moved.freq > place[-1].freq);
            *place = moved;
        }
    }

    // States are sorted by descending frequency, so all zeros sit at the tail.
    if (state->freq == 0) {
        unsigned zeros = 0;
        do {
            ++zeros;
        } while ((--state)->freq == 0);
        escFreq += zeros;
        const unsigned kept = numStats - zeros;
        m_minContext->numStats = static_cast<std::uint16_t>(kept);
        if (kept == 1) {
            PpmdState only = *stats;
            do {
                // Rounds up each halving; freq 40, escFreq 5 ends at 10.
                only.freq = static_cast<std::uint8_t>(only.freq - (only.freq >> 1));
                escFreq >>= 1;
            } while (escFreq > 1);
            m_heap.FreeUnits(m_minContext->stats, (numStats + 1) >> 1);
            m_foundState = m_minContext->OneState();
            *m_foundState = only;
            return;
        }
        const unsigned oldUnits = (numStats + 1) >> 1;
        const unsigned newUnits = (kept + 1) >> 1;
        if (oldUnits != newUnits) {
            m_minContext->stats = m_heap.ShrinkUnits(m_minContext->stats, oldUnits, newUnits);
        }
    }
    // The escape share is halved rounding up: sum 50, escFreq 10 give 55.
    m_minContext->summFreq = static_cast<std::uint16_t>(sumFreq + escFreq - (escFreq >> 1));
    m_foundState = StatsOf(m_minContext);
}

}  // namespace tarnwick::rar29
