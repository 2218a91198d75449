// The RAR 5.0 walk: every block is read (and decrypted behind an encryption block), and each
// file block becomes a slice.

#include <algorithm>
#include <cstring>

#include "rar/RarEntryHeaders.h"
#include "rar/RarStoredWalk.h"
#include "rar/crypto/AesCbc.h"
#include "rar/format/Rar5Format.h"

namespace tarnwick::stored {
namespace {

using namespace rar5;
using rarcrypto::AesCbc;
using rarcrypto::kAesBlock;

// The hash type a hash record must carry to be taken. A record with any other type sends the
// volume to an engine.
constexpr std::uint64_t kBlake2sp = 0;

// The header at `offset`, plain or, with header keys, decrypted. Nullopt when it cannot be read;
// `cut` then says whether the volume ends inside it.
std::optional<RawHeader> ReadHeader(const VolumeBytes& volume, std::int64_t offset,
                                    const rarcrypto::Rar5Keys* headerKeys, bool& cut) {
    // Same as Walk3's Read: cut is sticky within one header, and once any range passes the
    // volume's end, no further read succeeds.
    const auto read = [&](std::int64_t at, std::span<std::uint8_t> out) {
        cut = cut || at + static_cast<std::int64_t>(out.size()) > volume.Size();
        return !cut && volume.ReadAt(at, out);
    };
    cut = false;
    if (!headerKeys) {
        // Reads at most 7 bytes to learn the header length, fewer near the volume's end. Fewer
        // than 5 bytes left counts as cut. Example: offset 98 in a 100-byte volume leaves 2 bytes,
        // so cut.
        Bytes start(static_cast<std::size_t>(std::min<std::int64_t>(7, volume.Size() - offset)));
        if (start.size() < 5) cut = true;
        if (cut || !read(offset, start)) return std::nullopt;
        const auto length = HeaderLengthFrom(start);
        if (!length) return std::nullopt;
        // The length covers the header from offset on, so the data starts right after it.
        RawHeader header{Bytes(*length), offset + static_cast<std::int64_t>(*length)};
        if (!read(offset, header.bytes)) return std::nullopt;
        return header;
    }
    // An encrypted header is a 16-byte IV followed by cipher blocks. The first block alone gives
    // the length, and the rest continue the chain from offset + 16.
    std::uint8_t iv[kAesBlock];
    Bytes first(kAesBlock);
    if (!read(offset, iv) || !read(offset + kAesBlock, first)) return std::nullopt;
    AesCbc cipher(headerKeys->key, iv, AesCbc::Direction::Decrypt);
    if (!cipher.Apply(first)) return std::nullopt;
    const auto length = HeaderLengthFrom(first);
    if (!length) return std::nullopt;
    return FinishEncryptedHeader(std::move(first), *length, offset + kAesBlock, cipher, read);
}

class Walk5 {
public:
    Walk5(const VolumeBytes& volume, std::size_t index, KeyCache& keys, std::vector<Slice>& slices)
        : m_volume(volume), m_index(index), m_keys(keys), m_slices(slices) {}

    StoredMapOutcome Run(std::int64_t offset) {
        while (offset < m_volume.Size()) {
            if (m_keys.cancel) return StoredMapOutcome::Cancelled;
            bool cut = false;
            const auto raw = ReadHeader(m_volume, offset, m_headerKeys, cut);
            const auto block = raw ? DecodeBlock(raw->bytes) : std::nullopt;
            // Without a verified check value, a header that does not decode is taken as a wrong
            // password. With one, it falls through to the cut/engine choice below.
            if (!block && m_headerKeys && !m_headerCheck) return StoredMapOutcome::WrongPassword;
            // a volume cut short ends here; the reader names it when it misses the bytes
            if (!block) return cut ? StoredMapOutcome::Ok : StoredMapOutcome::NeedsEngine;
            // Blocks after the end block are not walked.
            if (block->type == kEnd) return StoredMapOutcome::Ok;
            // Header keys set here apply to every header after this block in this volume.
            if (block->type == kEncryption) {
                const auto params = DecodeCryptParams(block->body, false);
                if (!params || m_keys.password.empty()) return StoredMapOutcome::NeedsEngine;
                const auto keys = KeysFor(*params);
                if (!keys) return NoKeys();
                m_headerKeys = keys;
                // Records whether the check value confirmed the password, which decides how a
                // later undecodable header is read.
                m_headerCheck = Checkable(*params);
            } else if (block->type == kFile) {
                if (const StoredMapOutcome end = File(*block, raw->dataAt);
                    end != StoredMapOutcome::Ok)
                    return end;
            }
            // The next block starts past the header and its data size.
            offset = raw->dataAt + static_cast<std::int64_t>(block->dataSize);
        }
        return StoredMapOutcome::Ok;
    }

private:
    // The archive's check value is there and sound, so it can tell a wrong password.
    static bool Checkable(const CryptParams& params) {
        // Both the flag and the record's own soundness are needed before a mismatch may be called
        // a wrong password.
        return (params.flags & kHasCheck) && rarcrypto::Rar5CheckRecordIsSound(params.check);
    }

