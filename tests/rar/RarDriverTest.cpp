// The driver's three runs on real archives: error texts, survey totals and cancel.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <utility>

#include "RarFixtureWriter.h"
#include "RarSetSplitter.h"
#include "RarTestSupport.h"
#include "host/EngineRegistry.h"
#include "rar/UnrarDriver.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar5Format.h"
#include "support/CancellingSink.h"
#include "support/TemporaryFilesIn.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {
namespace {

bool HaveFixtures() {
    return fs::exists(kRarFixtures / "manifest.json");
}

// Said once, with the cause, and never taken for a damaged archive.
TEST(RarDriverTest, AnArchiveThatCannotBeOpenedIsOneLineWithItsCause) {
    TempFolder temp;
    const std::string archive = (temp.Path() / "missing.rar").string();
    const JobOutcome outcome = RunUnpackJob(archive);
    EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_EQ(outcome.errors, (std::vector<std::string>{"\nCannot open " + archive +
                                                        ": No such file or directory"}));
}

TEST(RarDriverTest, AnEmptySourceEndsAtOnce) {
    JobState job;
    RecordingSink sink(job);
    UnpackRarWorker(job, sink);
    EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(job.errors.empty());
}

// A RAR 5.0 header: CRC32, size (one byte here) and the fields.
std::string Rar5Block(std::string fields) {
    fields.insert(fields.begin(), static_cast<char>(fields.size()));
    unsigned char crc[4];
    PutLe32(crc, Crc32(reinterpret_cast<const unsigned char*>(fields.data()), fields.size()));
    return std::string(reinterpret_cast<const char*>(crc), 4) + fields;
}

// A volume named without a number is its own "next" name under the new scheme: the chain must
// see that volume as missing rather than go round it.
TEST(RarDriverTest, AVolumeWithoutANumberThatWantsANextOneReportsItMissing) {
    TempFolder temp;
    const fs::path archive = temp.Path() / "name.rar";
    {
        std::ofstream out(archive, std::ios::binary);
        out << std::string("Rar!\x1a\x07\x01\x00", 8)
            << Rar5Block({1, 0, 1})   // main header: a volume
            << Rar5Block({5, 0, 1});  // end of archive: more volumes follow
    }
    JobState job;
    job.sourcePath = archive.string();
    RecordingSink sink(job);
    {
        const Watchdog watchdog(job.cancelRequested);
        UnpackRarWorker(job, sink);
    }
    EXPECT_FALSE(job.cancelRequested);
    EXPECT_EQ(sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    const std::string missing = "\nCannot find volume " + (temp.Path() / "name.r00").string();
    EXPECT_NE(std::find(job.errors.begin(), job.errors.end(), missing), job.errors.end())
        << Joined(job.errors);
}

TEST(RarDriverTest, TheSurveyCountsASplitEntryOnceFromAnyVolume) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    const auto records = ReadFixtureTable();
    for (const char* set :
         {"rar_multivolume_single_file.part1.rar", "rar5_multiarchive.part01.rar"}) {
        SCOPED_TRACE(set);
        const FixtureRecord& record = records.at(set);
        TempFolder temp;
        CopyVolumes(record, temp.Path());
        ASSERT_EQ(RunUnpackJob(temp.Path() / record.volumes.back()).errors.size(), 0u);
        std::int64_t unpacked = 0;
        for (const auto& [name, hash] : record.files) unpacked += fs::file_size(temp.Path() / name);
        JobState job;
        RecordingSink sink(job);
        CUnrarDriver driver(job, sink);
        EXPECT_EQ(driver.SurveyTotal((temp.Path() / record.volumes.front()).string()), unpacked);
        EXPECT_TRUE(job.errors.empty());
    }
}

// A cancel during the size survey ends it early, without a message; the extraction then stops
// at its first block of data, and nothing is written.
TEST(RarDriverTest, ACancelDuringTheSurveyWritesNothing) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    TempFolder temp;
    fs::copy_file(kRarFixtures / "rar_binary_data.rar", temp.Path() / "a.rar");
    JobState job;
    job.sourcePath = (temp.Path() / "a.rar").string();
    job.cancelRequested = true;
    RecordingSink sink(job);
    CUnrarDriver driver(job, sink);
    EXPECT_EQ(driver.Run(job.sourcePath, temp.Path().string(), ""), RarExitCode::UserStopped);
    EXPECT_EQ(job.totalBytes, 0);
    EXPECT_TRUE(job.errors.empty());
    EXPECT_EQ(NamesIn(temp.Path()), std::set<std::string>{"a.rar"});
}

