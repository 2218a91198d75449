#pragma once
// Names of the volumes of a RAR set. The new scheme numbers the part before the extension
// (name.part1.rar, name.part2.rar ...); the old one numbers the extension (name.rar, name.r00,
// name.r01 ...).

#include <string>

namespace tarnwick {

// Where the volume number of a new-scheme name ends: one past its last digit, or npos when the
// file name has no digit. In name.part3of5.rar the number is 3, not 5.
std::size_t VolumeNumberEnd(const std::string& path);

// The first volume's name computed from any volume's name.
std::string FirstVolumeName(const std::string& path, bool newNaming);

// Where the first volume's volume number starts: everything before it is the set's prefix.
std::size_t VolumeNumberStart(const std::string& firstVolume, bool newNaming);

// The name of the volume after this one.
std::string NextVolumeName(const std::string& path, bool newNaming);

}  // namespace tarnwick
