#pragma once
// The two little-endian bytes that open the data of a PPMd entry (method 98): the model's order
// less one (4 bits), its memory in MiB less one (8 bits) and how the model is restored when its
// memory is full (4 bits).

#include <cstdint>
#include <optional>

namespace tarnwick {

struct PpmdProperties {
    unsigned order = 0;            // 2 to 16
    std::uint64_t modelBytes = 0;  // 1 to 256 MiB
    unsigned restoreMethod = 0;    // 0 to 2
};

// Nothing for an order or restore method no PPMd coder writes.
std::optional<PpmdProperties> ReadPpmdProperties(std::uint16_t bytes);

}  // namespace tarnwick