TEST(RarDriverTest, ACancelledRunRemovesOnlyItsUnfinishedFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    TempFolder temp;
    fs::copy_file(kRarFixtures / "rar_binary_data.rar", temp.Path() / "a.rar");
    JobState job;
    job.sourcePath = (temp.Path() / "a.rar").string();
    CancellingSink sink(job, 1);  // Cancel once the first block has arrived
    CUnrarDriver driver(job, sink);
    EXPECT_EQ(driver.Run(job.sourcePath, temp.Path().string(), ""), RarExitCode::UserStopped);
    EXPECT_TRUE(job.errors.empty());
    EXPECT_TRUE(job.currentOutputPath.empty());  // no file was finished
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 1);
}

// A RAR 2.9 set is joined into one archive for libunarr, made on request.
TEST(RarDriverTest, AJoinedSetWithoutItsLastVolumeKeepsWhatEndedBeforeAndNoTemporaryFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    const FixtureRecord record = ReadFixtureTable().at("rar_multivolume.part0001.rar");
    TempFolder temp;
    const fs::path destination = temp.Path() / "destination";
    fs::create_directory(destination);
    CopyVolumes(record, destination);
    fs::remove(destination / "rar_multivolume.part0004.rar");
    JobOutcome outcome;
    {
        const TemporaryFilesIn scratch(temp.Path() / "scratch");
        outcome = RunUnpackJob(destination / "rar_multivolume.part0001.rar");
    }
    EXPECT_TRUE(fs::is_empty(temp.Path() / "scratch"));
    EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // the entry that goes on into the missing volume is reported and removed; the one before it
    // is whole
    EXPECT_EQ(outcome.errors,
              (std::vector<std::string>{
                  "\nCannot find volume " + (destination / "rar_multivolume.part0004.rar").string(),
                  "\nLibarchiveAddingTest.html - CRC failed"}));
    EXPECT_EQ(fs::file_size(destination / "ppmd_lzss_conversion_test.txt"), 241647978u);
    EXPECT_FALSE(fs::exists(destination / "LibarchiveAddingTest.html"));
}

TEST(RarDriverTest, ACancelledJoinEndsWith255AndLeavesNoTemporaryFile) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    TempFolder temp;
    CopyVolumes(ReadFixtureTable().at("rar_multivolume.part0001.rar"), temp.Path());
    JobState job;
    job.sourcePath = (temp.Path() / "rar_multivolume.part0001.rar").string();
    job.cancelRequested = true;
    RecordingSink sink(job);
    CUnrarDriver driver(job, sink);
    {
        const TemporaryFilesIn scratch(temp.Path() / "scratch");
        EXPECT_EQ(driver.Run(job.sourcePath, temp.Path().string(), ""), RarExitCode::UserStopped);
    }
    EXPECT_TRUE(job.errors.empty());
    EXPECT_TRUE(fs::is_empty(temp.Path() / "scratch"));
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 5);  // 4 volumes, scratch
}

// An engine that only notes the volumes it was opened on, and the size of the first.
std::vector<std::string> g_openedVolumes;
std::int64_t g_firstVolumeSize = 0;
class EmptyEngine : public Engine {
public:
    EngineOutcome NextEntry(EngineEntry&) override { return EngineOutcome::EndOfArchive; }
    EngineOutcome ReadData(std::span<char>, std::size_t&) override { return EngineOutcome::Ok; }
    std::string CurrentVolume() const override { return {}; }
};
std::unique_ptr<Engine> OpenEmptyEngine(const EngineSource& set) {
    g_openedVolumes = set.volumes;
    g_firstVolumeSize = set.bytes->VolumeSize(0);
    return std::make_unique<EmptyEngine>();
}
const bool kEmptyEngineRegistered = RegisterEngine("test-empty", OpenEmptyEngine);

// The engine's traits, not its name, decide whether a set is joined for it first. A joined set is
// one volume, named as the set's first and holding them all, made on request: nothing is written.
TEST(RarDriverTest, ASetIsJoinedOnlyForAnEngineThatCannotFollowVolumes) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    ASSERT_TRUE(kEmptyEngineRegistered);
    const FixtureRecord record = ReadFixtureTable().at("rar_multivolume.part0001.rar");
    TempFolder temp;
    CopyVolumes(record, temp.Path());
    std::vector<std::string> volumes;
    for (const auto& volume : record.volumes) volumes.push_back((temp.Path() / volume).string());
    for (const bool followsVolumes : {true, false}) {
        SCOPED_TRACE(followsVolumes);
        const RarEngineKind engine = {
            "test-empty", {.rar15 = true, .rar15Solid = true, .volumeSets = followsVolumes}};
        JobState job;
        RecordingSink sink(job);
        // in this process, so that the engine's notes are seen here
        CUnrarDriver driver(job, sink,
                            {std::chrono::seconds(30), &engine, EngineIsolation::InProcess, {}});
        g_openedVolumes.clear();
        driver.Run(volumes.front(), temp.Path().string(), "");
        if (followsVolumes) {
            EXPECT_EQ(g_openedVolumes, volumes);
        } else {
            EXPECT_EQ(g_openedVolumes, std::vector<std::string>{volumes.front()});
            std::int64_t setSize = 0;
            for (const auto& volume : volumes) setSize += fs::file_size(volume);
            EXPECT_GT(g_firstVolumeSize, setSize - 4 * 1024);  // all the volumes' data
            EXPECT_LT(g_firstVolumeSize, setSize);             // one marker and main header
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), {}), 4);  // the volumes
    }
}

