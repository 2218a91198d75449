// The main of the test programs that run RAR jobs, or ZIP jobs with PPMd entries: like GoogleTest's
// own, except that the program first serves as a job's engine host when started as one. Fake
// engines a test file registers with a static object are known to the host as well.
#include <gtest/gtest.h>

#include "host/EngineHost.h"
#include "rar/RarEngines.h"
#include "zip/LibarchiveZipStream.h"

int main(int argc, char** argv) {
    tarnwick::RegisterRarEngines();
    tarnwick::RegisterZipEngines();
    tarnwick::RunEngineHostIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
