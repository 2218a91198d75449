// Every compressed RAR 2.9 entry of the shared fixtures, decoded with our own decoder and
// compared with the manifest's SHA-256 and the header's CRC32.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "rar/decode/Rar29Fixtures.h"
#include "rar/decode/Rar29TestInput.h"
#include "rar/format/ByteCodec.h"
#include "support/Sha256.h"

namespace tarnwick::testing {
namespace {

// Maps each volume name to a path under kRarFixtures, keeping the record's order so that
// ReadPackedEntries can join split entries across volumes.
std::vector<std::filesystem::path> VolumePaths(const FixtureRecord& archive) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& volume : archive.volumes) paths.push_back(kRarFixtures / volume);
    return paths;
}

// Walks the headers strictly, since asItStands defaults to false; an archive whose walk fails
// yields no entries and so counts as having none.
bool HasRar29Entries(const FixtureRecord& archive) {
    const std::vector<PackedEntry> entries = ReadPackedEntries(VolumePaths(archive));
    return std::any_of(entries.begin(), entries.end(), UsesRar29Compression);
}

// The good archives with RAR 2.9 compressed entries.
std::vector<FixtureRecord> Rar29Archives() {
    std::vector<FixtureRecord> good;
    for (auto& [first, archive] : ReadFixtureTable()) {
        // Keeps only records whose status is "ok" and in which a strict walk finds at least one
        // RAR 2.9 entry.
        if (archive.status == "ok" && HasRar29Entries(archive)) good.push_back(std::move(archive));
    }
    return good;
}

// Whether the manifest lists a file of this content in the archive.
bool ListsContent(const FixtureRecord& archive, const std::vector<std::uint8_t>& content) {
    // Hashes the decoded bytes and compares the hex digest with the second member of each listed
    // file, so a file with the same content matches whatever its name.
    const std::string hash =
        Sha256Hex({reinterpret_cast<const char*>(content.data()), content.size()});
    return std::any_of(archive.files.begin(), archive.files.end(),
                       [&](const auto& file) { return file.second == hash; });
}

class Rar29FixtureTest : public ::testing::TestWithParam<FixtureRecord> {};

TEST_P(Rar29FixtureTest, EveryCompressedEntryDecodesToItsContent) {
    const FixtureRecord& archive = GetParam();
    const std::vector<PackedEntry> entries = ReadPackedEntries(VolumePaths(archive));
    // One decoder serves every entry, and entry.solid is passed to BeginEntry, so entries are fed
    // strictly in archive order.
    rar29::Rar29Decoder decoder;
    int decodedEntries = 0;
    for (const PackedEntry& entry : entries) {
        if (!UsesRar29Compression(entry) || entry.encrypted) continue;
        SCOPED_TRACE(entry.name);
        MemoryInput input(entry.packed);
        decoder.BeginEntry(input, entry.unpackedSize, entry.solid);
        const Decoded decoded = ReadEntry(decoder);
        EXPECT_EQ(decoded.status, rar29::DecodeStatus::Ok);
        // A size mismatch ends the whole test, not just this entry, and the CRC and hash checks
        // below are then not made.
        ASSERT_EQ(decoded.content.size(), entry.unpackedSize);
        EXPECT_EQ(Crc32(decoded.content), entry.crc);
        EXPECT_TRUE(ListsContent(archive, decoded.content));
        ++decodedEntries;
    }
    // Fails an archive that passed the filter but whose qualifying entries were all skipped as
    // encrypted.
    EXPECT_GT(decodedEntries, 0);
}

// A walk that fails quietly would drop an archive from the table: these must be in it.
TEST(Rar29FixtureTableTest, HoldsTheKnownRar29Archives) {
    // With no fixture directory the table is empty, and every known name below would be reported
    // missing.
    if (!std::filesystem::is_directory(kRarFixtures))
        GTEST_SKIP() << "RAR fixtures not found at " << kRarFixtures.string();
    std::set<std::string> names;
    for (const FixtureRecord& archive : Rar29Archives()) names.insert(archive.first);
    for (const char* known : {"rar3_lowdist_reset.rar", "rar_binary_data.rar",
                              "rar_compress_best.rar", "rar_compress_normal.rar", "rar_filter.rar",
                              "rar_multi_lzss_blocks.rar", "rar_multivolume.part0001.rar",
                              "rar_ppmd_lzss_conversion.rar", "rar_sfx.exe", "rar_unicode.rar"}) {
        EXPECT_TRUE(names.contains(known)) << known;
    }
}

std::string ArchiveName(const ::testing::TestParamInfo<FixtureRecord>& info) {
    std::string name = info.param.first;
    for (char& c : name) {
        // Replaces every non-alphanumeric character with '_', so that the test name has only
        // letters, digits and underscores; "rar_sfx.exe" becomes "rar_sfx_exe".
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Rar29FixtureTest, ::testing::ValuesIn(Rar29Archives()),
                         ArchiveName);
// With an empty table the suite has no instances, and this keeps gtest from reporting that as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Rar29FixtureTest);

}  // namespace
}  // namespace tarnwick::testing