    // Why KeysFor gave none: a cancel, parameters the derivation refuses (the plain archive's
    // layout reports them), or the password.
    StoredMapOutcome NoKeys() const {
        // Relies on m_underived as the last KeysFor call left it.
        if (m_keys.cancel) return StoredMapOutcome::Cancelled;
        return m_underived ? StoredMapOutcome::NeedsEngine : StoredMapOutcome::WrongPassword;
    }

    // The keys for these parameters; null when they cannot be derived or the password's check
    // value does not match.
    const rarcrypto::Rar5Keys* KeysFor(const CryptParams& params) {
        // Cache id is the salt followed by the round count, so the same salt with other rounds is
        // derived separately.
        Bytes id(params.salt.begin(), params.salt.end());
        id.push_back(params.log2Rounds);
        auto found = m_keys.rar5.find(id);
        if (found == m_keys.rar5.end()) {
            auto derived = rarcrypto::DeriveRar5Keys(m_keys.password, params.salt,
                                                     params.log2Rounds, &m_keys.cancel);
            // Set only when a derivation runs; a cache hit leaves it as it was.
            m_underived = !derived;
            if (!derived) return nullptr;
            found = m_keys.rar5.emplace(id, std::move(*derived)).first;
        }
        // Only the first 8 bytes are compared, and only when the check is usable. Unchecked keys
        // are returned as they are.
        if (Checkable(params) &&
            std::memcmp(found->second.check.data(), params.check.data(), 8) != 0) {
            return nullptr;
        }
        return &found->second;
    }

    // Each file block becomes one slice, unless a record or its method sends the volume to an
    // engine.
    StoredMapOutcome File(const Block& block, std::int64_t dataAt) {
        const auto fields = DecodeFileFields(block.body);
        const auto records = DecodeExtra(block.extra);
        if (!fields || !records) return StoredMapOutcome::NeedsEngine;
        const bool folder = fields->fileFlags & kFolder;
        if (!folder &&
            ((fields->compression & kMethodMask) != 0 || (fields->fileFlags & kSizeUnknown))) {
            return StoredMapOutcome::NeedsEngine;
        }
        Slice slice;
        slice.splitBefore = block.flags & kSplitBefore;
        slice.splitAfter = block.flags & kSplitAfter;
        StoredEntry& stored = slice.entry;
        stored.header = EntryHeaderOf(block, *fields, *records);
        // Without the CRC flag, crc keeps its default.
        if (fields->fileFlags & kHasCrc) stored.crc = fields->crc;
        stored.pieces.push_back({m_index, dataAt, static_cast<std::int64_t>(block.dataSize)});
        // Records are read in order, and the first one that is not Ok ends the walk with its
        // outcome.
        for (const ExtraRecord& record : *records) {
            if (const StoredMapOutcome end = Record(record, stored); end != StoredMapOutcome::Ok)
                return end;
        }
        m_slices.push_back(std::move(slice));
        return StoredMapOutcome::Ok;
    }

    StoredMapOutcome Record(const ExtraRecord& record, StoredEntry& stored) {
        ByteReader reader(record.data);
        switch (record.type) {
            case kCryptRecord: {
                const auto params = DecodeCryptParams(record.data, true);
                if (!params) return StoredMapOutcome::NeedsEngine;
                stored.cipher = StoredCipher::Aes256;
                // Without a password the entry is marked Aes256 with no key, and the walk goes on.
                if (m_keys.password.empty()) break;
                const auto keys = KeysFor(*params);
                if (!keys) return NoKeys();
                stored.key = keys->key;
                // The IV comes from the record itself, not from the derivation.
                stored.iv.assign(params->iv.begin(), params->iv.end());
                // The hash key is kept only when the record asks for a MAC.
                if (params->flags & kUseMac) stored.hashKey = keys->hashKey;
                break;
            }
            case kHashRecord: {
                const std::uint64_t type = reader.Vint();
                const auto digest = reader.Take(32);
                // A short digest clears reader.ok(), so a truncated record counts as unusable.
                if (!reader.ok() || type != kBlake2sp) return StoredMapOutcome::NeedsEngine;
                stored.blake2.emplace();
                std::copy(digest.begin(), digest.end(), stored.blake2->begin());
                break;
            }
            case kRedirectionRecord: {
                const auto redirection = DecodeRedirection(record.data);
                // Only a redirection of a known kind lets the entry stay here; nothing from it is
                // stored.
                if (!redirection || !KindOfRedirection(redirection->kind)) {
                    return StoredMapOutcome::NeedsEngine;
                }
                break;
            }
            default:
                break;
        }
        return StoredMapOutcome::Ok;
    }

    const VolumeBytes& m_volume;
    std::size_t m_index;
    KeyCache& m_keys;
    std::vector<Slice>& m_slices;
    // Points into m_keys.rar5. std::map nodes do not move, so later insertions leave it valid.
    const rarcrypto::Rar5Keys* m_headerKeys = nullptr;
    bool m_headerCheck = false;  // the headers' password was checked
    // The last derivation attempted was refused.
    bool m_underived = false;
};

}  // namespace

// The walk starts just past the signature, which may follow a self-extracting stub.
StoredMapOutcome WalkVolume5(const VolumeBytes& volume, std::size_t index,
                             std::int64_t signatureOffset, KeyCache& keys,
                             std::vector<Slice>& slices) {
    return Walk5(volume, index, keys, slices)
        .Run(signatureOffset + static_cast<std::int64_t>(kSignature.size()));
}

}  // namespace tarnwick::stored
