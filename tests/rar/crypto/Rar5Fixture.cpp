// The RAR 5.0 side of the fixture writer.

#include "RarFixtureLayout.h"
#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/Blake2sp.h"
#include "rar/format/Rar5Format.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

using namespace rarcrypto;

// Pairs the crypt parameters written into the archive with the keys derived from the password and
// their salt. The two must come from the same MakeSecret call, since the check record and any MAC
// depend on those keys.
struct Rar5Secret {
    rar5::CryptParams params;
    Rar5Keys keys;
};

// Draws a fresh 16-byte salt and derives keys with recipe.log2Rounds, narrowed to a byte.
// kHasCheck is always set and kUseMac only when the recipe asks for it. The writer calls this once
// for the entries and again for the headers when they are encrypted, so the two get different
// salts and keys. A failed derivation throws.
Rar5Secret MakeSecret(const FixtureRecipe& recipe) {
    Rar5Secret secret;
    secret.params.log2Rounds = static_cast<std::uint8_t>(recipe.log2Rounds);
    secret.params.flags = rar5::kHasCheck | (recipe.useMac ? rar5::kUseMac : 0);
    const Bytes salt = RandomBytes(16);
    std::copy(salt.begin(), salt.end(), secret.params.salt.begin());
    auto keys = DeriveRar5Keys(recipe.password, salt, recipe.log2Rounds);
    if (!keys) throw std::runtime_error("key derivation failed");
    secret.keys = std::move(*keys);
    // The check record lets a reader reject a wrong password before decrypting any data.
    Rar5MakeCheckRecord(secret.keys.check.data(), secret.params.check.data());
    return secret;
}

// For folders kFolderFlag replaces the file flags outright, dropping kHasCrc. kRedirectionRecord
// is the extra-record type under which RedirectionRecord's bytes are filed.
constexpr std::uint64_t kFolderFlag = 0x01;
constexpr std::uint64_t kRedirectionRecord = 5;

// The redirection extra record of a link or file copy.
Bytes RedirectionRecord(const FixtureEntry& entry) {
    using Type = FixtureEntry::Type;
    Bytes record;
    // Symlinks write 1, hardlinks 4 and any other type 5. Then come a zero vint, the target's byte
    // length and its text.
    PutVint(record, entry.type == Type::Symlink ? 1 : entry.type == Type::Hardlink ? 4 : 5);
    PutVint(record, 0);
    PutVint(record, entry.target.size());
    PutText(record, entry.target);
    return record;
}

// The data is zero-padded to whole AES blocks before CBC encryption, so the stored size can exceed
// the plain size. The header's unpacked size still gives the real length.
Bytes Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv, Bytes data) {
    data.resize(PaddedToBlock(data.size()), 0);
    AesCbc cipher(key, iv, AesCbc::Direction::Encrypt);
    if (!cipher.Apply(data)) throw std::runtime_error("encryption failed");
    return data;
}

// With kUseMac set, the CRC is replaced by one keyed with hashKey. With no secret or no MAC flag,
// the plain CRC passes through.
std::uint32_t StoredCrc(const std::optional<Rar5Secret>& secret, std::uint32_t crc) {
    const bool mac = secret && (secret->params.flags & rar5::kUseMac) != 0;
    return mac ? Rar5MacCrc(secret->keys.hashKey, crc) : crc;
}

// The hash record: type 0 (BLAKE2sp) and the digest of `bytes`, keyed as the CRC32 is when
// `keyed`.
Bytes HashRecord(const std::optional<Rar5Secret>& secret, std::span<const std::uint8_t> bytes,
                 bool keyed, bool bad) {
    // The digest is keyed only when the caller asks and the MAC flag is set. `bad` flips the
    // lowest bit of the first byte, so readers see a mismatch.
    Blake2sp hash;
    hash.Update(bytes);
    Blake2Digest digest = hash.Final();
    if (keyed && secret && (secret->params.flags & rar5::kUseMac) != 0) {
        digest = Rar5MacDigest(secret->keys.hashKey, digest);
    }
    if (bad) digest[0] ^= 1;
    Bytes record;
    PutVint(record, 0);
    PutBytes(record, digest);
    return record;
}

}  // namespace

