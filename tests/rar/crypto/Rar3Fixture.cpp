// The RAR 3.x side of the fixture writer.

#include "Rar3NameCoder.h"
#include "RarFixtureLayout.h"
#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/Rar3Format.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

using namespace rarcrypto;

constexpr std::uint16_t kUnicodeName = 0x0200;
constexpr std::uint16_t kFolder = 0x00e0;
constexpr std::uint8_t kNormalMethod = 0x33;  // RAR 2.9's method at its normal level
// These comment flag bits go in the main header's flags or an entry header's flags when a comment
// block trails the header.
constexpr std::uint16_t kMainComment = 0x0002;
constexpr std::uint16_t kEntryComment = 0x0008;

// Overwrites two existing bytes low byte first. It is used to place a checksum at offset 0 after
// the rest of the header is built.
void PutLe16Over(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

struct Rar3Secret {
    Bytes salt;
    Rar3Key key;
};

// Every call draws a new 8-byte salt, so the entry secret and the header secret differ even though
// they share a password.
Rar3Secret MakeSecret(const std::string& password) {
    Rar3Secret secret{RandomBytes(8), {}};
    secret.key = DeriveRar3Key(password, secret.salt);
    return secret;
}

// RAR 2.x kept comments inside the main header and inside entry headers, behind the fields and
// the name, as comment blocks of their own. A comment block's checksum covers its fixed fields.
Bytes CommentBlock(const std::string& comment) {
    // The fixed part is checksum 2, type 1, flags 2, size 2, text length 2, version 1, method 1
    // and text checksum 2, which makes 13. A two-byte comment therefore gives a size of 15.
    constexpr std::size_t kCommentFixed = 13;
    const Bytes text(comment.begin(), comment.end());
    Bytes block(2, 0);
    block.push_back(0x75);
    PutLe16(block, 0);
    PutLe16(block, static_cast<std::uint16_t>(kCommentFixed + text.size()));
    PutLe16(block, static_cast<std::uint16_t>(text.size()));
    block.push_back(15);                   // version needed to read the comment
    block.push_back(rar3::kStoredMethod);  // RAR wrote them packed; stored keeps this short
    PutLe16(block, static_cast<std::uint16_t>(Crc32(text)));
    // Computed before the text is appended, so the checksum covers only bytes 2 to 12.
    PutLe16Over(block, 0, static_cast<std::uint16_t>(Crc32(std::span(block).subspan(2))));
    PutBytes(block, text);
    return block;
}

// A header holding a comment of commentSize bytes at its end: its checksum leaves the comment out.
Bytes EncodeWithComment(const rar3::Block& block, std::size_t commentSize) {
    // EncodeBlock's own checksum is replaced by one over everything after the checksum field
    // except the trailing commentSize bytes. With size 0, that is the whole header.
    Bytes header = rar3::EncodeBlock(block);
    const auto covered = std::span(header).subspan(2, header.size() - commentSize - 2);
    PutLe16Over(header, 0, static_cast<std::uint16_t>(Crc32(covered)));
    return header;
}

std::uint32_t DosTime(std::int64_t seconds) {
    // A modification time of zero gives this fixed value instead of a conversion.
    if (seconds == 0) return 0x5A8E3C21;
    const std::time_t time = seconds;
    std::tm local{};
    localtime_r(&time, &local);
    // DOS layout: years since 1980 from bit 25, month 1 to 12 from bit 21, day from bit 16, hour
    // from 11, minute from 5, and seconds halved in the low bits, so 37 seconds is stored as 18.
    // It uses local time, so the result depends on the machine's time zone.
    return static_cast<std::uint32_t>((local.tm_year - 80) << 25 | (local.tm_mon + 1) << 21 |
                                      local.tm_mday << 16 | local.tm_hour << 11 |
                                      local.tm_min << 5 | local.tm_sec / 2);
}

Bytes Encrypt(const Rar3Key& key, Bytes data) {
    // Pads with zero bytes to PaddedToBlock's length before the CBC pass. A failed pass throws
    // instead of returning partial data.
    data.resize(PaddedToBlock(data.size()), 0);
    AesCbc cipher(key.key, key.iv, AesCbc::Direction::Encrypt);
    if (!cipher.Apply(data)) throw std::runtime_error("encryption failed");
    return data;
}

}  // namespace

