// Hand-made RAR headers that hostile archives use to trap a header walk: each must end the walk
// as damaged, at once.

#include <gtest/gtest.h>

#include <fstream>

#include "RarTestSupport.h"
#include "host/FileSourceBytes.h"
#include "rar/RarHeaderReader.h"
#include "rar/RarVolumeJoin.h"
#include "rar/format/ByteCodec.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick::testing {
namespace {

// A marker, a main header and a sub-block whose 64-bit data size is minus its own header size:
// added to the offset, it leads the walk back to the same block.
void WriteBackwardBlock(const fs::path& path) {
    unsigned char main[13] = {0, 0, 0x73, 0, 0, 13, 0};
    PutLe16(main, HeaderCrc15(main, sizeof main));
    unsigned char sub[36] = {0, 0, 0x7a};
    PutLe16(sub + 3, 0x8000 | 0x0100);
    PutLe16(sub + 5, sizeof sub);
    PutLe32(sub + 7, static_cast<std::uint32_t>(-std::int64_t(sizeof sub)));
    PutLe32(sub + 32, 0xffffffff);
    PutLe16(sub, HeaderCrc15(sub, sizeof sub));
    std::ofstream out(path, std::ios::binary);
    out.write("Rar!\x1a\x07\x00", 7);
    out.write(reinterpret_cast<const char*>(main), sizeof main);
    out.write(reinterpret_cast<const char*>(sub), sizeof sub);
}

TEST(HostileHeaderTest, ADataSizeThatStepsBackEndsTheHeaderWalk) {
    TempFolder temp;
    const fs::path archive = temp.Path() / "backward.rar";
    WriteBackwardBlock(archive);
    std::atomic<bool> cancel = false;
    RarArchiveInfo info;
    {
        const Watchdog watchdog(cancel);
        info = ReadRarArchive(archive.string(), &cancel);
    }
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(info.headerDamaged);
}

TEST(HostileHeaderTest, ADataSizeThatStepsBackEndsTheVolumeJoin) {
    TempFolder temp;
    const VolumeSet set{
        {(temp.Path() / "set.part1.rar").string(), (temp.Path() / "set.part2.rar").string()},
        0,
        {}};
    WriteBackwardBlock(set.volumes[0]);
    WriteBackwardBlock(set.volumes[1]);
    std::atomic<bool> cancel = false;
    std::shared_ptr<JoinedVolumes> joined;
    {
        const Watchdog watchdog(cancel);
        joined = JoinedVolumes::Join(set, BytesOfFiles(set.volumes), cancel);
    }
    EXPECT_FALSE(cancel);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->Damaged());
}

// A RAR 5.0 volume whose split entry claims 2^63 + 16 bytes of data (negative as a signed size,
// a step back): the join cuts the entry at the volume's end, calls the set damaged and never lays
// out more than the volumes hold.
TEST(HostileHeaderTest, AHugeDataSizeIsCutAtTheVolumesEndInARar5Join) {
    using namespace rar5;
    TempFolder temp;
    const VolumeSet set{
        {(temp.Path() / "huge.part1.rar").string(), (temp.Path() / "huge.part2.rar").string()},
        0,
        {}};
    for (const auto& path : set.volumes) {
        Bytes volume(kSignature.begin(), kSignature.end());
        Block main{kMain, 0, {}, {}, 0};
        PutVint(main.body, kVolume);
        PutBytes(volume, EncodeBlock(main));
        FileFields fields;
        fields.name = "a.bin";
        Block file{kFile,
                   kHasData | kSplitAfter,
                   EncodeFileFields(fields),
                   {},
                   (std::uint64_t(1) << 63) + 16};
        PutBytes(volume, EncodeBlock(file));
        PutText(volume, "sixteen bytes...");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(volume.data()), volume.size());
    }
    const std::atomic<bool> cancel = false;
    const auto joined = JoinedVolumes::Join(set, BytesOfFiles(set.volumes), cancel);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->Damaged());
    const std::int64_t size = joined->VolumeSize(0);
    EXPECT_LT(size, static_cast<std::int64_t>(fs::file_size(set.volumes[0])) + 64);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    EXPECT_EQ(joined->ReadAt(0, 0, {bytes.data(), bytes.size()}), size);
    EXPECT_NE(bytes.find("sixteen bytes..."), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::testing
