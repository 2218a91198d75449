#pragma once
// One run of the unpack worker on a copy of a generated archive, recorded headless.

#include <memory>
#include <string>

#include "support/RecordingSink.h"
#include "zip/UnpackZipWorker.h"
#include "zip/ZipTestFiles.h"

namespace tarnwick::testing {

struct RecordedZipJob {
    JobState job;
    RecordingSink sink{job};

    MessageId LastMessage() const { return sink.messages.empty() ? 0 : sink.messages.back(); }
};

// Copies the fixture `archive` into `folder` and unpacks it there.
inline std::unique_ptr<RecordedZipJob> UnpackFixture(const std::string& archive,
                                                     const fs::path& folder,
                                                     const std::string& password = "") {
    fs::copy_file(Fixture(archive), folder / archive, fs::copy_options::overwrite_existing);
    auto run = std::make_unique<RecordedZipJob>();
    run->job.sourcePath = (folder / archive).string();
    run->job.password = password;
    UnpackZipWorker(run->job, run->sink);
    return run;
}

}  // namespace tarnwick::testing
