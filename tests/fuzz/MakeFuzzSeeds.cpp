// Writes the RAR seeds of the fuzz targets with the tests' own fixture writer: small stored
// archives of each format, plain, solid, encrypted (with the password the decryption target
// uses) and cut into volumes. Run by tests/fuzz/make_seeds.sh; its output is checked in.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RarFixtureWriter.h"

namespace {

using tarnwick::testing::FixtureRecipe;
using tarnwick::testing::RarFormat;

constexpr const char* kFuzzPassword = "fuzz-password";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The join target's input: two bytes saying where the first volume ends, then both volumes.
void WriteJoinSeed(const std::vector<std::string>& volumes, const std::string& path) {
    const std::string first = ReadAll(volumes.at(0));
    const std::string second = ReadAll(volumes.at(1));
    std::string seed;
    seed.push_back(static_cast<char>(first.size() & 0xff));
    seed.push_back(static_cast<char>(first.size() >> 8));
    WriteAll(path, seed + first + second);
}

FixtureRecipe Recipe(RarFormat format) {
    FixtureRecipe recipe;
    recipe.format = format;
    recipe.entries = {{"a.txt", "tarnwick seed text\n"}, {"dir/b.bin", std::string(40, '\x5a')}};
    recipe.log2Rounds = 10;
    return recipe;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const std::string work = out + "/.work";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(out + "/rar");
    std::filesystem::create_directories(out + "/join");
    for (const RarFormat format : {RarFormat::Rar3, RarFormat::Rar5}) {
        const std::string tag = format == RarFormat::Rar3 ? "rar3" : "rar5";
        FixtureRecipe plain = Recipe(format);
        FixtureRecipe solid = plain;
        solid.solid = true;
        FixtureRecipe encrypted = plain;
        encrypted.password = kFuzzPassword;
        FixtureRecipe hidden = encrypted;
        hidden.encryptHeaders = true;
        const std::pair<const char*, FixtureRecipe> kinds[] = {
            {"plain", plain}, {"solid", solid}, {"encrypted", encrypted}, {"headers", hidden}};
        for (const auto& [label, recipe] : kinds) {
            const std::string name = tag + "-" + label;
            std::filesystem::copy_file(
                tarnwick::testing::WriteRarFixture(recipe, work, name).front(),
                out + "/rar/" + name + ".rar");
        }
        FixtureRecipe volumes = plain;
        volumes.volumeDataLimit = 24;
        WriteJoinSeed(tarnwick::testing::WriteRarFixture(volumes, work, tag + "-set"),
                      out + "/join/" + tag + "-set.bin");
    }
    std::filesystem::remove_all(work);
    return 0;
}
