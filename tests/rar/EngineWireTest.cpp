// The frames between a job and its engine host: every field of an entry crosses intact, and a
// payload that does not decode exactly is refused, never half believed.

#include <gtest/gtest.h>

#include <string>

#include "rar/EngineWire.h"

namespace tarnwick::testing {
namespace {

TEST(EngineWireTest, EveryFieldOfAnEntryCrosses) {
    EngineEntry copy;
    copy.name = "dir/copy \xc3\xa9.txt";
    copy.kind = EntryKind::FileCopy;
    copy.linkTarget = "dir/original.txt";
    copy.size = (std::int64_t(1) << 40) + 7;
    copy.encrypted = true;
    copy.modified = EntryTime{-86'400, 999'999'999};
    EngineEntry plain;
    plain.name = "a";
    for (const EngineEntry& entry : {copy, plain}) {
        const auto decoded = wire::DecodeEntry(wire::EncodeEntry(entry));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->name, entry.name);
        EXPECT_EQ(decoded->kind, entry.kind);
        EXPECT_EQ(decoded->linkTarget, entry.linkTarget);
        EXPECT_EQ(decoded->size, entry.size);
        EXPECT_EQ(decoded->encrypted, entry.encrypted);
        ASSERT_EQ(decoded->modified.has_value(), entry.modified.has_value());
        if (entry.modified) {
            EXPECT_EQ(decoded->modified->seconds, entry.modified->seconds);
            EXPECT_EQ(decoded->modified->nanoseconds, entry.modified->nanoseconds);
        }
    }
}

TEST(EngineWireTest, AMalformedEntryIsRefused) {
    EngineEntry entry;
    entry.name = "name";
    entry.modified = EntryTime{1, 2};
    const std::string good = wire::EncodeEntry(entry);
    const std::size_t kindAt = 8 + entry.name.size();
    const std::size_t sizeAt = kindAt + 1 + 8;
    const std::size_t nanosecondsAt = good.size() - 8;
    struct Case {
        const char* what;
        std::string payload;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte left over", good + "x"},
        {"a name longer than the frame", std::string("\xff\xff\xff\x7f", 4) + good.substr(4)},
        {"an unknown kind", good},
        {"a negative size", good},
        {"nanoseconds past a second", good},
    };
    cases[4].payload[kindAt] = 9;
    cases[5].payload[sizeAt + 7] = '\x80';
    cases[6].payload.replace(nanosecondsAt, 8, std::string("\x00\xca\x9a\x3b\0\0\0\0", 8));
    for (const auto& [what, payload] : cases) {
        EXPECT_FALSE(wire::DecodeEntry(payload)) << what;
    }
    EXPECT_TRUE(wire::DecodeEntry(good));
}

TEST(EngineWireTest, OutcomesAndOpenRequestsCrossAndNothingElse) {
    EXPECT_EQ(wire::DecodeOutcome(wire::EncodeOutcome(EngineOutcome::EngineLost)),
              EngineOutcome::EngineLost);
    EXPECT_FALSE(wire::DecodeOutcome(std::string(1, '\x7f')));
    EXPECT_FALSE(wire::DecodeOutcome(""));

    VolumeSet set;
    set.volumes = {"/a/b.part1.rar", "/a/b.part2.rar"};
    set.signatureOffset = 42;
    const wire::OpenRequest open{"libunarr", 123456789, set};
    const auto decoded = wire::DecodeOpen(wire::EncodeOpen(open));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->engine, open.engine);
    EXPECT_EQ(decoded->memoryAllowance, open.memoryAllowance);
    EXPECT_EQ(decoded->set.volumes, open.set.volumes);
    EXPECT_EQ(decoded->set.signatureOffset, open.set.signatureOffset);
    std::string tooMany = wire::EncodeOpen(open);
    tooMany[8 + open.engine.size() + 16] = 3;  // three volumes announced, two sent
    EXPECT_FALSE(wire::DecodeOpen(tooMany));
}

}  // namespace
}  // namespace tarnwick::testing
