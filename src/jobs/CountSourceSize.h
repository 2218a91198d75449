#pragma once
// Sums the size of a create job's source into job.totalBytes on the GUI thread. beforeEntry runs
// before every folder entry (the work window dispatches its waiting events there, so Cancel and
// repainting stay alive); the count stops at the next entry once job.cancelRequested is set.
// A symbolic link below a folder is never followed (it is packed as a link); a source that is
// itself a link counts what it points to. What cannot be read adds nothing.

#include <functional>
#include <string>

#include "jobs/JobState.h"

namespace tarnwick {

void CountSourceSize(const std::string& path, JobState& job,
                     const std::function<void()>& beforeEntry);

}  // namespace tarnwick
