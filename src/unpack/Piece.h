#pragma once
// The buffer a piece of an entry's bytes is read into and handed to a writing thread in. Growing
// it leaves the new bytes as they are: the reader fills them before anything reads them, and
// zeroing a block for every piece would cost the reading thread as much as copying it.

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace tarnwick {

template <typename T>
class UninitializedAllocator : public std::allocator<T> {
public:
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };

    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}

    // An element made without a value is left uninitialized; one made from a value is copied.
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        std::allocator_traits<std::allocator<T>>::construct(static_cast<std::allocator<T>&>(*this),
                                                            at, std::forward<Args>(args)...);
    }
};

using Piece = std::vector<char, UninitializedAllocator<char>>;

}  // namespace tarnwick
