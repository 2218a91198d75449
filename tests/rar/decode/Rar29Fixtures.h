#pragma once
// The shared RAR 1.5-4.x fixtures as the decoder tests need them: each compressed entry's packed
// data (split entries joined across volumes), walked with the format library; the manifest is
// rar/FixtureTable.h's.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "rar/FixtureTable.h"

namespace tarnwick::testing {

struct PackedEntry {
    std::string name;
    std::vector<std::uint8_t> packed;
    std::uint64_t unpackedSize = 0;
    std::uint32_t crc = 0;
    std::uint8_t version = 0;
    std::uint8_t method = 0;
    bool solid = false;
    bool encrypted = false;
    bool folder = false;
};

// Every file entry of a RAR 1.5-4.x archive, in order; empty for a RAR 5.0 archive or one whose
// headers cannot be walked. asItStands: headers are taken without their checksum and data cut
// at the volume's end, as far as the walk goes, for damaged archives.
std::vector<PackedEntry> ReadPackedEntries(const std::vector<std::filesystem::path>& volumes,
                                           bool asItStands = false);

// RAR 2.9's compression: versions 29 and 36, not stored.
bool UsesRar29Compression(const PackedEntry& entry);

}  // namespace tarnwick::testing
