// Damaged and hostile RAR 2.9 streams: each ends, and ends in an error or in content whose CRC
// differs, never in a crash or a hang. Also the decoder's contract around damage: reads in any
// pieces, a failing input, and a solid entry without the one before it.

#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "rar/decode/Rar29Fixtures.h"
#include "rar/decode/Rar29TestInput.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar3Format.h"

namespace tarnwick::testing {
namespace {

using rar29::DecodeStatus;

// The first RAR 2.9 compressed entry of a fixture archive.
std::optional<PackedEntry> FirstEntryOf(const std::string& archive) {
    // Stored and encrypted entries are skipped; moving the entry out is fine because the list is a
    // temporary that lives only for the loop.
    for (PackedEntry& entry : ReadPackedEntries({kRarFixtures / archive})) {
        if (UsesRar29Compression(entry) && !entry.encrypted) return std::move(entry);
    }
    return std::nullopt;
}

// Any one of a non-Ok status, a wrong size or a CRC mismatch counts as the damage being caught.
bool DecodesRight(const Decoded& decoded, const PackedEntry& entry) {
    return decoded.status == DecodeStatus::Ok && decoded.content.size() == entry.unpackedSize &&
           Crc32(decoded.content) == entry.crc;
}

// A fresh, non-solid decoder each time, so no state from an earlier decode can mask or cause a
// failure.
Decoded DecodeAlone(const PackedEntry& entry, const std::vector<std::uint8_t>& packed) {
    rar29::Rar29Decoder decoder;
    MemoryInput input(packed);
    decoder.BeginEntry(input, entry.unpackedSize, false);
    return ReadEntry(decoder);
}

const std::string kNoFixtures = "RAR fixtures not found at " + kRarFixtures.string();

// LZ streams with new tables, low-distance repeats, E8E9 and delta filters, and a PPMd stream.
const char* const kGoodStreams[] = {"rar3_lowdist_reset.rar", "rar_filter.rar",
                                    "rar_multi_lzss_blocks.rar", "rar_binary_data.rar",
                                    "rar_compress_best.rar"};

TEST(Rar29DamageTest, HostileFixturesEndInAnErrorOrAWrongCrc) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    const char* const hostile[] = {"rar_invalid1.rar", "rar_unbound_staticdata.rar",
                                   "rar_ppmd_use_after_free.rar", "rar_ppmd_use_after_free2.rar"};
    for (const char* archive : hostile) {
        // Counting decoded entries makes an archive that yields no compressed entry fail instead
        // of passing with no checks.
        int decoded = 0;
        // One decoder per archive, so a solid entry continues from the entry decoded before it.
        rar29::Rar29Decoder decoder;
        for (const PackedEntry& entry : ReadPackedEntries({kRarFixtures / archive}, true)) {
            // Decoded as RAR 2.9 whatever version the damaged header names, as libarchive does.
            if (entry.method == rar3::kStoredMethod) continue;
            SCOPED_TRACE(std::string(archive) + ": " + entry.name);
            MemoryInput input(entry.packed);
            decoder.BeginEntry(input, entry.unpackedSize, entry.solid);
            EXPECT_FALSE(DecodesRight(ReadEntry(decoder), entry));
            ++decoded;
        }
        EXPECT_GT(decoded, 0) << "no compressed entry found in " << archive;
    }
}

TEST(Rar29DamageTest, CutStreamsEndUnexpectedlyOrWrong) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    for (const char* archive : kGoodStreams) {
        const auto entry = FirstEntryOf(archive);
        ASSERT_TRUE(entry) << archive;
        // Even 90% of a stream must not end Ok, and must give less than the whole entry; 0.0
        // leaves an empty input.
        for (const double kept : {0.0, 0.001, 0.25, 0.5, 0.9}) {
            SCOPED_TRACE(std::string(archive) + " kept " + std::to_string(kept));
            std::vector<std::uint8_t> packed = entry->packed;
            // Example: 10000 packed bytes kept at 0.25 leave the first 2500.
            packed.resize(static_cast<std::size_t>(double(packed.size()) * kept));
            const Decoded decoded = DecodeAlone(*entry, packed);
            EXPECT_NE(decoded.status, DecodeStatus::Ok);
            EXPECT_LT(decoded.content.size(), entry->unpackedSize);
        }
    }
}

TEST(Rar29DamageTest, FlippedBitsEndInAnErrorOrAWrongCrc) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    for (const char* archive : kGoodStreams) {
        const auto entry = FirstEntryOf(archive);
        ASSERT_TRUE(entry) << archive;
        for (const double where : {0.0, 0.0005, 0.01, 0.2, 0.4, 0.6, 0.8}) {
            SCOPED_TRACE(std::string(archive) + " flipped at " + std::to_string(where));
            std::vector<std::uint8_t> packed = entry->packed;
            const auto at = static_cast<std::size_t>(double(packed.size()) * where);
            // Example: 2000 packed bytes at 0.4 hit byte 800, and 800 % 8 = 0 flips its lowest
            // bit.
            packed[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
            EXPECT_FALSE(DecodesRight(DecodeAlone(*entry, packed), *entry));
        }
    }
}

