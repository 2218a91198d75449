// The whole RAR unpack worker on the input as an archive, its plain header CRCs set right. The
// engines run in this process, where libFuzzer sees their hangs and memory.
#include "HeaderCrcs.h"
#include "UnpackSandbox.h"
#include "rar/RarEngines.h"
#include "rar/UnpackRarWorker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarnwick::RegisterRarEngines();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    std::vector<std::uint8_t> bytes(data, data + size);
    fuzz::FixRar5HeaderCrcs(bytes);
    fuzz::FixRar15HeaderCrcs(bytes);
    const auto inProcess = [](JobState& job, JobSink& sink) {
        DriverSettings settings;
        settings.isolation = EngineIsolation::InProcess;
        UnpackRarWorkerWithSettings(job, sink, settings);
    };
    fuzz::RunUnpackInSandbox(inProcess, "input.rar", bytes.data(), bytes.size());
    return 0;
}
