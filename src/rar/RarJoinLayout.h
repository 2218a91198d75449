#pragma once
// The layout of a joined set (RarVolumeJoin.h) as the per-format joiners build it: pieces of our
// own bytes and runs of the volumes, in order. Inside the RAR folder only.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rar/RarEngine.h"

namespace tarnwick {

struct JoinPiece {
    std::int64_t size = 0;
    std::string own;  // when not empty, the piece's bytes
    std::size_t volume = 0;
    std::int64_t volumeOffset = 0;
};

struct JoinLayout {
    std::vector<JoinPiece> pieces;
    std::map<std::string, std::string> lastVolumeOf;  // entry name to the volume it ends in
    bool damaged = false;

    void AppendOwn(std::span<const std::uint8_t> bytes);
    // Appends [offset, offset + size) of a volume of `volumeSize` bytes; false (and damaged) when
    // the volume ends inside it: the joined archive then ends there too.
    bool AppendRun(std::size_t volume, std::int64_t offset, std::int64_t size,
                   std::int64_t volumeSize);
};

// The layouts of RAR 1.5-4.x and RAR 5.0 sets read from bytes (the set's volumes, in order, in
// plain: an encrypted set's are the plain archive it holds); nothing when the cancel flag was
// set, or for a RAR 5.0 set whose headers are still encrypted.
std::optional<JoinLayout> LayOutRar15Set(const VolumeSet& set, SourceBytes& bytes,
                                         const std::atomic<bool>& cancel);
std::optional<JoinLayout> LayOutRar50Set(const VolumeSet& set, SourceBytes& bytes,
                                         const std::atomic<bool>& cancel);

}  // namespace tarnwick
