/*
 * Copies stored RAR entries straight from their volumes, without an engine. NextEntry selects the
 * next mapped entry and resets the per-entry state: slice, plain bytes left, running CRC, cipher
 * and BLAKE2sp. ReadData is then called repeatedly; each call reads from the current slice,
 * decrypts whole blocks when keyed and feeds the checks. Once the declared size is used up, the
 * next call returns the checks' verdict, or DataPastDeclaredSize when the slices hold more. One
 * descriptor stays open while reads stay in one volume.
 */
#include "rar/RarStoredReader.h"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "rar/RarEntryHeaders.h"
#include "rar/crypto/RarKeys.h"

namespace tarnwick {
namespace {

constexpr std::size_t kCipherBlock = rarcrypto::kAesBlock;

}  // namespace

RarStoredReader::RarStoredReader(VolumeSet set, std::vector<StoredEntry> entries)
    : m_set(std::move(set)), m_entries(std::move(entries)) {}

RarStoredReader::~RarStoredReader() {
    if (m_fd >= 0) ::close(m_fd);
}

EngineOutcome RarStoredReader::NextEntry(EngineEntry& entry) {
    if (m_next == m_entries.size()) return EngineOutcome::EndOfArchive;
    m_entry = &m_entries[m_next++];
    entry = EngineEntryOf(m_entry->header);
    m_piece = 0;
    m_pieceDone = 0;
    // Only files and symlinks carry data. Folders start with nothing left, so their first read
    // goes straight to the checks.
    m_plainLeft =
        entry.kind == EntryKind::File || entry.kind == EntryKind::Symlink ? entry.size : 0;
    m_ended = false;
    m_crc = 0;
    m_cipher.reset();
    if (!m_entry->key.empty()) {
        m_cipher.emplace(m_entry->key, m_entry->iv, rarcrypto::AesCbc::Direction::Decrypt);
    }
    m_blake2.reset();
    if (m_entry->blake2) m_blake2.emplace();
    if (!m_entry->pieces.empty()) m_volume = m_entry->pieces.front().volume;
    return EngineOutcome::Ok;
}

bool RarStoredReader::OpenVolume() {
    const std::size_t volume = m_entry->pieces[m_piece].volume;
    m_volume = volume;
    // The open descriptor is reused while the slices stay in one volume; m_volume follows the
    // slice even when nothing is reopened.
    if (m_fd >= 0 && m_fdVolume == volume) return true;
    if (m_fd >= 0) ::close(m_fd);
    m_fd = m_set.OpenVolume(volume);
    m_fdVolume = volume;
    return m_fd >= 0;
}

bool RarStoredReader::HoldsMoreThanDeclared() const {
    std::int64_t stored = 0;
    for (const StoredPiece& piece : m_entry->pieces) stored += piece.size;
    constexpr auto kBlock = static_cast<std::int64_t>(kCipherBlock);
    const std::int64_t declared = DataSizeOf(m_entry->header);
    // A declared size too close to the maximum to round up to a block counts as not holding more.
    if (declared > std::numeric_limits<std::int64_t>::max() - kBlock) return false;
    const bool encrypted = m_entry->cipher != StoredCipher::None;
    // Encrypted data is stored padded to whole 16-byte blocks. A declared 20 therefore allows 32
    // stored bytes when encrypted, but exactly 20 when plain.
    return stored > (encrypted ? (declared + kBlock - 1) / kBlock * kBlock : declared);
}

EngineOutcome RarStoredReader::Verdict() {
    m_ended = true;
    const bool keyed = !m_entry->hashKey.empty();
    if (m_entry->crc) {
        // With a hash key (RAR 5.0 MAC), the running CRC is keyed before it is compared; the
        // stored value is used as it is.
        const std::uint32_t crc = keyed ? rarcrypto::Rar5MacCrc(m_entry->hashKey, m_crc) : m_crc;
        if (crc != *m_entry->crc) return EngineOutcome::ChecksumFailed;
    }
    if (m_blake2) {
        Blake2Digest digest = m_blake2->Final();
        if (keyed) digest = rarcrypto::Rar5MacDigest(m_entry->hashKey, digest);
        if (digest != *m_entry->blake2) return EngineOutcome::ChecksumFailed;
    }
    return EngineOutcome::Ok;
}

EngineOutcome RarStoredReader::ReadData(std::span<char> buffer, std::size_t& got) {
    got = 0;
    if (!m_entry || m_ended) return EngineOutcome::Ok;
    if (m_plainLeft == 0) {
        if (!HoldsMoreThanDeclared()) return Verdict();
        m_ended = true;
        return EngineOutcome::DataPastDeclaredSize;
    }
    // encrypted without a key: the run asks for the password before it reads
    if (m_entry->cipher != StoredCipher::None && !m_cipher) return EngineOutcome::PasswordNeeded;
    // Finished slices, empty ones included, are skipped. Running out of slices while bytes are
    // still owed means the set ended early.
    while (m_piece < m_entry->pieces.size() && m_pieceDone == m_entry->pieces[m_piece].size) {
        ++m_piece;
        m_pieceDone = 0;
    }
    if (m_piece == m_entry->pieces.size()) {
        m_ended = true;
        return EngineOutcome::UnexpectedEnd;
    }
    const StoredPiece& piece = m_entry->pieces[m_piece];
    if (!OpenVolume()) {
        m_ended = true;
        return EngineOutcome::CannotOpen;
    }
    std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), piece.size - m_pieceDone));
    // whole cipher blocks; plain data only as far as the entry goes
    if (m_cipher) want -= want % kCipherBlock;
    if (!m_cipher) want = static_cast<std::size_t>(std::min<std::int64_t>(want, m_plainLeft));
    if (want == 0) {
        m_ended = true;
        return EngineOutcome::DataCorrupt;  // a slice that is not whole cipher blocks
    }
    const ssize_t read = ::pread(m_fd, buffer.data(), want, piece.offset + m_pieceDone);
    if (read < 0) {
        m_ended = true;
        return EngineOutcome::ReadFailed;
    }
    // A read shorter than asked is taken as a volume cut short and is not retried.
    if (static_cast<std::size_t>(read) < want) {
        m_ended = true;
        return EngineOutcome::VolumeCutShort;
    }
    m_pieceDone += read;
    auto bytes = std::span(reinterpret_cast<std::uint8_t*>(buffer.data()), want);
    if (m_cipher && !m_cipher->Apply(bytes)) {
        m_ended = true;
        return EngineOutcome::DataCorrupt;
    }
    // the cipher's padding after the entry's last byte is no data
    got = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(want), m_plainLeft));
    m_plainLeft -= static_cast<std::int64_t>(got);
    m_crc = static_cast<std::uint32_t>(libdeflate_crc32(m_crc, buffer.data(), got));
    if (m_blake2) m_blake2->Update(bytes.first(got));
    return EngineOutcome::Ok;
}

std::string RarStoredReader::CurrentVolume() const {
    // An index outside the set gives an empty name.
    return m_volume < m_set.volumes.size() ? m_set.volumes[m_volume] : std::string();
}

}  // namespace tarnwick
