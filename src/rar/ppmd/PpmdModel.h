#pragma once
// PPMd variant H (Dmitry Shkarin's): contexts of up to maxOrder symbols with the frequencies of
// the symbols seen after them, binary contexts (one symbol) with an adaptive probability table,
// SEE contexts that estimate the escape out of a context, and the update that grows the
// contexts after each symbol, rescales them and restarts the model when its memory is full.
//
// The model only counts; a coder walks it (PpmdSymbolDecoder.h, and the tests' encoder): it
// looks at Current(), codes a choice with the frequencies it finds, then reports the choice
// through one of the moves below, which update the model exactly as the encoder's did.

#include <array>
#include <cstdint>

#include "rar/ppmd/PpmdHeap.h"

namespace tarnwick::rar29 {

struct PpmdState {
    std::uint8_t symbol;
    std::uint8_t freq;
    // The context that follows: above the text area a real one; within it a raw one (the place
    // in the text after this symbol, made into a context when needed); 0 for none yet.
    std::uint16_t successorLow;
    std::uint16_t successorHigh;

    std::uint32_t Successor() const {
        return successorLow | (static_cast<std::uint32_t>(successorHigh) << 16);
    }
    void SetSuccessor(std::uint32_t offset) {
        successorLow = static_cast<std::uint16_t>(offset);
        successorHigh = static_cast<std::uint16_t>(offset >> 16);
    }
};

struct PpmdContext {
    std::uint16_t numStats;
    std::uint16_t summFreq;  // with stats: a binary context keeps its one state in their place
    std::uint32_t stats;
    std::uint32_t suffix;  // the context one symbol shorter; 0 for the root

    PpmdState* OneState() { return reinterpret_cast<PpmdState*>(&summFreq); }
};
static_assert(sizeof(PpmdState) == 6 && sizeof(PpmdContext) == PpmdHeap::kUnitSize);

// A SEE context: an adaptive estimate of the escape frequency.
struct PpmdSee {
    std::uint16_t summ;
    std::uint8_t shift;
    std::uint8_t count;
};

class PpmdModel {
public:
    static constexpr unsigned kMaxOrder = 64;
    static constexpr std::uint32_t kBinaryTotal = 1u << 14;

    // The model's memory; false when it cannot be had.
    bool Reserve(std::uint32_t bytes) { return m_heap.Reserve(bytes); }
    bool Held() const { return m_heap.Held(); }
    // A fresh model of maxOrder (2..kMaxOrder) in the reserved memory.
    void Start(unsigned maxOrder);
    // True once an invariant of the model failed (it cannot on data a sound coder walked):
    // nothing it says can be trusted any more.
    bool Broken() const { return m_broken; }
    // How often the memory ran out and the model started afresh since Start.
    unsigned Restarts() const { return m_restarts; }

    PpmdContext* Current() { return m_minContext; }
    PpmdState* StatsOf(const PpmdContext* context) {
        return reinterpret_cast<PpmdState*>(m_heap.At(context->stats));
    }

    // In a binary context: the probability (of kBinaryTotal) that its symbol comes next;
    // nullptr when the model is broken.
    std::uint16_t* BinaryProbability();
    void BinaryHit(std::uint16_t& probability);
    void BinaryEscape(std::uint16_t& probability);

    // In a context with statistics, not yet escaped: its first state, another one, or none.
    void FirstHit();
    void LaterHit(PpmdState* state);
    void Escape();

    // After an escape: steps to the first shorter context with more than numMasked symbols
    // (the symbols masked so far); false past the root.
    bool EscapeToSuffix(unsigned numMasked);
    // The escape frequency of the current context when numMasked of its symbols are masked,
    // and the SEE context that gave it.
    PpmdSee* EscapeFrequency(unsigned numMasked, std::uint32_t& escFreq);
    void MaskedHit(PpmdState* state, PpmdSee* see);
    void MaskedEscape(PpmdSee* see, std::uint32_t total);

private:
    PpmdContext* ContextAt(std::uint32_t offset) {
        return reinterpret_cast<PpmdContext*>(m_heap.At(offset));
    }
    PpmdState* StateAt(std::uint32_t offset) {
        return reinterpret_cast<PpmdState*>(m_heap.At(offset));
    }
    PpmdState* FindState(PpmdContext* context, std::uint8_t symbol);
    void Restart();
    void RestartFull();  // Restart when the memory ran out, counted
    void NextContext();
    void UpdateModel();
    bool GrowContexts(std::uint32_t successor);
    PpmdContext* CreateSuccessors(bool skipFound);
    void Rescale();

    PpmdHeap m_heap;
    PpmdContext* m_minContext = nullptr;  // where coding stands
    PpmdContext* m_maxContext = nullptr;  // where this symbol's coding began
    PpmdState* m_foundState = nullptr;    // the last symbol's state
    unsigned m_maxOrder = 0;
    unsigned m_orderFall = 0;
    int m_runLength = 0;
    int m_initRunLength = 0;
    unsigned m_initEsc = 0;
    unsigned m_prevSuccess = 0;
    unsigned m_hiBitsFlag = 0;
    bool m_broken = false;
    unsigned m_restarts = 0;
    std::array<std::array<std::uint16_t, 64>, 128> m_binSumm{};
    std::array<std::array<PpmdSee, 16>, 25> m_see{};
    PpmdSee m_dummySee{};
};

}  // namespace tarnwick::rar29
