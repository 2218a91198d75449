// Two jobs unpacking into one folder at the same time, over files a person already has there:
// each name is fought over by three files (the one there before and one from each archive), and
// none of them may be lost. One ends at the name, the other two in the Trash; a file taken by a
// rename over the name, without going to the Trash, would be missing from both.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ZipFixtureWriter.h"
#include "jobs/JobState.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/TestTrash.h"
#include "support/TreeFiles.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick::testing {
namespace {

constexpr int kNames = 200;
constexpr int kRounds = 10;

std::string NameOf(int index) {
    return "f" + std::to_string(index) + ".txt";
}

// The content of every file below `folder` but the archives: which name holds it does not
// matter here.
std::vector<std::string> ContentsBelow(const fs::path& folder) {
    std::vector<std::string> contents;
    if (!fs::exists(folder)) return contents;
    for (const auto& [name, content] : FilesBelow(folder)) {
        if (!name.ends_with(".zip")) contents.push_back(content);
    }
    return contents;
}

TEST(TwoJobsRace, TwoJobsOnTheSameNamesLoseNoFile) {
    TempFolder temp;
    const TestTrash trash(temp / "data");
    const fs::path dest = temp / "dest";
    std::vector<std::string> expected;
    for (int i = 0; i < kNames; ++i) {
        const std::string content = "a person's own " + NameOf(i);
        WriteFile(dest / NameOf(i), content);
        expected.push_back(content);
    }
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        JobState jobs[2];
        for (int job = 0; job < 2; ++job) {
            std::vector<ZipFixtureEntry> entries;
            for (int i = 0; i < kNames; ++i) {
                entries.push_back({NameOf(i), "round " + std::to_string(round) + " job " +
                                                  std::to_string(job) + " " + NameOf(i)});
                expected.push_back(entries.back().data);
            }
            // a job unpacks beside its archive
            const fs::path archive = dest / ("job" + std::to_string(job) + ".zip");
            WriteZipFixture(archive.string(), entries);
            jobs[job].sourcePath = archive.string();
        }
        std::vector<std::thread> running;
        for (JobState& job : jobs) {
            running.emplace_back([&job] {
                RecordingSink sink(job);
                UnpackZipWorkerWithOutput(job, sink, {});
            });
        }
        for (auto& thread : running) thread.join();
        for (const JobState& job : jobs) {
            EXPECT_EQ(job.errors, std::vector<std::string>{});
        }
        std::vector<std::string> found = ContentsBelow(dest);
        ASSERT_EQ(found.size(), static_cast<std::size_t>(kNames));
        const std::vector<std::string> inTrash = ContentsBelow(trash.Files());
        found.insert(found.end(), inTrash.begin(), inTrash.end());
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        // nothing lost, and nothing kept twice
        ASSERT_EQ(found, expected);
    }
}

}  // namespace
}  // namespace tarnwick::testing
