// Stored RAR entries read by our own reader: sets made by the tests' fixture writer at the edges
// where an entry meets a volume's end, encrypted data and headers, both checksums; a damaged
// entry fails its checksum by name, and a volume that is cut short or missing is named.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FixtureKinds.h"
#include "RarTestSupport.h"
#include "TestFolders.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::FixtureEntry;
using testing::FixtureRecipe;
using testing::RarFormat;
using testing::ScratchFolder;

// The per-volume data limit handed to the writer; entry sizes below are written as multiples of
// it, so 2 * kVolumeData fills exactly two volumes and 2 * kVolumeData - 1 stops one byte short of
// the second volume's end.
constexpr std::size_t kVolumeData = 1000000;

// Bytes that never repeat within a volume, so a slice read from the wrong place shows.
std::string Content(std::size_t size, unsigned seed) {
    std::string content(size, '\0');
    // The seed is spread by a multiplication, so seeds 1, 2 and 3 each start their own sequence;
    // the linear congruential step then yields one byte per position.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : content) {
        state = state * 1664525u + 1013904223u;
        // Only the top 8 bits are kept, because the low bits of a power-of-two-modulus generator
        // repeat with short periods.
        byte = static_cast<char>(state >> 24);
    }
    return content;
}

// One parameter of StoredRead: the label names the test instance, and the recipe goes unchanged to
// the fixture writer.
struct StoredCase {
    std::string label;
    FixtureRecipe recipe;
    bool unarReads = true;  // unar derives other RAR 3.x keys than RAR and cannot open those
};

// Googletest finds this through argument-dependent lookup and prints the case by its label in
// failure messages, rather than as raw bytes.
void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << c.label;
}

// Each set holds a large entry in a subfolder that crosses volume ends, followed by a small one,
// so a misread at the large entry's end shows up in the small one. An empty password leaves the
// set unencrypted.
StoredCase Case(std::string label, RarFormat format, std::size_t bigSize, std::string password = {},
                bool encryptHeaders = false) {
    FixtureRecipe recipe;
    recipe.format = format;
    recipe.entries = {{"film/part.bin", Content(bigSize, 1)}, {"after.txt", "after\n"}};
    recipe.password = std::move(password);
    recipe.encryptHeaders = encryptHeaders;
    recipe.volumeDataLimit = kVolumeData;
    // For example, rar3_encrypted_data gives false, so only our reader checks it, while
    // rar5_encrypted_data is still compared against unar.
    const bool unarReads = format == RarFormat::Rar5 || recipe.password.empty();
    return {std::move(label), std::move(recipe), unarReads};
}

std::vector<StoredCase> StoredCases() {
    const auto rar5 = RarFormat::Rar5;
    const auto rar3 = RarFormat::Rar3;
    const std::string password = testing::kFixturePassword;
    std::vector<StoredCase> cases = {
        Case("rar5_ends_at_volume_end", rar5, 2 * kVolumeData),
        Case("rar5_ends_at_fourth_volume_end", rar5, 4 * kVolumeData),
        Case("rar5_one_byte_before_volume_end", rar5, 2 * kVolumeData - 1),
        Case("rar5_ends_mid_volume", rar5, 1500000),
        Case("rar5_one_file_over_ten_volumes", rar5, 9500000),
        Case("rar5_encrypted_data", rar5, 2 * kVolumeData, password),
        Case("rar5_encrypted_headers", rar5, 2 * kVolumeData, password, true),
        Case("rar3_ends_at_volume_end", rar3, 2 * kVolumeData),
        Case("rar3_ends_mid_volume", rar3, 1500000),
        Case("rar3_encrypted_data", rar3, 2 * kVolumeData, password),
        Case("rar3_encrypted_headers", rar3, 2 * kVolumeData, password, true),
    };
    // These two cases are appended after the list because they set recipe fields that Case does
    // not take.
    StoredCase blake2 = Case("rar5_blake2sp", rar5, 2 * kVolumeData - 1);
    blake2.recipe.blake2 = true;
    cases.push_back(blake2);
    StoredCase keyed =
        Case("rar5_blake2sp_keyed_encrypted_headers", rar5, 2 * kVolumeData, password, true);
    keyed.recipe.blake2 = true;
    keyed.recipe.useMac = true;
    cases.push_back(keyed);
    return cases;
}

// Checks only that this fixed path is executable; without it, the comparison against unar is
// skipped and the test still runs.
bool UnarInstalled() {
    return ::access("/usr/bin/unar", X_OK) == 0;
}

// What unpacking beside the volumes left there, the volumes left out.
std::map<std::string, std::string> Unpacked(const std::string& folder,
                                            const std::vector<std::string>& volumes) {
    // Removing the volumes by file name leaves only what the job wrote beside them.
    auto files = testing::FilesUnder(folder);
    for (const auto& volume : volumes) files.erase(fs::path(volume).filename());
    return files;
}

