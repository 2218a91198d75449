// The header reader's stream edits (for libarchive, which stumbles on some RAR 5.0 blocks) stay
// inside the file, even for a block whose data runs past its end.

#include <gtest/gtest.h>

#include <fstream>

#include "RarTestSupport.h"
#include "rar/RarHeaderReader.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick::testing {
namespace {

constexpr std::uint64_t kSkipIfUnknown = 0x04;
constexpr std::uint64_t kUnknownType = 9;

// A marker, a main header and a block of a type the format does not define, marked "skip if
// unknown", that says it has dataSize bytes of data and is followed by dataPresent bytes.
void WriteUnknownBlock(const fs::path& path, std::uint64_t dataSize, std::size_t dataPresent) {
    Bytes archive(rar5::kSignature.begin(), rar5::kSignature.end());
    rar5::Block main{rar5::kMain, 0, {}, {}, 0};
    PutVint(main.body, 0);
    PutBytes(archive, rar5::EncodeBlock(main));
    const rar5::Block unknown{kUnknownType, kSkipIfUnknown | rar5::kHasData, {}, {}, dataSize};
    PutBytes(archive, rar5::EncodeBlock(unknown));
    archive.resize(archive.size() + dataPresent, 0x55);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
}

void ExpectEditsInsideTheFile(const fs::path& archive) {
    const auto fileSize = static_cast<std::int64_t>(fs::file_size(archive));
    for (const auto& edit : ReadRarArchive(archive.string()).streamEdits) {
        EXPECT_GE(edit.offset, 0);
        EXPECT_LE(edit.offset + edit.size, fileSize) << "edit at " << edit.offset;
    }
}

TEST(RarStreamEditTest, AnUnknownBlockWithinTheFileIsEditedOut) {
    TempFolder temp;
    const fs::path archive = temp.Path() / "unknown.rar";
    WriteUnknownBlock(archive, 100, 100);
    const RarArchiveInfo info = ReadRarArchive(archive.string());
    ASSERT_EQ(info.streamEdits.size(), 1u);
    EXPECT_EQ(info.streamEdits[0].offset + info.streamEdits[0].size,
              static_cast<std::int64_t>(fs::file_size(archive)));
}

TEST(RarStreamEditTest, AnEditNeverReachesPastTheEndOfTheFile) {
    TempFolder temp;
    const fs::path archive = temp.Path() / "past-end.rar";
    WriteUnknownBlock(archive, 1000, 10);
    ExpectEditsInsideTheFile(archive);
}

// The fuzz finding this fault was found with.
TEST(RarStreamEditTest, Rar5EditPastEndFinding) {
    const fs::path finding = fs::path(TARNWICK_SHARED_FIXTURES) / "found/rar5-edit-past-end.rar";
    if (!fs::exists(finding)) GTEST_SKIP() << "no fuzz findings at " << finding.parent_path();
    ExpectEditsInsideTheFile(finding);
}

}  // namespace
}  // namespace tarnwick::testing
