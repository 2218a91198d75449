#pragma once
// The engine host's memory allowance (the address space it may take on top of what it holds when
// it starts) is what its format's headers say a valid archive needs; every allowance starts
// from the library's own share.

#include <cstdint>

namespace tarnwick {

// A library's own state and buffers.
inline constexpr std::uint64_t kEngineLibraryMemory = 64 * 1024 * 1024;

// A stream engine's allowance (EngineStream.h): the library's share and the model or window of
// `modelBytes` that the stream declares before its data.
inline std::uint64_t StreamMemoryAllowance(std::uint64_t modelBytes) {
    return kEngineLibraryMemory + modelBytes;
}

}  // namespace tarnwick