// libarchive 3.6 misreads a RAR 5.0 set whose last volume is 501 bytes or less; joined into one
// archive on request, the set never shows it a volume's edge.
TEST(RarDriverTest, ARar5SetWithAShortLastVolumeUnpacksWhole) {
    if (!HaveFixtures()) GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    TempFolder temp;
    const fs::path whole = temp.Path() / "whole";
    const fs::path set = temp.Path() / "set";
    fs::create_directories(whole);
    fs::create_directories(set);
    fs::copy_file(kRarFixtures / "rar5_compressed.rar", whole / "rar5_compressed.rar");
    const auto volumes = SplitIntoTwoVolumes(whole / "rar5_compressed.rar", 100, set);
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_LE(fs::file_size(volumes[1]), 300u);

    const JobOutcome fromArchive = RunUnpackJob(whole / "rar5_compressed.rar");
    const JobOutcome fromSet = RunUnpackJob(volumes[0]);
    EXPECT_TRUE(fromArchive.errors.empty()) << Joined(fromArchive.errors);
    EXPECT_TRUE(fromSet.errors.empty()) << Joined(fromSet.errors);
    ASSERT_TRUE(fs::exists(set / "test.bin"));
    EXPECT_EQ(ReadFile(set / "test.bin"), ReadFile(whole / "test.bin"));
}

// An engine that reads its first entries and then fails on the next header, as libarchive does
// on some volume sets.
std::size_t g_entriesBeforeFailure = 0;
class HeaderFailingEngine : public Engine {
public:
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (std::exchange(m_failed, m_failed || m_read == g_entriesBeforeFailure)) {
            return EngineOutcome::EndOfArchive;  // after a failure the walk ends, as libarchive's
        }
        if (m_failed) return EngineOutcome::ChecksumFailed;
        entry = {};
        entry.name = m_read++ == 0 ? "one.txt" : "two.txt";
        return EngineOutcome::Ok;
    }
    EngineOutcome ReadData(std::span<char>, std::size_t& got) override {
        got = 0;
        return EngineOutcome::Ok;
    }
    std::string CurrentVolume() const override { return {}; }

private:
    std::size_t m_read = 0;
    bool m_failed = false;
};
std::unique_ptr<Engine> OpenHeaderFailingEngine(const EngineSource&) {
    return std::make_unique<HeaderFailingEngine>();
}
const bool kHeaderFailingEngineRegistered =
    RegisterEngine("test-header-fails", OpenHeaderFailingEngine);

// An engine that cannot read an entry's header names the entry our headers list next, or the
// archive when none is left: never a placeholder.
TEST(RarDriverTest, AHeaderTheEngineCannotReadIsNamedFromOurHeaders) {
    ASSERT_TRUE(kHeaderFailingEngineRegistered);
    TempFolder temp;
    FixtureRecipe recipe;
    recipe.entries = {{"one.txt", "one\n"}, {"two.txt", "two\n"}};
    const std::string archive = WriteRarFixture(recipe, temp.Path().string(), "named").front();
    const RarEngineKind engine = {"test-header-fails", {.rar50 = true, .volumeSets = true}};
    const std::pair<std::size_t, std::string> cases[] = {
        {0, "one.txt"}, {1, "two.txt"}, {2, archive}};
    for (const auto& [entriesRead, named] : cases) {
        SCOPED_TRACE(named);
        g_entriesBeforeFailure = entriesRead;
        JobState job;
        RecordingSink sink(job);
        CUnrarDriver driver(job, sink,
                            {std::chrono::seconds(30), &engine, EngineIsolation::InProcess, {}});
        driver.Run(archive, temp.Path().string(), "");
        ASSERT_FALSE(job.errors.empty());
        EXPECT_NE(job.errors.front().find(named + " "), std::string::npos) << job.errors.front();
        EXPECT_NE(job.errors.front().find("CRC failed"), std::string::npos) << job.errors.front();
    }
}

}  // namespace
}  // namespace tarnwick::testing
