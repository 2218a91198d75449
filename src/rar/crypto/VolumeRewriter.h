#pragma once
// What the entry point asks of a format's rewriter: lay out one volume after another in plain.

#include "rar/crypto/VolumeFiles.h"

namespace tarnwick::rarcrypto {

class VolumeRewriter {
public:
    virtual ~VolumeRewriter() = default;
    // The format, and the signature that opens every volume of it.
    virtual RarFormat format() const = 0;
    virtual std::span<const std::uint8_t> signature() const = 0;
    // Lays out one volume; in stands just past the signature, which out already holds.
    virtual void Volume(VolumeReader& in, PlainVolume& out) = 0;
    // Whether anything so far was encrypted.
    virtual bool sawEncryption() const = 0;
};

}  // namespace tarnwick::rarcrypto
