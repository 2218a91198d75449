/*
 * Rewrites a real single-volume RAR file so its entries' data is AES-CBC encrypted while its
 * headers stay plain. It walks the archive block by block, copying each header and its data. Only
 * file blocks that carry data are re-encoded with padded ciphertext, a larger packed size and
 * crypt fields. The walk stops after the end block, and any truncated or unreadable block throws.
 * RAR 5.0 derives one key per archive with a fresh IV per entry; RAR 3.x uses one salt, key and IV
 * for every entry.
 */
#include "RarFixtureEncrypter.h"

#include "RarFixtureLayout.h"
#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/Rar3Format.h"
#include "rar/format/Rar5Format.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarnwick::testing {
namespace {

using namespace rarcrypto;

Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The data is copied, then zero-padded to whole AES blocks before encryption.
Bytes Encrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
              std::span<const std::uint8_t> data) {
    Bytes padded(data.begin(), data.end());
    padded.resize(PaddedToBlock(padded.size()), 0);
    AesCbc cipher(key, iv, AesCbc::Direction::Encrypt);
    if (!cipher.Apply(padded)) throw std::runtime_error("encryption failed");
    return padded;
}

// Checking `at` first keeps `archive.size() - at` from wrapping. For a 100-byte archive, at 90
// with count 20 throws, since 20 exceeds the 10 bytes left.
std::span<const std::uint8_t> Take(const Bytes& archive, std::size_t at, std::uint64_t count) {
    if (at > archive.size() || count > archive.size() - at) {
        throw std::runtime_error("archive ends inside a block");
    }
    return std::span(archive).subspan(at, static_cast<std::size_t>(count));
}

Bytes EncryptRar5(const Bytes& archive, const std::string& password) {
    rar5::CryptParams params;
    params.flags = rar5::kHasCheck;
    // 2^15 rounds keeps the RAR 5.0 key derivation affordable in tests.
    params.log2Rounds = 15;
    const Bytes salt = RandomBytes(16);
    std::copy(salt.begin(), salt.end(), params.salt.begin());
    const auto keys = DeriveRar5Keys(password, salt, params.log2Rounds);
    if (!keys) throw std::runtime_error("key derivation failed");
    Rar5MakeCheckRecord(keys->check.data(), params.check.data());

    Bytes out(rar5::kSignature.begin(), rar5::kSignature.end());
    std::size_t at = rar5::kSignature.size();
    while (at < archive.size()) {
        // At most the next 7 bytes are passed, fewer near the end, so this Take call never throws
        // on a short tail.
        const auto length = rar5::HeaderLengthFrom(
            Take(archive, at, std::min<std::size_t>(7, archive.size() - at)));
        if (!length) throw std::runtime_error("unreadable header");
        auto block = rar5::DecodeBlock(Take(archive, at, *length));
        if (!block) throw std::runtime_error("unreadable header");
        at += *length;
        const auto data = Take(archive, at, block->dataSize);
        at += data.size();
        // Empty files and non-file blocks are copied unchanged.
        if (block->type == rar5::kFile && block->dataSize > 0) {
            // Each entry gets a fresh IV, while the salt and check record are shared by all of
            // them.
            const Bytes iv = RandomBytes(16);
            std::copy(iv.begin(), iv.end(), params.iv.begin());
            auto records = rar5::DecodeExtra(block->extra);
            if (!records) throw std::runtime_error("unreadable extra area");
            records->push_back({rar5::kCryptRecord, rar5::EncodeCryptParams(params, true)});
            block->extra = rar5::EncodeExtra(*records);
            const Bytes encrypted = Encrypt(keys->key, iv, data);
            // The data size grows to the padded length, and the header is re-encoded with it.
            block->dataSize = encrypted.size();
            PutBytes(out, rar5::EncodeBlock(*block));
            PutBytes(out, encrypted);
        } else {
            PutBytes(out, rar5::EncodeBlock(*block));
            PutBytes(out, data);
        }
        // Bytes after the end block are dropped.
        if (block->type == rar5::kEnd) break;
    }
    return out;
}

Bytes EncryptRar3(const Bytes& archive, const std::string& password) {
    const Bytes salt = RandomBytes(8);
    const Rar3Key key = DeriveRar3Key(password, salt);
    Bytes out(rar3::kSignature.begin(), rar3::kSignature.end());
    std::size_t at = rar3::kSignature.size();
    // The walk stops once fewer bytes remain than a base header needs.
    while (at + rar3::kBaseSize <= archive.size()) {
        const std::size_t size = rar3::HeaderSizeOf(Take(archive, at, rar3::kBaseSize));
        auto block = rar3::DecodeBlock(Take(archive, at, size));
        if (!block) throw std::runtime_error("unreadable header");
        at += size;
        const auto data = Take(archive, at, rar3::DataSizeOf(*block));
        at += data.size();
        auto fields = rar3::DecodeFileFields(*block);
        // Entries older than AES (version 2.9) would need the old cipher; they stay plain.
        if (block->type == rar3::kFile && fields && !data.empty() &&
            fields->version >= rar3::kAesVersion) {
            // Every entry gets the same salt, so all entries share one key and IV.
            block->flags |= rar3::kEncrypted | rar3::kHasSalt;
            std::copy(salt.begin(), salt.end(), fields->salt.begin());
            const Bytes encrypted = Encrypt(key.key, key.iv, data);
            fields->packSize = encrypted.size();
            rar3::EncodeFileFields(*block, *fields);
            PutBytes(out, rar3::EncodeBlock(*block));
            PutBytes(out, encrypted);
        } else {
            PutBytes(out, rar3::EncodeBlock(*block));
            PutBytes(out, data);
        }
        if (block->type == rar3::kEnd) break;
    }
    return out;
}

}  // namespace

// Any format other than Rar5 goes down the RAR 3.x path.
void EncryptRarEntries(RarFormat format, const std::string& plainPath,
                       const std::string& encryptedPath, const std::string& password) {
    const Bytes archive = ReadFileBytes(plainPath);
    WriteFileBytes(encryptedPath, format == RarFormat::Rar5 ? EncryptRar5(archive, password)
                                                            : EncryptRar3(archive, password));
}

}  // namespace tarnwick::testing
