// The RAR 1.5-4.x walk: every block is read (and decrypted after a main header that says the
// headers are encrypted), and each file block becomes a slice.

#include <algorithm>
#include <string_view>
#include <utility>

#include "rar/RarEntryHeaders.h"
#include "rar/RarStoredWalk.h"
#include "rar/crypto/AesCbc.h"
#include "rar/format/Rar3Format.h"

namespace tarnwick::stored {
namespace {

using namespace rar3;
using rarcrypto::AesCbc;
using rarcrypto::kAesBlock;

// Length of the salt that comes before each encrypted header. KeyFor also uses the salt's bytes as
// the key under which the derived key is cached.
constexpr std::size_t kSaltSize = 8;

// Walks the blocks of one volume and appends one slice to the shared vector for each file block.
// Keys are cached in the shared KeyCache, so a salt that appears again in a later volume is not
// derived again. m_encrypted switches every later header read to decryption once the main header
// asks for it.
class Walk3 {
public:
    Walk3(const VolumeBytes& volume, std::size_t index, KeyCache& keys, std::vector<Slice>& slices)
        : m_volume(volume), m_index(index), m_keys(keys), m_slices(slices) {}

    // The walk ends with Ok at an end block, at the volume's end, or where the volume is cut
    // short. headersEncrypted tells the caller that this volume's headers were decrypted.
    StoredMapOutcome Run(std::int64_t offset, bool& headersEncrypted) {
        bool first = true;
        while (offset < m_volume.Size()) {
            if (m_keys.cancel) return StoredMapOutcome::Cancelled;
            // Reset for each header, so that a cut reported below comes only from reading this
            // header.
            m_cut = false;
            const auto raw = ReadHeader(offset);
            const auto block = raw ? DecodeBlock(raw->bytes) : std::nullopt;
            // Checked a second time because reading an encrypted header can derive a key first.
            if (m_keys.cancel) return StoredMapOutcome::Cancelled;
            // there is no check value: an encrypted header that does not add up, or that runs
            // past the volume's end, is the password
            if (!block && m_encrypted) return StoredMapOutcome::WrongPassword;
            // a volume cut short ends here; the reader names it when it misses the bytes
            if (!block) return m_cut ? StoredMapOutcome::Ok : StoredMapOutcome::NeedsEngine;
            // std::exchange hands back the old value and clears it, so only the first block is
            // tested. Only a main header may open the walk.
            if (std::exchange(first, false) && block->type != kMain)
                return StoredMapOutcome::NeedsEngine;
            // From here on every header is decrypted. An empty password cannot do that, so the
            // volume goes to an engine.
            if (block->type == kMain && (block->flags & kHeadersEncrypted)) {
                if (m_keys.password.empty()) return StoredMapOutcome::NeedsEngine;
                m_encrypted = headersEncrypted = true;
            } else if (block->type == kFile) {
                if (const StoredMapOutcome end = File(*block, raw->dataAt);
                    end != StoredMapOutcome::Ok)
                    return end;
            } else if (block->type == kEnd) {
                return StoredMapOutcome::Ok;
            }
            // The next block starts past this header and its data. Example: a header at 7 of 13
            // bytes with 100 data bytes gives dataAt 20, and the next block is at 120.
            offset = raw->dataAt + static_cast<std::int64_t>(DataSizeOf(*block));
        }
        return StoredMapOutcome::Ok;
    }

private:
    // Once m_cut is set it stays set until Run clears it, so every later read of the same header
    // also fails. Example: in a 100-byte volume, 16 bytes at offset 90 would end at 106, so the
    // read counts as cut.
    bool Read(std::int64_t at, std::span<std::uint8_t> out) {
        m_cut = m_cut || at + static_cast<std::int64_t>(out.size()) > m_volume.Size();
        return !m_cut && m_volume.ReadAt(at, out);
    }

