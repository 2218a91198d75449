#pragma once
// Rewrites the volumes of an encrypted RAR 3.x/4.x archive as plain volumes, one after another.

#include "rar/crypto/EntryStream.h"
#include "rar/crypto/RarKeys.h"
#include "rar/crypto/VolumeRewriter.h"
#include "rar/format/Rar3Format.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace tarnwick::rarcrypto {

class Rar3Decryptor : public VolumeRewriter {
public:
    Rar3Decryptor(const std::string& password, const std::atomic<bool>& cancel)
        : password_(password), cancel_(cancel) {}

    RarFormat format() const override { return RarFormat::Rar15; }
    std::span<const std::uint8_t> signature() const override { return rar3::kSignature; }
    void Volume(VolumeReader& in, PlainVolume& out) override;
    bool sawEncryption() const override { return sawEncryption_; }

private:
    std::optional<Bytes> ReadHeader(VolumeReader& in, bool encrypted);
    const Rar3Key& KeyFor(std::span<const std::uint8_t> salt);
    void Entry(rar3::Block block, VolumeReader& in, PlainVolume& out);

    const std::string& password_;
    const std::atomic<bool>& cancel_;
    std::map<Bytes, Rar3Key> keys_;  // by salt: one derivation per salt
    bool headersEncrypted_ = false;
    std::optional<EntryStream> open_;  // the entry whose data runs on into the next volume
    bool sawEncryption_ = false;
};

}  // namespace tarnwick::rarcrypto
