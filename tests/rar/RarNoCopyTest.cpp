// Nothing but the output is created while a RAR archive unpacks: an encrypted archive is read as
// the plain archive it holds, decrypted on request, and a volume set is joined on request, both
// never written. A sink notes, at every move of the bar, every name in the destination and in
// $TMPDIR; all must be there at the end, as the volumes and the output. The fixture writer makes
// stored entries only, so the engines are forced on its archives, and compressed entries come
// from real archives whose entries the tests' encrypter encrypts.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "FixtureKinds.h"
#include "RarFixtureEncrypter.h"
#include "RarSetSplitter.h"
#include "RarTestSupport.h"
#include "TestFolders.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/Rar29Engine.h"
#include "rar/UnrarDriver.h"
#include "support/TemporaryFilesIn.h"

namespace tarnwick::testing {
namespace {

// Notes every name in the destination and in $TMPDIR at every move of the bar; cancels the job
// at the first move when asked to.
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
        for (const auto& item : fs::directory_iterator(m_destination)) seen.insert(item.path());
        for (const auto& item : fs::directory_iterator(m_tmpdir)) seen.insert(item.path());
        if (m_job.resultPath.empty()) ++movesBeforeOutput;
        if (m_cancelAtFirst) m_job.cancelRequested = true;
    }

    std::set<fs::path> seen;
    int movesBeforeOutput = 0;

private:
    JobState& m_job;
    fs::path m_destination;
    fs::path m_tmpdir;
    bool m_cancelAtFirst;
};

// Pseudo-random bytes: nothing a reader could take for a header.
std::string Noise(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

std::vector<std::string> EncryptedSet(const fs::path& folder, RarFormat format, bool split) {
    FixtureRecipe recipe;
    recipe.format = format;
    recipe.entries = {{"noise.bin", Noise(600 * 1024)}, {"hello.txt", "hello\n"}};
    recipe.password = kFixturePassword;
    recipe.encryptHeaders = true;
    recipe.volumeDataLimit = split ? 200 * 1024 : 0;
    return WriteRarFixture(recipe, folder.string(), "secret");
}

// A real archive of compressed entries, its entries encrypted (headers stay plain).
std::vector<std::string> EncryptedCompressed(const fs::path& folder, RarFormat format,
                                             const char* fixture) {
    const std::string path = (folder / fixture).string();
    EncryptRarEntries(format, (kRarFixtures / fixture).string(), path, kFixturePassword);
    return {path};
}

// The same, its one entry then split over two volumes, the second holding the last 96 bytes.
std::vector<std::string> EncryptedCompressedSet(const fs::path& folder, const char* fixture) {
    const fs::path whole = folder / "whole";
    fs::create_directory(whole);
    const auto encrypted = EncryptedCompressed(whole, RarFormat::Rar5, fixture);
    std::vector<std::string> volumes;
    for (const auto& volume : SplitIntoTwoVolumes(encrypted.front(), 96, folder)) {
        volumes.push_back(volume.string());
    }
    fs::remove_all(whole);
    return volumes;
}

struct NoCopyCase {
    const char* label;
    std::function<std::vector<std::string>(const fs::path& folder)> make;
    const char* original = nullptr;         // the shared fixture the archive holds, for comparison
    const RarEngineKind* engine = nullptr;  // forced on the set; null: the one chosen
};

std::vector<NoCopyCase> NoCopyCases() {
    return {
        {"encrypted RAR 3 set, headers too: decrypted, then joined for libunarr",
         [](const fs::path& f) { return EncryptedSet(f, RarFormat::Rar3, true); }, nullptr,
         &kLibunarrEngine},
        {"encrypted RAR 3 set, headers too: decrypted, then joined for our RAR 2.9 engine",
         [](const fs::path& f) { return EncryptedSet(f, RarFormat::Rar3, true); }, nullptr,
         &kRar29Engine},
        {"encrypted RAR 5 archive, headers too",
         [](const fs::path& f) { return EncryptedSet(f, RarFormat::Rar5, false); }, nullptr,
         &kLibarchiveEngine},
        {"encrypted RAR 5 set, headers too: decrypted, then joined",
         [](const fs::path& f) { return EncryptedSet(f, RarFormat::Rar5, true); }, nullptr,
         &kLibarchiveEngine},
        {"encrypted stored entries, RAR 3 set, our own reader",
         [](const fs::path& f) { return EncryptedSet(f, RarFormat::Rar3, true); }, nullptr},
        {"compressed RAR 5 entries, encrypted",
         [](const fs::path& f) {
             return EncryptedCompressed(f, RarFormat::Rar5, "rar5_compressed.rar");
         },
         "rar5_compressed.rar"},
        {"a compressed RAR 5 entry split over two volumes, encrypted",
         [](const fs::path& f) { return EncryptedCompressedSet(f, "rar5_compressed.rar"); },
         "rar5_compressed.rar"},
        {"compressed RAR 3 entries, encrypted, through our RAR 2.9 engine",
         [](const fs::path& f) {
             return EncryptedCompressed(f, RarFormat::Rar3, "rar_compress_normal.rar");
         },
         "rar_compress_normal.rar"},
    };
}

struct WatchedRun {
    RarExitCode code;
    std::vector<std::string> errors;
    std::vector<std::string> gone;  // names seen during the run and not there at its end
    int movesBeforeOutput;
    std::vector<int> positions;
};

WatchedRun UnpackWatching(const std::vector<std::string>& volumes, const std::string& password,
                          const RarEngineKind* engine, const fs::path& tmpdir, bool cancelAtFirst) {
    const fs::path destination = fs::path(volumes.front()).parent_path();
    JobState job;
    job.sourcePath = volumes.front();
    CopyWatchingSink sink(job, destination, tmpdir, cancelAtFirst);
    DriverSettings settings;
    settings.engineOverride = engine;
    CUnrarDriver driver(job, sink, settings);
    const RarExitCode code = driver.Run(volumes.front(), destination.string(), password);
    std::vector<std::string> gone;
    for (const auto& path : sink.seen) {
        if (!fs::exists(fs::symlink_status(path))) gone.push_back(path.string());
    }
    return {code, job.errors, gone, sink.movesBeforeOutput, sink.positions};
}

// The files the original archive holds, as our own run unpacks it.
std::map<std::string, std::string> Unpacked(const char* original, const fs::path& folder) {
    if (original == nullptr) {
        return {{"noise.bin", Noise(600 * 1024)}, {"hello.txt", "hello\n"}};
    }
    fs::create_directory(folder);
    fs::copy_file(kRarFixtures / original, folder / original);
    JobState job;
    RecordingSink sink(job);
    CUnrarDriver driver(job, sink);
    EXPECT_EQ(driver.Run((folder / original).string(), folder.string(), ""), RarExitCode::Success);
    fs::remove(folder / original);
    return FilesUnder(folder.string());
}

TEST(RarNoCopyTest, AnEncryptedArchiveUnpacksWithNothingButItsOutputCreated) {
    if (!fs::is_directory(kRarFixtures)) GTEST_SKIP() << "RAR fixtures not found";
    for (const auto& c : NoCopyCases()) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const fs::path destination = temp / "destination";
        fs::create_directory(destination);
        const TemporaryFilesIn tmpdir(temp / "tmp");
        const auto volumes = c.make(destination);
        const auto expected = Unpacked(c.original, temp / "expected");

        const WatchedRun run =
            UnpackWatching(volumes, kFixturePassword, c.engine, temp / "tmp", false);
        EXPECT_EQ(run.code, RarExitCode::Success);
        EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
        EXPECT_TRUE(run.gone.empty()) << run.gone.front();
        EXPECT_TRUE(fs::is_empty(temp / "tmp"));
        EXPECT_GT(run.movesBeforeOutput, 0);  // the bar moves while the archive is laid out
        ASSERT_FALSE(run.positions.empty());
        EXPECT_EQ(run.positions.back(), 100);  // the bar knew the sizes behind the encryption
        auto unpacked = FilesUnder(destination.string());
        for (const auto& volume : volumes) unpacked.erase(fs::path(volume).filename().string());
        EXPECT_EQ(unpacked, expected);
    }
}

