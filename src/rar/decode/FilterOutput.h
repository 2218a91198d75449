#pragma once
// Runs a filter once its whole block is decoded, and holds the filtered bytes until they are
// given out: filtered output leaves in stream order, never ahead of the bytes before it.

#include "rar/decode/DecoderCore.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::rar29 {

class FilteredBytes {
public:
    bool Empty() const { return m_at == m_bytes.size(); }
    // Copies the next bytes into out: how many.
    std::size_t Take(std::span<std::uint8_t> out);
    void Set(std::vector<std::uint8_t> bytes);
    void Clear() { Set({}); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

// When the first waiting filter's block starts at `given` and is whole in the window, runs it
// (and the filters chained on the same block) into filtered. Corrupt for a filter whose block
// starts before `given` (bytes already given out) or whose parameters do not fit.
DecodeStatus RunDueFilters(DecoderCore& core, std::uint64_t given, std::uint64_t entryStart,
                           FilteredBytes& filtered);

// Where the first waiting filter's block ends, or 0 when none waits.
std::uint64_t FrontFilterEnd(const FilterSet& filters);

}  // namespace tarnwick::rar29
