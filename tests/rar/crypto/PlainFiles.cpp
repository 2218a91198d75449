/*
 * Makes the plain archive of a decryption result readable as bytes and as files. ReadPlainVolume
 * reads one volume through the SourceBytes interface in fixed steps. WritePlainFiles calls it for
 * each encrypted volume and stores the bytes under that volume's file name in the given folder.
 */
#include "PlainFiles.h"

#include <filesystem>
#include <fstream>

namespace tarnwick::testing {

std::string ReadPlainVolume(SourceBytes& plain, std::size_t i) {
    const std::int64_t size = plain.VolumeSize(i);
    // A negative size means the volume cannot be read and gives an empty string, the same result
    // as a short read below.
    if (size < 0) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // small reads, so that reads starting inside a run and across runs are exercised too
    constexpr std::size_t kStep = 4093;
    for (std::size_t at = 0; at < bytes.size(); at += kStep) {
        // The last step takes what remains: 10000 bytes are read as 4093, 4093 and 1814.
        const std::size_t want = std::min(kStep, bytes.size() - at);
        if (plain.ReadAt(i, static_cast<std::int64_t>(at), {bytes.data() + at, want}) !=
            static_cast<std::int64_t>(want)) {
            return {};
        }
    }
    return bytes;
}

std::vector<std::string> WritePlainFiles(const DecryptResult& result,
                                         const std::vector<std::string>& volumes,
                                         const std::string& folder) {
    std::vector<std::string> paths;
    // With no plain result the loop never runs and no paths are returned. A volume that cannot be
    // read is still written, as an empty file, and its path is still listed.
    for (std::size_t i = 0; result.plain && i < volumes.size(); ++i) {
        const std::string path =
            folder + "/" + std::filesystem::path(volumes[i]).filename().string();
        std::ofstream(path, std::ios::binary) << ReadPlainVolume(*result.plain, i);
        paths.push_back(path);
    }
    return paths;
}

}  // namespace tarnwick::testing
