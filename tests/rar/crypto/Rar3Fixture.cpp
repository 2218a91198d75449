// The RAR 3.x side of the fixture writer.

#include "RarFixtureLayout.h"
#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/Rar3Format.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

using namespace rarcrypto;

struct Rar3Secret {
    Bytes salt;
    Rar3Key key;
};

Rar3Secret MakeSecret(const std::string& password) {
    Rar3Secret secret{RandomBytes(8), {}};
    secret.key = DeriveRar3Key(password, secret.salt);
    return secret;
}

Bytes Encrypt(const Rar3Key& key, Bytes data) {
    data.resize(PaddedToBlock(data.size()), 0);
    AesCbc cipher(key.key, key.iv, AesCbc::Direction::Encrypt);
    if (!cipher.Apply(data)) throw std::runtime_error("encryption failed");
    return data;
}

}  // namespace

std::vector<std::string> WriteRar3Fixture(const FixtureRecipe& recipe, const std::string& folder,
                                          const std::string& baseName) {
    const bool encrypted = !recipe.password.empty();
    std::optional<Rar3Secret> entrySecret, headerSecret;
    if (encrypted) entrySecret = MakeSecret(recipe.password);
    if (encrypted && recipe.encryptHeaders) headerSecret = MakeSecret(recipe.password);

    std::vector<StoredEntry> stored;
    for (const auto& entry : recipe.entries) {
        Bytes plain(entry.content.begin(), entry.content.end());
        StoredEntry item{plain, Crc32(plain)};
        // Each entry's cipher chain starts afresh from the key's IV.
        if (entrySecret) item.data = Encrypt(entrySecret->key, plain);
        stored.push_back(std::move(item));
    }
    const VolumeLayout layout = PlanVolumes(stored, recipe.volumeDataLimit, encrypted);
    const auto paths = VolumePaths(folder, baseName, layout.size());

    for (std::size_t volume = 0; volume < layout.size(); ++volume) {
        Bytes out(rar3::kSignature.begin(), rar3::kSignature.end());
        auto putHeader = [&](const rar3::Block& block) {
            Bytes header = rar3::EncodeBlock(block);
            if (headerSecret) {
                PutBytes(out, headerSecret->salt);
                header = Encrypt(headerSecret->key, header);
            }
            PutBytes(out, header);
        };

        rar3::Block main{rar3::kMain, 0, Bytes(6, 0)};  // two reserved fields
        if (recipe.solid) main.flags |= rar3::kSolid;
        if (headerSecret) main.flags |= rar3::kHeadersEncrypted;
        if (layout.size() > 1) main.flags |= rar3::kVolume | rar3::kNewNumbering;
        if (layout.size() > 1 && volume == 0) main.flags |= rar3::kFirstVolume;
        PutBytes(out, rar3::EncodeBlock(main));  // the main header itself is never encrypted

        for (const EntryPart& part : layout[volume]) {
            const FixtureEntry& entry = recipe.entries[part.entry];
            const StoredEntry& item = stored[part.entry];
            const auto slice = std::span(item.data).subspan(part.offset, part.size);
            rar3::FileFields fields;
            fields.packSize = part.size;
            fields.unpackedSize = entry.content.size();
            fields.hostOs = 3;  // Unix
            // A slice that does not end the entry carries the checksum of its own bytes.
            fields.crc = part.splitAfter ? Crc32(slice) : item.plainCrc;
            fields.dosTime = 0x5A8E3C21;
            fields.version = rar3::kAesVersion;
            fields.method = rar3::kStoredMethod;
            fields.attributes = 0100644;
            // RAR 3.x stores paths with the DOS separator.
            fields.name.assign(entry.name.begin(), entry.name.end());
            std::replace(fields.name.begin(), fields.name.end(), '/', '\\');

            rar3::Block block{rar3::kFile, 0, {}};
            if (part.splitBefore) block.flags |= rar3::kSplitBefore;
            if (part.splitAfter) block.flags |= rar3::kSplitAfter;
            if (recipe.solid && part.entry > 0) block.flags |= rar3::kSolidEntry;
            if (entrySecret) {
                block.flags |= rar3::kEncrypted | rar3::kHasSalt;
                std::copy(entrySecret->salt.begin(), entrySecret->salt.end(), fields.salt.begin());
            }
            rar3::EncodeFileFields(block, fields);
            putHeader(block);
            PutBytes(out, slice);
        }

        rar3::Block end{rar3::kEnd, 0, {}};
        if (volume + 1 < layout.size()) end.flags |= rar3::kMoreVolumes;
        putHeader(end);
        WriteFileBytes(paths[volume], out);
    }
    return paths;
}

}  // namespace tarnwick::testing
