/*
 * Computes BLAKE2sp digests from two node types. Blake2sNode is one BLAKE2s instance whose
 * chaining value is seeded with the tree parameters; it buffers input a block at a time and keeps
 * the last block back until Final, so that block can carry the final flag. Blake2sp deals whole
 * 64-byte blocks to its eight leaves in turn and holds back up to one 512-byte round in m_pending,
 * because the round that ends the input may be partial and is split only by Final. Final feeds
 * that held round, finishes each leaf and hashes the eight 32-byte leaf digests, in leaf order,
 * with a depth-1 root node. Neither class resets its state after Final.
 */
#include "rar/format/Blake2sp.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

// The starting chaining value of every node, and the upper half of the working vector in each
// compression.
constexpr std::array<std::uint32_t, 8> kIv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                              0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Message word order for each of the ten rounds in Compress: row r picks which of the block's 16
// words each Mix call takes.
constexpr std::uint8_t kSigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

constexpr std::uint8_t kFanout = 8;
constexpr std::uint8_t kTreeDepth = 2;
constexpr std::uint8_t kDigestSize = 32;

inline std::uint32_t RotateRight(std::uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

// One mixing step on four words of the working vector, adding in two message words with fixed
// rotations of 16, 12, 8 and 7.
inline void Mix(std::uint32_t* v, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
    v[a] = v[a] + v[b] + x;
    v[d] = RotateRight(v[d] ^ v[a], 16);
    v[c] = v[c] + v[d];
    v[b] = RotateRight(v[b] ^ v[c], 12);
    v[a] = v[a] + v[b] + y;
    v[d] = RotateRight(v[d] ^ v[a], 8);
    v[c] = v[c] + v[d];
    v[b] = RotateRight(v[b] ^ v[c], 7);
}

}  // namespace

Blake2sNode::Blake2sNode(std::uint32_t offset, std::uint8_t depth, bool lastNode)
    : m_h(kIv), m_lastNode(lastNode) {
    // The parameter block's first four words: sizes and shape, the node's offset, its depth and
    // the inner digest size; leaf length, salt and personalisation stay zero.
    m_h[0] ^= kDigestSize | (kFanout << 16) | (std::uint32_t(kTreeDepth) << 24);
    // Only the low 32 bits of the node offset are set, which the leaf number fits in.
    m_h[2] ^= offset;
    m_h[3] ^= (std::uint32_t(depth) << 16) | (std::uint32_t(kDigestSize) << 24);
}

void Blake2sNode::Compress(const std::uint8_t* block, bool last) {
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = LoadLe32(block + 4 * i);
    std::uint32_t v[16];
    std::copy(m_h.begin(), m_h.end(), v);
    std::copy(kIv.begin(), kIv.end(), v + 8);
    // The 64-bit byte counter is split across two words; callers add to m_counter before each
    // call, so it counts bytes up to and including this block.
    v[12] ^= static_cast<std::uint32_t>(m_counter);
    v[13] ^= static_cast<std::uint32_t>(m_counter >> 32);
    // A final block flips all of v[14]; the last leaf and the root also flip v[15].
    if (last) {
        v[14] = ~v[14];
        if (m_lastNode) v[15] = ~v[15];
    }
    // Each round mixes the four columns, then the four diagonals.
    for (const auto& s : kSigma) {
        Mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
        Mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
        Mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
        Mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
        Mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
        Mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
        Mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
        Mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
    }
    // Both halves of the working vector fold back into the chaining value.
    for (int i = 0; i < 8; ++i) m_h[i] ^= v[i] ^ v[i + 8];
}

void Blake2sNode::Update(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        // the last block is compressed by Final, with the final flag, so a full one waits
        if (m_held == m_block.size()) {
            m_counter += m_block.size();
            Compress(m_block.data(), false);
            m_held = 0;
        }
        if (m_held == 0) {
            // While the buffer is empty, whole blocks are compressed straight from the input only
            // while more than one block remains, so at least one byte, possibly a full block, is
            // copied into m_block to wait.
            for (; data.size() > m_block.size(); data = data.subspan(m_block.size())) {
                m_counter += m_block.size();
                Compress(data.data(), false);
            }
        }
        const std::size_t take = std::min(data.size(), m_block.size() - m_held);
        std::memcpy(m_block.data() + m_held, data.data(), take);
        m_held += take;
        data = data.subspan(take);
    }
}

Blake2Digest Blake2sNode::Final() {
    // Zero padding fills the last block while the counter grows only by the real bytes, so a node
    // that got no input compresses one zero block with counter 0.
    std::fill(m_block.begin() + static_cast<std::ptrdiff_t>(m_held), m_block.end(), 0);
    m_counter += m_held;
    Compress(m_block.data(), true);
    Blake2Digest digest;
    for (int i = 0; i < 8; ++i) {
        // Chaining words are written out little-endian.
        for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<std::uint8_t>(m_h[i] >> 8 * b);
    }
    return digest;
}

Blake2sp::Blake2sp()
    : m_leaves{Blake2sNode(0, 0, false), Blake2sNode(1, 0, false), Blake2sNode(2, 0, false),
               Blake2sNode(3, 0, false), Blake2sNode(4, 0, false), Blake2sNode(5, 0, false),
               Blake2sNode(6, 0, false), Blake2sNode(7, 0, true)} {}

void Blake2sp::Update(std::span<const std::uint8_t> data) {
    if (m_pendingSize > 0) {
        const std::size_t take = std::min(data.size(), m_pending.size() - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, data.data(), take);
        m_pendingSize += take;
        data = data.subspan(take);
        // A completed round still waits when no input follows it, since it might be the last one.
        if (m_pendingSize < m_pending.size() || data.empty()) return;
        for (std::size_t i = 0; i < kLeaves; ++i) {
            m_leaves[i].Update(std::span(m_pending).subspan(i * kBlock, kBlock));
        }
        m_pendingSize = 0;
    }
    // whole rounds of eight blocks straight from the input; a round that may be the last waits,
    // so that Final knows which leaves got how much
    for (; data.size() > m_pending.size(); data = data.subspan(m_pending.size())) {
        for (std::size_t i = 0; i < kLeaves; ++i)
            m_leaves[i].Update(data.subspan(i * kBlock, kBlock));
    }
    std::memcpy(m_pending.data(), data.data(), data.size());
    m_pendingSize = data.size();
}

Blake2Digest Blake2sp::Final() {
    Blake2sNode root(0, 1, true);
    for (std::size_t i = 0; i < kLeaves; ++i) {
        // Leaf i gets its slice of the held round only if the round reaches past i * 64 bytes:
        // with 130 bytes held, leaves 0 and 1 get 64 each, leaf 2 gets 2 and leaves 3 to 7 get
        // none.
        if (m_pendingSize > i * kBlock) {
            const std::size_t size = std::min(kBlock, m_pendingSize - i * kBlock);
            m_leaves[i].Update(std::span(m_pending).subspan(i * kBlock, size));
        }
        // The root takes 8 × 32 = 256 bytes, four blocks, and only its last is compressed with the
        // final flag.
        root.Update(m_leaves[i].Final());
    }
    return root.Final();
}

}  // namespace tarnwick
