#pragma once
// One volume of an encrypted archive's plain form, as the rewriters lay it out: runs of our own
// bytes (the rewritten headers), runs of the encrypted volume that pass unchanged, and runs that
// are decrypted when they are read. Nothing is written anywhere: DecryptedVolumes.h reads the
// layout on request.

#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarDecryptor.h"
#include "rar/crypto/SecureBytes.h"
#include "rar/format/ByteCodec.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarnwick::rarcrypto {

using CipherBlock = std::array<std::uint8_t, kAesBlock>;

struct PlainRun {
    enum class Kind { Own, Passed, Decrypted };
    Kind kind = Kind::Own;
    std::uint64_t start = 0;  // in the plain volume
    std::uint64_t size = 0;
    Bytes own;               // Own: the bytes themselves
    std::uint64_t from = 0;  // Passed, Decrypted: where they start in the encrypted volume
    // Decrypted: the key, and the cipher block before `from` (the entry's IV at its start).
    std::shared_ptr<const SecureBytes> key;
    CipherBlock chain{};
};

class PlainVolume {
public:
    // Every byte of the encrypted volume walked is counted to progress, when given.
    explicit PlainVolume(const CopyProgress* progress = nullptr) : progress_(progress) {}

    void Write(std::span<const std::uint8_t> bytes);
    // size bytes of the encrypted volume from `from`, unchanged.
    void Pass(std::uint64_t from, std::uint64_t size);
    // The first size plain bytes of the cipher blocks from `from`.
    void Decrypt(std::uint64_t from, std::uint64_t size, std::shared_ptr<const SecureBytes> key,
                 const CipherBlock& chain);
    std::uint64_t Position() const { return size_; }
    // Overwrites our own bytes written earlier (a header whose checksum is known only after its
    // data).
    void Patch(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Counts bytes of the encrypted volume read to lay it out.
    void Walked(std::uint64_t bytes);
    std::uint64_t walked() const { return walked_; }

    const std::vector<PlainRun>& runs() const { return runs_; }
    std::uint64_t size() const { return size_; }

private:
    PlainRun& Append(PlainRun::Kind kind, std::uint64_t size);

    const CopyProgress* progress_;
    std::vector<PlainRun> runs_;
    std::uint64_t size_ = 0;
    std::uint64_t walked_ = 0;
};

}  // namespace tarnwick::rarcrypto
