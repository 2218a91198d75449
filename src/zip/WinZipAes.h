#pragma once
// WinZip AES decryption (AE-1 and AE-2) of one entry's data. libzip 1.7 can decrypt these
// entries too, but then checks their CRC field, which AE-2 entries leave at 0, so it rejects
// every stored AE-2 entry; here the authentication code alone vouches for the data.

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick {

class WinZipAesDecryptor {
public:
    static constexpr std::size_t kVerifierSize = 2;
    static constexpr std::size_t kAuthCodeSize = 10;

    // Salt bytes in front of the data for a key strength (1: 128, 2: 192, 3: 256 bits).
    static std::size_t SaltSize(int strength) { return 4 + 4 * static_cast<std::size_t>(strength); }

    // Derives the keys from the password and salt. Raises CZipException(badPassword) when the
    // password does not match the stored verifier.
    WinZipAesDecryptor(int strength, const std::string& password, const std::uint8_t* salt,
                       const std::uint8_t* verifier);
    WinZipAesDecryptor(const WinZipAesDecryptor&) = delete;
    WinZipAesDecryptor& operator=(const WinZipAesDecryptor&) = delete;
    ~WinZipAesDecryptor();

    // Decrypts the next bytes of the data in place.
    void Decrypt(std::uint8_t* data, std::size_t size);
    // True when the code stored after the data matches everything decrypted.
    bool Authenticate(const std::uint8_t* storedCode);

private:
    void Release();

    EVP_CIPHER_CTX* m_cipher = nullptr;
    EVP_MAC* m_mac = nullptr;
    EVP_MAC_CTX* m_macContext = nullptr;
    std::array<std::uint8_t, 16> m_counter{};  // little-endian block counter
    std::array<std::uint8_t, 16> m_keystream{};
    std::size_t m_keystreamUsed = 16;
};

}  // namespace tarnwick
