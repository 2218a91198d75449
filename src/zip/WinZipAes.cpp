/*
 * Decrypts WinZip AES entry data. The constructor runs PBKDF2-HMAC-SHA1 over the password and
 * salt, compares the two verifier bytes, keys an AES-ECB context and an HMAC-SHA1 context, and
 * then wipes the derived bytes. Decrypt feeds the still-encrypted bytes to the HMAC and XORs them
 * with a keystream made by encrypting a little-endian counter, which is counter mode built on ECB.
 * Calls must therefore cover the data in order. Authenticate finishes the HMAC after the last
 * Decrypt and compares its first ten bytes with the stored code.
 */
#include "zip/WinZipAes.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>

#include <vector>

#include "zip/ZipException.h"

namespace tarnwick {
namespace {

constexpr int kKeyIterations = 1000;

// A strength outside 1 to 3 is raised as an unsupported method, not as a bad password.
const EVP_CIPHER* CipherFor(int strength) {
    switch (strength) {
        case 1:
            return EVP_aes_128_ecb();
        case 2:
            return EVP_aes_192_ecb();
        case 3:
            return EVP_aes_256_ecb();
        default:
            throw CZipException(CZipException::platformNotSupported);
    }
}

}  // namespace

WinZipAesDecryptor::WinZipAesDecryptor(int strength, const std::string& password,
                                       const std::uint8_t* salt, const std::uint8_t* verifier) {
    const EVP_CIPHER* cipher = CipherFor(strength);
    const auto keySize = static_cast<std::size_t>(EVP_CIPHER_get_key_length(cipher));
    // One derivation gives the encryption key, the authentication key and the verifier.
    std::vector<std::uint8_t> keys(2 * keySize + kVerifierSize);
    const bool derived =
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt,
                          static_cast<int>(SaltSize(strength)), kKeyIterations, EVP_sha1(),
                          static_cast<int>(keys.size()), keys.data()) == 1;
    const bool matches =
        derived && CRYPTO_memcmp(keys.data() + 2 * keySize, verifier, kVerifierSize) == 0;
    if (!matches) {
        OPENSSL_cleanse(keys.data(), keys.size());
        throw CZipException(CZipException::badPassword);
    }

    m_cipher = EVP_CIPHER_CTX_new();
    m_mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    m_macContext = m_mac ? EVP_MAC_CTX_new(m_mac) : nullptr;
    char digest[] = "SHA1";
    // The digest name sits in a writable array because OSSL_PARAM_construct_utf8_string takes a
    // non-const char pointer.
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    const bool ready = m_cipher && m_macContext &&
                       EVP_EncryptInit_ex(m_cipher, cipher, nullptr, keys.data(), nullptr) == 1 &&
                       EVP_CIPHER_CTX_set_padding(m_cipher, 0) == 1 &&
                       EVP_MAC_init(m_macContext, keys.data() + keySize, keySize, params) == 1;
    // The derived bytes are wiped on both the success path and the failure path. After
    // initialization the contexts no longer read this buffer.
    OPENSSL_cleanse(keys.data(), keys.size());
    if (!ready) {
        Release();
        throw CZipException(CZipException::internalError);
    }
}

WinZipAesDecryptor::~WinZipAesDecryptor() {
    Release();
}

void WinZipAesDecryptor::Release() {
    EVP_MAC_CTX_free(m_macContext);
    EVP_MAC_free(m_mac);
    EVP_CIPHER_CTX_free(m_cipher);
    m_macContext = nullptr;
    m_mac = nullptr;
    m_cipher = nullptr;
}

void WinZipAesDecryptor::Decrypt(std::uint8_t* data, std::size_t size) {
    // The authentication code covers the encrypted bytes.
    EVP_MAC_update(m_macContext, data, size);
    for (std::size_t i = 0; i < size; ++i) {
        // m_keystreamUsed starts at 16, so the first byte makes a block: the counter goes from 0
        // to 1 before it is first encrypted.
        if (m_keystreamUsed == m_keystream.size()) {
            // Carries the increment from byte 0 upward; for example FF 00 … becomes 00 01 ….
            for (auto& byte : m_counter) {
                if (++byte != 0) break;
            }
            int produced = 0;
            EVP_EncryptUpdate(m_cipher, m_keystream.data(), &produced, m_counter.data(),
                              static_cast<int>(m_counter.size()));
            m_keystreamUsed = 0;
        }
        data[i] ^= m_keystream[m_keystreamUsed++];
    }
}

bool WinZipAesDecryptor::Authenticate(const std::uint8_t* storedCode) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> computed{};
    std::size_t length = 0;
    if (EVP_MAC_final(m_macContext, computed.data(), &length, computed.size()) != 1 ||
        length < kAuthCodeSize) {
        return false;
    }
    return CRYPTO_memcmp(computed.data(), storedCode, kAuthCodeSize) == 0;
}

}  // namespace tarnwick
