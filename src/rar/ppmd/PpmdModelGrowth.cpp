#include <utility>

#include "rar/ppmd/PpmdModel.h"

namespace tarnwick::rar29 {

namespace {
constexpr unsigned kMaxFreq = 124;
}  // namespace

// After a symbol: counts it once more in the shorter context, makes the contexts that the
// symbol continues (from the text area), and adds the symbol to every context the coder
// escaped from on its way. Any allocation that fails restarts the model.
void PpmdModel::UpdateModel() {
    PpmdState* found = m_foundState;
    const std::uint8_t symbol = found->symbol;
    std::uint32_t foundSuccessor = found->Successor();

    if (found->freq < kMaxFreq / 4 && m_minContext->suffix != 0) {
        PpmdContext* shorter = ContextAt(m_minContext->suffix);
        PpmdState* state = FindState(shorter, symbol);
        if (state == nullptr) return;
        if (shorter->numStats == 1) {
            if (state->freq < 32) ++state->freq;
        } else {
            if (state != StatsOf(shorter) && state[0].freq >= state[-1].freq) {
                std::swap(state[0], state[-1]);
                --state;
            }
            if (state->freq < kMaxFreq - 9) {
                state->freq += 2;
                shorter->summFreq += 2;
            }
        }
    }

    if (m_orderFall == 0) {
        PpmdContext* successor = CreateSuccessors(true);
        if (successor == nullptr) return RestartFull();
        m_minContext = m_maxContext = successor;
        found->SetSuccessor(m_heap.OffsetOf(successor));
        return;
    }

    if (!m_heap.PushText(symbol)) return RestartFull();
    std::uint32_t successor = m_heap.Text();
    if (foundSuccessor != 0) {
        // A successor inside the text is raw: the context it stands for is made now.
        if (foundSuccessor <= successor) {
            PpmdContext* made = CreateSuccessors(false);
            if (made == nullptr) return RestartFull();
            foundSuccessor = m_heap.OffsetOf(made);
        }
        if (--m_orderFall == 0) {
            successor = foundSuccessor;
            if (m_maxContext != m_minContext) m_heap.PopText();
        }
    } else {
        found->SetSuccessor(successor);
        foundSuccessor = m_heap.OffsetOf(m_minContext);
    }
    if (!GrowContexts(successor)) return RestartFull();
    m_maxContext = m_minContext = ContextAt(foundSuccessor);
}

// Adds the found symbol, with successor, to each context from the longest down to (not
// including) the one it was found in; false when memory runs out.
bool PpmdModel::GrowContexts(std::uint32_t successor) {
    const PpmdState* found = m_foundState;
    const unsigned ns = m_minContext->numStats;
    const std::uint32_t s0 = m_minContext->summFreq - ns - (found->freq - 1u);

    PpmdContext* context = m_maxContext;
    for (unsigned steps = 0; context != m_minContext; ++steps) {
        if (steps > kMaxOrder) {
            m_broken = true;
            return true;
        }
        const unsigned ns1 = context->numStats;
        if (ns1 != 1) {
            if ((ns1 & 1) == 0) {
                const std::uint32_t stats = m_heap.ExpandUnits(context->stats, ns1 >> 1);
                if (stats == 0) return false;
                context->stats = stats;
            }
            context->summFreq +=
                (2 * ns1 < ns) + 2 * ((4 * ns1 <= ns) & (context->summFreq <= 8 * ns1));
        } else {
            const std::uint32_t stats = m_heap.AllocUnits(0);
            if (stats == 0) return false;
            PpmdState* first = StateAt(stats);
            *first = *context->OneState();
            context->stats = stats;
            first->freq = first->freq < kMaxFreq / 4 - 1 ? first->freq * 2 : kMaxFreq - 4;
            context->summFreq = static_cast<std::uint16_t>(first->freq + m_initEsc + (ns > 3));
        }

        std::uint32_t cf = 2u * found->freq * (context->summFreq + 6u);
        const std::uint32_t sf = s0 + context->summFreq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            context->summFreq += 3;
        } else {
            cf = 4 + (cf >= 9 * sf) + (cf >= 12 * sf) + (cf >= 15 * sf);
            context->summFreq += cf;
        }
        PpmdState* added = StatsOf(context) + ns1;
        added->SetSuccessor(successor);
        added->symbol = found->symbol;
        added->freq = static_cast<std::uint8_t>(cf);
        context->numStats = static_cast<std::uint16_t>(ns1 + 1);
        context = ContextAt(context->suffix);
    }
    return true;
}

// Makes the chain of binary contexts that the found symbol's raw successor stands for, from the
// first shorter context whose state already leads to a real context; skipFound: the found
// state itself gets its successor from the caller. nullptr when memory runs out (or the model
// is broken).
PpmdContext* PpmdModel::CreateSuccessors(bool skipFound) {
    PpmdContext* context = m_minContext;
    const std::uint32_t upBranch = m_foundState->Successor();
    const std::uint8_t symbol = m_foundState->symbol;
    std::array<PpmdState*, kMaxOrder> pending{};
    unsigned count = 0;
    if (!skipFound) pending[count++] = m_foundState;

    while (context->suffix != 0) {
        context = ContextAt(context->suffix);
        PpmdState* state = FindState(context, symbol);
        if (state == nullptr) return nullptr;
        if (state->Successor() != upBranch) {
            context = ContextAt(state->Successor());
            if (count == 0) return context;
            break;
        }
        if (count == kMaxOrder) {
            m_broken = true;
            return nullptr;
        }
        pending[count++] = state;
    }

    if (upBranch == 0 || upBranch >= m_heap.Text()) {
        m_broken = true;
        return nullptr;
    }
    PpmdState up{};
    up.symbol = *m_heap.At(upBranch);
    up.SetSuccessor(upBranch + 1);
    if (context->numStats == 1) {
        up.freq = context->OneState()->freq;
    } else {
        const PpmdState* state = FindState(context, up.symbol);
        if (state == nullptr) return nullptr;
        const std::uint32_t cf = state->freq - 1u;
        const std::uint32_t s0 = context->summFreq - context->numStats - cf;
        if (2 * cf > s0 && s0 == 0) {
            m_broken = true;
            return nullptr;
        }
        up.freq = static_cast<std::uint8_t>(
            1 + (2 * cf <= s0 ? (5 * cf > s0) : (2 * cf + 3 * s0 - 1) / (2 * s0)));
    }

    while (count != 0) {
        const std::uint32_t at = m_heap.AllocContext();
        if (at == 0) return nullptr;
        PpmdContext* child = ContextAt(at);
        child->numStats = 1;
        *child->OneState() = up;
        child->suffix = m_heap.OffsetOf(context);
        pending[--count]->SetSuccessor(at);
        context = child;
    }
    return context;
}

}  // namespace tarnwick::rar29
