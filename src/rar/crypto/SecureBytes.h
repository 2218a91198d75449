#pragma once
// Byte buffers for keys and other secrets: their memory is overwritten with OPENSSL_cleanse
// before it goes back to the heap, so no secret lingers in freed memory.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick::rarcrypto {

template <typename T>
struct CleansingAllocator {
    using value_type = T;
    CleansingAllocator() = default;
    template <typename U>
    CleansingAllocator(const CleansingAllocator<U>&) {}
    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* memory, std::size_t count) {
        OPENSSL_cleanse(memory, count * sizeof(T));
        std::allocator<T>{}.deallocate(memory, count);
    }
    bool operator==(const CleansingAllocator&) const { return true; }
};

using SecureBytes = std::vector<std::uint8_t, CleansingAllocator<std::uint8_t>>;

}  // namespace tarnwick::rarcrypto
