#pragma once
// The PPMd side of RAR 2.9: bytes from the model, and after the escape byte a code: new block
// header (0), end of the entry (2), a filter record (3), a match (4), a run of the byte before
// (5); any other code stands for the escape byte itself.

#include "rar/decode/DecoderCore.h"

namespace tarnwick::rar29 {

// Decodes until the window reaches stopAt (each step may write up to kMaxStepOvershoot past
// it), the stream switches to LZ, or the entry's end is read.
DecodeStatus DecodePpmdBlock(DecoderCore& core, std::uint64_t stopAt);

}  // namespace tarnwick::rar29
