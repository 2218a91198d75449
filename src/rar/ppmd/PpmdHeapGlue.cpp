#include <cstring>

#include "rar/ppmd/PpmdHeap.h"

namespace tarnwick::rar29 {

namespace {

struct FreeNode {
    std::uint16_t stamp;  // 0: free; a used unit's first field is never 0
    std::uint16_t nu;
    std::uint32_t next;
    std::uint32_t prev;
};

static_assert(sizeof(FreeNode) == PpmdHeap::kUnitSize);

}  // namespace

// Gathers every listed free block into one ring (the newest first), merges each with the free
// blocks that follow it in memory, then files the merged runs again. The ring's order and the
// merge rule decide where later units land, and so when memory runs out: they follow the
// encoder's allocator, or a model restarts at another symbol than the encoder's did.
void PpmdHeap::GlueFreeBlocks() {
    auto node = [this](std::uint32_t offset) { return reinterpret_cast<FreeNode*>(At(offset)); };
    const std::uint32_t head = m_end;
    m_glueCount = 255;

    std::uint32_t last = head;
    for (unsigned index = 0; index < kIndexCount; ++index) {
        std::uint32_t offset = m_freeList[index];
        m_freeList[index] = 0;
        while (offset != 0) {
            FreeNode* block = node(offset);
            std::uint32_t following;
            std::memcpy(&following, block, sizeof following);
            block->next = last;
            node(last)->prev = offset;
            last = offset;
            block->stamp = 0;
            block->nu = static_cast<std::uint16_t>(UnitsOf(index));
            offset = following;
        }
    }
    node(head)->stamp = 1;
    node(head)->next = last;
    node(last)->prev = head;
    // The free middle is no block of the lists: stamp its first unit as used.
    if (m_loUnit != m_hiUnit) node(m_loUnit)->stamp = 1;

    for (std::uint32_t offset = node(head)->next; offset != head; offset = node(offset)->next) {
        FreeNode* block = node(offset);
        std::uint32_t nu = block->nu;
        for (;;) {
            FreeNode* neighbour = node(offset + nu * kUnitSize);
            nu += neighbour->nu;
            if (neighbour->stamp != 0 || nu >= 0x10000) break;
            node(neighbour->prev)->next = neighbour->next;
            node(neighbour->next)->prev = neighbour->prev;
            block->nu = static_cast<std::uint16_t>(nu);
        }
    }

    for (std::uint32_t offset = node(head)->next; offset != head;) {
        const std::uint32_t next = node(offset)->next;
        unsigned nu = node(offset)->nu;
        for (; nu > 128; nu -= 128, offset += 128 * kUnitSize) PushFree(offset, kIndexCount - 1);
        FileFreeRun(offset, nu);
        offset = next;
    }
}

}  // namespace tarnwick::rar29
