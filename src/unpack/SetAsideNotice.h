#pragma once
// The one line a job adds to its box when it moved older files out of the way: how many went to
// the Trash or were kept beside, and the first few names.

#include <string>
#include <vector>

#include "output/Trash.h"

namespace tarnwick {

// Empty when nothing was set aside. Names are shown below `destination` when they lie there.
std::string SetAsideNotice(const std::vector<SetAsideFile>& files, const std::string& destination);

}  // namespace tarnwick
