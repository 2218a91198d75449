#pragma once
// The kinds of encrypted fixture the tests make: one table shared by the writer's honesty test
// and the decryptor's tests.

#include "RarFixtureWriter.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick::testing {

struct FixtureKind {
    std::string label;
    FixtureRecipe recipe;
    // The engine that reads the decrypted copy besides unar: libarchive, except for solid RAR
    // 3.x (libarchive refuses it; libunarr is the engine there) and for a RAR 5.0 set whose last
    // volume holds a few hundred bytes (libarchive 3.6 fails with "Header CRC error" even on a
    // plain set; unar alone checks those).
    enum class Engine { Libarchive, Libunarr, UnarOnly } engine = Engine::Libarchive;
    // unar 1.10.7 derives other RAR 3.x keys than RAR itself: it cannot open even the published
    // reference vector (RarKeysTest). Those rows are checked with unar on the same layout
    // written without a password, and their key derivation against that vector.
    bool unarDecryptsIt = true;
};

inline void PrintTo(const FixtureKind& kind, std::ostream* out) {
    *out << kind.label;
}

inline const char kFixturePassword[] = "s3cret p\xC3\xA4ss";  // not ASCII on purpose

inline std::vector<FixtureEntry> SampleEntries() {
    std::string big;
    for (int i = 0; i < 3000; ++i) big += static_cast<char>('a' + i * 7 % 26);
    return {{"hello.txt", "Hello, encrypted world!\n"},
            {"empty.bin", ""},
            {"dir/sixteen.bin", "0123456789abcdef"},
            {"dir/big.txt", big}};
}

// Relative path -> content: the files unpacking a fixture must give.
inline std::map<std::string, std::string> Expected(const FixtureRecipe& recipe) {
    std::map<std::string, std::string> files;
    for (const auto& entry : recipe.entries) {
        if (entry.type != FixtureEntry::Type::Folder) files[entry.name] = entry.content;
    }
    return files;
}

inline std::vector<FixtureKind> FixtureKinds() {
    auto make = [](RarFormat format, bool headers, bool solid, bool mac, std::size_t volume) {
        FixtureRecipe recipe;
        recipe.format = format;
        recipe.entries = SampleEntries();
        recipe.password = kFixturePassword;
        recipe.encryptHeaders = headers;
        recipe.solid = solid;
        recipe.useMac = mac;
        recipe.volumeDataLimit = volume;
        return recipe;
    };
    const auto rar5 = RarFormat::Rar5;
    const auto rar3 = RarFormat::Rar3;
    const auto libarchive = FixtureKind::Engine::Libarchive;
    const auto libunarr = FixtureKind::Engine::Libunarr;
    return {
        {"rar3_data", make(rar3, false, false, false, 0), libarchive, false},
        {"rar3_headers", make(rar3, true, false, false, 0), libarchive, false},
        {"rar3_solid_headers", make(rar3, true, true, false, 0), libunarr, false},
        {"rar3_volumes", make(rar3, false, false, false, 2000), libarchive, false},
        {"rar3_volumes_headers", make(rar3, true, false, false, 2000), libarchive, false},
        {"rar3_many_volumes", make(rar3, false, false, false, 1000), libarchive, false},
        {"rar5_data", make(rar5, false, false, false, 0)},
        {"rar5_headers", make(rar5, true, false, false, 0)},
        {"rar5_mac", make(rar5, false, false, true, 0)},
        {"rar5_solid", make(rar5, false, true, false, 0)},
        {"rar5_volumes", make(rar5, false, false, false, 2000)},
        {"rar5_volumes_headers_mac", make(rar5, true, true, true, 2000)},
        {"rar5_many_volumes", make(rar5, false, false, false, 1000), FixtureKind::Engine::UnarOnly},
    };
}

}  // namespace tarnwick::testing
