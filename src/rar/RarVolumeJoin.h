#pragma once
// Joins a RAR 1.5-4.x volume set into one archive of the same format, so that libunarr, which
// reads single archives only, can unpack the set. The joined archive is a private file in the
// folder the caller gives: the first volume's marker and main header with the volume flags cleared,
// then every block of every volume in order, each split entry's parts run together behind one
// header of our own (whole packed size, the last part's checksum of the unpacked file, a fresh
// header checksum), and an end block. Data is copied block by block; at most one block and one
// header are held in memory.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "rar/RarEngine.h"

namespace tarnwick {

class JoinedVolumes {
public:
    // Told how many bytes of the joined archive were just written.
    using Progress = std::function<void(std::int64_t bytes)>;

    // Writes the joined archive into folder, a folder only this user can enter. Null when the
    // file cannot be written or the cancel flag was set; nothing is left behind then.
    static std::unique_ptr<JoinedVolumes> Join(const VolumeSet& set, const std::string& folder,
                                               const std::atomic<bool>& cancel,
                                               const Progress& progress = {});
    ~JoinedVolumes();  // removes the file
    JoinedVolumes(const JoinedVolumes&) = delete;
    JoinedVolumes& operator=(const JoinedVolumes&) = delete;

    // The joined archive as a set of one volume.
    VolumeSet Set() const { return {{m_path}, 0, {}}; }
    // The volume in which the named entry ends; the first volume for a name not seen.
    std::string VolumeOf(const std::string& entryName) const;
    // A header could not be read: the joined archive holds what came before it.
    bool Damaged() const { return m_damaged; }

private:
    JoinedVolumes() = default;

    std::string m_path;
    std::string m_firstVolume;
    std::map<std::string, std::string> m_lastVolumeOf;
    bool m_damaged = false;
};

}  // namespace tarnwick
