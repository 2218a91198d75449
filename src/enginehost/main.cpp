// tarnwick-engine-host: the program the GUI starts to run one engine for one job
// (host/EngineHost.h). It holds the formats' engines and the libraries they decode with, so the GUI
// maps none of them.
#include <cstdio>

#include "host/EngineHost.h"
#include "rar/RarEngines.h"
#include "zip/LibarchiveZipStream.h"

int main(int argc, char* argv[]) {
    tarnwick::RegisterRarEngines();
    tarnwick::RegisterZipEngines();
    tarnwick::RunEngineHostIfAsked(argc, argv);
    // RunEngineHostIfAsked ends the process when it served a job: anything else is no job's start
    std::fputs("tarnwick-engine-host: runs Tarnwick's jobs' engines and is started by Tarnwick\n",
               stderr);
    return 2;
}
