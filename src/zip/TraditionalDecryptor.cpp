#include "zip/TraditionalDecryptor.h"

#include <openssl/crypto.h>
#include <zlib.h>

#include <ctime>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

// The high byte of the entry's MS-DOS modification time, in local time as writers store it.
std::uint8_t DosTimeHighByte(std::time_t mtime) {
    std::tm local{};
    localtime_r(&mtime, &local);
    const unsigned dosTime = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return static_cast<std::uint8_t>(dosTime >> 8);
}

std::uint32_t Crc32Step(std::uint32_t crc, std::uint8_t byte) {
    // zlib's crc32 pre- and post-inverts; the cipher wants the raw table step.
    return ~static_cast<std::uint32_t>(crc32(~crc, &byte, 1));
}

}  // namespace

TraditionalDecryptor::TraditionalDecryptor(const std::string& password, const std::uint8_t* header,
                                           const zip_stat_t& stat) {
    for (const char c : password) UpdateKeys(static_cast<std::uint8_t>(c));
    std::uint8_t check = 0;
    for (std::size_t i = 0; i < kHeaderSize; ++i) check = DecryptByte(header[i]);
    const bool crcMatches = (stat.valid & ZIP_STAT_CRC) && check == (stat.crc >> 24);
    const bool timeMatches = (stat.valid & ZIP_STAT_MTIME) && check == DosTimeHighByte(stat.mtime);
    if (!crcMatches && !timeMatches) throw CZipException(CZipException::badPassword);
}

TraditionalDecryptor::~TraditionalDecryptor() {
    OPENSSL_cleanse(m_keys.data(), sizeof m_keys);
}

void TraditionalDecryptor::Decrypt(std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) data[i] = DecryptByte(data[i]);
}

std::uint8_t TraditionalDecryptor::DecryptByte(std::uint8_t cipher) {
    const std::uint32_t temp = (m_keys[2] | 2) & 0xFFFF;
    const auto plain = static_cast<std::uint8_t>(cipher ^ ((temp * (temp ^ 1)) >> 8));
    UpdateKeys(plain);
    return plain;
}

void TraditionalDecryptor::UpdateKeys(std::uint8_t plain) {
    m_keys[0] = Crc32Step(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813 + 1;
    m_keys[2] = Crc32Step(m_keys[2], static_cast<std::uint8_t>(m_keys[1] >> 24));
}

}  // namespace tarnwick
