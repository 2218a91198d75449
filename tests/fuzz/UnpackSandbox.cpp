/*
 * Runs one worker per input in a three-level tree made once per process. It then fails when the
 * worker did not post exactly one message, or left anything above the work folder or in the
 * private temporary folder.
 */
#include "UnpackSandbox.h"

#include "FuzzFiles.h"
#include "support/RecordingSink.h"

namespace tarnwick::fuzz {

void RunUnpackInSandbox(Worker worker, const std::string& archiveName, const std::uint8_t* data,
                        std::size_t size) {
    // Called first, so TMPDIR is set before the worker runs and tmp exists beside a.
    const std::string& temp = PrivateTemp();
    // Three levels, so an entry climbing out by one or two steps still lands where it is seen.
    static const std::string top = ScratchFolder("a");
    static const std::string middle = ScratchFolder("a/b");
    static const std::string work = ScratchFolder("a/b/work");
    // Clears the last input's leftovers and keeps the folder.
    EmptyFolder(work);
    WriteBytes(work + "/" + archiveName, data, size);

    JobState job;
    job.sourcePath = work + "/" + archiveName;
    job.sourceParentPath = work;
    testing::RecordingSink sink(job);
    worker(job, sink);

    if (sink.messages.size() != 1) Fail("the worker did not post exactly one final message");
    const std::vector<std::string> expectedRoot{"a", "tmp"};
    if (NamesIn(ScratchRoot()) != expectedRoot) Fail("something was written beside the tree");
    if (NamesIn(top) != std::vector<std::string>{"b"}) Fail("something was written two up");
    if (NamesIn(middle) != std::vector<std::string>{"work"}) Fail("something was written one up");
    if (!NamesIn(temp).empty()) Fail("a temporary file was left behind");
}

}  // namespace tarnwick::fuzz
