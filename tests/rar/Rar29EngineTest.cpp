// Our own RAR 2.9 engine streams a volume set: once the set is laid out (its headers read), each
// entry's data is read from the volumes as the entry is decoded, so the first file is whole
// before the last volume's data has been touched. A solid run goes on through the entries the
// job passes over (PpmdSolidRun.h: no RAR-made solid archive can be read here).

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <set>

#include "PpmdSolidRun.h"
#include "RarFixtureWriter.h"
#include "RarTestSupport.h"
#include "host/FileSourceBytes.h"
#include "rar/Rar29Engine.h"
#include "rar/RarVolumeJoin.h"

namespace tarnwick::testing {
namespace {

// The volumes' bytes, noting which volumes were read since the last Forget.
class ReadNotingBytes final : public SourceBytes {
public:
    explicit ReadNotingBytes(std::vector<std::string> volumes)
        : m_files(BytesOfFiles(std::move(volumes))) {}

    std::int64_t VolumeSize(std::size_t i) override { return m_files->VolumeSize(i); }
    std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) override {
        read.insert(i);
        return m_files->ReadAt(i, offset, buffer);
    }

    std::set<std::size_t> read;

private:
    std::shared_ptr<SourceBytes> m_files;
};

// Reads the current entry to its end: its size when the engine ends it with Ok (its CRC held).
std::int64_t ReadWholeEntry(Engine& engine) {
    std::vector<char> buffer(64 * 1024);
    std::int64_t total = 0;
    for (;;) {
        std::size_t got = 0;
        if (engine.ReadData(buffer, got) != EngineOutcome::Ok) return -1;
        if (got == 0) return total;
        total += static_cast<std::int64_t>(got);
    }
}

TEST(Rar29EngineTest, TheFirstFileOfASetIsWholeBeforeTheLastVolumeIsRead) {
    if (!fs::exists(kRarFixtures / "manifest.json")) {
        GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures;
    }
    const FixtureRecord record = ReadFixtureTable().at("rar_multivolume.part0001.rar");
    VolumeSet set;
    for (const auto& volume : record.volumes)
        set.volumes.push_back((kRarFixtures / volume).string());
    const std::size_t last = set.volumes.size() - 1;
    auto bytes = std::make_shared<ReadNotingBytes>(set.volumes);
    const std::atomic<bool> cancel = false;
    const auto joined = JoinedVolumes::Join(set, bytes, cancel);
    ASSERT_TRUE(joined);
    // as the driver does: the joined archive's headers are read before the engine starts
    const VolumeSet joinedSet{{set.volumes.front()}, 0, {ReadRarArchive(*joined, 0)}};
    ASSERT_TRUE(bytes->read.contains(last));  // the layout read every volume's headers
    bytes->read.clear();
    const auto engine = OpenRar29Engine(EngineSourceOf(joinedSet, joined));
    ASSERT_TRUE(engine);
    EngineEntry entry;
    ASSERT_EQ(engine->NextEntry(entry), EngineOutcome::Ok);
    EXPECT_EQ(entry.name, "ppmd_lzss_conversion_test.txt");  // 241 MB over the first 3 volumes
    EXPECT_EQ(ReadWholeEntry(*engine), entry.size);
    EXPECT_FALSE(bytes->read.contains(last));

    std::set<std::string> names = {entry.name};
    while (engine->NextEntry(entry) == EngineOutcome::Ok) {
        names.insert(entry.name);
        EXPECT_EQ(ReadWholeEntry(*engine), entry.size) << entry.name;
    }
    EXPECT_TRUE(bytes->read.contains(last));
    std::set<std::string> expected;
    for (const auto& [name, content] : record.files) expected.insert(name);
    expected.insert({"testdir", "testemptydir"});
    EXPECT_EQ(names, expected);
}

std::vector<std::string> WriteSolidRun(const fs::path& folder) {
    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar3;
    recipe.entries = PpmdSolidRun();
    recipe.solid = true;
    return WriteRarFixture(recipe, folder.string(), "solid");
}

// The job passes over the first entry; the engine still decodes it for the second.
TEST(Rar29EngineTest, ASolidRunGoesOnThroughAnEntryTheJobPassesOver) {
    TempFolder folder;
    const auto volumes = WriteSolidRun(folder.Path());
    const VolumeSet set{volumes, 0, {ReadRarArchive(volumes.front())}};
    const auto engine = OpenRar29Engine(EngineSourceOf(set));
    ASSERT_TRUE(engine);
    const auto entries = PpmdSolidRun();
    EngineEntry entry;
    ASSERT_EQ(engine->NextEntry(entry), EngineOutcome::Ok);
    EXPECT_EQ(entry.name, "first.txt");
    for (std::size_t i = 1; i < entries.size(); ++i) {
        ASSERT_EQ(engine->NextEntry(entry), EngineOutcome::Ok);
        EXPECT_EQ(entry.name, entries[i].name);
        std::string content(static_cast<std::size_t>(entry.size), '\0');
        std::size_t got = 0;
        ASSERT_EQ(engine->ReadData(content, got), EngineOutcome::Ok);
        EXPECT_EQ(content.substr(0, got), entries[i].content);
        EXPECT_EQ(engine->ReadData(content, got), EngineOutcome::Ok);  // its CRC holds
        EXPECT_EQ(got, 0u);
    }
    EXPECT_EQ(engine->NextEntry(entry), EngineOutcome::EndOfArchive);
}

// The whole job on the same archive, through the engine host.
TEST(Rar29EngineTest, ASolidRunUnpacksWhole) {
    TempFolder folder;
    const auto volumes = WriteSolidRun(folder.Path());
    JobState job;
    job.sourcePath = volumes.front();
    RecordingSink sink(job);
    UnpackRarWorker(job, sink);
    EXPECT_TRUE(job.errors.empty()) << Joined(job.errors);
    for (const FixtureEntry& entry : PpmdSolidRun()) {
        std::ifstream in(folder / entry.name, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), entry.content) << entry.name;
    }
}

}  // namespace
}  // namespace tarnwick::testing
