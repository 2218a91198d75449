#include "rar/crypto/EntryStream.h"

#include "rar/crypto/SecureBytes.h"

#include <algorithm>

namespace tarnwick::rarcrypto {

std::uint64_t EntryStream::PlainSizeOf(std::uint64_t cipherSize) const {
    return stored ? std::min(cipherSize, plainLeft) : cipherSize;
}

std::uint32_t EntryStream::CopySlice(std::uint64_t cipherSize, VolumeReader& in, VolumeWriter& out,
                                     const std::atomic<bool>& cancel) {
    if (cipherSize % kAesBlock != 0) StopFailed("damaged encrypted data in " + in.name());
    std::uint64_t plainDue = PlainSizeOf(cipherSize);
    std::uint32_t sliceCrc = 0;
    SecureBytes chunk;
    for (std::uint64_t left = cipherSize; left > 0;) {
        CheckCancel(cancel);
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
        in.Read(chunk);
        if (!cipher->Apply(chunk)) StopFailed("decryption failed");
        left -= chunk.size();
        const auto plain = std::span(chunk).first(
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), plainDue)));
        out.Write(plain);
        plainDue -= plain.size();
        sliceCrc = Crc32(plain, sliceCrc);
        if (stored) {
            wholeCrc = Crc32(plain, wholeCrc);
            plainLeft -= plain.size();
        }
    }
    return sliceCrc;
}

}  // namespace tarnwick::rarcrypto
