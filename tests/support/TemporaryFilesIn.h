#pragma once
// Points TMPDIR at a folder while it lives, so that a test sees the temporary files a run leaves.

#include <filesystem>
#include <string>

#include "support/ScopedVariable.h"

namespace tarnwick::testing {

class TemporaryFilesIn {
public:
    explicit TemporaryFilesIn(const std::filesystem::path& folder)
        : m_variable("TMPDIR", Made(folder)) {}

private:
    static std::string Made(const std::filesystem::path& folder) {
        std::filesystem::create_directory(folder);
        return folder.string();
    }

    ScopedVariable m_variable;
};

}  // namespace tarnwick::testing
