// Measures the RAR decryption layer: time and throughput of laying out the plain archive of one
// large stored entry and reading it whole, RAR 5.0 and RAR 3.x, and the peak memory of the
// process.
// Usage: rar_decrypt_bench [megabytes [folder]]   (default 64); it lives beside the tests because
// the fixture writer makes its archives. With a folder it only writes the encrypted archives
// there (bench.rar in RAR 5.0, bench3.partN.rar as a RAR 3.x set, password "bench password") and
// keeps them, as input for tarnwick-bench unpack-rar-password.

#include "RarFixtureWriter.h"
#include "rar/crypto/RarDecryptor.h"

#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace tarnwick;
using namespace tarnwick::testing;

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 64;
    std::string folder =
        (std::filesystem::temp_directory_path() / "tarnwick-bench-XXXXXX").string();
    if (megabytes <= 0 || mkdtemp(folder.data()) == nullptr) return 1;

    std::string content(static_cast<std::size_t>(megabytes) << 20, '\0');
    std::mt19937 random(7);
    for (auto& byte : content) byte = static_cast<char>(random());

    if (argc > 2) {
        for (const RarFormat format : {RarFormat::Rar5, RarFormat::Rar3}) {
            FixtureRecipe recipe;
            recipe.format = format;
            recipe.entries = {{"big.bin", content}};
            recipe.password = "bench password";
            if (format == RarFormat::Rar3) recipe.volumeDataLimit = content.size() / 4 + 1;
            WriteRarFixture(recipe, argv[2], format == RarFormat::Rar5 ? "bench" : "bench3");
        }
        std::filesystem::remove_all(folder);
        return 0;
    }
    for (const RarFormat format : {RarFormat::Rar5, RarFormat::Rar3}) {
        FixtureRecipe recipe;
        recipe.format = format;
        recipe.entries = {{"big.bin", content}};
        recipe.password = "bench password";
        const auto volumes = WriteRarFixture(recipe, folder, "bench");

        std::atomic<bool> noCancel = false;
        const auto start = std::chrono::steady_clock::now();
        const DecryptResult result = DecryptRarVolumes(volumes, recipe.password, noCancel);
        // the plain archive read whole, as an engine reads it
        std::vector<char> piece(1 << 20);
        for (std::size_t i = 0; result.plain && i < volumes.size(); ++i) {
            for (std::int64_t at = 0; result.plain->ReadAt(i, at, piece) > 0;) {
                at += static_cast<std::int64_t>(piece.size());
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %ld MB in %.2f s, %.0f MB/s (outcome %d)\n",
                    format == RarFormat::Rar5 ? "RAR 5.0" : "RAR 3.x", megabytes, seconds,
                    static_cast<double>(megabytes) / seconds, static_cast<int>(result.outcome));
        for (const auto& volume : volumes) std::filesystem::remove(volume);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident memory: %ld MB (the %ld MB entry is held by the writer)\n",
                usage.ru_maxrss / 1024, megabytes);
    std::filesystem::remove_all(folder);
    return 0;
}
