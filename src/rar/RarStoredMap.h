#pragma once
// Where the bytes of every entry of a RAR volume set lie, for an archive whose entries are all
// stored (RAR 1.5-4.x method 0, RAR 5.0 "stored"): read from the block headers of every volume,
// encrypted headers decrypted with the password, each entry's slices joined across volumes, with
// the checks of its last slice and the keys that decrypt it. Our own reader (RarStoredReader.h)
// then copies the bytes without an engine. An archive that holds anything an engine must unpack
// (a compressed entry, a cipher older than RAR 2.9, a header we cannot read) is left to the
// engines whole, so each archive has one reader.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rar/RarEngine.h"
#include "rar/RarHeaderReader.h"
#include "rar/crypto/SecureBytes.h"
#include "rar/format/Blake2sp.h"

namespace tarnwick {

// One slice of an entry's stored bytes: [offset, offset + size) of volume `volume`.
struct StoredPiece {
    std::size_t volume = 0;
    std::int64_t offset = 0;
    std::int64_t size = 0;
};

enum class StoredCipher { None, Aes128, Aes256 };

struct StoredEntry {
    RarEntryHeader header;  // as the header reader describes an entry, from its first slice
    std::vector<StoredPiece> pieces;
    // The checks the last slice carries: its plain CRC32, a BLAKE2sp digest, or both.
    std::optional<std::uint32_t> crc;
    std::optional<Blake2Digest> blake2;
    StoredCipher cipher = StoredCipher::None;
    rarcrypto::SecureBytes key;  // empty without a password
    rarcrypto::SecureBytes iv;
    // RAR 5.0 "use MAC": the stored checks are keyed with this key (RarKeys.h).
    rarcrypto::SecureBytes hashKey;
};

enum class StoredMapOutcome {
    Ok,
    NeedsEngine,    // something in the set is not ours to read: the engines take it all
    WrongPassword,  // the password's check value, or an encrypted header, says so
    Cancelled,
};

struct StoredMap {
    StoredMapOutcome outcome = StoredMapOutcome::NeedsEngine;
    std::vector<StoredEntry> entries;  // in archive order
    // RAR 1.5-4.x entries encrypted behind plain headers: nothing tells a wrong password but the
    // entry's checksum.
    bool passwordCheckedByData = false;
};

// Walks every volume of `set` (first first). `password` may be empty: encrypted entries are
// then mapped without keys, for the run to ask for one; encrypted headers need it.
StoredMap MapStoredEntries(const VolumeSet& set, const std::string& password,
                           const std::atomic<bool>& cancel);

}  // namespace tarnwick
