#pragma once
// AES in CBC mode without padding, over a stream fed in whole 16-byte blocks. The chain carries
// on across calls, so an entry split over several volumes decrypts as the one stream it is.

#include <cstddef>
#include <cstdint>
#include <span>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace tarnwick::rarcrypto {

constexpr std::size_t kAesBlock = 16;

class AesCbc {
public:
    enum class Direction { Encrypt, Decrypt };
    // key is 16 bytes (AES-128, RAR 3.x) or 32 bytes (AES-256, RAR 5.0); iv is 16 bytes.
    AesCbc(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
           Direction direction);
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    // Transforms data in place; its size must be a multiple of 16. Returns false on a library
    // failure.
    bool Apply(std::span<std::uint8_t> data);

private:
    EVP_CIPHER_CTX* context_ = nullptr;
};

inline std::size_t PaddedToBlock(std::size_t size) {
    return (size + kAesBlock - 1) / kAesBlock * kAesBlock;
}

}  // namespace tarnwick::rarcrypto
