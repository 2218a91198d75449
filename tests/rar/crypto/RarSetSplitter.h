#pragma once
// A RAR 5.0 volume set made from a single archive by the tests, as RAR lays one out.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace tarnwick::testing {

// The one file entry of a RAR 5.0 archive (compressed or encrypted ones too), split into a set
// of two volumes, short.part1.rar and short.part2.rar in folder, the second holding its last
// `tail` bytes of data; returns the volumes' paths, none when the entry holds no more than tail.
std::vector<std::filesystem::path> SplitIntoTwoVolumes(const std::filesystem::path& archive,
                                                       std::size_t tail,
                                                       const std::filesystem::path& folder);

}  // namespace tarnwick::testing
