// The fixture writer is only worth something if an independent extractor agrees with it: unar
// must unpack every kind of fixture, with the same password, to the same bytes.

#include "FixtureKinds.h"
#include "TestFolders.h"

#include <gtest/gtest.h>

namespace tarnwick::testing {
namespace {

class FixtureWriterHonesty : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(FixtureWriterHonesty, UnarUnpacksWhatTheWriterWrote) {
    const FixtureKind& kind = GetParam();
    FixtureRecipe recipe = kind.recipe;
    // Kinds unar cannot decrypt are written without a password here, so the same recipe is still
    // checked for its layout, names and contents.
    if (!kind.unarDecryptsIt) recipe.password.clear();
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(recipe, scratch.Sub("archive"), kind.label);
    // A volume limit must give a set of several volumes, and no limit exactly one file.
    EXPECT_EQ(volumes.size() > 1, recipe.volumeDataLimit > 0);

    const std::string out = scratch.Sub("unar");
    std::vector<std::string> command = {"unar", "-q", "-no-directory", "-o", out};
    if (!recipe.password.empty()) command.insert(command.end(), {"-p", recipe.password});
    // Only the first volume is named on the command line; the others must be reached from it.
    command.push_back(volumes.front());
    ASSERT_EQ(RunTool(command), 0);
    // FilesUnder maps each relative path to its content, so names and bytes of every regular file
    // are compared at once.
    EXPECT_EQ(FilesUnder(out), Expected(recipe));
}

// Where unar cannot decrypt, lsar still reads the entry headers around the encryption: every
// entry listed with its name and size, and marked encrypted.
class FixtureWriterListing : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(FixtureWriterListing, LsarListsTheEncryptedEntries) {
    const FixtureKind& kind = GetParam();
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(kind.recipe, scratch.Sub("archive"), kind.label);
    const std::string listing = scratch.path() + "/listing.json";
    // The JSON listing arrives through lsar's standard output, which RunTool sends to the listing
    // file.
    ASSERT_EQ(RunTool({"lsar", "-j", "-p", kind.recipe.password, volumes.front()}, listing), 0);
    const std::string json = ReadAll(listing);
    for (const auto& entry : kind.recipe.entries) {
        // Each entry's name is found first; its size is then searched backward from that spot and
        // its encrypted mark forward, so the check relies on where those fields sit around the
        // name.
        const std::string name = "\"XADFileName\": \"" + entry.name + "\"";
        const auto at = json.find(name);
        ASSERT_NE(at, std::string::npos) << entry.name;
        const std::string size = "\"XADFileSize\": " + std::to_string(entry.content.size()) + ",";
        EXPECT_NE(json.rfind(size, at), std::string::npos) << entry.name;
        EXPECT_NE(json.find("\"XADIsEncrypted\": 1", at), std::string::npos) << entry.name;
    }
}

class FixtureWriterPasswords : public ::testing::TestWithParam<FixtureKind> {};

TEST_P(FixtureWriterPasswords, UnarRefusesAWrongPassword) {
    const FixtureKind& kind = GetParam();
    ScratchFolder scratch;
    const auto volumes = WriteRarFixture(kind.recipe, scratch.Sub("archive"), kind.label);
    const std::string out = scratch.Sub("unar");
    // The exit status is ignored; the refusal is judged only by the unpacked files differing from
    // what the recipe holds.
    RunTool({"unar", "-q", "-no-directory", "-p", "not the password", "-o", out, volumes.front()});
    EXPECT_NE(FilesUnder(out), Expected(kind.recipe));
}

// Filters FixtureKinds through a plain function pointer, which the capture-free lambdas below
// convert to.
std::vector<FixtureKind> KindsWhere(bool (*keep)(const FixtureKind&)) {
    std::vector<FixtureKind> kinds;
    for (const auto& kind : FixtureKinds()) {
        if (keep(kind)) kinds.push_back(kind);
    }
    return kinds;
}

// Every kind is checked here; each test instance takes its kind's label as its name.
INSTANTIATE_TEST_SUITE_P(Kinds, FixtureWriterHonesty, ::testing::ValuesIn(FixtureKinds()),
                         [](const auto& info) { return info.param.label; });
INSTANTIATE_TEST_SUITE_P(Kinds, FixtureWriterPasswords,
                         ::testing::ValuesIn(KindsWhere([](const FixtureKind& kind) {
                             // Only kinds unar can decrypt, since a refusal by a tool that cannot
                             // decrypt at all would prove nothing.
                             return kind.unarDecryptsIt;
                         })),
                         [](const auto& info) { return info.param.label; });
// lsar reads encrypted RAR 3.x entry headers, not encrypted RAR 3.x headers.
INSTANTIATE_TEST_SUITE_P(Kinds, FixtureWriterListing,
                         ::testing::ValuesIn(KindsWhere([](const FixtureKind& kind) {
                             return !kind.unarDecryptsIt && !kind.recipe.encryptHeaders;
                         })),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace tarnwick::testing