// Damage anywhere, as a fuzzer would make it: each decode ends, never gives more than the
// entry's size, and says Ok only with all of it.
TEST(Rar29DamageTest, RandomDamageEndsWithinTheEntrysSize) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    // A fixed seed makes every damaged stream repeat; the one engine is shared by all archives, so
    // the streams depend on their order in kGoodStreams.
    std::mt19937 random(29);
    for (const char* archive : kGoodStreams) {
        const auto entry = FirstEntryOf(archive);
        ASSERT_TRUE(entry) << archive;
        for (int round = 0; round < 20; ++round) {
            std::vector<std::uint8_t> packed = entry->packed;
            std::uniform_int_distribution<std::size_t> place(0, packed.size() - 1);
            // Rounds overwrite 1 to 4 bytes (round 6: 6 % 4 + 1 = 3); a new byte may equal the old
            // one, which is why this test asks for no failure, only bounded output.
            for (int hit = 0; hit <= round % 4; ++hit) {
                packed[place(random)] = static_cast<std::uint8_t>(random());
            }
            SCOPED_TRACE(std::string(archive) + " round " + std::to_string(round));
            const Decoded decoded = DecodeAlone(*entry, packed);
            EXPECT_LE(decoded.content.size(), entry->unpackedSize);
            if (decoded.status == DecodeStatus::Ok) {
                EXPECT_EQ(decoded.content.size(), entry->unpackedSize);
            }
        }
    }
}

TEST(Rar29DamageTest, AnyReadPiecesGiveTheSameContent) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    const auto entry = FirstEntryOf("rar_filter.rar");  // a filtered block across the pieces
    ASSERT_TRUE(entry);
    const Decoded whole = DecodeAlone(*entry, entry->packed);
    ASSERT_TRUE(DecodesRight(whole, *entry));
    struct Pieces {
        std::size_t in, out;
    };
    // in goes to MemoryInput and out to ReadEntry; sizes such as 4099 and 65537 put the piece
    // boundaries at uneven places in the stream.
    for (const Pieces pieces : {Pieces{1, 1}, Pieces{7, 4099}, Pieces{5000, 65537}}) {
        rar29::Rar29Decoder decoder;
        MemoryInput input(entry->packed, pieces.in);
        decoder.BeginEntry(input, entry->unpackedSize, false);
        const Decoded decoded = ReadEntry(decoder, pieces.out);
        EXPECT_EQ(decoded.status, DecodeStatus::Ok);
        EXPECT_TRUE(decoded.content == whole.content) << pieces.in << "/" << pieces.out;
    }
}

TEST(Rar29DamageTest, AFailingInputIsReportedAndTheNextEntryStartsClean) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    const auto entry = FirstEntryOf("rar_multi_lzss_blocks.rar");
    ASSERT_TRUE(entry);
    rar29::Rar29Decoder decoder;
    // The extra arguments to MemoryInput make the input fail partway, at half the packed size, and
    // the decode must report ReadFailed rather than Corrupt.
    MemoryInput failing(entry->packed, 1000, entry->packed.size() / 2);
    decoder.BeginEntry(failing, entry->unpackedSize, false);
    EXPECT_EQ(ReadEntry(decoder).status, DecodeStatus::ReadFailed);

    // A solid entry cannot go on from a failed one; a non-solid one starts afresh.
    MemoryInput again(entry->packed);
    decoder.BeginEntry(again, entry->unpackedSize, true);
    EXPECT_EQ(ReadEntry(decoder).status, DecodeStatus::ReadFailed);
    MemoryInput fresh(entry->packed);
    // A non-solid BeginEntry must clear the failure, so the same decoder then decodes the entry
    // completely.
    decoder.BeginEntry(fresh, entry->unpackedSize, false);
    EXPECT_TRUE(DecodesRight(ReadEntry(decoder), *entry));
}

TEST(Rar29DamageTest, ASolidEntryAfterAnUnfinishedOneIsCorrupt) {
    if (!std::filesystem::is_directory(kRarFixtures)) GTEST_SKIP() << kNoFixtures;
    const auto entry = FirstEntryOf("rar_multi_lzss_blocks.rar");
    ASSERT_TRUE(entry);
    rar29::Rar29Decoder decoder;
    MemoryInput first(entry->packed);
    decoder.BeginEntry(first, entry->unpackedSize, false);
    // Reading only the first 100 bytes leaves the first entry unfinished.
    std::vector<std::uint8_t> some(100);
    std::size_t got = 0;
    ASSERT_EQ(decoder.Read(some, got), DecodeStatus::Ok);
    MemoryInput second(entry->packed);
    decoder.BeginEntry(second, entry->unpackedSize, true);
    // Unlike after a failed input, a solid entry after an unfinished one reports Corrupt.
    EXPECT_EQ(ReadEntry(decoder).status, DecodeStatus::Corrupt);
}

}  // namespace
}  // namespace tarnwick::testing
