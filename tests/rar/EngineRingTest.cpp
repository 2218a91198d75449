// Entry data crosses the ring between the job and its engine host whole and in order at every size
// around a slot's: an entry that ends exactly at a slot's end (its end comes alone, after the job
// has handed the slot back), one that ends inside a slot (the slot and the end come together and
// the slot goes back with the next request), an empty one, and many small ones in a row. Our own
// reader takes the stored entries the fixture writer makes, so each engine is forced on them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RarFixtureWriter.h"
#include "RarTestSupport.h"
#include "host/EngineProcess.h"
#include "host/EngineRegistry.h"
#include "host/EngineWire.h"
#include "rar/LibarchiveEngine.h"
#include "rar/LibunarrEngine.h"
#include "rar/Rar29Engine.h"
#include "rar/UnrarDriver.h"

namespace tarnwick::testing {
namespace {

// Bytes that differ from entry to entry and from slot to slot, so that a slot read twice, skipped
// or taken from the wrong place changes the file.
std::string Pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / wire::kSlotSize * 7 + seed * 17) % 251);
    }
    return bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Three small files, each named by how many of its data reads the engine had served when it
// moved to the entry: what the job sees of the host's reads ahead.
class CountingEngine : public Engine {
public:
    EngineOutcome NextEntry(EngineEntry& entry) override {
        if (m_entries == 3) return EngineOutcome::EndOfArchive;
        entry = {};
        entry.name = std::to_string(m_reads);
        entry.size = 3;
        m_content = Pattern(3, ++m_entries);
        m_left = 3;
        return EngineOutcome::Ok;
    }
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override {
        ++m_reads;
        got = std::min(buffer.size(), m_left);
        std::copy_n(m_content.end() - static_cast<std::ptrdiff_t>(m_left), got, buffer.data());
        m_left -= got;
        return EngineOutcome::Ok;
    }
    std::string CurrentVolume() const override { return {}; }

private:
    int m_entries = 0;
    int m_reads = 0;
    std::string m_content;
    std::size_t m_left = 0;
};
const bool kCountingEngineRegistered =
    RegisterEngine("test-counting", [](const EngineSource&) -> std::unique_ptr<Engine> {
        return std::make_unique<CountingEngine>();
    });

std::string ReadEntry(Engine& engine) {
    std::string content;
    char buffer[16];
    std::size_t got = 0;
    while (engine.ReadData(buffer, got) == EngineOutcome::Ok && got > 0)
        content.append(buffer, got);
    return content;
}

// A small file's data follows its entry unasked where the engine allows it, and an entry the job
// passes over is drained: the one after it still gets its own bytes.
TEST(EngineRingTest, ASmallFilesDataComesWithItsEntryWhereTheEngineAllowsIt) {
    ASSERT_TRUE(kCountingEngineRegistered);
    const std::atomic<bool> cancel = false;
    for (const auto entryData :
         {EngineProcess::EntryData::OnRequest, EngineProcess::EntryData::WithSmallEntries}) {
        const bool ahead = entryData == EngineProcess::EntryData::WithSmallEntries;
        SCOPED_TRACE(ahead ? "with small entries" : "on request");
        EngineProcess engine("test-counting", EngineSource{}, 64 << 20, cancel,
                             std::chrono::seconds(10), entryData);
        EngineEntry entry;
        ASSERT_EQ(engine.NextEntry(entry), EngineOutcome::Ok);
        EXPECT_EQ(entry.name, "0");
        // the first entry's data is passed over
        ASSERT_EQ(engine.NextEntry(entry), EngineOutcome::Ok);
        EXPECT_EQ(entry.name, ahead ? "2" : "0");  // one read for the bytes, one for the end
        EXPECT_EQ(ReadEntry(engine), Pattern(3, 2));
        ASSERT_EQ(engine.NextEntry(entry), EngineOutcome::Ok);
        EXPECT_EQ(ReadEntry(engine), Pattern(3, 3));
        EXPECT_EQ(engine.NextEntry(entry), EngineOutcome::EndOfArchive);
    }
}

TEST(EngineRingTest, EntriesOfEverySizeAroundASlotCrossWhole) {
    constexpr std::size_t kSlot = wire::kSlotSize;
    std::vector<FixtureEntry> entries;
    int seed = 0;
    for (const std::size_t size : {kSlot, kSlot - 1, std::size_t{0}, kSlot + 1, 3 * kSlot, 1ul}) {
        entries.push_back({"sized/" + std::to_string(size) + ".bin", Pattern(size, ++seed)});
    }
    for (int i = 0; i < 200; ++i) {
        entries.push_back({"small/" + std::to_string(i) + ".txt", Pattern(1 + i % 9, ++seed)});
    }
    const struct {
        const RarEngineKind* engine;
        RarFormat format;
    } cases[] = {{&kLibarchiveEngine, RarFormat::Rar5},
                 {&kLibunarrEngine, RarFormat::Rar3},
                 {&kRar29Engine, RarFormat::Rar3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine->name);
        TempFolder folder;
        FixtureRecipe recipe;
        recipe.format = c.format;
        recipe.entries = entries;
        JobState job;
        job.sourcePath = WriteRarFixture(recipe, folder.Path().string(), "ring").front();
        RecordingSink sink(job);
        DriverSettings settings;
        settings.engineOverride = c.engine;
        settings.stallLimit = std::chrono::seconds(10);  // a slot never handed back stalls
        UnpackRarWorkerWithSettings(job, sink, settings);
        EXPECT_TRUE(job.errors.empty()) << Joined(job.errors);
        for (const auto& entry : entries) {
            EXPECT_EQ(ReadFile(folder / entry.name), entry.content) << entry.name;
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
