/*
 * Decrypts traditional PKWARE entry data one byte at a time. The constructor feeds each password
 * byte into the three keys, then decrypts the 12-byte header, whose last byte must equal the top
 * byte of either the CRC or the DOS time. Each later Decrypt call continues the same key state, so
 * the entry's bytes must be passed in order, once each. The destructor wipes the keys.
 */
#include "zip/TraditionalDecryptor.h"

#include <openssl/crypto.h>
#include <zlib.h>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

std::uint32_t Crc32Step(std::uint32_t crc, std::uint8_t byte) {
    // zlib's crc32 pre- and post-inverts; the cipher wants the raw table step.
    return ~static_cast<std::uint32_t>(crc32(~crc, &byte, 1));
}

}  // namespace

TraditionalDecryptor::TraditionalDecryptor(const std::string& password, const std::uint8_t* header,
                                           std::uint32_t crc, std::uint16_t dosTime) {
    for (const char c : password) UpdateKeys(static_cast<std::uint8_t>(c));
    std::uint8_t check = 0;
    // Only the last header byte's value is kept; the eleven before it only advance the keys.
    for (std::size_t i = 0; i < kHeaderSize; ++i) check = DecryptByte(header[i]);
    if (check != (crc >> 24) && check != (dosTime >> 8))
        throw CZipException(CZipException::badPassword);
}

TraditionalDecryptor::~TraditionalDecryptor() {
    OPENSSL_cleanse(m_keys.data(), sizeof m_keys);
}

void TraditionalDecryptor::Decrypt(std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) data[i] = DecryptByte(data[i]);
}

std::uint8_t TraditionalDecryptor::DecryptByte(std::uint8_t cipher) {
    // Each keystream byte depends only on the low 16 bits of key 2, which changes with every
    // decrypted byte.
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
