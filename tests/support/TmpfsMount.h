#pragma once
// A small tmpfs mounted at a folder while it lives: another file system, full or read-only at
// will. Mounting needs root; Mounted() says whether it worked and Error() why not.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tarnwick::testing {

class TmpfsMount {
public:
    // `options`: tmpfs's, such as "size=512k".
    TmpfsMount(const std::filesystem::path& at, const char* options) : m_at(at) {
        std::filesystem::create_directories(at);
        if (::mount("tarnwick-test", at.c_str(), "tmpfs", 0, options) == 0) {
            m_mounted = true;
        } else {
            m_error = std::strerror(errno);
        }
    }
    ~TmpfsMount() {
        if (m_mounted) ::umount2(m_at.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Error() const { return m_error; }
    // Makes the file system read-only; false when it cannot.
    bool MakeReadOnly() const {
        return ::mount(nullptr, m_at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace tarnwick::testing
