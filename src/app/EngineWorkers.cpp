/*
 * Gathers the ZIP unpack, RAR unpack and ZIP create workers into one JobWorkers value, in that
 * order.
 */
#include "app/EngineWorkers.h"

#include "rar/UnpackRarWorker.h"
#include "zip/CreateZipWorker.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick {

JobWorkers EngineWorkers() {
    return {UnpackZipWorker, UnpackRarWorker, CreateZipWorker};
}

}  // namespace tarnwick
