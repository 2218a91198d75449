#include "unpack/RunSpace.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "output/OutputFailure.h"
#include "text/UiText.h"

namespace tarnwick {
namespace {

std::int64_t SaturatingSum(std::int64_t a, std::int64_t b) {
    return b > INT64_MAX - a ? INT64_MAX : a + b;
}

bool SameFileSystem(int folder, const std::string& path) {
    struct stat first {
    }, second{};
    return ::fstat(folder, &first) == 0 && ::stat(path.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev;
}

}  // namespace

void RunSpace::Require(std::int64_t bytes) {
    const auto available = FreeSpaceIn(m_writer.DestinationFolder()->Get(), m_probe);
    if (!available || bytes <= *available) return;
    RaiseOutputError(
        OutputStep::NoSpace, m_writer.Destination(), ENOSPC,
        FillPlaceholders(UiText("Output", "unpacking needs %1 bytes, only %2 bytes are free"),
                         {std::to_string(bytes), std::to_string(*available)}));
}

ScratchSpace* RunSpace::ScratchFor(std::int64_t bytes) {
    const std::int64_t withOutput = SaturatingSum(m_outputBytes, bytes);
    if (!m_scratch) {
        const int destination = m_writer.DestinationFolder()->Get();
        const auto available = FreeSpaceIn(destination, m_probe);
        const bool beside = !available || withOutput <= *available;
        m_scratchOnDestinationDisk =
            beside || SameFileSystem(destination, ScratchSpace::FallbackFolder());
        Require(m_scratchOnDestinationDisk ? withOutput : m_outputBytes);
        m_scratch = ScratchSpace::Make(m_writer.Destination(), beside);
        m_outputCounted = true;
    } else if (m_scratchOnDestinationDisk) {
        Require(withOutput);  // the copies made so far are on the disk already
    }
    return m_scratch.get();
}

void RunSpace::CheckOutput() {
    if (!std::exchange(m_outputCounted, true)) Require(m_outputBytes);
}

}  // namespace tarnwick
