#pragma once
// The decrypted data of one entry, which may run across several volumes: the cipher chain and
// the checksum carry on from one slice to the next. Each slice is decrypted once as it is laid
// out, for what its header must say (its plain size and checksum), and again when it is read.

#include "rar/crypto/AesCbc.h"
#include "rar/crypto/CompressedEnd.h"
#include "rar/crypto/VolumeFiles.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnwick::rarcrypto {

struct EntryStream {
    EntryStream(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, bool isStored,
                std::uint64_t unpackedSize);

    AesCbc cipher;
    std::shared_ptr<const SecureBytes> key;
    CipherBlock chain{};          // the last cipher block decrypted: the next slice's IV
    bool stored = false;          // stored entries lose their cipher padding in plain
    std::uint64_t plainLeft = 0;  // stored entries: bytes still due
    std::uint32_t wholeCrc = 0;   // stored entries: checksum of all plain bytes so far
    // Compressed RAR 5.0 entries lose their padding too, where their last block ends.
    std::optional<CompressedEnd> compressedEnd;
    std::uint64_t decrypted = 0;  // bytes of the entry decrypted so far

    // How many plain bytes a slice of cipherSize bytes yields, as far as is known
    // before it is decrypted: at most this many.
    std::uint64_t PlainSizeOf(std::uint64_t cipherSize) const;

    struct Slice {
        std::uint64_t size = 0;  // plain bytes laid out
        std::uint32_t crc = 0;   // their checksum
    };
    // Whether a slice is laid out without decrypting its data (SkimSlice): a compressed RAR 5.0
    // entry's slices, and a compressed RAR 3.x entry held whole in one.
    bool Skims(bool wholeEntry) const { return !stored && (compressedEnd || wholeEntry); }
    // Lays out one slice of in in out: skimmed where Skims says, else decrypted.
    Slice LayOutSlice(std::uint64_t cipherSize, bool wholeEntry, VolumeReader& in, PlainVolume& out,
                      const std::atomic<bool>& cancel) {
        return Skims(wholeEntry) ? SkimSlice(cipherSize, in, out)
                                 : MapSlice(cipherSize, in, out, cancel);
    }
    // Decrypts one slice of in and lays it out in out.
    Slice MapSlice(std::uint64_t cipherSize, VolumeReader& in, PlainVolume& out,
                   const std::atomic<bool>& cancel);
    // Lays out a slice of a compressed entry without decrypting its data: its plain size is all
    // its header needs (no checksum of it is known or changed), and only a RAR 5.0 entry's block
    // headers are decrypted, one by one, to find where its last block ends, across slices. No
    // slice checksum.
    Slice SkimSlice(std::uint64_t cipherSize, VolumeReader& in, PlainVolume& out);
};

}  // namespace tarnwick::rarcrypto
