#pragma once
// The filters RAR 2.9 sends as programs for its virtual machine: the programs seen so far in
// the stream, and the filter blocks waiting for their bytes. We run only the standard programs,
// known by their code's CRC32 and length; any other program makes the stream Corrupt.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace tarnwick::rar29 {

enum class FilterKind { E8, E8E9, Itanium, Delta, Rgb, Audio };

struct FilterProgram {
    FilterKind kind = FilterKind::E8;
    std::uint32_t lastLength = 0;  // a record may reuse the program's last block length
};

// A block of the decoded stream to run through a filter before it is given out.
struct PendingFilter {
    std::uint64_t start = 0;  // window position
    std::uint32_t length = 0;
    FilterKind kind = FilterKind::E8;
    std::array<std::uint32_t, 7> registers{};
};

struct FilterSet {
    // The limits RAR's own decoder keeps to, so a hostile stream cannot pile them up.
    static constexpr std::size_t kMaxPrograms = 1024;
    static constexpr std::size_t kMaxPending = 8192;
    // The virtual machine's work area: no filter block is larger.
    static constexpr std::uint32_t kMaxBlock = 0x3C000;

    std::vector<FilterProgram> programs;
    std::deque<PendingFilter> pending;
    std::size_t lastProgram = 0;

    void Clear() {
        programs.clear();
        pending.clear();
        lastProgram = 0;
    }
};

}  // namespace tarnwick::rar29
