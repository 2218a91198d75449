/*
 * Finds the engine host's executable from the folder of this program's own executable: the copy
 * beside it when that is a runnable regular file, else the path built from
 * TARNWICK_HOST_FROM_BINDIR.
 */
#include "app/EngineHostProgram.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tarnwick {
namespace {

constexpr const char* kHostProgramName = "tarnwick-engine-host";

// stat follows symbolic links, so a link to a runnable file counts, while a folder or a file
// without execute permission does not.
bool IsProgram(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string EngineHostProgram() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto folder = self.parent_path();
    const auto beside = folder / kHostProgramName;
    if (IsProgram(beside)) return beside.string();
    // TARNWICK_HOST_FROM_BINDIR: the install rules' folder of the host, from the program's bin/
    return (folder / TARNWICK_HOST_FROM_BINDIR / kHostProgramName).lexically_normal().string();
}

}  // namespace tarnwick
