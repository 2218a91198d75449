// A run reads each file's headers once and hands what it read on: the first-volume check, the
// survey, the volume chain, the encrypted-name scan, the decryption, the join and the engines.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "FixtureKinds.h"
#include "RarTestSupport.h"
#include "rar/RarHeaderReader.h"

namespace tarnwick::testing {
namespace {

// CountRead and Reads both take this lock, so counts added by the installed observer and the copy
// that Reads returns never touch the map at the same time.
std::mutex g_readsMutex;
// Header reads per file path; a path read twice shows 2, and a path never read is absent, which is
// why the test checks count() for each volume.
std::map<std::string, int> g_reads;

void CountRead(const std::string& path) {
    const std::lock_guard lock(g_readsMutex);
    ++g_reads[path];
}

// Counts the header reads of every file while it lives.
class HeaderReadCounter {
public:
    // Clearing before installing the observer keeps reads from an earlier case out of this case's
    // counts.
    HeaderReadCounter() {
        g_reads.clear();
        SetHeaderReadObserver(CountRead);
    }
    // Removing the observer here stops later tests from counting into g_reads; copying is deleted
    // because a copy's destructor would remove the observer early.
    ~HeaderReadCounter() { SetHeaderReadObserver(nullptr); }
    HeaderReadCounter(const HeaderReadCounter&) = delete;
    HeaderReadCounter& operator=(const HeaderReadCounter&) = delete;

    std::map<std::string, int> Reads() const {
        const std::lock_guard lock(g_readsMutex);
        return g_reads;
    }
};

// Copies the named fixture's volumes into folder and returns their full paths in the table's
// order; at() throws if the name is not in the table.
std::vector<std::string> FixtureSet(const std::string& first, const fs::path& folder) {
    const FixtureRecord record = ReadFixtureTable().at(first);
    CopyVolumes(record, folder);
    std::vector<std::string> volumes;
    for (const auto& volume : record.volumes) volumes.push_back((folder / volume).string());
    return volumes;
}

std::vector<std::string> EncryptedRar3Set(const fs::path& folder) {
    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar3;
    recipe.entries = SampleEntries();
    recipe.password = kFixturePassword;
    recipe.volumeDataLimit = 1000;
    return WriteRarFixture(recipe, folder.string(), "secret");
}

TEST(HeaderReadsTest, EachVolumeIsReadOncePerRun) {
    struct Case {
        const char* label;
        std::vector<std::string> (*make)(const fs::path& folder);
        std::string password;
        bool needsFixtures;
    } cases[] = {
        {"encrypted RAR 3 set: decrypted, then joined", EncryptedRar3Set, kFixturePassword, false},
        {"RAR 5.0 set read by libarchive",
         [](const fs::path& folder) { return FixtureSet("rar5_multiarchive.part01.rar", folder); },
         "", true},
        {"RAR 2.9 set joined for libunarr, started from its last volume",
         [](const fs::path& folder) {
             auto volumes = FixtureSet("rar_multivolume.part0001.rar", folder);
             // std::rotate moves the last path to the front, so {p1,p2,p3,p4} becomes
             // {p4,p1,p2,p3}, and the job, which starts from volumes.front(), begins at the last
             // volume.
             std::rotate(volumes.begin(), volumes.end() - 1, volumes.end());
             return volumes;
         },
         "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // GTEST_SKIP returns from the whole test, so later cases are skipped as well; the
        // encrypted case writes its own volumes and needs no fixtures.
        if (c.needsFixtures && !fs::exists(kRarFixtures / "manifest.json")) {
            GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
        }
        TempFolder temp;
        const auto volumes = c.make(temp.Path());
        // Made after the volumes are written and before the run, so only the run's own header
        // reads are counted.
        const HeaderReadCounter counter;
        const JobOutcome outcome = RunUnpackJob(volumes.front(), c.password);
        EXPECT_TRUE(outcome.errors.empty()) << Joined(outcome.errors);
        const auto reads = counter.Reads();
        for (const auto& volume : volumes) EXPECT_EQ(reads.count(volume), 1u) << volume;
        // Also covers paths outside the volume list, such as a decrypted or joined file: none may
        // be read more than once.
        for (const auto& [path, count] : reads) EXPECT_EQ(count, 1) << path;
    }
}

}  // namespace
}  // namespace tarnwick::testing
