#include "rar/crypto/Rar5Decryptor.h"

#include <algorithm>
#include <cstring>

namespace tarnwick::rarcrypto {
namespace {

using namespace rar5;

std::optional<ExtraRecord> TakeRecord(std::vector<ExtraRecord>& records, std::uint64_t type) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [type](const ExtraRecord& r) { return r.type == type; });
    if (found == records.end()) return std::nullopt;
    ExtraRecord record = std::move(*found);
    records.erase(found);
    return record;
}

// The check record carries its own checksum; a damaged one proves nothing either way.
bool HasSoundCheck(const CryptParams& params) {
    return (params.flags & kHasCheck) != 0 && Rar5CheckRecordIsSound(params.check);
}

}  // namespace

const Rar5Keys& Rar5Decryptor::KeysFor(const CryptParams& params) {
    sawEncryption_ = true;
    if (password_.empty()) throw DecryptStop{DecryptOutcome::NeedsPassword, {}};
    Bytes id(params.salt.begin(), params.salt.end());
    id.push_back(params.log2Rounds);
    auto found = keys_.find(id);
    if (found == keys_.end()) {
        auto keys = DeriveRar5Keys(password_, params.salt, params.log2Rounds, &cancel_);
        CheckCancel(cancel_);
        if (!keys) StopFailed("unsupported encryption parameters");
        found = keys_.emplace(id, std::move(*keys)).first;
    }
    if (HasSoundCheck(params) &&
        std::memcmp(found->second.check.data(), params.check.data(), 8) != 0) {
        StopWrongPassword();
    }
    return found->second;
}

std::optional<Bytes> Rar5Decryptor::ReadHeader(VolumeReader& in) {
    if (in.AtEnd()) return std::nullopt;
    if (headerKeys_ == nullptr) {
        Bytes header = in.Read(4);
        do {  // the size vint, one byte at a time
            header.push_back(in.Read(1)[0]);
        } while ((header.back() & 0x80) != 0 && header.size() < 7);
        const auto length = HeaderLengthFrom(header);
        if (!length) StopFailed("damaged header in " + in.name());
        const Bytes rest = in.Read(*length - header.size());
        PutBytes(header, rest);
        return header;
    }
    // Encrypted headers: a fresh IV, then the header padded to whole cipher blocks.
    const Bytes iv = in.Read(kAesBlock);
    AesCbc cipher(headerKeys_->key, iv, AesCbc::Direction::Decrypt);
    SecureBytes header(kAesBlock);
    in.Read(header);
    if (!cipher.Apply(header)) StopFailed("decryption failed");
    const auto length = HeaderLengthFrom(header);
    if (!length || PaddedToBlock(*length) - kAesBlock > in.Remaining()) {
        if (!headerCheckKnown_) StopWrongPassword();
        StopFailed("damaged header in " + in.name());
    }
    header.resize(PaddedToBlock(*length));
    const auto rest = std::span(header).subspan(kAesBlock);
    in.Read(rest);
    if (!cipher.Apply(rest)) StopFailed("decryption failed");
    return Bytes(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(*length));
}

void Rar5Decryptor::Volume(VolumeReader& in, PlainVolume& out) {
    headerKeys_ = nullptr;
    while (auto header = ReadHeader(in)) {
        CheckCancel(cancel_);
        auto block = DecodeBlock(*header);
        if (!block) {
            if (headerKeys_ != nullptr && !headerCheckKnown_) StopWrongPassword();
            StopFailed("damaged header in " + in.name());
        }
        switch (block->type) {
            case kEncryption: {
                const auto params = DecodeCryptParams(block->body, false);
                if (!params) StopFailed("unsupported header encryption");
                headerKeys_ = &KeysFor(*params);
                headerCheckKnown_ = HasSoundCheck(*params);
                break;
            }
            case kMain:
                // The locator record's offsets would be wrong in plain, so the extra area goes.
                block->extra.clear();
                CopyBlock(*block, in, out);
                break;
            case kFile:
            case kService:
                Entry(std::move(*block), in, out);
                break;
            case kEnd:
                out.Write(EncodeBlock(*block));
                return;
            default:
                CopyBlock(*block, in, out);
        }
    }
}