std::vector<std::string> WriteRar3Fixture(const FixtureRecipe& recipe, const std::string& folder,
                                          const std::string& baseName) {
    // Any non-empty password turns on entry encryption. Header encryption additionally needs
    // encryptHeaders.
    const bool encrypted = !recipe.password.empty();
    std::optional<Rar3Secret> entrySecret, headerSecret;
    if (encrypted) entrySecret = MakeSecret(recipe.password);
    if (encrypted && recipe.encryptHeaders) headerSecret = MakeSecret(recipe.password);

    std::vector<StoredEntry> stored;
    for (const auto& entry : recipe.entries) {
        using Type = FixtureEntry::Type;
        if (entry.type == Type::Hardlink || entry.type == Type::FileCopy) {
            throw std::runtime_error("RAR 3.x has no hard links or file copies");
        }
        // a symbolic link's data is its target
        const std::string& data = entry.type == Type::Symlink ? entry.target : entry.content;
        Bytes plain(data.begin(), data.end());
        // The checksum is of the plain content XOR badCrc, so a non-zero badCrc makes the stored
        // checksum disagree with the data.
        StoredEntry item{plain, Crc32(plain) ^ entry.badCrc};
        // Packed data replaces the plain bytes as what is stored, while the checksum stays that of
        // the plain content.
        if (!entry.packed.empty()) item.data.assign(entry.packed.begin(), entry.packed.end());
        // Each entry's cipher chain starts afresh from the key's IV.
        const bool cipher =
            entrySecret && !recipe.rar20Encryption && entry.type != FixtureEntry::Type::Folder;
        if (cipher) item.data = Encrypt(entrySecret->key, item.data);
        stored.push_back(std::move(item));
    }
    // The volume count is layout.size(), and every per-volume step below indexes layout and paths
    // by the same number.
    const VolumeLayout layout = PlanVolumes(stored, recipe.volumeDataLimit, encrypted);
    const auto paths = VolumePaths(folder, baseName, layout.size());

    for (std::size_t volume = 0; volume < layout.size(); ++volume) {
        Bytes out(rar3::kSignature.begin(), rar3::kSignature.end());
        // With header encryption, each header is written as the header salt followed by the header
        // encrypted and padded. Without it, the header goes out as is.
        auto putHeader = [&](Bytes header) {
            if (headerSecret) {
                PutBytes(out, headerSecret->salt);
                header = Encrypt(headerSecret->key, header);
            }
            PutBytes(out, header);
        };

        rar3::Block main{rar3::kMain, 0, Bytes(6, 0)};  // two reserved fields
        if (recipe.solid) main.flags |= rar3::kSolid;
        if (headerSecret) main.flags |= rar3::kHeadersEncrypted;
        // Volume flags appear only when there is more than one volume, and the first-volume flag
        // only on volume 0.
        if (layout.size() > 1) main.flags |= rar3::kVolume | rar3::kNewNumbering;
        if (layout.size() > 1 && volume == 0) main.flags |= rar3::kFirstVolume;
        // the main header itself is never encrypted
        const Bytes mainComment =
            recipe.mainComment.empty() ? Bytes() : CommentBlock(recipe.mainComment);
        if (!mainComment.empty()) main.flags |= kMainComment;
        // The comment block becomes part of the main header's fields, and EncodeWithComment then
        // leaves it out of the checksum.
        PutBytes(main.fields, mainComment);
        PutBytes(out, EncodeWithComment(main, mainComment.size()));

        for (const EntryPart& part : layout[volume]) {
            const FixtureEntry& entry = recipe.entries[part.entry];
            const StoredEntry& item = stored[part.entry];
            // This volume's share of the entry's stored bytes, possibly already encrypted.
            const auto slice = std::span(item.data).subspan(part.offset, part.size);
            rar3::FileFields fields;
            fields.packSize = part.size;
            // The unpacked size is the plain length, not the padded or packed stored length.
            fields.unpackedSize = entry.type == FixtureEntry::Type::Symlink ? entry.target.size()
                                                                            : entry.content.size();
            fields.hostOs = 3;  // Unix
            // A slice that does not end the entry carries the checksum of its own bytes.
            fields.crc = part.splitAfter ? Crc32(slice) : item.plainCrc;
            fields.dosTime = DosTime(entry.modified);
            fields.version = recipe.rar20Encryption ? 20 : rar3::kAesVersion;
            fields.method = entry.packed.empty() ? rar3::kStoredMethod : kNormalMethod;
            // 0100000 marks a regular file in the octal Unix mode. A symbolic link replaces the
            // mode with 0120777, and a folder replaces it with 040755 below.
            fields.attributes = 0100000 | entry.permissions;
            if (entry.type == FixtureEntry::Type::Symlink) fields.attributes = 0120777;
            // RAR 3.x stores paths with the DOS separator.
            auto dosSeparated = [](std::string name) {
                std::replace(name.begin(), name.end(), '/', '\\');
                return name;
            };
            rar3::Block block{rar3::kFile, 0, {}};
            // Without a legacy name, the UTF-8 name is stored and no Unicode flag is set. With
            // one, the field holds both forms, and both use DOS separators.
            if (entry.legacyName.empty()) {
                const std::string name = dosSeparated(entry.name);
                fields.name.assign(name.begin(), name.end());
            } else {
                fields.name =
                    RarUnicodeNameField(dosSeparated(entry.legacyName), dosSeparated(entry.name));
                block.flags |= kUnicodeName;
            }
            if (part.splitBefore) block.flags |= rar3::kSplitBefore;
            if (part.splitAfter) block.flags |= rar3::kSplitAfter;
            // In a solid archive, every part of every entry after the first is marked, including
            // the continuation parts.
            if (recipe.solid && part.entry > 0) block.flags |= rar3::kSolidEntry;
            // A folder takes the folder flags and never any encryption flag, even in an encrypted
            // archive.
            if (entry.type == FixtureEntry::Type::Folder) {
                block.flags |= kFolder;
                fields.attributes = 040755;
            } else if (entrySecret && recipe.rar20Encryption) {
                block.flags |= rar3::kEncrypted;
            } else if (entrySecret) {
                block.flags |= rar3::kEncrypted | rar3::kHasSalt;
                std::copy(entrySecret->salt.begin(), entrySecret->salt.end(), fields.salt.begin());
            }
            // The entry comment goes on every file header in every volume. Salted (AES) entries
            // cannot carry it, so asking for both throws.
            if (!recipe.entryComment.empty()) {
                if (block.flags & rar3::kHasSalt) {
                    throw std::invalid_argument("RAR 2.x comments go with entries without a salt");
                }
                fields.trailer = CommentBlock(recipe.entryComment);
                block.flags |= kEntryComment;
            }
            rar3::EncodeFileFields(block, fields);
            // The header checksum excludes the comment trailer, and the header goes through
            // putHeader so it is encrypted along with the others.
            putHeader(EncodeWithComment(block, fields.trailer.size()));
            PutBytes(out, slice);
        }

        rar3::Block end{rar3::kEnd, 0, {}};
        // Each volume's end block except the last one announces another volume.
        if (volume + 1 < layout.size()) end.flags |= rar3::kMoreVolumes;
        putHeader(rar3::EncodeBlock(end));
        WriteFileBytes(paths[volume], out);
    }
    return paths;
}

}  // namespace tarnwick::testing
