/*
 * Owns one descriptor and closes it on destruction or Reset. A move hands the descriptor over
 * through Release, which leaves the source at -1, so only one owner ever closes it.
 */
#pragma once
// Owns one open file descriptor and closes it when it goes.

#include <unistd.h>

#include <utility>

namespace tarnwick {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    int Get() const { return m_fd; }
    // Gives up ownership without closing; whoever takes the returned descriptor must close it.
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

}  // namespace tarnwick
