// The whole ZIP unpack worker on the input as an archive.
#include "UnpackSandbox.h"
#include "zip/UnpackZipWorker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarnwick::fuzz::RunUnpackInSandbox(tarnwick::UnpackZipWorker, "input.zip", data, size);
    return 0;
}
