/*
 * Returns every part of DecoderCore to its starting state, with ppmdEscape at 2 and a block header
 * expected next.
 */
#include "rar/decode/DecoderCore.h"

namespace tarnwick::rar29 {

void DecoderCore::Reset() {
    window.Clear();
    lengths.fill(0);
    mainCode = distanceCode = lowDistanceCode = lengthCode = HuffmanCode{};
    history = LzHistory{};
    filters.Clear();
    ppmd.Forget();
    ppmdEscape = 2;
    inPpmd = false;
    needBlockHeader = true;
    entryEnded = false;
}

}  // namespace tarnwick::rar29
