/*
 * Walks a RAR buffer header by header, rewriting each plain header's stored CRC to match its bytes
 * and totalling the key-derivation cost the input asks for. Both passes find the format's marker,
 * then step by header size plus data size, stopping at the first header that is cut short, fails
 * to decode or starts encrypted content. Bytes before and past that point are untouched.
 * RoundsOfEntry and SaltOf read one entry's encryption parameters for the two passes.
 */
#include "HeaderCrcs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "rar/format/ByteCodec.h"
#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick::fuzz {

namespace {

// Writes value least significant byte first: 0x11223344 becomes 44 33 22 11.
void PatchLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0 when the extra area fails to decode or holds no encryption record.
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

// The salt of an encrypted RAR 1.5-4.x file or service header: 8 bytes behind the name.
std::optional<std::array<std::uint8_t, 8>> SaltOf(const unsigned char* header, unsigned size) {
    constexpr unsigned kEncrypted = 0x0004;
    constexpr unsigned kLarge = 0x0100;
    constexpr unsigned kHasSalt = 0x0400;
    const unsigned flags = Le16(header + 3);
    const bool entry = header[2] == 0x74 || header[2] == 0x7a;
    // A size of at least 32 also keeps the read at offset 26 inside the header.
    if (!entry || (flags & (kEncrypted | kHasSalt)) != (kEncrypted | kHasSalt) || size < 32) {
        return std::nullopt;
    }
    // Without the large flag and with a 10-byte name, the salt sits at 42..49, so the header needs
    // 50 bytes.
    const std::size_t at = (flags & kLarge ? 40 : 32) + Le16(header + 26);
    if (at + 8 > size) return std::nullopt;
    std::array<std::uint8_t, 8> salt;
    std::copy_n(header + at, salt.size(), salt.begin());
    return salt;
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
        // The CRC covers all bytes after its own four.
        PatchLe32(bytes, at, Crc32(header.subspan(4)));
        const auto block = rar5::DecodeBlock(header);
        if (!block) break;
        // What follows is encrypted, so the walk ends here.
        if (block->type == rar5::kEncryption) {
            if (const auto params = rar5::DecodeCryptParams(block->body, false)) {
                rounds = std::max<int>(rounds, params->log2Rounds);
            }
            break;
        }
        if (block->type == rar5::kFile || block->type == rar5::kService) {
            rounds = std::max(rounds, RoundsOfEntry(*block));
        }
        // This cannot underflow, because length fits in rest. A 30-byte header at 8 with 100 data
        // bytes in a 200-byte buffer moves on to 138.
        if (block->dataSize > bytes.size() - at - *length) break;
        at += *length + static_cast<std::size_t>(block->dataSize);
    }
    return rounds;
}

int FixRar15HeaderCrcs(std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00};
    const auto start =
        std::search(bytes.begin(), bytes.end(), std::begin(kMarker), std::end(kMarker));
    if (start == bytes.end()) return 0;
    std::set<std::array<std::uint8_t, 8>> salts;
    bool encryptedHeaders = false;
    std::size_t at = static_cast<std::size_t>(start - bytes.begin()) + sizeof kMarker;
    while (bytes.size() - at >= 7) {
        unsigned char* header = bytes.data() + at;
        const unsigned size = Le16(header + 5);
        if (size < 7 || size > bytes.size() - at) break;
        const bool main = header[2] == 0x73;
        // The main header's CRC is set even when it then ends the walk.
        PutLe16(header, BlockCrc15(header, size));
        if (const auto salt = SaltOf(header, size)) salts.insert(*salt);
        const bool encryptsTheRest = main && (Le16(header + 3) & 0x0080);
        encryptedHeaders = encryptedHeaders || encryptsTheRest;
        const auto dataSize = BlockDataSize15(header, size);
        if (encryptsTheRest || !dataSize ||
            static_cast<std::uint64_t>(*dataSize) > bytes.size() - at - size) {
            break;
        }
        at += size + static_cast<std::size_t>(*dataSize);
    }
    // Three encrypted entries, two sharing a salt, give 2; a main header encrypting the rest adds
    // 1 and stops the walk before any entry behind it.
    return static_cast<int>(salts.size()) + (encryptedHeaders ? 1 : 0);
}

}  // namespace tarnwick::fuzz
