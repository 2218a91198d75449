#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "jobs/PathRules.h"
#include "zip/CancellingSink.h"
#include "zip/CreateZipWorker.h"
#include "zip/ZipTestFiles.h"

namespace tarnwick::testing {
namespace {

struct Entry {
    std::string name;
    int method;
    bool utf8Flag;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.name << " (method " << entry.method << (entry.utf8Flag ? ", utf-8" : "")
               << ")";
}

std::string OutputOf(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
        output.append(buffer, got);
    }
    return output;
}

// The archive's entries in their order, as Python's zipfile reads them.
std::vector<Entry> EntriesOf(const fs::path& archive) {
    const std::string script =
        "import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(i.compress_type, i.flag_bits & 0x800 != 0, i.filename)\n";
    std::istringstream lines(OutputOf("python3 -c '" + script + "' '" + archive.string() + "'"));
    std::vector<Entry> entries;
    int method;
    std::string utf8;
    std::string name;
    while (lines >> method >> utf8 && std::getline(lines >> std::ws, name)) {
        entries.push_back({name, method, utf8 == "True"});
    }
    return entries;
}

bool PassesUnzipTest(const fs::path& archive) {
    return std::system(("unzip -tqq '" + archive.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

std::int64_t SizeBelow(const fs::path& source) {
    if (!fs::exists(source)) return 0;
    if (!fs::is_directory(source)) return static_cast<std::int64_t>(fs::file_size(source));
    std::int64_t total = 0;
    for (const auto& item : fs::recursive_directory_iterator(source)) {
        if (item.is_regular_file()) total += static_cast<std::int64_t>(item.file_size());
    }
    return total;
}

struct CreateRun {
    explicit CreateRun(const fs::path& source, int cancelAtCall = 0) : sink(job, cancelAtCall) {
        job.sourcePath = source.string();
        job.createZip = true;
        job.sourceParentPath = SourceParentOf(job.sourcePath);
        job.totalBytes = SizeBelow(source);
        CreateZipWorker(job, sink);
    }
    JobState job;
    CancellingSink sink;
};

constexpr int kStored = 0;
constexpr int kDeflated = 8;
const std::string kText = "a line of text that deflates well\n";

struct ExampleCase {
    const char* source;  // a file, or a folder when it ends in '/'
    const char* archive;
    std::vector<Entry> entries;
};

class PacksTheExamples : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(PacksTheExamples, IntoTheNamedArchive) {
    const auto& param = GetParam();
    TempFolder data;
    WriteFile(data / "report.txt", kText + kText);
    WriteFile(data / "README", kText);
    WriteFile(data / "three.txt", "abc");
    WriteFile(data / "photos/a.jpg", kText);
    WriteFile(data / "photos/sub/b.txt", kText);
    fs::create_directories(data / "photos/misc");
    fs::create_directories(data / "empty");

    const fs::path source = data / fs::path(param.source).parent_path().filename();
    const CreateRun run(std::string(param.source).back() == '/' ? source : data / param.source);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    EXPECT_EQ(run.job.zipPath, (data / param.archive).string());
    EXPECT_EQ(EntriesOf(data / param.archive), param.entries);
    EXPECT_TRUE(PassesUnzipTest(data / param.archive));
    EXPECT_EQ(run.job.bytesDone, run.job.totalBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PacksTheExamples,
    ::testing::Values(ExampleCase{"report.txt", "report.zip", {{"report.txt", kDeflated, false}}},
                      ExampleCase{"README", "README.zip", {{"README", kDeflated, false}}},
                      ExampleCase{"three.txt", "three.zip", {{"three.txt", kStored, false}}},
                      ExampleCase{"photos/",
                                  "photos.zip",
                                  {{"photos/", kStored, false},
                                   {"photos/a.jpg", kDeflated, false},
                                   {"photos/sub/b.txt", kDeflated, false}}},
                      ExampleCase{"empty/", "empty.zip", {{"empty/", kStored, false}}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CreateZipWorker, TakesEveryFileBreadthFirstAndNoLinkedFolder) {
    TempFolder data;
    WriteFile(data / "photos/deep/deeper/x.txt", kText);
    WriteFile(data / "photos/Makefile", kText);
    WriteFile(data / "photos/.a.cfg", kText);
    WriteFile(data / "photos/caf\u00e9.txt", kText);
    fs::create_directory_symlink(data / "photos", data / "photos/loop");
    ASSERT_EQ(::mkfifo((data / "photos/pipe").c_str(), 0644), 0);

    const CreateRun run(data / "photos");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    auto entries = EntriesOf(data / "photos.zip");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.front(), (Entry{"photos/", kStored, false}));
    EXPECT_EQ(entries.back(), (Entry{"photos/deep/deeper/x.txt", kDeflated, false}));
    const std::vector<Entry> topFiles(entries.begin() + 1, entries.end() - 1);
    EXPECT_THAT(topFiles,
                ::testing::UnorderedElementsAre(Entry{"photos/Makefile", kDeflated, false},
                                                Entry{"photos/.a.cfg", kDeflated, false},
                                                Entry{"photos/caf\u00e9.txt", kDeflated, true}));
    EXPECT_TRUE(PassesUnzipTest(data / "photos.zip"));
}

TEST(CreateZipWorker, ReplacesAnOlderFileOfTheArchiveName) {
    TempFolder data;
    WriteFile(data / "report.txt", kText);
    WriteFile(data / "report.zip", "not an archive");
    const CreateRun run(data / "report.txt");
    EXPECT_TRUE(run.job.errors.empty());
    EXPECT_EQ(EntriesOf(data / "report.zip"), (std::vector<Entry>{{"report.txt", 8, false}}));
}

TEST(CreateZipWorker, WritesZip64RecordsWhenTheCountNeedsThem) {
    TempFolder data;
    constexpr int kFiles = 65'540;  // the classic end record counts to 65,535
    fs::create_directories(data / "many");
    for (int i = 0; i < kFiles; ++i) {
        std::ofstream(data / "many" / std::to_string(i));
    }
    const CreateRun run(data / "many");
    EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
    const std::string count = OutputOf(
        "python3 -c 'import sys, zipfile; "
        "print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' '" +
        (data / "many.zip").string() + "'");
    EXPECT_EQ(count, std::to_string(kFiles + 1) + "\n");
    EXPECT_TRUE(PassesUnzipTest(data / "many.zip"));
}

// A failed or cancelled run leaves the folder as it found it: no temporary file, no broken
// archive, and an older file of the archive's name untouched.
struct FailedRunCase {
    const char* name;
    bool removeSource;
    int cancelAtCall;
    const char* errorStart;
};

class LeavesNoBrokenArchive : public ::testing::TestWithParam<FailedRunCase> {};

TEST_P(LeavesNoBrokenArchive, AndKeepsTheOlderOne) {
    const auto& param = GetParam();
    TempFolder data;
    // Larger than a file compressed whole: its pieces are compressed on every core while the
    // writer takes them, so a cancel lands in the middle of that work.
    std::string big(9 << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    WriteFile(data / "big.bin", big);
    WriteFile(data / "big.zip", "older");
    if (param.removeSource) fs::remove(data / "big.bin");

    const CreateRun run(data / "big.bin", param.cancelAtCall);
    EXPECT_EQ(run.sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_EQ(run.job.zipPath, (data / "big.zip").string());
    ASSERT_EQ(run.job.errors.size(), 1u);
    EXPECT_EQ(run.job.errors[0].rfind(param.errorStart, 0), 0u) << run.job.errors[0];
    EXPECT_EQ(ReadFile(data / "big.zip"), "older");
    const std::set<std::string> expected = param.removeSource
                                               ? std::set<std::string>{"big.zip"}
                                               : std::set<std::string>{"big.bin", "big.zip"};
    EXPECT_EQ(NamesIn(data.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LeavesNoBrokenArchive,
    ::testing::Values(FailedRunCase{"VanishedSource", true, 0,
                                    "Error trying to create Zip file.\r\nCannot"},
                      FailedRunCase{"CancelBeforeTheFile", false, 1,
                                    "Error trying to create Zip file.\r\nAction aborted."},
                      FailedRunCase{"CancelInsideTheFile", false, 4,
                                    "Error trying to create Zip file.\r\nAction aborted."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::testing
