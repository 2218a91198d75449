/*
 * Computes SHA-1 over bytes fed in pieces, holding a partial 64-byte block in buffer_ and the
 * total bytes fed in count_, so the buffer fill is always count_ % 64. Update and UpdateRewriting
 * both advance count_ and run Transform on each full block; UpdateRewriting also writes each block
 * it hashed directly from the caller's data back over it. Digest pads a copy, so more input can
 * follow, and the destructor wipes state and buffer.
 */
#include "rar/crypto/Rar3Sha1.h"

#include <openssl/crypto.h>

#include <cstring>

namespace tarnwick::rarcrypto {
namespace {

// Callers pass only 1, 5 or 30 bits, so the right shift stays below 32.
std::uint32_t Rotate(std::uint32_t value, int bits) {
    return value << bits | value >> (32 - bits);
}

std::uint32_t BigEndianAt(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

Rar3Sha1::Rar3Sha1()
    : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, buffer_{} {}

Rar3Sha1::~Rar3Sha1() {
    OPENSSL_cleanse(state_, sizeof state_);
    OPENSSL_cleanse(buffer_, sizeof buffer_);
}

// The message schedule is expanded in place: afterwards words holds W[64..79].
void Rar3Sha1::Transform(std::uint32_t words[16]) {
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int t = 0; t < 80; ++t) {
        if (t >= 16) {
            words[t & 15] = Rotate(
                words[(t + 13) & 15] ^ words[(t + 8) & 15] ^ words[(t + 2) & 15] ^ words[t & 15],
                1);
        }
        std::uint32_t mix, constant;
        if (t < 20) {
            mix = (b & c) | (~b & d);
            constant = 0x5A827999;
        } else if (t < 40) {
            mix = b ^ c ^ d;
            constant = 0x6ED9EBA1;
        } else if (t < 60) {
            mix = (b & c) | (b & d) | (c & d);
            constant = 0x8F1BBCDC;
        } else {
            mix = b ^ c ^ d;
            constant = 0xCA62C1D6;
        }
        const std::uint32_t next = Rotate(a, 5) + mix + e + constant + words[t & 15];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Rar3Sha1::TransformBuffer() {
    std::uint32_t words[16];
    for (int k = 0; k < 16; ++k) words[k] = BigEndianAt(buffer_ + 4 * k);
    Transform(words);
    OPENSSL_cleanse(words, sizeof words);
}

void Rar3Sha1::Update(const std::uint8_t* data, std::size_t length) {
    // Example: with 60 bytes pending and 10 new, 4 fill the buffer and trigger a Transform, and
    // the other 6 wait in it.
    std::size_t used = count_ % 64;
    count_ += length;
    while (length > 0) {
        const std::size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(buffer_ + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            TransformBuffer();
            used = 0;
        }
    }
}

void Rar3Sha1::UpdateRewriting(std::uint8_t* data, std::size_t length) {
    const std::size_t used = count_ % 64;
    // No block would complete, so nothing is rewritten.
    if (used + length < 64) {
        Update(data, length);
        return;
    }
    // Fill and hash the buffer first; then whole blocks come straight from data.
    std::size_t done = 64 - used;
    // These first 64 - used bytes pass through buffer_ and stay unchanged in data; e.g. used 10,
    // length 150 hashes data[0..53] via the buffer, rewrites data[54..117], and buffers the last
    // 32.
    Update(data, done);
    for (; done + 64 <= length; done += 64) {
        std::uint32_t words[16];
        for (int k = 0; k < 16; ++k) words[k] = BigEndianAt(data + done + 4 * k);
        Transform(words);
        for (int k = 0; k < 16; ++k) {  // written back in little-endian order
            for (int byte = 0; byte < 4; ++byte) {
                data[done + 4 * k + byte] = static_cast<std::uint8_t>(words[k] >> (8 * byte));
            }
        }
        // Transform bypasses Update, so count_ is advanced here.
        count_ += 64;
    }
    Update(data + done, length - done);
}

void Rar3Sha1::Digest(std::uint8_t digest[20]) const {
    // Padding a copy leaves this object's state and count_ as they were.
    Rar3Sha1 copy = *this;
    const std::uint64_t bits = count_ * 8;
    const std::uint8_t one = 0x80, zero = 0;
    copy.Update(&one, 1);
    while (copy.count_ % 64 != 56) copy.Update(&zero, 1);
    std::uint8_t length[8];
    // The bit length is taken before padding and appended big-endian; e.g. 3 bytes hashed gives 24
    // bits, 52 zero bytes bring the count to 56, and the length ends the block at 64.
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    copy.Update(length, 8);
    for (int i = 0; i < 5; ++i) {
        for (int byte = 0; byte < 4; ++byte) {
            digest[4 * i + byte] = static_cast<std::uint8_t>(copy.state_[i] >> (24 - 8 * byte));
        }
    }
}

}  // namespace tarnwick::rarcrypto
