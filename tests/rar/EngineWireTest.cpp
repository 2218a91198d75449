// The frames between a job and its engine host: every field of an entry crosses intact, a
// payload that does not decode exactly is refused, never half believed, and two frames written
// together arrive as the same two frames.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "host/EngineWire.h"
#include "rar/RarEngine.h"

namespace tarnwick::testing {
namespace {

// Two entries go through EncodeEntry and DecodeEntry: one with every field away from its default
// (a name with non-ASCII bytes, a size past 32 bits, a time before the epoch), and one with only a
// name, so defaults and an absent time must cross too.
TEST(EngineWireTest, EveryFieldOfAnEntryCrosses) {
    EngineEntry copy;
    copy.name = "dir/copy \xc3\xa9.txt";
    copy.kind = EntryKind::FileCopy;
    copy.linkTarget = "dir/original.txt";
    // 2^40 + 7 needs more than 32 bits, so a size cut to 32 bits on the way would come back as 7.
    copy.size = (std::int64_t(1) << 40) + 7;
    copy.encrypted = true;
    // A negative seconds count with nanoseconds at 999,999,999, the largest value a second holds;
    // the next test shows that one past it is refused.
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
        // The plain entry has no time, so presence is compared first and the fields are read only
        // when there is one.
        ASSERT_EQ(decoded->modified.has_value(), entry.modified.has_value());
        if (entry.modified) {
            EXPECT_EQ(decoded->modified->seconds, entry.modified->seconds);
            EXPECT_EQ(decoded->modified->nanoseconds, entry.modified->nanoseconds);
        }
    }
}

// Each case breaks the good payload in one way, so a refusal points at that one flaw; the offsets
// follow the layout the test assumes, an 8-byte lead before the name and the kind byte right after
// it.
TEST(EngineWireTest, AMalformedEntryIsRefused) {
    EngineEntry entry;
    entry.name = "name";
    entry.modified = EntryTime{1, 2};
    const std::string good = wire::EncodeEntry(entry);
    // For the name "name" the kind byte sits at 8 + 4 = 12, and the size starts after it and 8
    // more bytes, at 21.
    const std::size_t kindAt = 8 + entry.name.size();
    const std::size_t sizeAt = kindAt + 1 + 8;
    // The nanoseconds are the payload's last 8 bytes, which is why this entry is given a time.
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
    // 9 is taken as a kind the decoder does not know.
    cases[4].payload[kindAt] = 9;
    // Setting the high bit of the size's eighth byte is what this case takes as a negative size.
    cases[5].payload[sizeAt + 7] = '\x80';
    cases[6].payload.replace(nanosecondsAt, 8, std::string("\x00\xca\x9a\x3b\0\0\0\0", 8));
    for (const auto& [what, payload] : cases) {
        EXPECT_FALSE(wire::DecodeEntry(payload)) << what;
    }
    // The unbroken payload must still decode, or every refusal above would prove nothing.
    EXPECT_TRUE(wire::DecodeEntry(good));
}

TEST(EngineWireTest, OutcomesAndOpenRequestsCrossAndNothingElse) {
    EXPECT_EQ(wire::DecodeOutcome(wire::EncodeOutcome(EngineOutcome::EngineLost)),
              EngineOutcome::EngineLost);
    // One byte that names no outcome, and an empty payload, are both refused.
    EXPECT_FALSE(wire::DecodeOutcome(std::string(1, '\x7f')));
    EXPECT_FALSE(wire::DecodeOutcome(""));

    EngineSource source;
    source.volumes = {"/a/b.part1.rar", "/a/b.part2.rar"};
    // The headers hold a NUL and a high byte; the explicit length 15 keeps the leading NUL, which
    // an encoding that stops at NUL would drop.
    source.formatHeaders = std::string("\0format's own\xff", 15);
    // The volume sizes include -1, so a negative size must cross as it is.
    const wire::OpenRequest open{"libunarr", 123456789, source, {1 << 20, -1}, true};
    const auto decoded = wire::DecodeOpen(wire::EncodeOpen(open));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->engine, open.engine);
    EXPECT_EQ(decoded->memoryAllowance, open.memoryAllowance);
    EXPECT_EQ(decoded->source.volumes, open.source.volumes);
    EXPECT_EQ(decoded->source.formatHeaders, open.source.formatHeaders);
    EXPECT_EQ(decoded->volumeSizes, open.volumeSizes);
    EXPECT_TRUE(decoded->dataWithEntry);
    std::string tooMany = wire::EncodeOpen(open);
    // Past the engine name's 8-byte lead and the 8-byte memory allowance lies the volume count;
    // saying three while two follow must fail, not read past the end.
    tooMany[8 + open.engine.size() + 8] = 3;  // three volumes announced, two sent
    EXPECT_FALSE(wire::DecodeOpen(tooMany));
}