std::vector<std::string> WriteRar5Fixture(const FixtureRecipe& recipe, const std::string& folder,
                                          const std::string& baseName) {
    // Encryption is decided only by a non-empty password.
    const bool encrypted = !recipe.password.empty();
    std::optional<Rar5Secret> entrySecret, headerSecret;
    if (encrypted) entrySecret = MakeSecret(recipe);
    if (encrypted && recipe.encryptHeaders) headerSecret = MakeSecret(recipe);

    std::vector<StoredEntry> stored;
    std::vector<Bytes> entryIvs;
    for (const auto& entry : recipe.entries) {
        Bytes plain(entry.content.begin(), entry.content.end());
        // Non-file entries store no data, so their CRC is that of an empty buffer.
        if (entry.type != FixtureEntry::Type::File) plain.clear();  // the header says it all
        StoredEntry item{plain, Crc32(plain)};
        entryIvs.push_back(RandomBytes(16));
        if (entrySecret) item.data = Encrypt(entrySecret->keys.key, entryIvs.back(), plain);
        stored.push_back(std::move(item));
    }
    // Each entry is encrypted whole before splitting, so the CBC chain runs on across the volume
    // boundaries its slices land on.
    const VolumeLayout layout = PlanVolumes(stored, recipe.volumeDataLimit, encrypted);
    const auto paths = VolumePaths(folder, baseName, layout.size());

    for (std::size_t volume = 0; volume < layout.size(); ++volume) {
        Bytes out(rar5::kSignature.begin(), rar5::kSignature.end());
        // With encrypted headers, each header follows its own fresh 16-byte IV in clear.
        auto putHeader = [&](const rar5::Block& block) {
            Bytes header = rar5::EncodeBlock(block);
            if (headerSecret) {
                const Bytes iv = RandomBytes(16);
                PutBytes(out, iv);
                header = Encrypt(headerSecret->keys.key, iv, header);
            }
            PutBytes(out, header);
        };
        // This block is written raw, not through putHeader, so it stays plain: a reader needs its
        // salt before it can decrypt anything that follows.
        if (headerSecret) {
            rar5::Block cryptBlock{
                rar5::kEncryption, 0, rar5::EncodeCryptParams(headerSecret->params, false), {}, 0};
            PutBytes(out, rar5::EncodeBlock(cryptBlock));
        }

        rar5::Block main{rar5::kMain, 0, {}, {}, 0};
        std::uint64_t archiveFlags = recipe.solid ? rar5::kSolid : 0;
        // A set of several volumes marks every volume. Only volumes after the first carry a
        // number, which is the zero-based index; the third volume writes 2.
        if (layout.size() > 1) archiveFlags |= rar5::kVolume;
        if (volume > 0) archiveFlags |= rar5::kVolumeNumber;
        PutVint(main.body, archiveFlags);
        if (volume > 0) PutVint(main.body, volume);
        putHeader(main);

        for (const EntryPart& part : layout[volume]) {
            const FixtureEntry& entry = recipe.entries[part.entry];
            const StoredEntry& item = stored[part.entry];
            const auto slice = std::span(item.data).subspan(part.offset, part.size);
            rar5::FileFields fields;
            using Type = FixtureEntry::Type;
            // The defaults suit a regular file. The lines below override them with Unix mode bits:
            // a directory 0755 for folders, a link 0777 for symlinks.
            fields.fileFlags = rar5::kHasCrc;
            fields.unpackedSize = entry.content.size();
            fields.attributes = entry.permissions;
            if (entry.type == Type::Folder) fields.fileFlags = kFolderFlag;
            if (entry.type == Type::Folder) fields.attributes = 040755;
            if (entry.type == Type::Symlink) fields.attributes = 0120777;
            // A modified time of zero means no time field is written.
            if (entry.modified != 0) {
                fields.fileFlags |= rar5::kHasTime;
                fields.mtime = static_cast<std::uint32_t>(entry.modified);
            }
            // A slice that does not end the entry carries the plain checksum of its own bytes.
            const Bytes content(entry.content.begin(), entry.content.end());
            // A non-final slice gets the unkeyed CRC32 of its own stored bytes, which are
            // ciphertext when encrypted. The final slice gets the whole plain content's CRC,
            // MAC-keyed when enabled. A set badCrc flips its lowest bit.
            fields.crc = part.splitAfter ? Crc32(slice)
                                         : StoredCrc(entrySecret, Crc32(content)) ^ entry.badCrc;
            // Stored entries use no dictionary, so only the archive carries the solid flag.
            fields.compression = 0;
            fields.hostOs = 1;  // Unix
            fields.name = entry.name;

            // When BLAKE2 hashing is on, files drop the CRC flag and carry a hash record instead.
            // Folders and links keep their CRC.
            const bool hashed = recipe.blake2 && entry.type == Type::File;
            if (hashed) fields.fileFlags &= ~rar5::kHasCrc;
            rar5::Block block{rar5::kFile, 0, rar5::EncodeFileFields(fields), {}, part.size};
            block.flags = rar5::kHasData | (part.splitBefore ? rar5::kSplitBefore : 0) |
                          (part.splitAfter ? rar5::kSplitAfter : 0);
            std::vector<rar5::ExtraRecord> records;
            // Only links and file copies get a redirection record.
            if (entry.type != Type::File && entry.type != Type::Folder) {
                records.push_back({kRedirectionRecord, RedirectionRecord(entry)});
            }
            // The hash follows the same rule as the CRC: a non-final slice gets an unkeyed hash of
            // its own bytes, and the final slice gets the whole content's hash.
            if (hashed) {
                records.push_back({rar5::kHashRecord,
                                   part.splitAfter
                                       ? HashRecord(entrySecret, slice, false, false)
                                       : HashRecord(entrySecret, content, true, entry.badCrc)});
            }
            // Every slice of an entry repeats the shared salt and check with that entry's single
            // IV.
            if (entrySecret) {
                rar5::CryptParams params = entrySecret->params;
                std::copy(entryIvs[part.entry].begin(), entryIvs[part.entry].end(),
                          params.iv.begin());
                records.push_back({rar5::kCryptRecord, rar5::EncodeCryptParams(params, true)});
            }
            // The extra area is left empty when no record applies.
            if (!records.empty()) block.extra = rar5::EncodeExtra(records);
            putHeader(block);
            PutBytes(out, slice);
        }

        rar5::Block end{rar5::kEnd, 0, {}, {}, 0};
        // Every volume but the last announces that more follow.
        PutVint(end.body, volume + 1 < layout.size() ? rar5::kMoreVolumes : 0);
        putHeader(end);
        WriteFileBytes(paths[volume], out);
    }
    return paths;
}

}  // namespace tarnwick::testing
