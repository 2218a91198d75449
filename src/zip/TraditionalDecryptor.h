#pragma once
// Traditional PKWARE decryption of one entry's data. Done here rather than by libzip, which
// keeps copies of the password that it frees without wiping.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick {

class TraditionalDecryptor {
public:
    static constexpr std::size_t kHeaderSize = 12;

    // Sets up the keys from the password and decrypts the 12-byte header in front of the data.
    // Raises CZipException(badPassword) when its check byte matches neither the entry's CRC nor
    // its MS-DOS modification time (writers that stream use the time).
    TraditionalDecryptor(const std::string& password, const std::uint8_t* header, std::uint32_t crc,
                         std::uint16_t dosTime);
    TraditionalDecryptor(const TraditionalDecryptor&) = delete;
    TraditionalDecryptor& operator=(const TraditionalDecryptor&) = delete;
    ~TraditionalDecryptor();

    // Decrypts the next bytes of the data in place.
    void Decrypt(std::uint8_t* data, std::size_t size);

private:
    std::uint8_t DecryptByte(std::uint8_t cipher);
    void UpdateKeys(std::uint8_t plain);

    std::array<std::uint32_t, 3> m_keys{0x12345678, 0x23456789, 0x34567890};
};

}  // namespace tarnwick
