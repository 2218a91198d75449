#pragma once
// Where the GUI finds the program it starts as its jobs' engine host (tarnwick-engine-host).

#include <string>

namespace tarnwick {

// The host program beside this program's own executable (the build tree), else where the package
// installs it, found from the folder of this program's executable. Only /proc/self/exe leads to
// it, never $PATH, the working directory or the environment: whoever starts the program could
// steer those to another program, and the host reads untrusted archives. Where neither place
// holds it, the installed place all the same (nothing when the executable's own path cannot be
// read): a job then cannot start its host and ends as one whose engine was lost.
std::string EngineHostProgram();

}  // namespace tarnwick
