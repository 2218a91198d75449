/*
 * Moves a fully decoded filter block from the window through its standard filters into
 * FilteredBytes, which hands it out in pieces. FrontFilterEnd tells the caller how far decoding
 * must reach before the first waiting filter can run.
 */
#include "rar/decode/FilterOutput.h"

#include "rar/decode/StandardFilters.h"

#include <algorithm>

namespace tarnwick::rar29 {

std::size_t FilteredBytes::Take(std::span<std::uint8_t> out) {
    // m_at never exceeds m_bytes.size(), so n is at most what remains.
    const std::size_t n = std::min(out.size(), m_bytes.size() - m_at);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at), n, out.begin());
    m_at += n;
    return n;
}

void FilteredBytes::Set(std::vector<std::uint8_t> bytes) {
    m_bytes = std::move(bytes);
    m_at = 0;
}

DecodeStatus RunDueFilters(DecoderCore& core, std::uint64_t given, std::uint64_t entryStart,
                           FilteredBytes& filtered) {
    auto& pending = core.filters.pending;
    if (pending.empty()) return DecodeStatus::Ok;
    const PendingFilter first = pending.front();
    if (first.start < given) return DecodeStatus::Corrupt;
    // Waits while given has not yet reached the block's start or the window has not yet decoded
    // its end.
    if (first.start > given || core.window.End() < first.start + first.length) {
        return DecodeStatus::Ok;
    }
    std::vector<std::uint8_t> block(first.length);
    core.window.CopyOut(first.start, block);
    // The address filters count from the block's place in the entry's content.
    const auto fileOffset = static_cast<std::uint32_t>(first.start - entryStart);
    do {
        if (!RunStandardFilter(pending.front(), fileOffset, block)) return DecodeStatus::Corrupt;
        pending.pop_front();
    } while (!pending.empty() && pending.front().start == first.start &&
             pending.front().length == block.size());
    filtered.Set(std::move(block));
    return DecodeStatus::Ok;
}

std::uint64_t FrontFilterEnd(const FilterSet& filters) {
    if (filters.pending.empty()) return 0;
    return filters.pending.front().start + filters.pending.front().length;
}

}  // namespace tarnwick::rar29
