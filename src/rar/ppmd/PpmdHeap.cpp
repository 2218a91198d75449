#include "rar/ppmd/PpmdHeap.h"

#include <cstring>
#include <new>

namespace tarnwick::rar29 {

namespace {

// The size classes of the free lists: 1-4 units by one, then by two, three and four up to 128.
struct SizeClasses {
    std::array<std::uint8_t, PpmdHeap::kIndexCount> unitsOf{};
    std::array<std::uint8_t, 128> indexOf{};

    constexpr SizeClasses() {
        unsigned nu = 0;
        for (unsigned index = 0; index < PpmdHeap::kIndexCount; ++index) {
            const unsigned step = index < 12 ? (index >> 2) + 1 : 4;
            for (unsigned i = 0; i < step; ++i) indexOf[nu++] = static_cast<std::uint8_t>(index);
            unitsOf[index] = static_cast<std::uint8_t>(nu);
        }
    }
};
constexpr SizeClasses kClasses;

// The text area starts at 4: offset 0 stays "none", and every unit is 4-byte aligned.
constexpr std::uint32_t kTextStart = 4;

}  // namespace

unsigned PpmdHeap::IndexOf(unsigned nu) {
    return kClasses.indexOf[nu - 1];
}
unsigned PpmdHeap::UnitsOf(unsigned index) {
    return kClasses.unitsOf[index];
}

bool PpmdHeap::Reserve(std::uint32_t bytes) {
    if (m_bytes && m_size == bytes) return true;
    Release();
    if (bytes < kUnitSize * 256 || bytes > kMaxBytes || bytes % 4 != 0) return false;
    // One unit past the end heads the list of free blocks while they are glued.
    m_bytes.reset(new (std::nothrow) std::uint8_t[kTextStart + bytes + kUnitSize]);
    if (!m_bytes) return false;
    m_size = bytes;
    return true;
}

void PpmdHeap::Release() {
    m_bytes.reset();
    m_size = 0;
}

void PpmdHeap::Clear() {
    m_freeList.fill(0);
    m_text = kTextStart;
    m_end = m_hiUnit = kTextStart + m_size;
    m_loUnit = m_unitsStart = m_hiUnit - m_size / 8 / kUnitSize * 7 * kUnitSize;
    m_glueCount = 0;
    // Offset 0 stands for none; a broken model that follows it anyway reads zeros.
    std::memset(m_bytes.get(), 0, kTextStart + kUnitSize);
}

std::uint32_t PpmdHeap::TakeRootContext() {
    m_hiUnit -= kUnitSize;
    return m_hiUnit;
}

std::uint32_t PpmdHeap::TakeRootStats(unsigned nu) {
    const std::uint32_t at = m_loUnit;
    m_loUnit += nu * kUnitSize;
    return at;
}

bool PpmdHeap::PushText(std::uint8_t symbol) {
    m_bytes[m_text++] = symbol;
    if (m_text >= m_unitsStart) return false;
    // A raw successor may point at the next byte before it is written: keep it defined.
    m_bytes[m_text] = 0;
    return true;
}

void PpmdHeap::PushFree(std::uint32_t offset, unsigned index) {
    std::memcpy(At(offset), &m_freeList[index], sizeof(std::uint32_t));
    m_freeList[index] = offset;
}

std::uint32_t PpmdHeap::PopFree(unsigned index) {
    const std::uint32_t offset = m_freeList[index];
    std::memcpy(&m_freeList[index], At(offset), sizeof(std::uint32_t));
    return offset;
}

// Files a free run of at most 128 units: into its own list when a size class fits it exactly,
// else as the largest class below it and the few units left over.
void PpmdHeap::FileFreeRun(std::uint32_t offset, unsigned nu) {
    unsigned index = IndexOf(nu);
    if (UnitsOf(index) != nu) {
        const unsigned head = UnitsOf(--index);
        PushFree(offset + head * kUnitSize, nu - head - 1);
    }
    PushFree(offset, index);
}

void PpmdHeap::SplitBlock(std::uint32_t offset, unsigned oldIndex, unsigned newIndex) {
    const unsigned kept = UnitsOf(newIndex);
    FileFreeRun(offset + kept * kUnitSize, UnitsOf(oldIndex) - kept);
}

std::uint32_t PpmdHeap::AllocUnits(unsigned index) {
    if (m_freeList[index] != 0) return PopFree(index);
    const std::uint32_t bytes = UnitsOf(index) * kUnitSize;
    if (bytes <= m_hiUnit - m_loUnit) {
        const std::uint32_t at = m_loUnit;
        m_loUnit += bytes;
        return at;
    }
    return AllocUnitsRare(index);
}

std::uint32_t PpmdHeap::AllocContext() {
    if (m_hiUnit != m_loUnit) return m_hiUnit -= kUnitSize;
    if (m_freeList[0] != 0) return PopFree(0);
    return AllocUnitsRare(0);
}

// When the lists and the free middle are dry: glue the free blocks now and then, else split a
// larger free block, else take the units from the top of the text area.
std::uint32_t PpmdHeap::AllocUnitsRare(unsigned index) {
    if (m_glueCount == 0) {
        GlueFreeBlocks();
        if (m_freeList[index] != 0) return PopFree(index);
    }
    for (unsigned larger = index + 1; larger < kIndexCount; ++larger) {
        if (m_freeList[larger] != 0) {
            const std::uint32_t at = PopFree(larger);
            SplitBlock(at, larger, index);
            return at;
        }
    }
    --m_glueCount;
    const std::uint32_t bytes = UnitsOf(index) * kUnitSize;
    if (m_unitsStart - m_text <= bytes) return 0;
    m_unitsStart -= bytes;
    return m_unitsStart;
}

std::uint32_t PpmdHeap::ExpandUnits(std::uint32_t offset, unsigned oldNU) {
    const unsigned oldIndex = IndexOf(oldNU);
    if (oldIndex == IndexOf(oldNU + 1)) return offset;
    const std::uint32_t moved = AllocUnits(oldIndex + 1);
    if (moved == 0) return 0;
    std::memcpy(At(moved), At(offset), oldNU * kUnitSize);
    PushFree(offset, oldIndex);
    return moved;
}

std::uint32_t PpmdHeap::ShrinkUnits(std::uint32_t offset, unsigned oldNU, unsigned newNU) {
    const unsigned oldIndex = IndexOf(oldNU);
    const unsigned newIndex = IndexOf(newNU);
    if (oldIndex == newIndex) return offset;
    if (m_freeList[newIndex] != 0) {
        const std::uint32_t moved = PopFree(newIndex);
        std::memcpy(At(moved), At(offset), newNU * kUnitSize);
        PushFree(offset, oldIndex);
        return moved;
    }
    SplitBlock(offset, oldIndex, newIndex);
    return offset;
}

void PpmdHeap::FreeUnits(std::uint32_t offset, unsigned nu) {
    PushFree(offset, IndexOf(nu));
}

}  // namespace tarnwick::rar29