    // The plain path reads the base header to learn the full size, then reads the whole header
    // again from the same offset. A stated size below the base size does not decode.
    std::optional<RawHeader> ReadHeader(std::int64_t offset) {
        if (!m_encrypted) {
            Bytes base(kBaseSize);
            if (!Read(offset, base) || HeaderSizeOf(base) < kBaseSize) return std::nullopt;
            RawHeader header{Bytes(HeaderSizeOf(base)), offset + HeaderSizeOf(base)};
            if (!Read(offset, header.bytes)) return std::nullopt;
            return header;
        }
        // a salt of the header's own, then the header padded to whole cipher blocks
        Bytes salt(kSaltSize);
        // The first cipher block is decrypted on its own to learn the header's size. The remaining
        // blocks continue the same CBC chain from offset + 8, just past the salt.
        Bytes bytes(kAesBlock);
        if (!Read(offset, salt) || !Read(offset + kSaltSize, bytes)) return std::nullopt;
        const rarcrypto::Rar3Key& key = KeyFor(salt);
        AesCbc cipher(key.key, key.iv, AesCbc::Direction::Decrypt);
        if (!cipher.Apply(bytes)) return std::nullopt;
        const std::size_t size = HeaderSizeOf(bytes);
        // With m_encrypted set, Run reads this failure as a wrong password.
        if (size < kBaseSize) return std::nullopt;
        return FinishEncryptedHeader(
            std::move(bytes), size, offset + static_cast<std::int64_t>(kSaltSize), cipher,
            [this](std::int64_t at, std::span<std::uint8_t> out) { return Read(at, out); });
    }

    // std::map references stay valid when more keys are inserted, so the returned reference
    // outlives later calls.
    const rarcrypto::Rar3Key& KeyFor(std::span<const std::uint8_t> salt) {
        const Bytes id(salt.begin(), salt.end());
        auto found = m_keys.rar3.find(id);
        if (found == m_keys.rar3.end()) {
            found = m_keys.rar3.emplace(id, rarcrypto::DeriveRar3Key(m_keys.password, salt)).first;
        }
        return found->second;
    }

    StoredMapOutcome File(const Block& block, std::int64_t dataAt) {
        const auto fields = DecodeFileFields(block);
        if (!fields) return StoredMapOutcome::NeedsEngine;
        const bool folder = (block.flags & kFolderMask) == kFolderMask;
        const bool encrypted = block.flags & kEncrypted;
        if (!folder && fields->method != kStoredMethod) return StoredMapOutcome::NeedsEngine;
        // ciphers before RAR 2.9 are the engines' to refuse
        if (encrypted && (fields->version < kAesVersion || !(block.flags & kHasSalt))) {
            return StoredMapOutcome::NeedsEngine;
        }
        Slice slice;
        slice.splitBefore = block.flags & kSplitBefore;
        slice.splitAfter = block.flags & kSplitAfter;
        StoredEntry& stored = slice.entry;
        stored.header = EntryHeaderOf(block, *fields);
        stored.crc = fields->crc;
        // The piece is this volume's index, where the data starts, and the packed size held here.
        stored.pieces.push_back({m_index, dataAt, static_cast<std::int64_t>(fields->packSize)});
        if (encrypted) {
            stored.cipher = StoredCipher::Aes128;
            // Without a password the entry is still marked Aes128, but key and iv stay empty.
            if (!m_keys.password.empty()) {
                const rarcrypto::Rar3Key& key = KeyFor(fields->salt);
                stored.key = key.key;
                stored.iv = key.iv;
            }
        }
        m_slices.push_back(std::move(slice));
        return StoredMapOutcome::Ok;
    }

    const VolumeBytes& m_volume;
    std::size_t m_index;
    KeyCache& m_keys;
    std::vector<Slice>& m_slices;
    bool m_encrypted = false;  // the headers after the main header are
    bool m_cut = false;        // the last read ran past the volume's end
};

}  // namespace

// The walk starts just past the signature, which may sit after a self-extracting stub.
StoredMapOutcome WalkVolume3(const VolumeBytes& volume, std::size_t index,
                             std::int64_t signatureOffset, KeyCache& keys,
                             std::vector<Slice>& slices, bool& headersEncrypted) {
    return Walk3(volume, index, keys, slices)
        .Run(signatureOffset + static_cast<std::int64_t>(kSignature.size()), headersEncrypted);
}

}  // namespace tarnwick::stored
