/*
 * Derives the keys of both RAR encryption schemes and the values built from them. The RAR 3.x path
 * turns the password into UTF-16LE with Utf16LeOf and runs Rar3Sha1 over it. The RAR 5.0 path runs
 * PBKDF2 over the local HmacSha256, whose key pads are hashed once and reused by every Mac call.
 * The checksum helpers use the same class keyed with the derived hashKey. Secrets live in
 * SecureBytes, and the RAR 3.x digest buffer is cleansed before returning.
 */
#include "rar/crypto/RarKeys.h"

#include "rar/crypto/Rar3Sha1.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace tarnwick::rarcrypto {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Yields an empty pointer when allocation or initialisation fails, which HmacSha256 turns into
// ok() being false.
DigestContext NewDigest(const EVP_MD* md) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (context && EVP_DigestInit_ex(context.get(), md, nullptr) != 1) context.reset();
    return context;
}

// HMAC-SHA256 with the inner and outer pads hashed once, since PBKDF2 runs it thousands of times
// with the same key.
class HmacSha256 {
public:
    explicit HmacSha256(std::span<const std::uint8_t> key)
        : inner_(NewDigest(EVP_sha256())),
          outer_(NewDigest(EVP_sha256())),
          work_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
        // Keys of up to 64 bytes are zero-padded to the SHA-256 block size. Longer ones are
        // replaced by their 32-byte hash, with the rest left zero.
        SecureBytes block(64, 0);
        if (key.size() > block.size()) {
            unsigned int length = 0;
            EVP_Digest(key.data(), key.size(), block.data(), &length, EVP_sha256(), nullptr);
        } else {
            std::memcpy(block.data(), key.data(), key.size());
        }
        SecureBytes pad(64);
        for (std::size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
        // inner_ and outer_ each absorb one 64-byte pad and are never finished, so every Mac
        // starts from copies of them.
        ok_ = inner_ && outer_ && work_ && EVP_DigestUpdate(inner_.get(), pad.data(), 64) == 1;
        for (std::size_t i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
        ok_ = ok_ && EVP_DigestUpdate(outer_.get(), pad.data(), 64) == 1;
    }

    bool ok() const { return ok_; }

    // out may be the same buffer as message, because the message is fully absorbed before out is
    // first written. Once any step fails, ok_ stays false and every later call fails.
    bool Mac(std::span<const std::uint8_t> message, std::uint8_t out[32]) {
        unsigned int length = 0;
        // First the inner hash of pad and message goes into out, then the outer hash of pad and
        // that 32-byte result is written over out.
        ok_ = ok_ && EVP_MD_CTX_copy_ex(work_.get(), inner_.get()) == 1 &&
              EVP_DigestUpdate(work_.get(), message.data(), message.size()) == 1 &&
              EVP_DigestFinal_ex(work_.get(), out, &length) == 1 &&
              EVP_MD_CTX_copy_ex(work_.get(), outer_.get()) == 1 &&
              EVP_DigestUpdate(work_.get(), out, 32) == 1 &&
              EVP_DigestFinal_ex(work_.get(), out, &length) == 1;
        return ok_;
    }

private:
    DigestContext inner_;
    DigestContext outer_;
    DigestContext work_;
    bool ok_ = false;
};

}  // namespace

SecureBytes Utf16LeOf(const std::string& utf8) {
    SecureBytes out;
    out.reserve(utf8.size() * 2);
    auto putUnit = [&out](std::uint32_t unit) {
        out.push_back(static_cast<std::uint8_t>(unit));
        out.push_back(static_cast<std::uint8_t>(unit >> 8));
    };
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        // Number of continuation bytes, taken from the lead byte. A stray continuation byte (0x80
        // to 0xBF) gives -1.
        const int extra = lead < 0x80    ? 0
                          : lead >= 0xF0 ? 3
                          : lead >= 0xE0 ? 2
                          : lead >= 0xC0 ? 1
                                         : -1;
        std::uint32_t point = extra == 0   ? lead
                              : extra == 1 ? lead & 0x1F
                              : extra == 2 ? lead & 0x0F
                                           : lead & 0x07;
        // All continuation bytes must be present, and lead bytes from 0xF8 up are rejected.
        bool valid = extra >= 0 && i + extra < utf8.size() && lead < 0xF8;
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<std::uint8_t>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = point << 6 | (next & 0x3F);
        }
        // A bad sequence yields one U+FFFD and decoding resumes at the very next byte.
        if (!valid || point > 0x10FFFF) {
            putUnit(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Code points above U+FFFF become a surrogate pair. For example, U+1F600 leaves 0xF600,
        // giving 0xD83D then 0xDE00.
        if (point >= 0x10000) {
            point -= 0x10000;
            putUnit(0xD800 | point >> 10);
            putUnit(0xDC00 | (point & 0x3FF));
        } else {
            putUnit(point);
        }
    }
    return out;
}