// The host reads its volumes from the job: a request it may make, and an answer that says
// exactly how many bytes came, or that the read failed.
TEST(EngineWireTest, ByteRequestsAndTheirAnswersCrossAndNothingElse) {
    // Volume 2, an offset past 32 bits and a length of 1000.
    const wire::ByteRequest asked{2, (std::int64_t(1) << 40) + 3, 1000};
    const auto request = wire::DecodeByteRequest(wire::EncodeByteRequest(asked));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->volume, 2u);
    EXPECT_EQ(request->offset, asked.offset);
    EXPECT_EQ(request->length, 1000u);
    // Zero and one past kLongestByteRequest are refused, so a valid length runs from 1 to
    // kLongestByteRequest.
    for (const std::uint32_t length : {0u, std::uint32_t(wire::kLongestByteRequest + 1)}) {
        EXPECT_FALSE(wire::DecodeByteRequest(wire::EncodeByteRequest({0, 0, length}))) << length;
    }
    EXPECT_FALSE(wire::DecodeByteRequest(wire::EncodeByteRequest({0, -1, 1})));
    EXPECT_FALSE(wire::DecodeByteRequest(wire::EncodeByteRequest(asked) + "x"));

    // DecodeBytes takes the length that was asked for, here 3; the outer result is empty for a
    // malformed payload, the inner one empty for a read the answer reports as failed.
    const std::string abc = wire::EncodeBytes(std::string_view("abc"));
    const auto bytes = wire::DecodeBytes(abc, 3);  // a view into abc
    ASSERT_TRUE(bytes && *bytes);
    EXPECT_EQ(**bytes, "abc");
    const auto failed = wire::DecodeBytes(wire::EncodeBytes(std::nullopt), 3);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(*failed);
    // More bytes than asked for are refused, even though the payload itself is well formed.
    EXPECT_FALSE(wire::DecodeBytes(wire::EncodeBytes(std::string_view("abcd")), 3));
    EXPECT_FALSE(wire::DecodeBytes("", 3));
    EXPECT_FALSE(wire::DecodeBytes(std::string("\0x", 2), 3));
    EXPECT_FALSE(wire::DecodeBytes(std::string("\2", 1), 3));
}

