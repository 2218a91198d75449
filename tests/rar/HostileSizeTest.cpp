// Header sizes no archive can hold: the high half of a 64-bit size makes it negative or huge.
// Taken as they stand they would stall the header walk and the volume join on one block.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "RarTestSupport.h"
#include "host/FileSourceBytes.h"
#include "rar/RarHeaderReader.h"
#include "rar/RarVolumeJoin.h"
#include "rar/format/ByteCodec.h"

namespace tarnwick::testing {
namespace {

void PutLe(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A RAR 4 marker, a main header, then a 40-byte file header (large sizes, no name) whose packed
// size is given, with a valid checksum.
fs::path WriteArchive(const fs::path& folder, std::uint64_t packedSize, std::uint64_t unpacked) {
    std::vector<unsigned char> bytes = {'R', 'a', 'r', '!', 0x1a, 0x07, 0x00};
    std::vector<unsigned char> main(13, 0);
    main[2] = 0x73;
    PutLe(main, 5, main.size(), 2);
    PutLe(main, 0, HeaderCrc15(main.data(), main.size()), 2);
    bytes.insert(bytes.end(), main.begin(), main.end());

    std::vector<unsigned char> file(40, 0);
    file[2] = 0x74;
    PutLe(file, 3, 0x8000 | 0x0100, 2);  // a data size follows; 64-bit sizes
    PutLe(file, 5, file.size(), 2);
    PutLe(file, 7, packedSize & 0xffffffff, 4);
    PutLe(file, 11, unpacked & 0xffffffff, 4);
    file[24] = 29;
    PutLe(file, 32, packedSize >> 32, 4);
    PutLe(file, 36, unpacked >> 32, 4);
    PutLe(file, 0, HeaderCrc15(file.data(), file.size()), 2);
    bytes.insert(bytes.end(), file.begin(), file.end());

    const fs::path path = folder / "hostile.rar";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

struct SizeCase {
    const char* label;
    std::uint64_t packed;
    std::uint64_t unpacked;
};

const SizeCase kCases[] = {
    {"packed size -40 (the walk would stand still)", 0xFFFFFFFFFFFFFFD8ull, 1},
    {"packed size near the 64-bit limit", 0x7FFFFFFFFFFFFFF0ull, 1},
    {"unpacked size -1", 0, 0xFFFFFFFFFFFFFFFFull},
};

TEST(HostileSizeTest, TheHeaderReaderStopsAndCallsTheArchiveDamaged) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const RarArchiveInfo info = ReadRarArchive(WriteArchive(temp.Path(), c.packed, c.unpacked));
        EXPECT_TRUE(info.headerDamaged);
        EXPECT_LE(info.entries.size(), 1u);
        for (const auto& entry : info.entries) EXPECT_GE(entry.unpackedSize, 0);
    }
}

TEST(HostileSizeTest, TheVolumeJoinStopsAndCallsTheSetDamaged) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        TempFolder temp;
        const std::atomic<bool> cancel = false;
        const VolumeSet set{{WriteArchive(temp.Path(), c.packed, c.unpacked)}, 0, {}};
        const auto joined = JoinedVolumes::Join(set, BytesOfFiles(set.volumes), cancel);
        if (c.packed != 0) {
            ASSERT_NE(joined, nullptr);
            EXPECT_TRUE(joined->Damaged());
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
