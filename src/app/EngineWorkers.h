#pragma once
// The three workers the program runs: unpack ZIP, unpack RAR, create ZIP.

#include "jobs/JobServices.h"

namespace tarnwick {

JobWorkers EngineWorkers();

}  // namespace tarnwick
