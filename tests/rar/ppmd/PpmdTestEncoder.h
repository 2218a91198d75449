#pragma once
// The tests' PPMd encoder: our model driven by a carry-less range encoder, the exact mirror of
// the block decoder, writing PPMd blocks as RAR lays them out (flags byte, memory byte, escape
// byte, range-coded symbols). There is no RAR compressor to make such data otherwise.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rar/ppmd/PpmdModel.h"

namespace tarnwick::testing {

struct PpmdBlockSpec {
    bool reset = true;
    unsigned orderBits = 5;   // the flags' low five bits: the order less one (see OrderOf)
    unsigned memoryByte = 0;  // MiB less one, written with a reset
    std::optional<std::uint8_t> newEscape;
    std::vector<std::uint8_t> content;
};

class PpmdTestEncoder {
public:
    // Appends one block, going on with the model of the block before unless it resets.
    void AddBlock(const PpmdBlockSpec& block);
    const std::vector<std::uint8_t>& Bytes() const { return m_out; }
    const rar29::PpmdModel& Model() const { return m_model; }

private:
    void EncodeSymbol(std::uint8_t symbol);
    void Encode(std::uint32_t start, std::uint32_t size, std::uint32_t total);

    rar29::PpmdModel m_model;
    std::vector<std::uint8_t> m_out;
    std::uint32_t m_low = 0;
    std::uint32_t m_range = 0;
};

}  // namespace tarnwick::testing
