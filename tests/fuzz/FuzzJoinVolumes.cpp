// Joins a two-volume RAR set made from the input: its first two bytes (little-endian) say where
// the rest is cut in two, and each part's header CRCs are set right. The joined archive is read
// whole, and its headers walked, as an engine would; it must hold exactly the size it claims.
#include <atomic>
#include <vector>

#include "FuzzFiles.h"
#include "HeaderCrcs.h"
#include "host/FileSourceBytes.h"
#include "rar/RarHeaderReader.h"
#include "rar/RarVolumeJoin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    if (size < 2) return -1;
    static const std::string folder = fuzz::ScratchFolder("set");
    const std::size_t rest = size - 2;
    const std::size_t cut = rest == 0 ? 0 : (data[0] | (data[1] << 8)) % (rest + 1);
    const VolumeSet set{{folder + "/set.part1.rar", folder + "/set.part2.rar"}, 0, {}};
    std::vector<std::uint8_t> first(data + 2, data + 2 + cut);
    std::vector<std::uint8_t> second(data + 2 + cut, data + size);
    fuzz::FixRar15HeaderCrcs(first);
    fuzz::FixRar15HeaderCrcs(second);
    fuzz::WriteBytes(set.volumes[0], first.data(), first.size());
    fuzz::WriteBytes(set.volumes[1], second.data(), second.size());

    const std::atomic<bool> cancel = false;
    if (auto joined = JoinedVolumes::Join(set, BytesOfFiles(set.volumes), cancel)) {
        std::vector<char> buffer(64 * 1024);
        std::int64_t at = 0;
        for (std::int64_t got = 1; got > 0; at += got) {
            got = joined->ReadAt(0, at, buffer);
            if (got < 0) fuzz::Fail("the joined archive could not be read");
        }
        if (at != joined->VolumeSize(0)) fuzz::Fail("the joined archive is not the size it says");
        ReadRarArchive(*joined, 0);
        joined->VolumeOf("any");
    }
    return 0;
}
