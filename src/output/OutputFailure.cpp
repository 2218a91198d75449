#include "output/OutputFailure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace tarnwick {

std::string OutputFailure::Action() const {
    switch (step) {
        case OutputStep::WriteFile:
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
    if (error == ELOOP) return "a symbolic link is in the way";
    return error != 0 ? std::strerror(error) : "Unspecified error";
}

OutputError::OutputError(OutputFailure failure)
    : m_failure(std::move(failure)), m_text(m_failure.Text()) {}

void RaiseOutputError(OutputStep step, const std::string& path, int error, std::string detail) {
    throw OutputError({step, path, error, std::move(detail)});
}

}  // namespace tarnwick
