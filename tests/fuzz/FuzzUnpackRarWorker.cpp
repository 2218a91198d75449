// The whole RAR unpack worker on the input as an archive.
#include "UnpackSandbox.h"
#include "rar/UnpackRarWorker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarnwick::fuzz::RunUnpackInSandbox(tarnwick::UnpackRarWorker, "input.rar", data, size);
    return 0;
}
