#pragma once
// The PPMd model's memory: one block of the size a block's parameters ask for. The text area
// (the symbols seen, which raw successors point into) grows up from the bottom; the model's
// units of 12 bytes are cut from the rest, contexts from the top down and statistics from the
// bottom of the unit area up, with free lists by size and freed neighbours glued together when
// the area runs dry. Everything inside is addressed by 32-bit offsets from the block's start;
// offset 0 stands for none.

#include <array>
#include <cstdint>
#include <memory>

namespace tarnwick::rar29 {

class PpmdHeap {
public:
    static constexpr std::uint32_t kUnitSize = 12;
    static constexpr unsigned kIndexCount = 38;
    static constexpr std::uint32_t kMaxBytes = 256u << 20;

    // Gets a block of bytes (1..kMaxBytes, a multiple of 4), keeping the one held when it has
    // that size already: false when it cannot be had.
    bool Reserve(std::uint32_t bytes);
    void Release();
    bool Held() const { return m_bytes != nullptr; }

    // Forgets everything allocated: the text area empty, every unit free.
    void Clear();

    std::uint8_t* At(std::uint32_t offset) { return m_bytes.get() + offset; }
    std::uint32_t OffsetOf(const void* at) const {
        return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(at) - m_bytes.get());
    }

    // The index of the free list that serves nu units (1..128), and how many units it serves.
    static unsigned IndexOf(unsigned nu);
    static unsigned UnitsOf(unsigned index);

    // Units for an index: the offset, or 0 when memory is exhausted.
    std::uint32_t AllocUnits(unsigned index);
    // One unit for a context, taken from the top of the free area first.
    std::uint32_t AllocContext();
    // The units of oldNU grown by one unit (moved when their index changes): 0 when exhausted.
    std::uint32_t ExpandUnits(std::uint32_t offset, unsigned oldNU);
    // The units of oldNU cut down to newNU (moved when a list serves them): never fails.
    std::uint32_t ShrinkUnits(std::uint32_t offset, unsigned oldNU, unsigned newNU);
    void FreeUnits(std::uint32_t offset, unsigned nu);

    // Appends a symbol to the text area: false once the text meets the units.
    bool PushText(std::uint8_t symbol);
    void PopText() { --m_text; }
    std::uint32_t Text() const { return m_text; }

    // Takes the fixed first allocations of a fresh model: its root context from the top and the
    // root's 256 statistics from the bottom of the unit area.
    std::uint32_t TakeRootContext();
    std::uint32_t TakeRootStats(unsigned nu);

private:
    void PushFree(std::uint32_t offset, unsigned index);
    std::uint32_t PopFree(unsigned index);
    void SplitBlock(std::uint32_t offset, unsigned oldIndex, unsigned newIndex);
    std::uint32_t AllocUnitsRare(unsigned index);
    void GlueFreeBlocks();
    void FileFreeRun(std::uint32_t offset, unsigned nu);

    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::uint32_t m_size = 0;        // bytes the parameters asked for
    std::uint32_t m_text = 0;        // the next free byte of the text area
    std::uint32_t m_unitsStart = 0;  // the lowest byte the units may use
    std::uint32_t m_loUnit = 0;      // the free middle of the unit area: [m_loUnit, m_hiUnit)
    std::uint32_t m_hiUnit = 0;
    std::uint32_t m_end = 0;  // one past the last unit; a guard unit follows
    unsigned m_glueCount = 0;
    std::array<std::uint32_t, kIndexCount> m_freeList{};
};

}  // namespace tarnwick::rar29
