#include "rar/crypto/EntryStream.h"

#include "rar/crypto/SecureBytes.h"

#include <algorithm>

namespace tarnwick::rarcrypto {

std::uint64_t EntryStream::PlainSizeOf(std::uint64_t cipherSize) const {
    return stored ? std::min(cipherSize, plainLeft) : cipherSize;
}

EntryStream::Slice EntryStream::CopySlice(std::uint64_t cipherSize, VolumeReader& in,
                                          VolumeWriter& out, const std::atomic<bool>& cancel) {
    if (cipherSize % kAesBlock != 0) StopFailed("damaged encrypted data in " + in.name());
    Slice slice;
    SecureBytes chunk;
    for (std::uint64_t left = cipherSize; left > 0;) {
        CheckCancel(cancel);
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
        in.Read(chunk);
        if (!cipher.Apply(chunk)) StopFailed("decryption failed");
        left -= chunk.size();

        std::uint64_t keep = chunk.size();
        if (stored) keep = std::min(keep, plainLeft);
        if (compressedEnd) {
            compressedEnd->Feed(chunk);
            if (const auto end = compressedEnd->end()) {
                keep = std::min(keep, *end > decrypted ? *end - decrypted : 0);
            }
        }
        decrypted += chunk.size();
        const auto plain = std::span(chunk).first(static_cast<std::size_t>(keep));
        out.Write(plain);
        slice.size += plain.size();
        slice.crc = Crc32(plain, slice.crc);
        if (stored) {
            wholeCrc = Crc32(plain, wholeCrc);
            plainLeft -= plain.size();
        }
    }
    return slice;
}

}  // namespace tarnwick::rarcrypto
