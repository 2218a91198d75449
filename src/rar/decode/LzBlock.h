#pragma once
// The LZ side of RAR 2.9: literals, matches with new, old, repeated and short distances, filter
// records, new tables and the end-of-file code.

#include "rar/decode/DecoderCore.h"

namespace tarnwick::rar29 {

// Decodes until the window reaches stopAt (each step may write up to kMaxStepOvershoot past
// it), the stream switches to a PPMd block, or the entry's end-of-file code is read.
DecodeStatus DecodeLzBlock(DecoderCore& core, std::uint64_t stopAt);

}  // namespace tarnwick::rar29
