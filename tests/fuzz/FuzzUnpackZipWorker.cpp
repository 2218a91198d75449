// The whole ZIP unpack worker on the input as an archive.
#include "UnpackSandbox.h"
#include "host/EngineHost.h"
#include "zip/LibarchiveZipStream.h"
#include "zip/UnpackZipWorker.h"

// PPMd entries are decoded in an engine host: this program started again, before libFuzzer
// takes the host's arguments for its own.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    tarnwick::RegisterZipEngines();
    tarnwick::RunEngineHostIfAsked(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarnwick::fuzz::RunUnpackInSandbox(tarnwick::UnpackZipWorker, "input.zip", data, size);
    return 0;
}
