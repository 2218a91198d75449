#pragma once
// Rewrites the volumes of an encrypted RAR 5.0 archive as plain volumes, one after another.

#include "rar/crypto/EntryStream.h"
#include "rar/crypto/RarKeys.h"
#include "rar/crypto/VolumeRewriter.h"
#include "rar/format/Rar5Format.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>

namespace tarnwick::rarcrypto {

class Rar5Decryptor : public VolumeRewriter {
public:
    Rar5Decryptor(const std::string& password, const std::atomic<bool>& cancel)
        : password_(password), cancel_(cancel) {}

    RarFormat format() const override { return RarFormat::Rar50; }
    std::span<const std::uint8_t> signature() const override { return rar5::kSignature; }
    void Volume(VolumeReader& in, PlainVolume& out) override;
    bool sawEncryption() const override { return sawEncryption_; }

private:
    std::optional<Bytes> ReadHeader(VolumeReader& in);
    const Rar5Keys& KeysFor(const rar5::CryptParams& params);
    void CopyBlock(const rar5::Block& block, VolumeReader& in, PlainVolume& out);
    void Entry(rar5::Block block, VolumeReader& in, PlainVolume& out);

    const std::string& password_;
    const std::atomic<bool>& cancel_;
    std::map<Bytes, Rar5Keys> keys_;  // by salt and rounds: one derivation per archive
    const Rar5Keys* headerKeys_ = nullptr;
    bool headerCheckKnown_ = false;
    std::optional<EntryStream> open_;  // the entry whose data runs on into the next volume
    bool sawEncryption_ = false;
};

}  // namespace tarnwick::rarcrypto
