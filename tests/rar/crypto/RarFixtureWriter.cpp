/*
 * Holds the format-independent parts of the fixture writer: the dispatch to the RAR 5.0 or RAR 3.x
 * writer, the plan that cuts each stored entry into per-volume slices, the volume file names, and
 * helpers for writing a file and drawing random bytes. PlanVolumes returns one list of EntryPart
 * slices per volume, and VolumePaths names that many files in the order the volumes are planned.
 */
#include "RarFixtureWriter.h"

#include "RarFixtureLayout.h"

#include <openssl/rand.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tarnwick::testing {

std::vector<std::string> WriteRarFixture(const FixtureRecipe& recipe, const std::string& folder,
                                         const std::string& baseName) {
    // Any format other than Rar5 goes to the RAR 3.x writer.
    return recipe.format == RarFormat::Rar5 ? WriteRar5Fixture(recipe, folder, baseName)
                                            : WriteRar3Fixture(recipe, folder, baseName);
}

VolumeLayout PlanVolumes(const std::vector<StoredEntry>& stored, std::size_t volumeDataLimit,
                         bool encrypted) {
    // Starting with one empty volume means an archive with no entries still gets one volume;
    // budget is the number of entry bytes still free in the last volume.
    VolumeLayout volumes(1);
    std::size_t budget = volumeDataLimit;
    for (std::size_t entry = 0; entry < stored.size(); ++entry) {
        const std::size_t total = stored[entry].data.size();
        std::size_t offset = 0;
        // A do-while loop, so an empty entry still gets one part of size 0 in the current volume.
        do {
            std::size_t take = total - offset;
            if (volumeDataLimit > 0) {
                // Encrypted slices end on a cipher block so each volume holds whole blocks.
                const std::size_t room = encrypted ? budget / 16 * 16 : budget;
                // A full volume opens a new one and retries the same offset; the take > 0 test
                // keeps an empty entry from opening a volume. Example, limit 100, encrypted,
                // budget 40 left: room 32, take 32, budget 8; on the next pass room is 0, so a new
                // volume starts with budget 100.
                if (room == 0 && take > 0) {
                    volumes.emplace_back();
                    budget = volumeDataLimit;
                    continue;
                }
                take = std::min(take, room);
                budget -= take;
            }
            // splitBefore marks a slice that does not start its entry, and splitAfter one whose
            // entry goes on into a later volume.
            EntryPart part{entry, offset, take, offset > 0, offset + take < total};
            volumes.back().push_back(part);
            offset += take;
        } while (offset < total);
    }
    return volumes;
}

std::vector<std::string> VolumePaths(const std::string& folder, const std::string& baseName,
                                     std::size_t volumeCount) {
    std::vector<std::string> paths;
    // A single volume keeps the plain name, with no part number.
    if (volumeCount == 1) return {folder + "/" + baseName + ".rar"};
    // as RAR numbers them: every number as wide as the last (part01 ... part10)
    const std::size_t width = std::to_string(volumeCount).size();
    for (std::size_t i = 1; i <= volumeCount; ++i) {
        std::string number = std::to_string(i);
        number.insert(0, width - number.size(), '0');
        paths.push_back(folder + "/" + baseName + ".part" + number + ".rar");
    }
    return paths;
}

void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write catches both a file that failed to open and a failed
    // write.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes RandomBytes(std::size_t count) {
    Bytes bytes(count);
    // RAND_bytes returns 1 only on success; the count is narrowed to int for the call.
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes");
    }
    return bytes;
}

}  // namespace tarnwick::testing
