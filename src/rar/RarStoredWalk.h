#pragma once
// The per-format walks behind MapStoredEntries: each reads one volume's block headers and gives
// the entry slices it holds, in order. Inside the RAR folder only.

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rar/RarStoredMap.h"
#include "rar/crypto/AesCbc.h"
#include "rar/crypto/RarKeys.h"
#include "rar/format/ByteCodec.h"

namespace tarnwick::stored {

// A volume's bytes read at given offsets.
class VolumeBytes {
public:
    explicit VolumeBytes(int fd);
    ~VolumeBytes();
    VolumeBytes(const VolumeBytes&) = delete;
    VolumeBytes& operator=(const VolumeBytes&) = delete;

    bool Opened() const { return m_fd >= 0; }
    std::int64_t Size() const { return m_size; }
    // Exactly out.size() bytes from offset, or false.
    bool ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const;

private:
    int m_fd;
    std::int64_t m_size = 0;
};

// A block's header as read: plain bytes, and where its data starts.
struct RawHeader {
    Bytes bytes;
    std::int64_t dataAt = 0;  // just past the header and its padding
};

// Reads exactly out.size() bytes at a volume offset, or fails.
using ReadBytes = std::function<bool(std::int64_t at, std::span<std::uint8_t> out)>;

// A header of `size` bytes stored encrypted in whole cipher blocks from `blocksAt`, whose first
// block `first` is decrypted already: the blocks after it are read and decrypted with `cipher`,
// and the data starts past the last block.
std::optional<RawHeader> FinishEncryptedHeader(Bytes first, std::size_t size, std::int64_t blocksAt,
                                               rarcrypto::AesCbc& cipher, const ReadBytes& read);

// One slice of an entry as one volume's header describes it.
struct Slice {
    StoredEntry entry;  // pieces holds the one slice; the checks and keys are this header's
    bool splitBefore = false;
    bool splitAfter = false;
};

// Keys derived from the password, one derivation per salt, for the whole set.
struct KeyCache {
    const std::string& password;
    const std::atomic<bool>& cancel;
    std::map<Bytes, rarcrypto::Rar5Keys> rar5;
    std::map<Bytes, rarcrypto::Rar3Key> rar3;
};

// `signatureOffset`: where the archive starts in the volume (the first may be self-extracting).
StoredMapOutcome WalkVolume5(const VolumeBytes& volume, std::size_t index,
                             std::int64_t signatureOffset, KeyCache& keys,
                             std::vector<Slice>& slices);
StoredMapOutcome WalkVolume3(const VolumeBytes& volume, std::size_t index,
                             std::int64_t signatureOffset, KeyCache& keys,
                             std::vector<Slice>& slices, bool& headersEncrypted);

}  // namespace tarnwick::stored
