// Archives as older RAR versions and other systems made them: names in RAR's Unicode form beyond
// Latin-1, RAR 2.x comments inside the headers, RAR 2.0's own encryption, and RAR 1.4.
// Each is made by the tests' writer and checked against unar where unar reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FixtureKinds.h"
#include "TestFolders.h"
#include "rar/UnpackRarWorker.h"
#include "support/RecordingSink.h"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    std::vector<MessageId> messages;
    std::vector<std::string> errors;
};

RunResult Unpack(const std::string& archive, const std::string& password = {}) {
    JobState job;
    job.sourcePath = archive;
    job.password = password;
    RecordingSink sink(job);
    UnpackRarWorker(job, sink);
    return {sink.messages, job.errors};
}

// What unpacking left in folder, the archive's own volumes aside.
std::map<std::string, std::string> Unpacked(const std::string& folder,
                                            const std::vector<std::string>& volumes) {
    auto files = FilesUnder(folder);
    for (const auto& volume : volumes) files.erase(fs::path(volume).filename().string());
    return files;
}

// A self-extracting module in front of the archive.
std::string AsSelfExtractor(const std::string& archive) {
    const std::string sfx = archive + ".sfx.rar";
    std::ofstream out(sfx, std::ios::binary);
    out << "MZ" << std::string(3000, '\0') << ReadAll(archive);
    fs::remove(archive);
    return sfx;
}

struct Layout {
    const char* label;
    std::size_t volumeDataLimit = 0;
    bool encrypted = false;
    bool selfExtracting = false;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.label;
}

const Layout kLayouts[] = {
    {"Single"},
    {"Volumes", 40},  // joined into one archive for libunarr
    {"Encrypted", 0, true},
    {"SelfExtracting", 0, false, true},
};

FixtureRecipe RecipeFor(const Layout& layout, std::vector<FixtureEntry> entries) {
    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar3;
    recipe.entries = std::move(entries);
    recipe.volumeDataLimit = layout.volumeDataLimit;
    if (layout.encrypted) recipe.password = kFixturePassword;
    return recipe;
}

// Writes the archive and unpacks it from its first volume; expects a clean run with the recipe's
// files, then calls alsoCheck on the folder.
void ExpectCleanUnpack(const Layout& layout, const FixtureRecipe& recipe,
                       const std::function<void(const std::string&)>& alsoCheck = {}) {
    ScratchFolder scratch;
    auto volumes = WriteRarFixture(recipe, scratch.path(), "old");
    if (layout.selfExtracting) volumes.front() = AsSelfExtractor(volumes.front());
    const RunResult result = Unpack(volumes.front(), recipe.password);
    EXPECT_EQ(result.messages, std::vector<MessageId>{UWM_JOB_DONE});
    for (const auto& error : result.errors) ADD_FAILURE() << error;
    EXPECT_EQ(Unpacked(scratch.path(), volumes), Expected(recipe));
    if (alsoCheck) alsoCheck(scratch.path());
}

std::vector<FixtureEntry> UnicodeEntries() {
    using Type = FixtureEntry::Type;
    // name, content, type, then the name's bytes in the creator's code page
    const auto entry = [](const char* name, const char* content, Type type, const char* legacy) {
        return FixtureEntry{.name = name, .content = content, .type = type, .legacyName = legacy};
    };
    return {
        entry("Привет мир.txt", "Cyrillic, code page 1251\n", Type::File,
              "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.txt"),
        entry("Документы/отчёт.txt", "Cyrillic, DOS code page 866, in a folder\n", Type::File,
              "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB/\xAE\xE2\xE7\xF1\xE2.txt"),
        entry("emoji 😀 ok.txt", "beyond the Basic Multilingual Plane\n", Type::File,
              "emoji ?? ok.txt"),
        entry("naïve café.txt", "Latin-1\n", Type::File, "na\xEFve caf\xE9.txt"),
        entry("Пустая папка", "", Type::Folder, "\xCF\xF3\xF1\xF2\xE0\xFF \xEF\xE0\xEF\xEA\xE0"),
    };
}

class RarUnicodeNames : public ::testing::TestWithParam<Layout> {};

TEST_P(RarUnicodeNames, UnpackUnderTheirUnicodeNames) {
    ExpectCleanUnpack(GetParam(), RecipeFor(GetParam(), UnicodeEntries()),
                      [](const std::string& folder) {
                          EXPECT_TRUE(fs::is_directory(fs::path(folder) / "Пустая папка"));
                      });
}

