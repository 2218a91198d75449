// BLAKE2sp against digests from an independent implementation: Python's hashlib, whose blake2s
// takes the tree parameters (eight leaves of fan-out 8 and depth 2, node offsets 0-7, the last
// leaf and the root marked last, the root at node depth 1 hashing the leaves' digests in order).
// Each input is fed whole and in pieces that cut across the 64-byte blocks and the 512-byte
// rounds, since the leaves must see the same blocks either way.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "rar/format/Blake2sp.h"

namespace tarnwick {
namespace {

struct Vector {
    std::size_t size;
    const char* digest;
};

// python3: bytes((i * 7 + 3) % 251 for i in range(size)), hashed as described above
constexpr Vector kVectors[] = {
    {0, "dd0e891776933f43c7d032b08a917e25741f8aa9a12c12e1cac8801500f2ca4f"},
    {3, "8eb24ffc24eb938e92845060890ef88de9cea9d498d1c5fd082dc9dc60abdaf3"},
    {64, "fdf085ce974e8b8faf93fa550382d1fcfe943744924954dc445004d7807a64db"},
    {512, "c4b95164374d38e74afb4da11bf2dcc3f229811c06cfb0196a404fcb7cec0815"},
    {513, "7e060d7b0e891d654af7835b71edee577dd03e5a11cc34313e01ec69e910a782"},
    {1000, "763a8f5500435999f361527a9f30019a2c54cfdee59f06ccd4414cbc5ee2f819"},
    {1553, "8c3bedf50e8c1e07b4fb1997f8d513c455d063ccfcb918fcaacd1ffb822f62df"},
    {100000, "fc84d243b1aa22998987c898aebd4452b721cc68f01265145e5cdc6a35c5d78a"},
};

std::string Hex(const Blake2Digest& digest) {
    std::string hex;
    char pair[3];
    for (const std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

std::string DigestInPieces(const std::vector<std::uint8_t>& data, std::size_t piece) {
    Blake2sp hash;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        hash.Update(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    }
    return Hex(hash.Final());
}

TEST(Blake2sp, MatchesTheReferenceWholeAndInPieces) {
    for (const Vector& vector : kVectors) {
        std::vector<std::uint8_t> data(vector.size);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
        for (const std::size_t piece :
             {std::max<std::size_t>(data.size(), 1), std::size_t{1}, std::size_t{63},
              std::size_t{65}, std::size_t{511}, std::size_t{4096}}) {
            EXPECT_EQ(DigestInPieces(data, piece), vector.digest)
                << vector.size << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace tarnwick
