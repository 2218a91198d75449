// tarnwick-bench MODE PATH: runs one real worker headless on PATH and prints its wall time,
// throughput and peak memory.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchModes.h"
#include "BenchSink.h"
#include "host/EngineHost.h"
#include "jobs/JobMessages.h"
#include "rar/RarEngines.h"
#include "zip/LibarchiveZipStream.h"

namespace {

using tarnwick::bench::BenchMode;
using tarnwick::bench::BenchModes;

// Prints the mode names padded to twelve columns, each beside its input text, and returns 2, the
// exit status main returns for a wrong argument count or an unknown mode.
int Usage() {
    std::fprintf(stderr, "usage: tarnwick-bench MODE PATH\nmodes:\n");
    for (const auto& mode : BenchModes())
        std::fprintf(stderr, "  %-12s %s\n", mode.name, mode.input);
    return 2;
}

// Any other id, including the sink's starting value 0 when the worker posted nothing, prints as
// "none".
const char* MessageName(tarnwick::MessageId message) {
    if (message == tarnwick::UWM_JOB_DONE) return "UWM_JOB_DONE";
    if (message == tarnwick::UWM_NEED_PASSWORD) return "UWM_NEED_PASSWORD";
    if (message == tarnwick::UWM_WRONG_PASSWORD) return "UWM_WRONG_PASSWORD";
    return "none";
}

// The larger of this process's peak and its children's (the RAR engines run in a child).
long PeakMemoryKiB() {
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    // On Linux ru_maxrss is in KiB. RUSAGE_CHILDREN counts only children that have ended and been
    // waited for.
    getrusage(RUSAGE_CHILDREN, &children);
    return std::max(self.ru_maxrss, children.ru_maxrss);
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::RegisterRarEngines();
    tarnwick::RegisterZipEngines();
    // This runs before the argument count is checked, so the engine host sees its command line
    // before the bench's own usage rules apply.
    tarnwick::RunEngineHostIfAsked(argc, argv);
    if (argc != 3) return Usage();
    const BenchMode* mode = nullptr;
    // The loop does not stop at a match; with duplicate names the last row would win.
    for (const auto& candidate : BenchModes()) {
        if (std::strcmp(candidate.name, argv[1]) == 0) mode = &candidate;
    }
    if (!mode) return Usage();

    tarnwick::JobState job;
    tarnwick::bench::BenchSink sink(job);
    // Preparing comes before the clock starts, so create-zip's walk of the source tree to count
    // its size stays out of the wall time.
    mode->prepare(job, argv[2]);
    const auto start = std::chrono::steady_clock::now();
    mode->worker(job, sink);
    // steady_clock is used so a change to the system clock during the run cannot skew the time.
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;

    // Throughput uses the bytes actually done, not the total: 512 MiB done in 2.0 s prints 256.0
    // MiB/s. A zero wall time prints 0.0 rather than dividing by zero.
    const double mib = static_cast<double>(job.bytesDone) / (1024.0 * 1024.0);
    std::printf("mode        %s\n", mode->name);
    std::printf("input       %s\n", argv[2]);
    std::printf("message     %s\n", MessageName(sink.finalMessage));
    std::printf("bytes       %lld of %lld\n", static_cast<long long>(job.bytesDone),
                static_cast<long long>(job.totalBytes));
    std::printf("wall        %.3f s\n", wall.count());
    std::printf("throughput  %.1f MiB/s\n", wall.count() > 0 ? mib / wall.count() : 0.0);
    std::printf("peak memory %ld KiB\n", PeakMemoryKiB());
    // The bar position is the last one the gate let through, so it can lag the progress call
    // count.
    std::printf("progress    %ld calls, bar at %d\n", sink.progressCalls, sink.lastPosition);
    for (const auto& error : job.errors) std::printf("error       %s\n", error.c_str());
    for (const auto& notice : job.notices) std::printf("notice      %s\n", notice.c_str());
    // The status is 0 only when there are no errors and the job posted UWM_JOB_DONE; a password
    // request or a wrong password gives 1.
    return job.errors.empty() && sink.finalMessage == tarnwick::UWM_JOB_DONE ? 0 : 1;
}
