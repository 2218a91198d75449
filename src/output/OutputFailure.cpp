/*
 * Builds the user's text for an output failure from its step, path, error number and detail, and
 * raises it as OutputError.
 */
#include "output/OutputFailure.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "output/ShownName.h"
#include "text/UiText.h"

namespace tarnwick {

std::string OutputFailure::Action() const {
    // Only three actions exist; every step not listed falls to "Cannot create".
    switch (step) {
        case OutputStep::WriteFile:
        case OutputStep::Oversized:
            return UiText("Output", "Cannot write");
        case OutputStep::NoSpace:
            return UiText("Output", "Not enough free space in");
        default:
            return UiText("Output", "Cannot create");
    }
}

std::string OutputFailure::Reason() const {
    // A detail set by the layer always wins over the error number.
    if (!detail.empty()) return detail;
    // O_NOFOLLOW reports a symbolic link as ELOOP.
    if (error == ELOOP) return UiText("Output", "a link is in the way");
    // a file renamed over a folder, and a folder entered where a file stands
    if (error == EISDIR) return UiText("Output", "a folder is in the way");
    if (error == ENOTDIR) return UiText("Output", "a file is in the way");
    // Error 0 means the layer itself refused; without a detail it shows as unspecified.
    return error != 0 ? std::strerror(error) : UiText("Output", "Unspecified error");
}

std::string OutputFailure::Text() const {
    // The reason also goes through ShownName, since a detail may carry archive text such as a link
    // target.
    return FillPlaceholders(UiText("Output", "%1 %2: %3"),
                            {Action(), ShownName(path), ShownName(Reason())});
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
