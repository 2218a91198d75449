#pragma once
// An encrypted archive read as the plain archive it holds: headers decrypted and their encryption
// records gone, entry data decrypted, sizes and checksums set to what a plain archive holds. The
// layout (PlainVolume.h) is made once from the headers; the entries' bytes are read from the
// encrypted volumes and decrypted when a reader asks for them, at any offset, and never written.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/FileSourceBytes.h"
#include "rar/crypto/PlainVolume.h"

namespace tarnwick {

class DecryptedVolumes final : public SourceBytes {
public:
    // The encrypted volumes' paths, and each one's plain layout, in the same order.
    DecryptedVolumes(std::vector<std::string> volumes,
                     std::vector<std::vector<rarcrypto::PlainRun>> layouts);

    std::int64_t VolumeSize(std::size_t i) override;
    std::int64_t ReadAt(std::size_t i, std::int64_t offset, std::span<char> buffer) override;

private:
    // Reads size bytes of the run, from into, into out: false when the volume cannot be read.
    bool ReadRun(std::size_t volume, const rarcrypto::PlainRun& run, std::uint64_t into,
                 std::span<char> out);
    bool Decrypt(std::size_t volume, const rarcrypto::PlainRun& run, std::uint64_t into,
                 std::span<char> out);

    FileSourceBytes m_encrypted;
    std::vector<std::vector<rarcrypto::PlainRun>> m_layouts;
};

}  // namespace tarnwick
