#include "output/OutputFailure.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/ShownName.h"

namespace tarnwick {

std::string OutputFailure::Action() const {
    switch (step) {
        case OutputStep::WriteFile:
        case OutputStep::Oversized:
            return "Cannot write";
        case OutputStep::NoSpace:
            return "Not enough free space in";
        default:
            return "Cannot create";
    }
}

std::string OutputFailure::Reason() const {
    if (!detail.empty()) return detail;
    // O_NOFOLLOW reports a symbolic link as ELOOP.
    if (error == ELOOP) return "a link is in the way";
    // a file renamed over a folder, and a folder entered where a file stands
    if (error == EISDIR) return "a folder is in the way";
    if (error == ENOTDIR) return "a file is in the way";
    return error != 0 ? std::strerror(error) : "Unspecified error";
}

std::string OutputFailure::Text() const {
    return Action() + " " + ShownName(path) + ": " + ShownName(Reason());
}

bool OutputFailure::DiskWide() const {
    if (step == OutputStep::NoSpace) return true;
    return error == ENOSPC || error == EDQUOT || error == EROFS || error == EIO;
}

OutputError::OutputError(OutputFailure failure)
    : m_failure(std::move(failure)), m_text(m_failure.Text()) {}

void RaiseOutputError(OutputStep step, const std::string& path, int error, std::string detail) {
    throw OutputError({step, path, error, std::move(detail)});
}

}  // namespace tarnwick
