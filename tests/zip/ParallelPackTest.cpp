// Packing on several threads: the archive must not depend on the number of threads, must pass
// other tools' tests and unpack to the files packed, whatever side of the size bounds a file is.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "zip/CZipArchive.h"
#include "zip/CompressionPipeline.h"
#include "zip/ZipException.h"
#include "zip/ZipTestFiles.h"

namespace tarnwick::testing {
namespace {

bool Succeeds(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Text-like content: words from a small vocabulary, with a stretch of noise now and then, so
// that blocks of every kind and bit length meet at the pieces' joins.
std::string Content(std::size_t size, unsigned seed) {
    static const char* const kWords[] = {"alpha ",   "beta ", "gamma\n", "delta ",
                                         "epsilon ", "zeta ", "eta\n",   "theta "};
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        if (random() % 64 == 0) {
            for (int i = 0; i < 40; ++i) text += static_cast<char>(random());
        } else {
            text += kWords[random() % 8];
        }
    }
    text.resize(size);
    return text;
}

void Pack(const fs::path& folder, const fs::path& archive, const CompressionSettings& settings) {
    CZipArchive zip;
    zip.Create(archive.string(), settings);
    zip.SetRootPath(folder.parent_path().string());
    zip.AddNewFile(folder.string(), 0);
    zip.AddNewFiles(folder.string(), -1);
    zip.Close();
}

struct BoundsCase {
    const char* name;
    CompressionSettings settings;
    std::vector<unsigned> threads;  // the first is compared with the others
};

class PacksAcrossTheBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(PacksAcrossTheBounds, SameArchiveOnEveryThreadCountAndTheSameFilesBack) {
    const CompressionSettings& bounds = GetParam().settings;
    const auto whole = static_cast<std::size_t>(bounds.wholeLimit);
    const auto piece = static_cast<std::size_t>(bounds.pieceSize);
    TempFolder data;
    const std::vector<std::size_t> sizes = {
        0, 3, 5, whole - 1, whole, whole + 1, whole + piece, whole + 3 * piece + 7};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        WriteFile(data / ("tree/f" + std::to_string(i)), Content(sizes[i], unsigned(i)));
    }
    std::string noise(whole + piece / 2, '\0');
    std::mt19937 random(7);
    for (char& byte : noise) byte = static_cast<char>(random());
    WriteFile(data / "tree/sub/noise.bin", noise);

    std::string first;
    for (const unsigned threads : GetParam().threads) {
        CompressionSettings settings = bounds;
        settings.threads = threads;
        const fs::path archive = data / ("tree" + std::to_string(threads) + ".zip");
        Pack(data / "tree", archive, settings);
        if (first.empty()) first = ReadFile(archive);
        EXPECT_EQ(ReadFile(archive), first) << threads << " threads differ from one";
    }

    const std::string archive = (data / "tree2.zip").string();
    EXPECT_TRUE(Succeeds("unzip -tqq '" + archive + "'"));
    EXPECT_TRUE(Succeeds("7z t '" + archive + "'"));
    ASSERT_TRUE(Succeeds("unzip -qo '" + archive + "' -d '" + (data / "out").string() + "'"));
    EXPECT_EQ(FilesBelow(data / "out/tree"), FilesBelow(data / "tree"));
    // Files too small to gain are stored; the rest are Deflate, in pieces or whole.
    EXPECT_TRUE(Succeeds("unzip -v '" + archive + "' | grep -q ' Stored .* tree/f1$'"));
    EXPECT_TRUE(Succeeds("unzip -v '" + archive + "' | grep -q ' Defl:N .* tree/f7$'"));
}

CompressionSettings SmallBounds() {
    CompressionSettings settings;
    settings.wholeLimit = 64 * 1024;
    settings.pieceSize = 16 * 1024;
    settings.aheadLimit = 48 * 1024;  // less than one whole file: the threads wait for the writer
    return settings;
}

INSTANTIATE_TEST_SUITE_P(Settings, PacksAcrossTheBounds,
                         ::testing::Values(BoundsCase{"Small", SmallBounds(), {1, 2, 3}},
                                           BoundsCase{"Default", CompressionSettings{}, {1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressionPipeline, FailsAFileThatShrankAndTakesAGrownOneAsListedSayingSo) {
    TempFolder data;
    WriteFile(data / "shrank", "12345");
    WriteFile(data / "grew", Content(100, 1));
    WriteFile(data / "same", Content(40, 1));
    fs::create_symlink(data / "same", data / "link");
    CompressionPipeline pipeline(SmallBounds());
    const std::size_t shrank = pipeline.Add((data / "shrank").string(), 10, true, false);
    const std::size_t grew = pipeline.Add((data / "grew").string(), 40, true, false);
    const std::size_t same = pipeline.Add((data / "same").string(), 40, true, false);
    const std::size_t link = pipeline.Add((data / "link").string(), 40, true, false);

    const CompressedPiece failed = pipeline.Take(shrank);
    ASSERT_TRUE(failed.failure);
    try {
        std::rethrow_exception(failed.failure);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetErrorMessage(),
                  "Cannot read " + (data / "shrank").string() + ": the file shrank while packing");
    }
    const CompressedPiece taken = pipeline.Take(grew);
    EXPECT_FALSE(taken.failure);
    EXPECT_TRUE(taken.last);
    EXPECT_TRUE(taken.grew);
    EXPECT_EQ(std::string(taken.data.begin(), taken.data.end()), Content(100, 1).substr(0, 40));
    EXPECT_EQ(taken.crc, crc32(0, reinterpret_cast<const Bytef*>(taken.data.data()), 40));
    EXPECT_FALSE(pipeline.Take(same).grew);
    // A file met in the walk is read where it lies, never through a link put in its place.
    EXPECT_TRUE(pipeline.Take(link).failure);
}

}  // namespace
}  // namespace tarnwick::testing
