// Joins a two-volume RAR set made from the input: its first two bytes (little-endian) say where
// the rest is cut in two, and each part's header CRCs are set right. The joined file must go
// when the join does.
#include <atomic>

#include "FuzzFiles.h"
#include "HeaderCrcs.h"
#include "rar/RarVolumeJoin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarnwick;
    if (size < 2) return -1;
    const std::string& temp = fuzz::PrivateTemp();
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
    if (auto joined = JoinedVolumes::Join(set, temp, cancel)) {
        if (joined->Set().volumes.size() != 1) fuzz::Fail("a join of more than one file");
        joined->VolumeOf("any");
    }
    if (!fuzz::NamesIn(temp).empty()) fuzz::Fail("the joined file outlived the join");
    return 0;
}
