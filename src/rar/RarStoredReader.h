#pragma once
// Our own reader of stored RAR entries, in the job's process: it hands out the entries of a
// StoredMap (RarStoredMap.h) as an engine does, reading each entry's slices from the volumes in
// order, decrypting them as they stream (AES-128 for RAR 1.5-4.x, AES-256 for RAR 5.0) and
// checking the whole with its CRC32 or BLAKE2sp, keyed with the password where the archive says
// so. Nothing is copied aside: the bytes go from the volumes into the caller's buffer.

#include <cstdint>
#include <optional>
#include <vector>

#include "rar/RarEngine.h"
#include "rar/RarStoredMap.h"
#include "rar/crypto/AesCbc.h"

namespace tarnwick {

class RarStoredReader final : public Engine {
public:
    RarStoredReader(VolumeSet set, std::vector<StoredEntry> entries);
    ~RarStoredReader() override;

    EngineOutcome NextEntry(EngineEntry& entry) override;
    // ChecksumFailed when the entry's bytes do not match its checks; VolumeCutShort when a volume
    // ends before the slice it holds; UnexpectedEnd when the set ends before the entry does (its
    // next volume is missing). The buffer holds at least one cipher block (16 bytes).
    EngineOutcome ReadData(std::span<char> buffer, std::size_t& got) override;
    // The volume of the slice being read.
    std::string CurrentVolume() const override;

private:
    // Opens the volume of the current piece, unless it is open already; false when it cannot be.
    bool OpenVolume();
    EngineOutcome Verdict();
    // The entry's slices hold more than its declared size (and, encrypted, the padding of its
    // last cipher block): data past the size the free-space check counted, never handed out.
    bool HoldsMoreThanDeclared() const;

    VolumeSet m_set;
    std::vector<StoredEntry> m_entries;
    std::size_t m_next = 0;                // the next entry to hand out
    const StoredEntry* m_entry = nullptr;  // the entry being read
    std::size_t m_piece = 0;               // its slice being read
    std::int64_t m_pieceDone = 0;          // bytes of that slice read
    std::int64_t m_plainLeft = 0;          // the entry's bytes still to hand out
    bool m_ended = false;                  // its verdict has been given
    std::optional<rarcrypto::AesCbc> m_cipher;
    std::uint32_t m_crc = 0;
    std::optional<Blake2sp> m_blake2;
    std::size_t m_volume = 0;  // the volume being read
    int m_fd = -1;             // ... and its descriptor
    std::size_t m_fdVolume = 0;
};

}  // namespace tarnwick