// RAR 2.x comments sit inside the main header and the entry headers, outside their checksums.
class RarEmbeddedComments : public ::testing::TestWithParam<Layout> {};

TEST_P(RarEmbeddedComments, FilesUnpackWithoutError) {
    FixtureRecipe recipe = RecipeFor(GetParam(), SampleEntries());
    recipe.mainComment = "Made with RAR 2.0\r\nCall our BBS!\r\n";
    // RAR 2.x had no AES: entries encrypted with it carry no comment of their own
    if (!GetParam().encrypted) recipe.entryComment = "read me first";
    ExpectCleanUnpack(GetParam(), recipe);
}

// Names stored without a Unicode form, as RAR for DOS and older RAR for Windows wrote them, in
// the code page of the system that made the archive.
TEST(RarLegacyNames, AreReadInTheCodePageOfTheirSystem) {
    const std::vector<std::pair<std::string, std::string>> cp866 = {
        {"\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2\xEB/\xAE\xE2\xE7\xF1\xE2.txt", "Документы/отчёт.txt"},
        {"\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0.txt", "Привет мир.txt"},
        {"\x91\xAF\xA8\xE1\xAE\xAA \xA4\xA5\xAB.txt", "Список дел.txt"},
    };
    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar3;
    std::map<std::string, std::string> expected;
    for (const auto& [stored, name] : cp866) {
        recipe.entries.push_back({.name = stored, .content = name + "\n"});
        expected[name] = name + "\n";
    }
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.path(), "legacy");
    const RunResult result = Unpack(volumes.front());
    EXPECT_EQ(result.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(Unpacked(scratch.path(), volumes), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RarUnicodeNames, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.label; });
INSTANTIATE_TEST_SUITE_P(Layouts, RarEmbeddedComments, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return info.param.label; });

// unar, an independent reader, sees the same names and the comment as RAR's own format: the
// fixtures above are what RAR writes.
TEST(RarOldArchiveFixtures, UnarUnpacksThemAlike) {
    FixtureRecipe recipe = RecipeFor(kLayouts[0], UnicodeEntries());
    recipe.mainComment = "Made with RAR 2.0\r\n";
    recipe.entryComment = "read me first";
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.Sub("archive"), "old");
    const std::string out = scratch.Sub("unar");
    ASSERT_EQ(RunTool({"unar", "-q", "-no-directory", "-o", out, volumes.front()}), 0);
    EXPECT_EQ(FilesUnder(out), Expected(recipe));
}

// RAR 2.0 encrypted with a cipher of its own, before RAR 2.9 brought AES. We do not read it:
// each such entry is named as not supported, with or without a password, never as damage, and
// no password is asked for that could not help.
TEST(RarOldEncryption, EachEntryIsReportedAsNotSupported) {
    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar3;
    recipe.entries = {{"hello.txt", "Hello\n"}, {"dir/sixteen.bin", "0123456789abcdef"}};
    recipe.password = kFixturePassword;
    recipe.rar20Encryption = true;
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.path(), "rar20");
    const std::vector<std::string> expected = {
        "\nhello.txt - old RAR 2.0 encryption is not supported",
        "\ndir/sixteen.bin - old RAR 2.0 encryption is not supported"};
    for (const std::string password : {"", kFixturePassword}) {
        const RunResult result = Unpack(volumes.front(), password);
        EXPECT_EQ(result.messages, std::vector<MessageId>{UWM_JOB_DONE});
        EXPECT_EQ(result.errors, expected);
        EXPECT_TRUE(Unpacked(scratch.path(), volumes).empty());
    }
}

// RAR 1.4, the format before RAR 1.5, which no library here reads: its main header ("RE~^", the
// header's size, the archive's flags) is enough to name it, rather than call it damaged.
TEST(RarOldFormat, IsNamedAsNotSupported) {
    ScratchFolder scratch;
    const std::string archive = scratch.path() + "/old.rar";
    std::ofstream(archive, std::ios::binary) << std::string("RE~^\x07\x00\x00", 7) << "data";
    const RunResult result = Unpack(archive);
    EXPECT_EQ(result.messages, std::vector<MessageId>{UWM_JOB_DONE});
    EXPECT_EQ(result.errors,
              std::vector<std::string>{"\n" + archive +
                                       " - old RAR 1.4 archive format is not supported"});
    EXPECT_TRUE(Unpacked(scratch.path(), {archive}).empty());
}

}  // namespace
}  // namespace tarnwick::testing
