/*
 * Lays out one entry's encrypted slices as runs of the plain volume. MapSlice decrypts every byte
 * to learn the slice's plain size and checksum. SkimSlice reads only the cipher blocks it needs:
 * the last one, and, for RAR 5.0 compressed data, those around each block header. Both carry
 * chain, decrypted, plainLeft and the CompressedEnd walker from one slice to the next, so slices
 * must come in the entry's order. Each call records one Decrypted run starting at the slice with
 * the chain in force there.
 */
#include "rar/crypto/EntryStream.h"

#include "rar/crypto/SecureBytes.h"

#include <algorithm>

namespace tarnwick::rarcrypto {

EntryStream::EntryStream(std::span<const std::uint8_t> entryKey, std::span<const std::uint8_t> iv,
                         bool isStored, std::uint64_t unpackedSize)
    : cipher(entryKey, iv, AesCbc::Direction::Decrypt),
      key(std::make_shared<const SecureBytes>(entryKey.begin(), entryKey.end())),
      stored(isStored),
      plainLeft(unpackedSize) {
    // The chain starts as the IV, copying at most one block.
    std::copy_n(iv.begin(), std::min(iv.size(), chain.size()), chain.begin());
}

std::uint64_t EntryStream::PlainSizeOf(std::uint64_t cipherSize) const {
    // For a stored entry, 48 cipher bytes with 37 still due give 37. Otherwise the padding's end
    // is not known before decryption.
    return stored ? std::min(cipherSize, plainLeft) : cipherSize;
}

EntryStream::Slice EntryStream::MapSlice(std::uint64_t cipherSize, VolumeReader& in,
                                         PlainVolume& out, const std::atomic<bool>& cancel) {
    if (cipherSize % kAesBlock != 0) StopFailed("damaged encrypted data in " + in.name());
    const std::uint64_t from = in.Position();
    // The chain at the slice's start is kept for out.Decrypt, since chain moves on as chunks are
    // read.
    const CipherBlock sliceChain = chain;
    Slice slice;
    SecureBytes chunk;
    for (std::uint64_t left = cipherSize; left > 0;) {
        CheckCancel(cancel);
        chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk)));
        in.Read(chunk);
        // The chunk's last cipher block is saved before Apply decrypts in place, so chain always
        // holds cipher text for the next chunk or slice.
        std::copy(chunk.end() - kAesBlock, chunk.end(), chain.begin());
        if (!cipher.Apply(chunk)) StopFailed("decryption failed");
        left -= chunk.size();

        std::uint64_t keep = chunk.size();
        // A stored entry drops its padding where plainLeft runs out.
        if (stored) keep = std::min(keep, plainLeft);
        if (compressedEnd) {
            compressedEnd->Feed(chunk);
            if (const auto end = compressedEnd->end()) {
                // end is an offset into the entry, and decrypted is where this chunk starts. With
                // decrypted 4096 and end 4100, 4 bytes are kept, and 0 once end is behind.
                keep = std::min(keep, *end > decrypted ? *end - decrypted : 0);
            }
        }
        decrypted += chunk.size();
        const auto plain = std::span(chunk).first(static_cast<std::size_t>(keep));
        // The walked count is the full cipher size, while the run's plain size is only the bytes
        // kept.
        out.Walked(chunk.size());
        slice.size += plain.size();
        // Each slice's checksum starts from 0, and wholeCrc chains across slices for stored
        // entries.
        slice.crc = Crc32(plain, slice.crc);
        if (stored) {
            wholeCrc = Crc32(plain, wholeCrc);
            plainLeft -= plain.size();
        }
    }
    // The run is decrypted again from its start and sliceChain whenever it is read.
    out.Decrypt(from, slice.size, key, sliceChain);
    return slice;
}

EntryStream::Slice EntryStream::SkimSlice(std::uint64_t cipherSize, VolumeReader& in,
                                          PlainVolume& out) {
    if (cipherSize % kAesBlock != 0) StopFailed("damaged encrypted data in " + in.name());
    const std::uint64_t from = in.Position();
    // The size is checked before any seek, so a truncated volume stops here.
    if (cipherSize > in.Remaining()) StopFailed("unexpected end of " + in.name());
    const CipherBlock sliceChain = chain;
    // the slice holds the entry's bytes [decrypted, sliceEnd)
    const std::uint64_t sliceEnd = decrypted + cipherSize;
    std::uint64_t size = cipherSize;
    if (compressedEnd) {
        // A block header is at most 5 bytes: two cipher blocks hold it, decrypted from the one
        // before them. One cut by the slice's end goes on in the next slice.
        while (!compressedEnd->end() && !compressedEnd->lost()) {
            // SkipData moves the walker past the current block's data to the next header.
            compressedEnd->SkipData();
            const std::uint64_t at = compressedEnd->NextWanted();
            if (at >= sliceEnd) break;
            // With decrypted 0 and a header at 37, first is 32 and end is 64. The block at 16 is
            // read as the chain.
            const std::uint64_t first = (at - decrypted) / kAesBlock * kAesBlock;
            const std::uint64_t end = std::min(first + 2 * kAesBlock, cipherSize);
            CipherBlock before = sliceChain;
            if (first > 0) {
                in.Seek(from + first - kAesBlock);
                in.Read(before);
            } else {
                in.Seek(from);
            }
            SecureBytes blocks(end - first);
            in.Read(blocks);
            AesCbc header(*key, before, AesCbc::Direction::Decrypt);
            if (!header.Apply(blocks)) StopFailed("decryption failed");
            // A header cut at sliceEnd leaves the walker at the slice's end, so the next pass
            // breaks.
            compressedEnd->Feed(std::span(blocks).subspan(at - decrypted - first));
        }
        if (const auto last = compressedEnd->end(); last && *last < sliceEnd) {
            // The slice's plain size is cut where the last block ends, if that falls inside this
            // slice.
            size = *last > decrypted ? *last - decrypted : 0;
        }
    }
    // the next slice's data follows on from this one's last cipher block
    if (cipherSize > 0) {
        // Reading only the slice's last cipher block sets the chain for the next slice without
        // decrypting anything.
        in.Seek(from + cipherSize - kAesBlock);
        in.Read(chain);
    }
    // The reader is left at the slice's end, as MapSlice leaves it.
    in.Seek(from + cipherSize);
    decrypted = sliceEnd;
    out.Walked(cipherSize);
    out.Decrypt(from, size, key, sliceChain);
    // A skimmed slice reports checksum 0, since none of its data was decrypted.
    return {size, 0};
}

}  // namespace tarnwick::rarcrypto
