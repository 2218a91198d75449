#pragma once
// Points TMPDIR at a folder while it lives, so that a test sees the temporary files a run leaves.

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tarnwick::testing {

class TemporaryFilesIn {
public:
    explicit TemporaryFilesIn(const std::filesystem::path& folder) {
        if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
        std::filesystem::create_directory(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFilesIn() {
        if (m_previous) {
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TemporaryFilesIn(const TemporaryFilesIn&) = delete;
    TemporaryFilesIn& operator=(const TemporaryFilesIn&) = delete;

private:
    std::optional<std::string> m_previous;
};

}  // namespace tarnwick::testing
