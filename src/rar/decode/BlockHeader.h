#pragma once
// A block's header, at the next byte of the packed data: its first bit says PPMd (the model's
// parameters follow, read by RarPpmd) or LZ (new Huffman tables, sent as deltas to the old
// lengths unless the next bit says to start from zeroes).

#include "rar/decode/DecoderCore.h"

namespace tarnwick::rar29 {

// Reads the header and switches core to the block's kind.
DecodeStatus ReadBlockHeader(DecoderCore& core);

}  // namespace tarnwick::rar29