class StoredRead : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredRead, EveryFileComesBackAsUnarGivesIt) {
    const FixtureRecipe& recipe = GetParam().recipe;
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.path(), "set");
    std::map<std::string, std::string> expected = testing::Expected(recipe);
    // unar's output must match the expected files before our reader runs, so a disagreement points
    // at the fixture rather than at the reader.
    if (UnarInstalled() && GetParam().unarReads) {
        ScratchFolder peer;
        std::vector<std::string> command = {"unar", "-q", "-no-directory", "-o", peer.path()};
        if (!recipe.password.empty()) command.insert(command.end(), {"-p", recipe.password});
        command.push_back(volumes.front());
        ASSERT_EQ(testing::RunTool(command), 0);
        ASSERT_EQ(testing::FilesUnder(peer.path()), expected) << "unar disagrees with the input";
    }
    // The job starts from the last volume, so the worker must find the first one itself.
    const auto outcome = testing::RunUnpackJob(volumes.back(), recipe.password);
    EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // Joined gives an empty string only when there are no errors, because each error gets a
    // trailing "|".
    EXPECT_EQ(testing::Joined(outcome.errors), "");
    EXPECT_EQ(Unpacked(scratch.path(), volumes), expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, StoredRead, ::testing::ValuesIn(StoredCases()),
                         [](const auto& info) { return info.param.label; });

void FlipByteAt(const std::string& path, std::int64_t offset) {
    std::string bytes = testing::ReadAll(path);
    // XOR with 0x20 flips one bit, so the byte always changes while the file keeps its length.
    bytes[static_cast<std::size_t>(offset)] ^= 0x20;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct ChecksumCase {
    const char* label;
    bool blake2;
    bool encrypted;  // with keyed checksums
};

class FlippedByte : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(FlippedByte, FailsWithTheCrcTextOfThatFile) {
    FixtureRecipe recipe;
    recipe.entries = {{"damaged.bin", Content(100000, 2)}, {"intact.txt", "intact\n"}};
    recipe.blake2 = GetParam().blake2;
    if (GetParam().encrypted) {
        recipe.password = testing::kFixturePassword;
        recipe.useMac = true;
    }
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.path(), "one");
    // the middle of the archive lies inside the large entry's data
    FlipByteAt(volumes.front(), static_cast<std::int64_t>(fs::file_size(volumes.front()) / 2));

    const auto outcome = testing::RunUnpackJob(volumes.front(), recipe.password);
    EXPECT_EQ(outcome.messages, std::vector<MessageId>{UWM_JOB_DONE});
    // The job still reports done; the error text must match exactly, including its leading newline
    // and padding.
    EXPECT_EQ(outcome.errors, std::vector<std::string>{"\ndamaged.bin          - CRC failed"});
    const std::map<std::string, std::string> intact = {{"intact.txt", "intact\n"}};
    // The damaged file is not left behind, and the entry after it unpacks intact.
    EXPECT_EQ(Unpacked(scratch.path(), volumes), intact);
}

INSTANTIATE_TEST_SUITE_P(Checksums, FlippedByte,
                         ::testing::Values(ChecksumCase{"crc32", false, false},
                                           ChecksumCase{"blake2sp", true, false},
                                           ChecksumCase{"crc32_keyed", false, true},
                                           ChecksumCase{"blake2sp_keyed", true, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A RAR 5.0 set of three volumes, one file over all three and a small one in the last; the
// second volume is damaged.
class DamagedMiddleVolume : public ::testing::TestWithParam<bool> {};

TEST_P(DamagedMiddleVolume, IsNamedAndTheFileAfterItUnpacks) {
    // True removes the second volume; false cuts it to half its size.
    const bool missing = GetParam();
    FixtureRecipe recipe;
    // With a 1,000,000-byte data limit, 2,500,000 bytes span three volumes, and the small file
    // lands in the third.
    recipe.entries = {{"spans.bin", Content(2500000, 3)}, {"after.txt", "after\n"}};
    recipe.volumeDataLimit = kVolumeData;
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.path(), "three");
    ASSERT_EQ(volumes.size(), 3u);
    if (missing) {
        fs::remove(volumes[1]);
    } else {
        fs::resize_file(volumes[1], fs::file_size(volumes[1]) / 2);
    }

    const auto outcome = testing::RunUnpackJob(volumes.front());
    const std::string errors = testing::Joined(outcome.errors);
    const std::string named =
        missing ? "\nCannot find volume " + volumes[1] : "Corrupt archive: " + volumes[1];
    EXPECT_NE(errors.find(named), std::string::npos) << errors;
    // Only the second volume is blamed: there is no checksum error, and the third volume is never
    // named.
    EXPECT_EQ(errors.find("CRC failed"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(volumes[2]), std::string::npos) << errors;
    const auto files = Unpacked(scratch.path(), volumes);
    // The file spanning the damaged volume is not kept in either case.
    EXPECT_FALSE(files.contains("spans.bin"));
    // past a volume cut short the walk goes on in the next one
    if (!missing) {
        EXPECT_EQ(files, (std::map<std::string, std::string>{{"after.txt", "after\n"}}));
    }
}

// Instance names are cut_short for false and missing for true.
INSTANTIATE_TEST_SUITE_P(Volumes, DamagedMiddleVolume, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "missing" : "cut_short"; });

}  // namespace
}  // namespace tarnwick
