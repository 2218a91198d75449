/*
 * Wraps an OpenSSL cipher context for AES in CBC mode with padding turned off. The constructor
 * leaves context_ null on a bad key or IV size or on any library failure, and Apply then returns
 * false on every call, so a failed construction shows up at the first use.
 */
#include "rar/crypto/AesCbc.h"

#include <openssl/evp.h>

#include <climits>

namespace tarnwick::rarcrypto {

AesCbc::AesCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
               Direction direction) {
    const EVP_CIPHER* cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    // Only a 16-byte IV with a 16- or 32-byte key gets a context.
    if (iv.size() != kAesBlock || (key.size() != 16 && key.size() != 32)) return;
    context_ = EVP_CIPHER_CTX_new();
    if (context_ == nullptr) return;
    const int encrypt = direction == Direction::Encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(context_, cipher, nullptr, key.data(), iv.data(), encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(context_, 0) != 1) {
        EVP_CIPHER_CTX_free(context_);
        context_ = nullptr;
    }
}

AesCbc::~AesCbc() {
    EVP_CIPHER_CTX_free(context_);
}  // also wipes the key schedule

bool AesCbc::Apply(std::span<std::uint8_t> data) {
    if (context_ == nullptr || data.size() % kAesBlock != 0) return false;
    // EVP_CipherUpdate takes an int length, so data is fed in pieces of the largest multiple of 16
    // that fits in an int.
    constexpr std::size_t kPiece = INT_MAX / kAesBlock * kAesBlock;
    while (!data.empty()) {
        const std::size_t piece = data.size() < kPiece ? data.size() : kPiece;
        int written = 0;
        if (EVP_CipherUpdate(context_, data.data(), &written, data.data(),
                             static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece) {
            return false;
        }
        data = data.subspan(piece);
    }
    return true;
}

}  // namespace tarnwick::rarcrypto
