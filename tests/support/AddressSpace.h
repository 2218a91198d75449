#pragma once
// The address space this process holds now, for tests that set a limit a little above it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace tarnwick::testing {

inline std::uint64_t AddressSpaceInUse() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return std::uint64_t(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace tarnwick::testing
