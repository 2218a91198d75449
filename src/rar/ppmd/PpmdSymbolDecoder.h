#pragma once
// One symbol of a PPMd block: walks the model from its current context, escaping to shorter
// contexts with the symbols already ruled out masked, and decodes each choice with the range
// decoder.

#include "rar/ppmd/PpmdModel.h"
#include "rar/ppmd/PpmdRangeDecoder.h"

namespace tarnwick::rar29 {

// The symbol (0..255) with the model updated; -1 when the data is damaged, ends too early or
// escapes past the root (RAR's encoder never does), or the model broke.
int DecodePpmdSymbol(PpmdModel& model, PpmdRangeDecoder& coder, ByteSource& in);

}  // namespace tarnwick::rar29
