#include "zip/EntryOverlap.h"

#include <algorithm>
#include <vector>

namespace tarnwick {
namespace {

constexpr std::uint64_t kLocalHeaderSize = 30;

struct Span {
    std::uint64_t start;
    std::uint64_t end;  // one past the last byte of data
};

// Saturates, so that a size meant to wrap around reaches past everything.
std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace

bool EntriesOverlap(const ZipDirectory& directory) {
    std::vector<Span> spans;
    spans.reserve(directory.entries.size());
    for (const auto& entry : directory.entries) {
        const std::uint64_t dataStart =
            entry.dataOffset.value_or(Add(entry.localOffset, kLocalHeaderSize));
        spans.push_back({entry.localOffset, Add(dataStart, entry.compressedSize)});
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].end > directory.offset) return true;
        if (i + 1 < spans.size() && spans[i].end > spans[i + 1].start) return true;
    }
    return false;
}

}  // namespace tarnwick
