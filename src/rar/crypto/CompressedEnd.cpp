/*
 * Follows RAR 5.0 block headers through bytes fed in any split. Header bytes are gathered one at a
 * time, so a header cut between Feed calls resumes on the next call. Block data is skipped by
 * position alone. Walking stops for good at the last block's header or at the first header that
 * fails its check.
 */
#include "rar/crypto/CompressedEnd.h"

#include <algorithm>

namespace tarnwick::rarcrypto {
namespace {

constexpr std::uint8_t kLastBlock = 0x40;
constexpr std::uint8_t kCheckSeed = 0x5A;

}  // namespace

void CompressedEnd::Feed(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty() && !end_ && !lost_) {
        if (position_ < nextHeader_) {  // inside a block's data: skip it
            const auto skip = static_cast<std::size_t>(
                std::min<std::uint64_t>(nextHeader_ - position_, bytes.size()));
            bytes = bytes.subspan(skip);
            position_ += skip;
            continue;
        }
        header_.push_back(bytes.front());
        bytes = bytes.subspan(1);
        ++position_;
        if (header_.size() < 2) continue;
        // For example, flags 0x48 give (0x48 >> 3) & 7 = 1, so 2 size bytes, and bit 6 marks the
        // last block. Values above 3 size bytes mark the stream lost.
        const std::size_t sizeBytes = ((header_[0] >> 3) & 7) + 1;
        if (sizeBytes > 3) {
            lost_ = true;
            break;
        }
        if (header_.size() < 2 + sizeBytes) continue;

        std::uint64_t blockSize = 0;
        // The check byte must equal the seed XOR the flags XOR every size byte.
        std::uint8_t check = kCheckSeed ^ header_[0];
        for (std::size_t i = 0; i < sizeBytes; ++i) {
            // Size bytes are little-endian: 0x10 then 0x02 give 0x0210, which is 528.
            blockSize |= static_cast<std::uint64_t>(header_[2 + i]) << (8 * i);
            check ^= header_[2 + i];
        }
        if (check != header_[1]) {
            lost_ = true;
            break;
        }
        // The block's data starts right after its header, where position_ now stands.
        nextHeader_ = position_ + blockSize;
        // end_ is where the last block's data ends, as an offset into the entry's plain bytes.
        if ((header_[0] & kLastBlock) != 0) end_ = nextHeader_;
        header_.clear();
    }
}

}  // namespace tarnwick::rarcrypto
