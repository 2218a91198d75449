// Finding a set's first volume, from empty files and tiny hand-made RAR headers.

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>

#include "RarTestSupport.h"
#include "rar/RarVolumeNames.h"
#include "rar/UnrarDriver.h"

namespace tarnwick::testing {
namespace {

// Empty leaves a zero-length file; the other kinds write a marker and a main header, and
// SelfExtractingFirst puts 5000 filler bytes ahead of them so the marker does not start the file.
enum class Kind { Empty, FirstVolume, LaterVolume, SelfExtractingFirst };

// A RAR 4 marker and main header with the volume flags of kind, new naming scheme.
void WriteVolume(const fs::path& path, Kind kind) {
    std::ofstream out(path, std::ios::binary);
    // Opening the ofstream has already created or truncated the file, so returning here leaves it
    // at zero bytes.
    if (kind == Kind::Empty) return;
    if (kind == Kind::SelfExtractingFirst) out << std::string(5000, 'M');
    out.write("Rar!\x1a\x07\x00", 7);
    // Every written kind sets 0x0001 and 0x0010, and LaterVolume is the only kind without 0x0100.
    const unsigned flags = 0x0001 | 0x0010 | (kind == Kind::LaterVolume ? 0 : 0x0100);
    // Thirteen bytes: two checksum bytes, header type 0x73, the flags low byte first, then size 13
    // stored low byte first. The remaining bytes stay zero.
    unsigned char main[13] = {0,
                              0,
                              0x73,
                              static_cast<unsigned char>(flags & 0xff),
                              static_cast<unsigned char>(flags >> 8),
                              13,
                              0};
    // The checksum covers bytes 2 to 12, which is everything after the checksum field. Only its
    // low 16 bits are stored, low byte first.
    const auto crc = crc32(0L, main + 2, 11);
    main[0] = crc & 0xff;
    main[1] = (crc >> 8) & 0xff;
    out.write(reinterpret_cast<const char*>(main), sizeof main);
}

struct FirstVolumeCase {
    const char* name;
    std::vector<std::pair<const char*, Kind>> files;
    const char* chosen;
    const char* expected;
};

// Each row writes its files, starts from chosen and expects expected. Empty files count by name
// alone: the part1of5 and part001 rows end on Empty files. The digits before "of" are the volume
// number, and a self-extracting .exe at the part1 name wins over a .txt.
TEST(FindFirstVolumeTest, FindsTheFirstVolumeOfTheSet) {
    using enum Kind;
    const std::vector<FirstVolumeCase> cases = {
        {"part3 gives part1",
         {{"x.part1.rar", FirstVolume}, {"x.part2.rar", Empty}, {"x.part3.rar", LaterVolume}},
         "x.part3.rar",
         "x.part1.rar"},
        {"part1 missing gives part2",
         {{"x.part2.rar", LaterVolume},
          {"x.part3.rar", LaterVolume},
          {"x.part4.rar", Empty},
          {"x.part5.rar", Empty}},
         "x.part3.rar",
         "x.part2.rar"},
        {"a number of numbers",
         {{"x.part1of5.rar", Empty}, {"x.part3of5.rar", LaterVolume}},
         "x.part3of5.rar",
         "x.part1of5.rar"},
        {"leading zeros",
         {{"x.part001.rar", Empty}, {"x.part017.rar", LaterVolume}},
         "x.part017.rar",
         "x.part001.rar"},
        {"self-extracting first volume",
         {{"x.part1.exe", SelfExtractingFirst},
          {"x.part1.txt", Empty},
          {"x.part2.rar", LaterVolume}},
         "x.part2.rar",
         "x.part1.exe"},
        {"the first volume stays", {{"x.part1.rar", FirstVolume}}, "x.part1.rar", "x.part1.rar"},
        {"not an archive", {{"x.part2.rar", Empty}}, "x.part2.rar", "x.part2.rar"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh folder per row keeps one row's files from answering another row.
        TempFolder temp;
        for (const auto& [name, kind] : test.files) WriteVolume(temp.Path() / name, kind);
        JobState job;
        RecordingSink sink(job);
        CUnrarDriver driver(job, sink);
        EXPECT_EQ(driver.FindFirstVolume((temp.Path() / test.chosen).string()),
                  (temp.Path() / test.expected).string());
        // Every row expects no recorded error, including the row whose only file is an empty
        // part2.
        EXPECT_TRUE(job.errors.empty());
    }
}

// Old-scheme names: .r07 leads back to .rar, and the dot in folder "d.1" is not taken as an
// extension. Volumes run .rar, .r00 … .r99, .s00. New-scheme numbers grow a digit (part9 to
// part10), and part09 keeps its width to become part10.
TEST(FindFirstVolumeTest, OldSchemeVolumesLeadToTheRarFile) {
    EXPECT_EQ(FirstVolumeName("/d/x.r07", false), "/d/x.rar");
    EXPECT_EQ(FirstVolumeName("/d.1/x", false), "/d.1/x.rar");
    EXPECT_EQ(NextVolumeName("/d/x.rar", false), "/d/x.r00");
    EXPECT_EQ(NextVolumeName("/d/x.r99", false), "/d/x.s00");
    EXPECT_EQ(NextVolumeName("/d/x.part9.rar", true), "/d/x.part10.rar");
    EXPECT_EQ(NextVolumeName("/d/x.part09.rar", true), "/d/x.part10.rar");
}

// Only the file name is numbered: digits in a folder name never make a volume number, or a
// numberless volume would lead to a file in another folder.
TEST(FindFirstVolumeTest, FolderDigitsAreNoVolumeNumber) {
    // "/d7/x.rar" has digits only in its folder, so no number end is found, the number start is
    // the whole length, and both the next and first names are the path unchanged.
    EXPECT_EQ(VolumeNumberEnd("/d7/x.rar"), std::string::npos);
    EXPECT_EQ(NextVolumeName("/d7/x.rar", true), "/d7/x.rar");
    EXPECT_EQ(FirstVolumeName("/d7/x.rar", true), "/d7/x.rar");
    EXPECT_EQ(VolumeNumberStart("/d7/x.rar", true), std::string("/d7/x.rar").size());
    EXPECT_EQ(NextVolumeName("/d.7/x.part3.rar", true), "/d.7/x.part4.rar");
}

// The extraction that follows says it, once.
TEST(FindFirstVolumeTest, AFileThatCannotBeOpenedIsLeftAsItIs) {
    JobState job;
    RecordingSink sink(job);
    CUnrarDriver driver(job, sink);
    // A path that cannot be opened comes back unchanged and records no error.
    EXPECT_EQ(driver.FindFirstVolume("/nonexistent/x.part2.rar"), "/nonexistent/x.part2.rar");
    EXPECT_TRUE(job.errors.empty());
}

}  // namespace
}  // namespace tarnwick::testing
