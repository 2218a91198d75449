#pragma once
// SHA-256 in lowercase hex, as the fixtures' manifest writes it. Link OpenSSL::Crypto.

#include <openssl/evp.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

namespace tarnwick::testing {

inline std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    std::ostringstream hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex << std::hex << std::setw(2) << std::setfill('0') << int(digest[i]);
    }
    return hex.str();
}

}  // namespace tarnwick::testing
