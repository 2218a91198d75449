// Archives the fuzz campaign grew, kept under tests/samples/found, each row named after the fault
// it showed: a bad entry that ended the whole run, sizes that were not held. Each sample is
// unpacked beside itself by its format's worker, as a double-click would.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "rar/UnpackRarWorker.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"
#include "support/TreeFiles.h"
#include "zip/UnpackZipWorker.h"

namespace tarnwick::testing {
namespace {

const fs::path kSamples = TARNWICK_FOUND_SAMPLES;

struct SampleRow {
    const char* fault;
    const char* sample;
    // Every file the job must leave beside the archive, with its bytes; nothing else appears.
    std::map<std::string, std::string> files;
    // Each must be found in the job's errors.
    std::vector<std::string> errorParts;
    std::function<void(const fs::path& folder)> before = {};
    std::function<void(const JobState&)> check = {};
};

void PrintTo(const SampleRow& row, std::ostream* out) {
    *out << row.fault;
}

const std::map<std::string, std::string> kOkOnly = {{"ok.txt", "ok\n"}};

void MakeFolderExisting(const fs::path& folder) {
    fs::create_directory(folder / "existing");
}

std::vector<SampleRow> Rows() {
    return {
        // one bad entry costs that entry: the ok.txt after it is unpacked
        {"Rar5NameComponentOf300BytesCostsItsEntry",
         "rar5-300-byte-name.rar",
         kOkOnly,
         {"/xxxxxxxxxx", "/yyyyyyyyyy", "File name too long"}},
        {"Rar5FileNamedLikeAFolderThereCostsItsEntry",
         "rar5-name-is-folder.rar",
         kOkOnly,
         {"existing: a folder is in the way"},
         MakeFolderExisting},
        {"Rar5EmptyAndDotNamesCostTheirEntries",
         "rar5-empty-and-dot-names.rar",
         kOkOnly,
         {"Invalid file name \n", "Invalid file name .\n", "Invalid file name ..\n",
          "Invalid file name ../escape_r5.txt"}},
        {"ZipNameComponentOf300BytesCostsItsEntry",
         "zip-300-byte-name.zip",
         kOkOnly,
         {"/xxxxxxxxxx", "File name too long"}},
        {"ZipFileNamedLikeAFolderThereCostsItsEntry",
         "zip-name-is-folder.zip",
         kOkOnly,
         {"existing: a folder is in the way"},
         MakeFolderExisting},
        {"ZipDotNameCostsItsEntryAndIsNamed",
         "zip-dot-name.zip",
         kOkOnly,
         {"Cannot create a file for the specified platform. (entry \".\")"}},
        {"ZipEmptyNameCostsItsEntryAndIsNamed",
         "zip-empty-name.zip",
         kOkOnly,
         {"Cannot create a file for the specified platform. (entry \"\")"}},
        // declared sizes are held
        {"Rar5EntryHoldingMoreThanItDeclaresIsAnErrorAndWritesNothingPastIt",
         "rar5-declares-1k-holds-8m.rar",
         {},
         {"big.bin              - more data than its header declares"},
         {},
         [](const JobState& job) { EXPECT_LE(job.bytesDone, 1024); }},
        {"ZipLocalSizeOf8GiBIsNoLicenceBeyondTheCentral64MiB",
         "zip-central-64m-local-8g.zip",
         {},
         {": more data than its header declares (67108864 bytes)"},
         {},
         [](const JobState& job) { EXPECT_LE(job.bytesDone, 64 << 20); }},
        {"ZipSizesThatOverflowWhenSummedAreRefusedForSpace",
         "zip-sizes-sum-overflow.zip",
         {},
         {"Not enough free space in ", "unpacking needs 9223372036854775807 bytes"},
         {},
         [](const JobState& job) { EXPECT_EQ(job.totalBytes, INT64_MAX); }},
    };
}

class FoundSample : public ::testing::TestWithParam<SampleRow> {};

TEST_P(FoundSample, UnpacksAsItShould) {
    const SampleRow& row = GetParam();
    TempFolder root;  // holds the destination alone, so a name that climbs out would show here
    const fs::path folder = root / "dest";
    fs::create_directory(folder);
    fs::copy_file(kSamples / row.sample, folder / row.sample);
    if (row.before) row.before(folder);
    const auto filesBefore = FilesBelow(folder);

    JobState job;
    job.sourcePath = (folder / row.sample).string();
    RecordingSink sink(job);
    if (fs::path(row.sample).extension() == ".rar") {
        UnpackRarWorker(job, sink);
    } else {
        UnpackZipWorker(job, sink);
    }

    EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    std::string errors;
    for (const auto& error : job.errors) errors += error + "\n";
    for (const auto& part : row.errorParts) {
        EXPECT_NE(errors.find(part), std::string::npos) << part << " not in:\n" << errors;
    }
    auto expected = filesBefore;
    expected.insert(row.files.begin(), row.files.end());
    EXPECT_EQ(FilesBelow(folder), expected);
    EXPECT_EQ(NamesIn(root.Path()), std::set<std::string>{"dest"});
    if (row.check) row.check(job);
}

INSTANTIATE_TEST_SUITE_P(Samples, FoundSample, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace tarnwick::testing
