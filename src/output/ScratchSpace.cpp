#include "output/ScratchSpace.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// mkdtemp makes the folder with mode 0700 under a name no other process can have taken.
std::optional<std::string> MakePrivateFolder(const fs::path& parent, const char* pattern) {
    std::string path = (parent / pattern).string();
    if (::mkdtemp(path.data()) == nullptr) return std::nullopt;
    return path;
}

}  // namespace

std::unique_ptr<ScratchSpace> ScratchSpace::Make(const std::string& destination,
                                                 bool besideDestination) {
    std::optional<std::string> path;
    // hidden in the destination, so that a file manager showing it does not list it
    if (!destination.empty() && besideDestination) {
        path = MakePrivateFolder(destination, ".tarnwick-scratch-XXXXXX");
    }
    if (!path) path = MakePrivateFolder(FallbackFolder(), "tarnwick-scratch-XXXXXX");
    if (!path) return nullptr;
    return std::unique_ptr<ScratchSpace>(new ScratchSpace(std::move(*path)));
}

std::string ScratchSpace::FallbackFolder() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    return error ? "/tmp" : folder.string();
}

ScratchSpace::~ScratchSpace() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

std::optional<std::string> ScratchSpace::MakeFolder(const std::string& name) const {
    const std::string path = (fs::path(m_path) / name).string();
    if (::mkdir(path.c_str(), 0700) != 0) return std::nullopt;
    return path;
}

}  // namespace tarnwick
