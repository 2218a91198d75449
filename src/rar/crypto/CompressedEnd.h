#pragma once
// Finds where the compressed data of a RAR 5.0 entry ends. Encrypted data is padded to whole
// cipher blocks, and a RAR 5.0 engine reads every byte it is given as compressed blocks, so the
// plain archive must stop where the last block does. The blocks are followed through the entry's
// plain bytes: each starts with flags (bit 6: last block; bits 3-4: size bytes - 1), a check
// byte and its size.

#include "rar/format/ByteCodec.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace tarnwick::rarcrypto {

class CompressedEnd {
public:
    // The entry's plain bytes, in order, across all its slices.
    void Feed(std::span<const std::uint8_t> bytes);
    // The offset just past the last block, once its header has gone by; nullopt before that or
    // when the bytes are not blocks this walker understands (the plain archive then keeps them
    // all).
    std::optional<std::uint64_t> end() const { return end_; }
    bool lost() const { return lost_; }
    // Where the next byte the walker wants lies: the blocks' data need not be fed, and SkipData
    // passes over it.
    std::uint64_t NextWanted() const { return std::max(position_, nextHeader_); }
    void SkipData() { position_ = NextWanted(); }

private:
    std::uint64_t position_ = 0;    // bytes fed so far
    std::uint64_t nextHeader_ = 0;  // where the next block header starts
    Bytes header_;                  // the bytes of that header gathered so far
    std::optional<std::uint64_t> end_;
    bool lost_ = false;
};

}  // namespace tarnwick::rarcrypto
