#pragma once
// How a fixture's entries are cut into volumes, shared by the two format writers.

#include "RarFixtureWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

using Bytes = std::vector<std::uint8_t>;

// One entry's stored bytes (encrypted and padded when the fixture has a password).
struct StoredEntry {
    Bytes data;
    std::uint32_t plainCrc = 0;
};

// The slice of one entry that one volume holds.
struct EntryPart {
    std::size_t entry = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
    bool splitBefore = false;
    bool splitAfter = false;
};

using VolumeLayout = std::vector<std::vector<EntryPart>>;

VolumeLayout PlanVolumes(const std::vector<StoredEntry>& stored, std::size_t volumeDataLimit,
                         bool encrypted);
std::vector<std::string> VolumePaths(const std::string& folder, const std::string& baseName,
                                     std::size_t volumeCount);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
Bytes RandomBytes(std::size_t count);

std::vector<std::string> WriteRar5Fixture(const FixtureRecipe& recipe, const std::string& folder,
                                          const std::string& baseName);
std::vector<std::string> WriteRar3Fixture(const FixtureRecipe& recipe, const std::string& folder,
                                          const std::string& baseName);

}  // namespace tarnwick::testing
