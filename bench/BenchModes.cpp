#include "BenchModes.h"

#include <cstdlib>
#include <filesystem>

#include "jobs/PathRules.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/Rar29Engine.h"
#include "rar/UnpackRarWorker.h"
#include "zip/CreateZipWorker.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick::bench {
namespace {

namespace fs = std::filesystem;

// The size count a create job makes before its worker starts: every regular file below the
// source; links, packed as links, add nothing.
std::int64_t CountSourceSize(const fs::path& source) {
    if (!fs::is_directory(source)) return static_cast<std::int64_t>(fs::file_size(source));
    std::int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        if (item.is_regular_file() && !item.is_symlink()) {
            total += static_cast<std::int64_t>(item.file_size());
        }
    }
    return total;
}

void PrepareUnpack(JobState& job, const std::string& archive) {
    job.sourcePath = archive;
    ResetJobState(job);
}

// The password comes from the environment, never the command line, where other users see it.
void PrepareUnpackWithPassword(JobState& job, const std::string& archive) {
    PrepareUnpack(job, archive);
    if (const char* password = std::getenv("TARNWICK_BENCH_PASSWORD")) job.password = password;
}

// $TARNWICK_BENCH_WORKERS sets how many threads write the files (1: the reading thread alone),
// to compare counts on one machine; unset, the program's own choice.
void UnpackZipOnWorkers(JobState& job, JobSink& sink) {
    OutputSettings output;
    if (const char* workers = std::getenv("TARNWICK_BENCH_WORKERS"))
        output.workers = std::atoi(workers);
    UnpackZipWorkerWithOutput(job, sink, output);
}

// $TARNWICK_BENCH_ENGINE (rar29, libarchive or libunarr) forces that engine on the archive, as the
// tests force one, so that stored entries our own reader would take go the road compressed ones
// take.
void UnpackRarThroughEngine(JobState& job, JobSink& sink) {
    DriverSettings settings;
    const char* named = std::getenv("TARNWICK_BENCH_ENGINE");
    const std::string engine = named ? named : "";
    for (const RarEngineKind* kind : {&kRar29Engine, &kLibarchiveEngine, &kLibunarrEngine}) {
        if (engine == kind->name) settings.engineOverride = kind;
    }
    UnpackRarWorkerWithSettings(job, sink, settings);
}

void PrepareCreate(JobState& job, const std::string& source) {
    job.sourcePath = source;
    job.createZip = true;
    job.totalBytes = CountSourceSize(source);
    ResetJobState(job);
    job.sourceParentPath = SourceParentOf(source);
}

constexpr BenchMode kModes[] = {
    {"unpack-zip", "a .zip archive (unpacked beside itself); $TARNWICK_BENCH_WORKERS threads write",
     PrepareUnpack, UnpackZipOnWorkers},
    {"create-zip", "a file or folder (archive written beside it)", PrepareCreate, CreateZipWorker},
    {"unpack-rar", "a .rar archive or any volume of a set (unpacked beside it)", PrepareUnpack,
     UnpackRarWorker},
    {"unpack-rar-password",
     "an encrypted .rar archive or volume, password in $TARNWICK_BENCH_PASSWORD",
     PrepareUnpackWithPassword, UnpackRarWorker},
    {"unpack-rar-engine",
     "a .rar archive or volume through the engine in $TARNWICK_BENCH_ENGINE (rar29, "
     "libarchive, libunarr), password in $TARNWICK_BENCH_PASSWORD",
     PrepareUnpackWithPassword, UnpackRarThroughEngine},
};

}  // namespace

std::span<const BenchMode> BenchModes() {
    return kModes;
}

}  // namespace tarnwick::bench
