#pragma once
// A home trash of the test's own: points XDG_DATA_HOME at a folder while it lives, so that no
// test ever moves a file into the trash of the person running the tests.

#include <filesystem>
#include <map>
#include <string>

#include "support/ScopedVariable.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {

class TestTrash {
public:
    explicit TestTrash(const std::filesystem::path& dataHome)
        : m_dataHome(dataHome), m_variable("XDG_DATA_HOME", dataHome.string()) {}

    std::filesystem::path Files() const { return m_dataHome / "Trash" / "files"; }
    std::filesystem::path Info() const { return m_dataHome / "Trash" / "info"; }
    // What the trash holds: each file's name and content; empty when no trash was made.
    std::map<std::string, std::string> Content() const {
        return std::filesystem::exists(Files()) ? FilesBelow(Files())
                                                : std::map<std::string, std::string>{};
    }

private:
    std::filesystem::path m_dataHome;
    ScopedVariable m_variable;
};

}  // namespace tarnwick::testing
