#pragma once
// Key derivation of the two RAR encryption schemes. Every result lives in SecureBytes, so the
// keys are wiped when the caller drops them.

#include "rar/crypto/SecureBytes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarnwick::rarcrypto {

// RAR 3.x/4.x: AES-128 key and IV from SHA-1 over 0x40000 rounds of the password (UTF-16LE)
// and an 8-byte salt.
struct Rar3Key {
    SecureBytes key;  // 16 bytes
    SecureBytes iv;   // 16 bytes
};
Rar3Key DeriveRar3Key(const std::string& utf8Password, std::span<const std::uint8_t> salt);

// RAR 5.0: PBKDF2-HMAC-SHA256 with 2^log2Rounds rounds gives the AES-256 key; the same chain run
// 16 and 32 rounds further gives the checksum key and the password check value.
struct Rar5Keys {
    SecureBytes key;      // 32 bytes
    SecureBytes hashKey;  // 32 bytes: HMAC key for checksums of "use MAC" entries
    SecureBytes check;    // 8 bytes, compared with the check value the archive stores
};
// An archive may ask for up to 2^24 rounds, many seconds of work: the cancel flag, when given, is
// polled on the way and a cancelled derivation gives nullopt, as do rounds out of range.
constexpr int kRar5MaxLog2Rounds = 24;
std::optional<Rar5Keys> DeriveRar5Keys(const std::string& utf8Password,
                                       std::span<const std::uint8_t> salt, int log2Rounds,
                                       const std::atomic<bool>* cancel = nullptr);

// The archive stores the 8-byte check value followed by the first 4 bytes of its SHA-256, which
// lets a reader tell a damaged check record from a wrong password.
bool Rar5CheckRecordIsSound(std::span<const std::uint8_t> record12);
void Rar5MakeCheckRecord(const std::uint8_t check[8], std::uint8_t record12[12]);

// The checksum a "use MAC" entry stores in place of its plain CRC32.
std::uint32_t Rar5MacCrc(std::span<const std::uint8_t> hashKey, std::uint32_t plainCrc);
// The hash a "use MAC" entry stores in place of its plain 32-byte BLAKE2sp digest: the HMAC-SHA256
// of that digest with the checksum key. All zeros on a library failure.
std::array<std::uint8_t, 32> Rar5MacDigest(std::span<const std::uint8_t> hashKey,
                                           std::span<const std::uint8_t, 32> plainDigest);

// UTF-8 to UTF-16LE bytes, for the RAR 3.x derivation; invalid sequences become U+FFFD.
SecureBytes Utf16LeOf(const std::string& utf8);

}  // namespace tarnwick::rarcrypto
