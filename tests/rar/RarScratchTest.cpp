// The copy a run makes of its input (the decrypted archive): made beside the destination, counted
// on the progress bar, stopped by cancel, and gone at the end. Stored entries need none, encrypted
// or not: our own reader takes them from the volumes; nor does a set joined for libunarr. The
// writer makes stored entries only, so the engines are forced on its archives here to show the
// copy that compressed entries get.

#include <gtest/gtest.h>

#include <functional>

#include "FixtureKinds.h"
#include "RarTestSupport.h"
#include "TestFolders.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/UnrarDriver.h"
#include "support/TemporaryFilesIn.h"

namespace tarnwick::testing {
namespace {

// The scratch folders directly inside folder.
std::vector<std::string> ScratchFoldersIn(const fs::path& folder) {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name.find("tarnwick-scratch-") != std::string::npos) found.push_back(name);
    }
    return found;
}

// Watches the bar while no output file exists yet, that is while the copy is made; cancels the
// job at the first progress it sees when asked to.
class CopyWatchingSink : public RecordingSink {
public:
    CopyWatchingSink(JobState& job, fs::path destination, fs::path tmpdir, bool cancelAtFirst)
        : RecordingSink(job),
          m_job(job),
          m_destination(std::move(destination)),
          m_tmpdir(std::move(tmpdir)),
          m_cancelAtFirst(cancelAtFirst) {}

    void ReportProgress() override {
        RecordingSink::ReportProgress();
        if (!m_job.resultPath.empty()) return;
        ++copyProgressCalls;
        if (copyProgressCalls == 1) {
            scratchBesideDestination = ScratchFoldersIn(m_destination).size();
            scratchInTmpdir = ScratchFoldersIn(m_tmpdir).size();
            if (m_cancelAtFirst) m_job.cancelRequested = true;
        }
        if (!positions.empty()) positionDuringCopy = positions.back();
    }

    int copyProgressCalls = 0;
    std::size_t scratchBesideDestination = 0;
    std::size_t scratchInTmpdir = 0;
    int positionDuringCopy = 0;

private:
    JobState& m_job;
    fs::path m_destination;
    fs::path m_tmpdir;
    bool m_cancelAtFirst;
};

// Pseudo-random bytes: the copy of a stored entry is then as large as its output.
std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The volumes of the set, first first, written or copied into folder.
using MakeSet = std::function<std::vector<std::string>(const fs::path& folder)>;

std::vector<std::string> EncryptedSet(const fs::path& folder, RarFormat format) {
    FixtureRecipe recipe;
    recipe.format = format;
    recipe.entries = {{"noise.bin", Noise(600 * 1024)}, {"hello.txt", "hello\n"}};
    recipe.password = kFixturePassword;
    recipe.encryptHeaders = true;
    recipe.volumeDataLimit = format == RarFormat::Rar3 ? 200 * 1024 : 0;
    return WriteRarFixture(recipe, folder.string(), "secret");
}

struct ScratchCase {
    const char* label;
    MakeSet make;
    std::string password;
    const RarEngineKind* engine = nullptr;  // forced on the set; null: the one chosen
};

std::vector<ScratchCase> ScratchCases() {
    return {
        {"encrypted RAR 3 set, decrypted then joined",
         [](const fs::path& folder) { return EncryptedSet(folder, RarFormat::Rar3); },
         kFixturePassword, &kLibunarrEngine},
        {"encrypted RAR 5 archive",
         [](const fs::path& folder) { return EncryptedSet(folder, RarFormat::Rar5); },
         kFixturePassword, &kLibarchiveEngine},
    };
}

struct CopyRun {
    RarExitCode code;
    std::vector<std::string> errors;
    int copyProgressCalls;
    std::size_t scratchBesideDestination;
    std::size_t scratchInTmpdir;
    int positionDuringCopy;
};

CopyRun UnpackWatchingTheCopy(const std::string& firstVolume, const ScratchCase& c,
                              const fs::path& tmpdir, bool cancelAtFirst) {
    const fs::path destination = fs::path(firstVolume).parent_path();
    const std::string& password = c.password;
    JobState job;
    job.sourcePath = firstVolume;
    CopyWatchingSink sink(job, destination, tmpdir, cancelAtFirst);
    DriverSettings settings;
    settings.engineOverride = c.engine;
    CUnrarDriver driver(job, sink, settings);
    const RarExitCode code = driver.Run(firstVolume, destination.string(), password);
    return {code,
            job.errors,
            sink.copyProgressCalls,
            sink.scratchBesideDestination,
            sink.scratchInTmpdir,
            sink.positionDuringCopy};
}

