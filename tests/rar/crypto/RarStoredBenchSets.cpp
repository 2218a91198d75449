// Writes the stored RAR 5.0 volume sets the benchmark unpacks (bench/compare_rar_stored.sh): one
// entry of incompressible bytes, as stored.partN.rar and, encrypted with the password
// "bench password", as stored-encrypted.partN.rar.
// Usage: rar_stored_bench_sets MEGABYTES VOLUME_MEGABYTES FOLDER

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "RarFixtureWriter.h"

using namespace tarnwick::testing;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s MEGABYTES VOLUME_MEGABYTES FOLDER\n", argv[0]);
        return 2;
    }
    const long megabytes = std::atol(argv[1]);
    const long volumeMegabytes = std::atol(argv[2]);
    if (megabytes <= 0 || volumeMegabytes <= 0) return 2;
    std::string content(static_cast<std::size_t>(megabytes) << 20, '\0');
    std::mt19937 random(7);
    for (auto& byte : content) byte = static_cast<char>(random());

    FixtureRecipe recipe;
    recipe.format = RarFormat::Rar5;
    recipe.entries = {{"big.bin", std::move(content)}};
    recipe.volumeDataLimit = static_cast<std::size_t>(volumeMegabytes) << 20;
    WriteRarFixture(recipe, argv[3], "stored");
    recipe.password = "bench password";
    WriteRarFixture(recipe, argv[3], "stored-encrypted");
    return 0;
}