void Rar5Decryptor::CopyBlock(const Block& block, VolumeReader& in, PlainVolume& out) {
    out.Write(EncodeBlock(block));
    PassBytes(block.dataSize, in, out);
}

void Rar5Decryptor::Entry(Block block, VolumeReader& in, PlainVolume& out) {
    auto fields = DecodeFileFields(block.body);
    auto records = DecodeExtra(block.extra);
    if (!fields || !records) StopFailed("damaged header in " + in.name());
    const auto cryptRecord = TakeRecord(*records, kCryptRecord);
    if (!cryptRecord) {
        CopyBlock(block, in, out);
        return;
    }
    const auto params = DecodeCryptParams(cryptRecord->data, true);
    if (!params) StopFailed("unsupported encryption of " + fields->name);
    const Rar5Keys& keys = KeysFor(*params);
    const bool useMac = (params->flags & kUseMac) != 0;
    const bool stored = (fields->compression & kMethodMask) == 0;
    const bool splitAfter = (block.flags & kSplitAfter) != 0;

    if ((block.flags & kSplitBefore) == 0 || !open_) {
        open_.emplace(keys.key, params->iv, stored, fields->unpackedSize);
        if (!stored) open_->compressedEnd.emplace();
    }
    EntryStream& stream = *open_;

    // Keyed checksums cannot be carried over: a stored entry gets its plain CRC32 below, a
    // compressed one none. Hashes keyed the same way go too.
    if (useMac) {
        while (TakeRecord(*records, kHashRecord)) {
        }
        if (!stream.stored && !splitAfter) fields->fileFlags &= ~kHasCrc;
    }
    const bool wholeEntry = (block.flags & (kSplitBefore | kSplitAfter)) == 0;
    // A slice laid out from its block headers has no checksum of its own bytes; a joined set
    // takes the last slice's, which is the file's.
    if (splitAfter && stream.Skims(wholeEntry)) fields->fileFlags &= ~kHasCrc;
    const std::uint64_t cipherSize = block.dataSize;
    const std::uint32_t storedCrc = fields->crc;
    block.extra = EncodeExtra(*records);
    block.dataSize = stream.PlainSizeOf(cipherSize);
    block.body = EncodeFileFields(*fields);
    // The size and checksum of the slice may only be known once it is written; the header is
    // then rewritten in place, its data size field wide enough for the larger value.
    const std::size_t dataSizeLength = VintLength(cipherSize);
    const std::uint64_t headerAt = out.Position();
    out.Write(EncodeBlock(block, dataSizeLength));
    const EntryStream::Slice slice = stream.LayOutSlice(cipherSize, wholeEntry, in, out, cancel_);
    bool rewrite = slice.size != block.dataSize;
    block.dataSize = slice.size;

    if (splitAfter) {
        // A slice that does not end its entry carries the plain checksum of its own bytes.
        if ((fields->fileFlags & kHasCrc) != 0) {
            fields->crc = slice.crc;
            rewrite = true;
        }
    } else if (stream.stored && (fields->fileFlags & kHasCrc) != 0) {
        const std::uint32_t expected =
            useMac ? Rar5MacCrc(keys.hashKey, stream.wholeCrc) : stream.wholeCrc;
        if (expected != storedCrc) {
            if (!HasSoundCheck(*params)) StopWrongPassword();
            StopFailed("checksum error in " + fields->name);
        }
        fields->crc = stream.wholeCrc;
        rewrite = rewrite || useMac;
    }
    if (rewrite) {
        block.body = EncodeFileFields(*fields);
        out.Patch(headerAt, EncodeBlock(block, dataSizeLength));
    }
    if (!splitAfter) open_.reset();
}

}  // namespace tarnwick::rarcrypto
