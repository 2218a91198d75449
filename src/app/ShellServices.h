#pragma once
// Everything the main window reaches beyond itself: the work window's services, the two forms of
// choosers, and the maker of the taskbar progress object.

#include <functional>
#include <memory>

#include "app/Choosers.h"
#include "jobs/JobServices.h"

namespace tarnwick {

struct ShellServices {
    JobServices jobs;
    Choosers* modernChoosers = nullptr;
    Choosers* classicChoosers = nullptr;
    // Called when the main window's launcher entry exists; may return null (no progress shown).
    std::function<std::unique_ptr<TaskbarProgress>()> createTaskbar;
};

}  // namespace tarnwick
