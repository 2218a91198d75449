/*
 * Compares the destination's free space with the bytes a run will write and raises NoSpace when
 * they do not fit.
 */
#include "unpack/RunSpace.h"

#include <cerrno>

#include "output/OutputFailure.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    // Clamps at INT64_MAX instead of overflowing, so a huge total still fails Require.
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

}  // namespace

void RunSpace::Require(std::int64_t bytes) {
    const auto available = FreeSpaceIn(m_writer.DestinationFolder()->Get(), m_probe);
    // If the free space cannot be read, the check lets the run go on.
    if (!available || bytes <= *available) return;
    RaiseOutputError(
        OutputStep::NoSpace, m_writer.Destination(), ENOSPC,
        FillPlaceholders(UiText("Output", "unpacking needs %1 bytes, only %2 bytes are free"),
                         {std::to_string(bytes), std::to_string(*available)}));
}

void RunSpace::CountOutput(std::int64_t bytes) {
    m_outputBytes = SaturatingSum(m_outputBytes, bytes);
}

void RunSpace::CheckOutput() {
    Require(m_outputBytes);
}

}  // namespace tarnwick
