/*
 * Rewrites the stored CRC32 of each plain RAR 5.0 header in a buffer and reports the largest log2
 * key-derivation rounds the input names. The walk starts past the signature and steps by header
 * length plus data size. It stops at a header that is cut short, fails to decode, or is the
 * encryption header, leaving everything after it as it was.
 */
#include "Rar5Headers.h"

#include <algorithm>

#include "rar/crypto/Rar5Format.h"

namespace tarnwick::fuzz {

using namespace rarcrypto;

namespace {

void PatchLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Only encryption records count; an extra area that does not decode counts as 0 rounds.
int RoundsOfEntry(const rar5::Block& block) {
    const auto records = rar5::DecodeExtra(block.extra);
    if (!records) return 0;
    int rounds = 0;
    for (const auto& record : *records) {
        if (record.type != rar5::kCryptRecord) continue;
        if (const auto params = rar5::DecodeCryptParams(record.data, true)) {
            rounds = std::max<int>(rounds, params->log2Rounds);
        }
    }
    return rounds;
}

}  // namespace

int FixRar5HeaderCrcs(std::vector<std::uint8_t>& bytes) {
    const auto start =
        std::search(bytes.begin(), bytes.end(), rar5::kSignature.begin(), rar5::kSignature.end());
    if (start == bytes.end()) return 0;
    std::size_t at = static_cast<std::size_t>(start - bytes.begin()) + rar5::kSignature.size();
    int rounds = 0;
    while (at < bytes.size()) {
        const std::span<std::uint8_t> rest(bytes.data() + at, bytes.size() - at);
        const auto length = rar5::HeaderLengthFrom(rest);
        if (!length || *length > rest.size()) break;
        const auto header = rest.first(*length);
        // The CRC is computed over the header after its first four bytes and stored in them.
        PatchLe32(bytes, at, Crc32(header.subspan(4)));
        const auto block = rar5::DecodeBlock(header);
        if (!block) break;
        if (block->type == rar5::kEncryption) {
            if (const auto params = rar5::DecodeCryptParams(block->body, false)) {
                rounds = std::max<int>(rounds, params->log2Rounds);
            }
            break;
        }
        if (block->type == rar5::kFile || block->type == rar5::kService) {
            rounds = std::max(rounds, RoundsOfEntry(*block));
        }
        // Stops when the data would run past the buffer, so at stays within it.
        if (block->dataSize > bytes.size() - at - *length) break;
        at += *length + static_cast<std::size_t>(block->dataSize);
    }
    return rounds;
}

}  // namespace tarnwick::fuzz
