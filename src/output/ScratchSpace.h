#pragma once
// One private folder for the temporary copies a job makes of its input (a decrypted archive,
// volumes joined into one archive): hidden in the destination, or in the system's temporary
// folder. The unpack run chooses which, by the room the destination's file system has. Only this
// user can enter it (mode 0700), and it goes with everything in it when the object does, on every
// path out of the job.

#include <memory>
#include <optional>
#include <string>

namespace tarnwick {

class ScratchSpace {
public:
    // Makes the folder in destination when besideDestination is true and it takes a new
    // folder, else in $TMPDIR (or /tmp). Null when neither place takes one.
    static std::unique_ptr<ScratchSpace> Make(const std::string& destination,
                                              bool besideDestination);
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
