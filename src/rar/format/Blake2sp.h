#pragma once
// BLAKE2sp, the checksum RAR 5.0 offers besides CRC32: eight BLAKE2s leaves take the input's
// 64-byte blocks in turn (block k goes to leaf k mod 8), and a root BLAKE2s hashes the leaves'
// digests in order. Unkeyed, 32-byte digest. OpenSSL offers BLAKE2s-256 but not the tree
// parameters the leaves and the root need, so both live here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarnwick {

using Blake2Digest = std::array<std::uint8_t, 32>;

// One BLAKE2s node of a two-level tree of fan-out 8 (RFC 7693 with the tree fields set).
class Blake2sNode {
public:
    // depth 0: a leaf numbered `offset`; depth 1: the root. `lastNode` marks the last leaf and
    // the root.
    Blake2sNode(std::uint32_t offset, std::uint8_t depth, bool lastNode);
    void Update(std::span<const std::uint8_t> data);
    Blake2Digest Final();

private:
    void Compress(const std::uint8_t* block, bool last);

    std::array<std::uint32_t, 8> m_h{};
    std::uint64_t m_counter = 0;  // bytes compressed so far, the held block included when final
    std::array<std::uint8_t, 64> m_block{};
    std::size_t m_held = 0;  // bytes of m_block in use; a full block waits for more input
    bool m_lastNode = false;
};

class Blake2sp {
public:
    Blake2sp();
    void Update(std::span<const std::uint8_t> data);
    Blake2Digest Final();

private:
    static constexpr std::size_t kLeaves = 8;
    static constexpr std::size_t kBlock = 64;
    std::array<Blake2sNode, kLeaves> m_leaves;
    std::array<std::uint8_t, kLeaves * kBlock> m_pending{};  // a round of blocks not yet dealt
    std::size_t m_pendingSize = 0;
};

}  // namespace tarnwick
