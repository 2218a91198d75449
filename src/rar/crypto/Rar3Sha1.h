#pragma once
// SHA-1 as the RAR 3.x key derivation runs it. That derivation feeds the password and salt
// through an update that, for every whole 64-byte block it hashes straight from its input,
// writes the block's expanded message words back over that input. The seed is the same buffer
// in every round, so from a seed longer than 64 bytes (a password of more than 28 characters)
// on, the rounds hash what earlier rounds left there. Archives depend on it; a standard SHA-1
// would not open them.

#include <cstddef>
#include <cstdint>

namespace tarnwick::rarcrypto {

class Rar3Sha1 {
public:
    Rar3Sha1();
    ~Rar3Sha1();

    void Update(const std::uint8_t* data, std::size_t length);
    // As Update, but blocks hashed straight from data are overwritten as described above.
    void UpdateRewriting(std::uint8_t* data, std::size_t length);
    // The digest of everything so far; the state is left as it was.
    void Digest(std::uint8_t digest[20]) const;

private:
    void Transform(std::uint32_t words[16]);
    void TransformBuffer();

    std::uint32_t state_[5];
    std::uint64_t count_ = 0;  // bytes hashed
    std::uint8_t buffer_[64];
};

}  // namespace tarnwick::rarcrypto