Rar3Key DeriveRar3Key(const std::string& utf8Password, std::span<const std::uint8_t> salt) {
    constexpr std::uint32_t kRounds = 0x40000;
    Rar3Key result{SecureBytes(16, 0), SecureBytes(16, 0)};
    // The hashed unit is the UTF-16LE password followed by the salt, and each round appends a
    // 3-byte little-endian round counter.
    SecureBytes seed = Utf16LeOf(utf8Password);
    seed.insert(seed.end(), salt.begin(), salt.end());

    Rar3Sha1 sha;
    std::uint8_t digest[20];
    for (std::uint32_t round = 0; round < kRounds; ++round) {
        const std::uint8_t counter[3] = {static_cast<std::uint8_t>(round),
                                         static_cast<std::uint8_t>(round >> 8),
                                         static_cast<std::uint8_t>(round >> 16)};
        sha.UpdateRewriting(seed.data(), seed.size());
        sha.Update(counter, sizeof counter);
        // kRounds / 16 is 0x4000, so rounds 0, 0x4000, ..., 0x3C000 fill iv[0] to iv[15].
        if (round % (kRounds / 16) == 0) {
            // Each sixteenth of the way, the last byte of the digest so far adds one IV byte.
            sha.Digest(digest);
            result.iv[round / (kRounds / 16)] = digest[19];
        }
    }
    sha.Digest(digest);
    // The key is the first four digest words, each in little-endian byte order.
    for (std::size_t word = 0; word < 4; ++word) {
        for (std::size_t byte = 0; byte < 4; ++byte) {
            // key[0..3] takes digest[3], digest[2], digest[1], digest[0], and the next three words
            // follow the same pattern.
            result.key[word * 4 + byte] = digest[word * 4 + 3 - byte];
        }
    }
    OPENSSL_cleanse(digest, sizeof digest);
    return result;
}

std::optional<Rar5Keys> DeriveRar5Keys(const std::string& utf8Password,
                                       std::span<const std::uint8_t> salt, int log2Rounds,
                                       const std::atomic<bool>* cancel) {
    // This also keeps the shift that computes rounds defined.
    if (log2Rounds < 0 || log2Rounds > kRar5MaxLog2Rounds) return std::nullopt;
    HmacSha256 hmac(
        {reinterpret_cast<const std::uint8_t*>(utf8Password.data()), utf8Password.size()});
    if (!hmac.ok()) return std::nullopt;

    // First PBKDF2 block: U1 is the HMAC of the salt followed by the big-endian block index 1,
    // keyed with the raw UTF-8 password bytes.
    SecureBytes message(salt.begin(), salt.end());
    const std::uint8_t blockIndex[4] = {0, 0, 0, 1};
    message.insert(message.end(), blockIndex, blockIndex + 4);
    SecureBytes u(32), sum(32, 0);
    if (!hmac.Mac(message, u.data())) return std::nullopt;
    sum = u;

    Rar5Keys keys;
    // done counts the U values already XORed into sum, starting with U1, and each stop continues
    // the same chain. For log2Rounds 15 the stops fall at 32768, 32784 and 32800 values.
    const std::uint64_t rounds = std::uint64_t{1} << log2Rounds;
    const std::uint64_t stops[3] = {rounds, rounds + 16, rounds + 32};
    std::uint64_t done = 1;
    for (int stop = 0; stop < 3; ++stop) {
        for (; done < stops[stop]; ++done) {
            // The flag is read only every 0x10000 iterations, so a derivation with fewer rounds
            // never sees it.
            if (done % 0x10000 == 0 && cancel != nullptr && cancel->load()) return std::nullopt;
            if (!hmac.Mac(u, u.data())) return std::nullopt;
            for (std::size_t i = 0; i < 32; ++i) sum[i] ^= u[i];
        }
        if (stop == 0) keys.key = sum;
        if (stop == 1) keys.hashKey = sum;
        if (stop == 2) {
            keys.check.assign(8, 0);
            // The 8-byte check folds the 32-byte sum by XORing byte i into position i % 8.
            for (std::size_t i = 0; i < 32; ++i) keys.check[i % 8] ^= sum[i];
        }
    }
    return keys;
}

bool Rar5CheckRecordIsSound(std::span<const std::uint8_t> record12) {
    if (record12.size() != 12) return false;
    std::uint8_t expected[12];
    // The record is rebuilt from its first 8 bytes and all 12 are compared, so damage to either
    // part fails the check.
    Rar5MakeCheckRecord(record12.data(), expected);
    return std::memcmp(expected, record12.data(), 12) == 0;
}

void Rar5MakeCheckRecord(const std::uint8_t check[8], std::uint8_t record12[12]) {
    std::uint8_t digest[32];
    unsigned int length = 0;
    EVP_Digest(check, 8, digest, &length, EVP_sha256(), nullptr);
    std::memcpy(record12, check, 8);
    std::memcpy(record12 + 8, digest, 4);
}

std::uint32_t Rar5MacCrc(std::span<const std::uint8_t> hashKey, std::uint32_t plainCrc) {
    HmacSha256 hmac(hashKey);
    // The CRC is hashed as its 4 little-endian bytes.
    const std::uint8_t crcBytes[4] = {
        static_cast<std::uint8_t>(plainCrc), static_cast<std::uint8_t>(plainCrc >> 8),
        static_cast<std::uint8_t>(plainCrc >> 16), static_cast<std::uint8_t>(plainCrc >> 24)};
    std::uint8_t digest[32];
    if (!hmac.Mac(crcBytes, digest)) return 0;
    // Folds the 32-byte HMAC into 32 bits by XORing its eight little-endian 4-byte words. A failed
    // HMAC returns 0.
    std::uint32_t folded = 0;
    for (std::size_t i = 0; i < 32; ++i)
        folded ^= static_cast<std::uint32_t>(digest[i]) << (i % 4 * 8);
    return folded;
}

std::array<std::uint8_t, 32> Rar5MacDigest(std::span<const std::uint8_t> hashKey,
                                           std::span<const std::uint8_t, 32> plainDigest) {
    HmacSha256 hmac(hashKey);
    std::array<std::uint8_t, 32> digest{};
    if (!hmac.Mac(plainDigest, digest.data())) digest.fill(0);
    return digest;
}

}  // namespace tarnwick::rarcrypto