TEST(RarNoCopyTest, ACancelWhileTheArchiveIsLaidOutLeavesNothingAnywhere) {
    for (const auto& c : NoCopyCases()) {
        // the writer's archives through an engine: cancelled while they are laid out
        if (c.original != nullptr || c.engine == nullptr) continue;
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const fs::path destination = temp / "destination";
        fs::create_directory(destination);
        const TemporaryFilesIn tmpdir(temp / "tmp");
        const auto volumes = c.make(destination);

        const WatchedRun run =
            UnpackWatching(volumes, kFixturePassword, c.engine, temp / "tmp", true);
        EXPECT_EQ(run.code, RarExitCode::UserStopped);
        EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
        EXPECT_TRUE(run.gone.empty()) << run.gone.front();
        EXPECT_EQ(std::distance(fs::directory_iterator(destination), {}),
                  static_cast<std::ptrdiff_t>(volumes.size()));  // the volumes only
        EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    }
}

// libunarr reads single archives only: a RAR 2.9 set is joined for it on request.
TEST(RarNoCopyTest, AJoinedSetIsReadWithoutACopy) {
    if (!fs::exists(kRarFixtures / "manifest.json")) {
        GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    }
    TempFolder temp;
    const fs::path destination = temp / "destination";
    fs::create_directory(destination);
    const TemporaryFilesIn tmpdir(temp / "tmp");
    const FixtureRecord record = ReadFixtureTable().at("rar_multivolume.part0001.rar");
    CopyVolumes(record, destination);
    std::vector<std::string> volumes;
    for (const auto& volume : record.volumes) volumes.push_back((destination / volume).string());
    const WatchedRun run = UnpackWatching(volumes, "", nullptr, temp / "tmp", false);
    EXPECT_EQ(run.code, RarExitCode::Success);
    EXPECT_TRUE(run.errors.empty()) << Joined(run.errors);
    EXPECT_TRUE(run.gone.empty()) << run.gone.front();
    EXPECT_TRUE(fs::is_empty(temp / "tmp"));
    EXPECT_EQ(fs::file_size(destination / "ppmd_lzss_conversion_test.txt"), 241647978u);
}

}  // namespace
}  // namespace tarnwick::testing
