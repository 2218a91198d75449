#pragma once
// Files for the ZIP worker tests: the generated archives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempFolder.h"
#include "support/TreeFiles.h"

namespace tarnwick::testing {

namespace fs = std::filesystem;

inline fs::path Fixture(const std::string& name) {
    return fs::path(TARNWICK_ZIP_FIXTURES) / name;
}

}  // namespace tarnwick::testing