TEST(RarScratchTest, TheCopyGoesBesideTheDestinationMovesTheBarAndLeavesNothing) {
    for (const auto& c : ScratchCases()) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const fs::path destination = temp / "destination";
        fs::create_directory(destination);
        const TemporaryFilesIn tmpdir(temp / "tmp");
        const auto volumes = c.make(destination);

        const CopyRun run = UnpackWatchingTheCopy(volumes.front(), c, temp / "tmp", false);
        EXPECT_EQ(run.code, RarExitCode::Success);
        EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
        EXPECT_GT(run.copyProgressCalls, 1);
        EXPECT_EQ(run.scratchBesideDestination, 1u);
        EXPECT_EQ(run.scratchInTmpdir, 0u);
        if (!c.password.empty()) {
            // the stored entries' copy is as large as their output: the bar is well on before
            // the first file is written
            EXPECT_GE(run.positionDuringCopy, 25);
        }
        EXPECT_TRUE(ScratchFoldersIn(destination).empty());
        EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    }
}

TEST(RarScratchTest, ACancelDuringTheCopyLeavesNothingAnywhere) {
    for (const auto& c : ScratchCases()) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const fs::path destination = temp / "destination";
        fs::create_directory(destination);
        const TemporaryFilesIn tmpdir(temp / "tmp");
        const auto volumes = c.make(destination);

        const CopyRun run = UnpackWatchingTheCopy(volumes.front(), c, temp / "tmp", true);
        EXPECT_EQ(run.code, RarExitCode::UserStopped);
        EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
        EXPECT_EQ(run.scratchBesideDestination, 1u);
        EXPECT_EQ(std::distance(fs::directory_iterator(destination), {}),
                  static_cast<std::ptrdiff_t>(volumes.size()));  // the volumes only
        EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    }
}

// Counts, at every move of the bar, the scratch folders beside the destination and in $TMPDIR.
class ScratchCountingSink : public RecordingSink {
public:
    ScratchCountingSink(JobState& job, fs::path destination, fs::path tmpdir)
        : RecordingSink(job), m_destination(std::move(destination)), m_tmpdir(std::move(tmpdir)) {}

    void ReportProgress() override {
        RecordingSink::ReportProgress();
        mostScratch = std::max(mostScratch, ScratchFoldersIn(m_destination).size() +
                                                ScratchFoldersIn(m_tmpdir).size());
    }

    std::size_t mostScratch = 0;

private:
    fs::path m_destination;
    fs::path m_tmpdir;
};

TEST(RarScratchTest, EncryptedStoredEntriesAreReadWithoutACopy) {
    for (const RarFormat format : {RarFormat::Rar3, RarFormat::Rar5}) {
        SCOPED_TRACE(format == RarFormat::Rar3 ? "RAR 3" : "RAR 5");
        TempFolder temp;
        const fs::path destination = temp / "destination";
        fs::create_directory(destination);
        const TemporaryFilesIn tmpdir(temp / "tmp");
        const auto volumes = EncryptedSet(destination, format);
        JobState job;
        ScratchCountingSink sink(job, destination, temp / "tmp");
        CUnrarDriver driver(job, sink);
        EXPECT_EQ(driver.Run(volumes.front(), destination.string(), kFixturePassword),
                  RarExitCode::Success);
        EXPECT_TRUE(job.errors.empty()) << Joined(job.errors);
        EXPECT_EQ(sink.mostScratch, 0u);
        ASSERT_FALSE(sink.positions.empty());
        EXPECT_EQ(sink.positions.back(), 100);  // the bar knew the sizes behind the encryption
        EXPECT_EQ(ReadAll((destination / "noise.bin").string()), Noise(600 * 1024));
    }
}

// libunarr reads single archives only: a RAR 2.9 set is joined for it on request, with nothing
// written beside the destination or in $TMPDIR while it unpacks.
TEST(RarScratchTest, AJoinedSetIsReadWithoutACopy) {
    if (!fs::exists(kRarFixtures / "manifest.json")) {
        GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    }
    TempFolder temp;
    const fs::path destination = temp / "destination";
    fs::create_directory(destination);
    const TemporaryFilesIn tmpdir(temp / "tmp");
    const FixtureRecord record = ReadFixtureTable().at("rar_multivolume.part0001.rar");
    CopyVolumes(record, destination);
    JobState job;
    ScratchCountingSink sink(job, destination, temp / "tmp");
    CUnrarDriver driver(job, sink);
    EXPECT_EQ(driver.Run((destination / record.volumes.front()).string(), destination.string(), ""),
              RarExitCode::Success);
    EXPECT_TRUE(job.errors.empty()) << Joined(job.errors);
    EXPECT_EQ(sink.mostScratch, 0u);
    EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    EXPECT_EQ(fs::file_size(destination / "ppmd_lzss_conversion_test.txt"), 241647978u);
}

}  // namespace
}  // namespace tarnwick::testing
