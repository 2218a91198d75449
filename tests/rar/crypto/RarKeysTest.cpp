// The key derivations against vectors made by RAR itself.

#include "rar/crypto/AesCbc.h"
#include "rar/crypto/Rar3Sha1.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/ByteCodec.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <algorithm>

namespace tarnwick::rarcrypto {
namespace {

Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The widely published RAR 3.x header-encryption vector (password "hashcat"): the last 24 bytes
// of an archive made with "rar a -hp", the salt and the encrypted end-of-archive block. With the
// right key that block reads as the plain end block RAR always writes.
TEST(RarKeys, Rar3KeyOpensTheReferenceEndBlock) {
    const Bytes salt = FromHex("45109af8ab5f297a");
    Bytes block = FromHex("adbf6c5385d7a40373e8f77d7b89d317");
    const Rar3Key key = DeriveRar3Key("hashcat", salt);
    AesCbc cipher(key.key, key.iv, AesCbc::Direction::Decrypt);
    ASSERT_TRUE(cipher.Apply(block));
    EXPECT_EQ(block, FromHex("c43d7b00400700000000000000000000"));

    const Rar3Key wrong = DeriveRar3Key("hashcaT", salt);
    EXPECT_NE(wrong.key, key.key);
}

Bytes StandardSha1(const Bytes& data) {
    Bytes digest(20);
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr);
    return digest;
}

// The RAR 3.x derivation's own SHA-1 hashes like any other; its rewriting update changes only
// the whole blocks it hashed straight from the caller's buffer, after hashing them.
TEST(RarKeys, Rar3Sha1HashesStandardlyAndRewritesOnlyDirectBlocks) {
    for (const std::size_t size : {1, 3, 55, 56, 64, 65, 200, 1000}) {
        Bytes data(size);
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
        const Bytes original = data;

        Rar3Sha1 plain, rewriting;
        plain.Update(data.data(), data.size());
        rewriting.Update(data.data(), 1);  // one byte in the buffer: later blocks come direct
        rewriting.UpdateRewriting(data.data() + 1, data.size() - 1);
        Bytes digest(20), rewritingDigest(20);
        plain.Digest(digest.data());
        rewriting.Digest(rewritingDigest.data());
        EXPECT_EQ(digest, StandardSha1(original)) << size;
        EXPECT_EQ(rewritingDigest, digest) << size;

        // After the one byte, 63 fill the buffer; whole blocks follow from offset 64 on.
        const std::size_t directEnd = size <= 64 ? size : 64 + (size - 64) / 64 * 64;
        const auto same = [&](std::size_t from, std::size_t to) {
            return std::equal(data.begin() + from, data.begin() + to, original.begin() + from);
        };
        EXPECT_TRUE(same(0, std::min<std::size_t>(size, 64))) << size;
        EXPECT_TRUE(same(directEnd, size)) << size;
        EXPECT_EQ(same(std::min<std::size_t>(size, 64), directEnd), directEnd <= 64) << size;
    }
}

TEST(RarKeys, Utf16LeOfCoversSurrogatesAndBadBytes) {
    const struct {
        std::string utf8;
        Bytes utf16;
    } cases[] = {
        {"ab", {'a', 0, 'b', 0}},
        {"\xC3\xA4", {0xE4, 0}},
        {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},  // U+1F600
        {"\xFF", {0xFD, 0xFF}},                          // invalid byte -> U+FFFD
        {"\xE2\x82", {0xFD, 0xFF, 0xFD, 0xFF}},          // cut short
    };
    for (const auto& c : cases) {
        const SecureBytes got = Utf16LeOf(c.utf8);
        EXPECT_EQ(Bytes(got.begin(), got.end()), c.utf16) << c.utf8;
    }
}

}  // namespace
}  // namespace tarnwick::rarcrypto
