#pragma once
// One private folder for the temporary copies a job makes of its input (a decrypted archive,
// volumes joined into one archive). It goes on the destination's file system when that has the
// room, since the output needs that room anyway and a small /tmp then never limits the job; else
// in the system's temporary folder. Only this user can enter it (mode 0700), and it goes with
// everything in it when the object does, on every path out of the job.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

class ScratchSpace {
public:
    // Makes the folder in destination when its file system has bytesNeeded free for this user,
    // else in $TMPDIR (or /tmp). Null when neither place takes a new folder.
    static std::unique_ptr<ScratchSpace> Make(const std::string& destination,
                                              std::int64_t bytesNeeded);
    ~ScratchSpace();
    ScratchSpace(const ScratchSpace&) = delete;
    ScratchSpace& operator=(const ScratchSpace&) = delete;

    // Where a folder goes when the destination has no room: $TMPDIR, else /tmp.
    static std::string FallbackFolder();

    const std::string& Path() const { return m_path; }
    // A new private folder of that name inside, for one copy whose file names are not ours to
    // choose; nullopt when it cannot be made or the name is taken.
    std::optional<std::string> MakeFolder(const std::string& name) const;

private:
    explicit ScratchSpace(std::string path) : m_path(std::move(path)) {}

    std::string m_path;
};

}  // namespace tarnwick
