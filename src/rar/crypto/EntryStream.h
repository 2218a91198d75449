#pragma once
// The decrypted data of one entry, which may run across several volumes: the cipher chain and
// the checksum carry on from one slice to the next.

#include "rar/crypto/AesCbc.h"
#include "rar/crypto/VolumeFiles.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace tarnwick::rarcrypto {

struct EntryStream {
    std::unique_ptr<AesCbc> cipher;
    bool stored = false;          // stored entries lose their cipher padding in the copy
    std::uint64_t plainLeft = 0;  // stored entries: bytes still due
    std::uint32_t wholeCrc = 0;   // stored entries: checksum of all plain bytes so far

    // How many plain bytes a slice of cipherSize bytes yields in the copy.
    std::uint64_t PlainSizeOf(std::uint64_t cipherSize) const;
    // Decrypts one slice from in to out; returns the checksum of the plain bytes written.
    std::uint32_t CopySlice(std::uint64_t cipherSize, VolumeReader& in, VolumeWriter& out,
                            const std::atomic<bool>& cancel);
};

}  // namespace tarnwick::rarcrypto
