// Archives as other tools make them: high-ratio entries, legacy code-page names, Unicode path
// fields, overlapping entries, sizes off by 4 GiB, and methods the libraries beyond zlib decode.

#include <bzlib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zstd.h>

#include <ctime>

#include "zip/HandMadeZip.h"
#include "zip/RecordedZipJob.h"

namespace tarnwick::testing {
namespace {

std::map<std::string, std::string> UnpackedFiles(const fs::path& folder,
                                                 const std::string& archive) {
    auto files = FilesBelow(folder);
    files.erase(archive);
    return files;
}

struct ContentCase {
    const char* archive;
    std::map<std::string, std::string> files;
};

class UnpacksForeignArchive : public ::testing::TestWithParam<ContentCase> {};

TEST_P(UnpacksForeignArchive, WithoutErrors) {
    const auto& param = GetParam();
    TempFolder folder;
    const auto run = UnpackFixture(param.archive, folder.Path());
    EXPECT_EQ(run->sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(run->job.errors.empty()) << run->job.errors.front();
    EXPECT_EQ(UnpackedFiles(folder.Path(), param.archive), param.files);
}

std::map<std::string, std::string> Numbered(std::initializer_list<const char*> names) {
    std::map<std::string, std::string> files;
    int i = 0;
    for (const char* name : names) files[name] = "entry " + std::to_string(i++) + "\n";
    return files;
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

const auto kRussian = Numbered({"Документы/Отчёт за 2023 год.txt", "Документы/Договор аренды.txt",
                                "Фото/Море.jpg", "Список покупок.txt"});

INSTANTIATE_TEST_SUITE_P(
    Archives, UnpacksForeignArchive,
    ::testing::Values(
        // zlib and bzip2 still hold content when the compressed data is used up.
        ContentCase{"ratio-deflate.zip", {{"zeros.bin", std::string(327'700, '\0')}}},
        ContentCase{"ratio-bzip2.zip", {{"zeros.bin", std::string(2'000'000, '\0')}}},
        // Names in a legacy code page without the UTF-8 flag, judged all together.
        ContentCase{"cp866.zip", kRussian}, ContentCase{"koi8r.zip", kRussian},
        ContentCase{"cp932.zip", Numbered({"報告書/売上報告.txt", "写真/海の写真.jpg",
                                           "買い物リスト.txt", "ソフト/表計算.xls"})},
        ContentCase{"short-cp1251.zip", Numbered({"Отчёт.txt", "Счёт.doc"})},
        ContentCase{"koi8r-cases.zip", Numbered({"ПРИВЕТ", "привет"})},
        ContentCase{"koi8r-beside-utf8.zip", Numbered({"ПРИВЕТ", "привет"})},
        // One short name is too little to judge: CP437, as before.
        ContentCase{"weak-cp932.zip", Numbered({"\u00e2e\u00e2X\u00e2g.txt"})},
        // A stale Unicode path field is ignored; one whose checksum matches is used.
        ContentCase{"unicode-path.zip",
                    {{"stale.txt", "stale\n"},
                     {"good\u00e9\u65e5.txt", "good\n"},
                     {"caf\u00e9.txt", "windows\n"}}},
        // The central size is 2^32 above the local one and the content.
        ContentCase{"size4g-stored.zip", {{"sized.txt", Repeated("off by four gibibytes\n", 10)}}},
        ContentCase{"size4g-deflate.zip", {{"sized.txt", Repeated("off by four gibibytes\n", 10)}}},
        // The same with the real size in the data descriptor after the data.
        ContentCase{"size4g-descriptor.zip",
                    {{"sized.txt", Repeated("off by four gibibytes\n", 10)}}},
        // A stored entry 2^32 larger in both headers than its data, which its CRC matches.
        ContentCase{"stored-plus-4gib.zip",
                    {{"stored.txt", Repeated("stored, sized four gibibytes too large\n", 10)}}},
        // Info-ZIP zip reading a pipe stores the pipe's mode with the data: a regular file.
        ContentCase{"pipe.zip", {{"-", "dump line 1\ndump line 2\n"}}}),
    [](const auto& info) {
        std::string name = fs::path(info.param.archive).stem().string();
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(UnpackZipWorker, RefusesEntriesThatShareTheirDataBeforeWritingAnything) {
    TempFolder folder;
    const auto run = UnpackFixture("overlap.zip", folder.Path());
    EXPECT_EQ(run->sink.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_EQ(run->job.errors, std::vector<std::string>{"Damaged or not a zip file."});
    EXPECT_EQ(NamesIn(folder.Path()), std::set<std::string>{"overlap.zip"});
}

TEST(UnpackZipWorker, TakesTheModificationTimeFromTheMostExactField) {
    TempFolder folder;
    const auto run = UnpackFixture("timestamps.zip", folder.Path());
    EXPECT_TRUE(run->job.errors.empty());
    const auto seconds = [&](const char* name) {
        struct stat info {};
        ::stat((folder / name).c_str(), &info);
        return info.st_mtime;
    };
    EXPECT_EQ(seconds("extended.txt"), 1'000'000'000);
    EXPECT_EQ(seconds("ntfs.txt"), 1'234'567'890);
    // The MS-DOS time is local time: 2020-01-01 00:00 here.
    std::tm local{};
    local.tm_year = 120;
    local.tm_mday = 1;
    local.tm_isdst = -1;
    EXPECT_EQ(seconds("dos.txt"), std::mktime(&local));
}

std::string RawDeflate(const std::string& content) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, content.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Bzip2(const std::string& content) {
    std::string out(content.size() + content.size() / 100 + 600, '\0');
    auto size = static_cast<unsigned>(out.size());
    BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(content.data()),
                             static_cast<unsigned>(content.size()), 9, 0, 0);
    out.resize(size);
    return out;
}

std::string Zstd(const std::string& content) {
    std::string out(ZSTD_compressBound(content.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), content.data(), content.size(), 19));
    return out;
}

std::string Shortened(std::string data) {
    data.resize(data.size() * 2 / 3);
    return data;
}

struct HandMadeCase {
    const char* label;
    std::uint16_t method;
    std::string (*compress)(const std::string&);
    bool truncate;
    const char* error;  // empty: the content comes back whole
};

class HandMadeEntryTest : public ::testing::TestWithParam<HandMadeCase> {};

// Compressible content of several 64 KiB blocks, so that data cut short ends mid-stream.
std::string SampleContent() {
    std::string content;
    for (int i = 0; content.size() < 400'000; ++i)
        content += "line " + std::to_string(i * 7) + "\n";
    return content;
}

TEST_P(HandMadeEntryTest, DecodesOrNamesTheFault) {
    const auto& param = GetParam();
    const std::string content = SampleContent();
    std::string data = param.compress(content);
    if (param.truncate) data = Shortened(data);
    TempFolder folder;
    WriteFile(folder / "made.zip", HandMadeZip({"made.txt", param.method, data, content}));
    RecordedZipJob run;
    run.job.sourcePath = (folder / "made.zip").string();
    UnpackZipWorker(run.job, run.sink);

    if (std::string(param.error).empty()) {
        EXPECT_TRUE(run.job.errors.empty()) << run.job.errors.front();
        EXPECT_EQ(ReadFile(folder / "made.txt"), content);
    } else {
        EXPECT_EQ(run.job.errors, std::vector<std::string>{param.error});
        EXPECT_FALSE(fs::exists(folder / "made.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, HandMadeEntryTest,
    ::testing::Values(HandMadeCase{"zstd", 93, Zstd, false, ""},
                      HandMadeCase{"zstd_truncated", 93, Zstd, true,
                                   "Damaged or not a zip file. (entry \"made.txt\")"},
                      HandMadeCase{"deflate_truncated", 8, RawDeflate, true,
                                   "Zlib library error (buffer error). (entry \"made.txt\")"},
                      HandMadeCase{"bzip2_truncated", 12, Bzip2, true,
                                   "Bzlib library error (unexpected EOF). (entry \"made.txt\")"},
                      // Deflate64 reads Deflate data that uses no Deflate64 code the same way.
                      HandMadeCase{"deflate64_from_deflate", 9, RawDeflate, false, ""},
                      HandMadeCase{"deflate64_truncated", 9, RawDeflate, true,
                                   "Damaged or not a zip file. (entry \"made.txt\")"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tarnwick::testing
