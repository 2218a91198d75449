#include "rar/crypto/Rar3Decryptor.h"

namespace tarnwick::rarcrypto {

using namespace rar3;

const Rar3Key& Rar3Decryptor::KeyFor(std::span<const std::uint8_t> salt) {
    sawEncryption_ = true;
    if (password_.empty()) throw DecryptStop{DecryptOutcome::NeedsPassword, {}};
    const Bytes id(salt.begin(), salt.end());
    auto found = keys_.find(id);
    if (found == keys_.end()) found = keys_.emplace(id, DeriveRar3Key(password_, salt)).first;
    return found->second;
}

std::optional<Bytes> Rar3Decryptor::ReadHeader(VolumeReader& in, bool encrypted) {
    if (in.AtEnd()) return std::nullopt;
    if (!encrypted) {
        Bytes header = in.Read(kBaseSize);
        const std::size_t size = HeaderSizeOf(header);
        if (size < kBaseSize) StopFailed("damaged header in " + in.name());
        PutBytes(header, in.Read(size - kBaseSize));
        return header;
    }
    // Encrypted headers: a salt of their own, then the header padded to whole cipher blocks.
    // There is no check value; a header that does not add up means a wrong password.
    const Bytes salt = in.Read(8);
    const Rar3Key& key = KeyFor(salt);
    AesCbc cipher(key.key, key.iv, AesCbc::Direction::Decrypt);
    SecureBytes header(kAesBlock);
    in.Read(header);
    if (!cipher.Apply(header)) StopFailed("decryption failed");
    const std::size_t size = HeaderSizeOf(header);
    if (size < kBaseSize || PaddedToBlock(size) - kAesBlock > in.Remaining()) StopWrongPassword();
    header.resize(PaddedToBlock(size));
    const auto rest = std::span(header).subspan(kAesBlock);
    in.Read(rest);
    if (!cipher.Apply(rest)) StopFailed("decryption failed");
    return Bytes(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(size));
}

void Rar3Decryptor::Volume(VolumeReader& in, PlainVolume& out) {
    headersEncrypted_ = false;
    bool first = true;
    while (auto header = ReadHeader(in, headersEncrypted_)) {
        CheckCancel(cancel_);
        auto block = DecodeBlock(*header);
        if (!block) {
            if (headersEncrypted_) StopWrongPassword();
            StopFailed("damaged header in " + in.name());
        }
        if (first && block->type != kMain) StopFailed("damaged header in " + in.name());
        first = false;
        switch (block->type) {
            case kMain:
                // Every header after this one is encrypted; the plain archive's are not.
                if ((block->flags & kHeadersEncrypted) != 0) {
                    headersEncrypted_ = true;
                    sawEncryption_ = true;
                    if (password_.empty()) throw DecryptStop{DecryptOutcome::NeedsPassword, {}};
                    block->flags &= static_cast<std::uint16_t>(~kHeadersEncrypted);
                }
                out.Write(EncodeBlock(*block));
                break;
            case kFile:
            case kService:
                Entry(std::move(*block), in, out);
                break;
            case kEnd:
                out.Write(EncodeBlock(*block));
                return;
            default:
                out.Write(EncodeBlock(*block));
                PassBytes(DataSizeOf(*block), in, out);
        }
    }
}

void Rar3Decryptor::Entry(Block block, VolumeReader& in, PlainVolume& out) {
    auto fields = DecodeFileFields(block);
    if (!fields) StopFailed("damaged header in " + in.name());
    const std::string name(fields->name.begin(), fields->name.end());
    if ((block.flags & kEncrypted) == 0) {
        out.Write(EncodeBlock(block));
        PassBytes(fields->packSize, in, out);
        return;
    }
    // RAR 2.0 and older ciphers are not read here: such an entry passes through as it is, still
    // marked encrypted, for the driver to report
    if (fields->version < kAesVersion) {
        out.Write(EncodeBlock(block));
        PassBytes(fields->packSize, in, out);
        return;
    }
    if ((block.flags & kHasSalt) == 0) StopFailed("unsupported encryption of " + name);
    const Rar3Key& key = KeyFor(fields->salt);
    const bool splitAfter = (block.flags & kSplitAfter) != 0;
    if ((block.flags & kSplitBefore) == 0 || !open_) {
        open_.emplace(key.key, key.iv, fields->method == kStoredMethod, fields->unpackedSize);
    }
    EntryStream& stream = *open_;
    const std::uint64_t cipherSize = fields->packSize;
    const std::uint32_t storedCrc = fields->crc;
    block.flags &= static_cast<std::uint16_t>(~(kEncrypted | kHasSalt));
    fields->packSize = stream.PlainSizeOf(cipherSize);
    EncodeFileFields(block, *fields);
    const std::uint64_t headerAt = out.Position();
    out.Write(EncodeBlock(block));
    const bool wholeEntry = (block.flags & (kSplitBefore | kSplitAfter)) == 0;
    const std::uint32_t sliceCrc = stream.LayOutSlice(cipherSize, wholeEntry, in, out, cancel_).crc;

    if (splitAfter) {
        // A slice that does not end its entry carries the checksum of its own bytes.
        fields->crc = sliceCrc;
        EncodeFileFields(block, *fields);
        out.Patch(headerAt, EncodeBlock(block));  // same length: the CRC field is fixed-size
        return;
    }
    // Without a check value, a stored entry's checksum is the only witness of the password.
    // Behind encrypted headers that decrypted well, the password is right and a bad checksum
    // means damage.
    if (stream.stored && stream.wholeCrc != storedCrc) {
        if (!headersEncrypted_) StopWrongPassword();
        StopFailed("checksum error in " + name);
    }
    open_.reset();
}

}  // namespace tarnwick::rarcrypto
