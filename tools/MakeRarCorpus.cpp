// tarnwick-make-rar-corpus FOLDER: writes RAR archives with the tests' fixture writer into
// FOLDER, for tools/differential.py: RAR 3.x and 5.0, solid (RAR 5.0 stored, and a RAR 2.9 run the
// tests packed with PPMd), a volume set, and encrypted data and headers with the password "secret".
// Prints the first volume of each archive, one a line.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "PpmdSolidRun.h"
#include "RarFixtureWriter.h"

using tarnwick::testing::FixtureEntry;
using tarnwick::testing::FixtureRecipe;
using tarnwick::testing::RarFormat;

namespace {

std::vector<FixtureEntry> Entries() {
    std::string large;
    for (int i = 0; large.size() < 200'000; ++i) large += "line " + std::to_string(i) + "\n";
    return {{"readme.txt", "RAR written by the tests' fixture writer\n"},
            {"folder/large.txt", large},
            {"folder/deeper/empty.txt", ""},
            {"na\u00efve \u65e5\u672c.txt", "unicode name\n"}};
}

FixtureRecipe Recipe(RarFormat format, const std::string& password = "",
                     bool encryptHeaders = false) {
    FixtureRecipe recipe;
    recipe.format = format;
    recipe.entries = Entries();
    recipe.password = password;
    recipe.encryptHeaders = encryptHeaders;
    return recipe;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-make-rar-corpus FOLDER\n");
        return 2;
    }
    FixtureRecipe solid = Recipe(RarFormat::Rar5);
    solid.solid = true;
    FixtureRecipe volumes = Recipe(RarFormat::Rar5);
    volumes.volumeDataLimit = 60'000;
    FixtureRecipe solidPpmd = Recipe(RarFormat::Rar3);
    solidPpmd.entries = tarnwick::testing::PpmdSolidRun();
    solidPpmd.solid = true;
    const std::pair<const char*, FixtureRecipe> recipes[] = {
        {"writer-rar3", Recipe(RarFormat::Rar3)},
        {"writer-rar3-solid-ppmd", solidPpmd},
        {"writer-rar5", Recipe(RarFormat::Rar5)},
        {"writer-rar5-solid", solid},
        {"writer-rar5-volumes", volumes},
        {"writer-rar3-password", Recipe(RarFormat::Rar3, "secret")},
        {"writer-rar5-password-headers", Recipe(RarFormat::Rar5, "secret", true)},
    };
    for (const auto& [name, recipe] : recipes) {
        const auto volumes = tarnwick::testing::WriteRarFixture(recipe, argv[1], name);
        std::printf("%s\n", volumes.front().c_str());
    }
    return 0;
}
