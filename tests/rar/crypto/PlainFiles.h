#pragma once
// The plain archive the decryption layer lays out, written to files for the tools and engines
// that read files only (unar, libunarr), and read whole for byte comparisons.

#include <string>
#include <vector>

#include "rar/crypto/RarDecryptor.h"

namespace tarnwick::testing {

// The plain volumes of a Decrypted result, each written into folder under its encrypted
// volume's file name; their paths, first first.
std::vector<std::string> WritePlainFiles(const DecryptResult& result,
                                         const std::vector<std::string>& volumes,
                                         const std::string& folder);

// Volume i of the plain archive, read whole through ReadAt; empty when it cannot be read.
std::string ReadPlainVolume(SourceBytes& plain, std::size_t i);

}  // namespace tarnwick::testing