// The host reads no headers itself: what the engines take from ours must cross whole, as the
// source's format headers.
TEST(EngineWireTest, ASourceCarriesEveryVolumesHeaders) {
    // Every header field is set away from its default, so one that EngineSourceOf or VolumeSetOf
    // leaves out shows up as a mismatch.
    RarEntryHeader entry;
    entry.headerOffset = 7;
    entry.name = "dir/caf\xc3\xa9.txt";
    entry.storedName = "dir\\caf\x82.txt";
    entry.unpackedSize = 1 << 20;
    entry.version = 29;
    entry.dictionarySize = 4 << 20;
    entry.kind = EntryKind::FileCopy;
    entry.linkTarget = "original.txt";
    entry.modified = EntryTime{-5, 999'999'999};
    entry.continuesInNext = true;
    entry.dosTime = 0x5a2b3c4d;
    entry.dataOffset = (std::int64_t(1) << 33) + 5;
    entry.packedSize = (std::int64_t(1) << 35) + 9;
    entry.method = 0x35;
    entry.crc32 = 0xdeadbeef;
    entry.solid = true;
    RarArchiveInfo info;
    info.opened = true;
    info.format = RarFormat::Rar50;
    info.signatureOffset = 3;
    info.volume = true;
    info.headerDamaged = true;
    info.entries = {entry, RarEntryHeader{}};
    info.streamEdits = {{100, 20, "replacement"}};
    VolumeSet set;
    set.volumes = {"/a/b.part1.rar", "/a/b.part2.rar"};
    set.signatureOffset = 42;
    set.headers = {info, RarArchiveInfo{}};

    const EngineSource source = EngineSourceOf(set);
    const auto decoded = VolumeSetOf(source);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->volumes, set.volumes);
    EXPECT_EQ(decoded->signatureOffset, 42);
    ASSERT_EQ(decoded->headers.size(), 2u);
    const RarArchiveInfo& got = decoded->headers[0];
    EXPECT_TRUE(got.opened && got.volume && got.headerDamaged);
    // Flags never set must come back false, not carried over from a neighbouring field.
    EXPECT_FALSE(got.firstVolume || got.solid || got.hasNextVolume);
    EXPECT_EQ(got.format, RarFormat::Rar50);
    EXPECT_EQ(got.signatureOffset, 3);
    ASSERT_EQ(got.entries.size(), 2u);
    const RarEntryHeader& first = got.entries[0];
    EXPECT_EQ(first.headerOffset, entry.headerOffset);
    EXPECT_EQ(first.name, entry.name);
    EXPECT_EQ(first.storedName, entry.storedName);
    EXPECT_EQ(first.unpackedSize, entry.unpackedSize);
    EXPECT_EQ(first.version, entry.version);
    EXPECT_EQ(first.dictionarySize, entry.dictionarySize);
    EXPECT_EQ(first.kind, EntryKind::FileCopy);
    EXPECT_EQ(first.linkTarget, entry.linkTarget);
    ASSERT_TRUE(first.modified);
    EXPECT_EQ(first.modified->seconds, -5);
    EXPECT_EQ(first.modified->nanoseconds, 999'999'999);
    EXPECT_TRUE(first.continuesInNext);
    EXPECT_FALSE(first.encrypted || first.continuedFromPrevious);
    EXPECT_EQ(first.dosTime, entry.dosTime);
    EXPECT_EQ(first.dataOffset, entry.dataOffset);
    EXPECT_EQ(first.packedSize, entry.packedSize);
    EXPECT_EQ(first.method, entry.method);
    EXPECT_EQ(first.crc32, entry.crc32);
    EXPECT_TRUE(first.solid);
    // The second entry is default, so this and the empty time show defaults cross too.
    EXPECT_FALSE(got.entries[1].solid);
    EXPECT_FALSE(got.entries[1].modified);
    ASSERT_EQ(got.streamEdits.size(), 1u);
    EXPECT_EQ(got.streamEdits[0].offset, 100);
    EXPECT_EQ(got.streamEdits[0].size, 20);
    EXPECT_EQ(got.streamEdits[0].replacement, "replacement");
    EXPECT_EQ(decoded->headers[1].entries.size(), 0u);

    // Cuts of 1, 8, 15 and so on bytes from the end must each make VolumeSetOf fail rather than
    // return a partial set.
    for (std::size_t cut = 1; cut < source.formatHeaders.size(); cut += 7) {
        EngineSource cutShort = source;
        cutShort.formatHeaders.resize(source.formatHeaders.size() - cut);
        EXPECT_FALSE(VolumeSetOf(cutShort)) << cut;
    }
    // A source with fewer volumes than its headers describe is refused.
    EngineSource oneVolumeShort = source;
    oneVolumeShort.volumes.pop_back();
    EXPECT_FALSE(VolumeSetOf(oneVolumeShort));
}

// The same two frames are sent once by two WriteFrame calls and once by WriteFramePair; the
// receiver must see identical bytes both times.
TEST(EngineWireTest, AFramePairArrivesAsTheTwoFramesWrittenOneByOne) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const std::string slot = wire::EncodeSlot({0, 17});
    const std::string outcome = wire::EncodeOutcome(EngineOutcome::ChecksumFailed);
    const auto data = static_cast<std::uint8_t>(wire::Reply::Data);
    const auto end = static_cast<std::uint8_t>(wire::Reply::Outcome);
    ASSERT_TRUE(wire::WriteFrame(ends[0], data, slot));
    ASSERT_TRUE(wire::WriteFrame(ends[0], end, outcome));
    ASSERT_TRUE(wire::WriteFramePair(ends[0], {data, slot}, {end, outcome}));
    // One pair is two headers plus the slot and outcome payloads; MSG_WAITALL reads both copies at
    // once.
    const std::size_t pair = 2 * wire::kFrameHeader + slot.size() + outcome.size();
    std::string got(2 * pair, '\0');
    ASSERT_EQ(::recv(ends[1], got.data(), got.size(), MSG_WAITALL),
              static_cast<ssize_t>(got.size()));
    EXPECT_EQ(got.substr(pair), got.substr(0, pair));
    // A frame's first byte is its kind, so the second frame's kind sits right after the first
    // frame's header and slot payload.
    EXPECT_EQ(got[0], static_cast<char>(data));
    EXPECT_EQ(got[wire::kFrameHeader + slot.size()], static_cast<char>(end));
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace tarnwick::testing
