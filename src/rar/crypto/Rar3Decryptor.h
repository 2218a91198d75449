#pragma once
// Rewrites the volumes of an encrypted RAR 3.x/4.x archive as plain volumes, one after another.

#include "rar/crypto/AesCbc.h"
#include "rar/crypto/Rar3Format.h"
#include "rar/crypto/RarKeys.h"
#include "rar/crypto/VolumeRewriter.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick::rarcrypto {

class Rar3Decryptor : public VolumeRewriter {
public:
    Rar3Decryptor(const std::string& password, const std::atomic<bool>& cancel)
        : password_(password), cancel_(cancel) {}

    std::span<const std::uint8_t> signature() const override { return rar3::kSignature; }
    void Volume(VolumeReader& in, VolumeWriter& out) override;
    bool sawEncryption() const override { return sawEncryption_; }

private:
    // An entry whose data runs on into the next volume keeps its cipher chain and checksum.
    struct EntryStream {
        std::unique_ptr<AesCbc> cipher;
        bool stored = false;
        std::uint64_t plainLeft = 0;  // stored entries: bytes still due; padding is dropped
        std::uint32_t wholeCrc = 0;   // stored entries: checksum of all plain bytes so far
    };

    std::optional<Bytes> ReadHeader(VolumeReader& in, bool encrypted);
    const Rar3Key& KeyFor(std::span<const std::uint8_t> salt);
    void CopyData(std::uint64_t size, VolumeReader& in, VolumeWriter& out);
    void Entry(rar3::Block block, VolumeReader& in, VolumeWriter& out);

    const std::string& password_;
    const std::atomic<bool>& cancel_;
    std::map<Bytes, Rar3Key> keys_;  // by salt: one derivation per salt
    bool headersEncrypted_ = false;
    std::optional<EntryStream> open_;
    bool sawEncryption_ = false;
};

}  // namespace tarnwick::rarcrypto
