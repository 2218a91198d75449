// tarnwick-unpack ARCHIVE [--password-stdin]: unpacks a .zip or .rar archive beside itself with
// the program's own worker, as a double-click would, and prints each error on a line of its own.
// With --password-stdin the first line of standard input is the answer to a password prompt:
// the worker then runs again with it, as the work window restarts a job after its prompt.
// Exit status: 0 finished without errors, 1 errors, 2 a password was needed and not given or
// not accepted, 3 wrong usage.

#include <cstdio>
#include <iostream>
#include <string>

#include "host/EngineHost.h"
#include "jobs/JobMessages.h"
#include "jobs/JobSink.h"
#include "jobs/JobState.h"
#include "jobs/PathRules.h"
#include "rar/RarEngines.h"
#include "rar/UnpackRarWorker.h"
#include "zip/LibarchiveZipStream.h"
#include "zip/UnpackZipWorker.h"

namespace {

class FinalMessageSink : public tarnwick::JobSink {
public:
    void ReportProgress() override {}
    void Post(tarnwick::MessageId message) override { finalMessage = message; }

    tarnwick::MessageId finalMessage = 0;
};

// Runs one worker as the work window does; returns its final message.
tarnwick::MessageId RunOnce(tarnwick::JobState& job) {
    FinalMessageSink sink;
    tarnwick::ResetJobState(job);
    if (tarnwick::ExtensionOf(job.sourcePath) == "rar") {
        tarnwick::UnpackRarWorker(job, sink);
    } else {
        tarnwick::UnpackZipWorker(job, sink);
    }
    return sink.finalMessage;
}

// One error on one line: the RAR texts open (and some close) with a line feed of their own, and
// a line feed inside one (a warning after the archive's name) becomes a space. Names in the texts
// already show their control characters escaped.
std::string OneLine(std::string text) {
    const auto first = text.find_first_not_of('\n');
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of('\n') - first + 1);
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    tarnwick::RegisterRarEngines();
    tarnwick::RegisterZipEngines();
    tarnwick::RunEngineHostIfAsked(argc, argv);
    const bool passwordOnInput = argc == 3 && std::string(argv[2]) == "--password-stdin";
    if (argc != 2 && !passwordOnInput) {
        std::fprintf(stderr, "usage: tarnwick-unpack ARCHIVE [--password-stdin]\n");
        return 3;
    }
    tarnwick::JobState job;
    job.sourcePath = argv[1];
    tarnwick::MessageId message = RunOnce(job);
    if (message != tarnwick::UWM_JOB_DONE && passwordOnInput) {
        std::getline(std::cin, job.password);
        message = RunOnce(job);
        tarnwick::WipePassword(job.password);
    }
    for (const auto& error : job.errors) std::printf("%s\n", OneLine(error).c_str());
    if (message != tarnwick::UWM_JOB_DONE) return 2;
    return job.errors.empty() ? 0 : 1;
}
