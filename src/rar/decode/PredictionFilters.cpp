/*
 * Rebuilds RGB image and audio blocks whose bytes hold each byte's difference from a prediction.
 * Each output byte is predicted from output already rebuilt, and the stored difference is then
 * applied. The input is read one colour or channel at a time, and the output is interleaved with a
 * stride of 3 or of channels. Output goes into a separate vector that is swapped into data at the
 * end. Audio keeps a per-channel AudioChannel whose weights adapt as it goes.
 */
#include "rar/decode/PredictionFilters.h"

#include <array>
#include <cstdlib>

namespace tarnwick::rar29 {

namespace {

// Paeth-like prediction from the byte before and the two above (the row before).
std::uint8_t PredictPixelByte(std::uint8_t left, const std::uint8_t* above) {
    // above points one row stride back. Since that stride is a row plus 3, above[3] is the byte
    // directly above and above[0] the byte above-left.
    const int upLeft = above[0];
    const int up = above[3];
    const int byGradient = std::abs(up - upLeft);
    const int byLeft = std::abs(left - upLeft);
    const int byBoth = std::abs(up - upLeft + left - upLeft);
    // With left 10, upLeft 20 and up 30: byGradient 10, byLeft 10, byBoth 0, so byBoth wins and
    // upLeft 20 is returned.
    if (byGradient > byLeft || byGradient > byBoth) {
        return static_cast<std::uint8_t>(byLeft <= byBoth ? up : upLeft);
    }
    return left;
}

struct AudioChannel {
    int lastByte = 0;
    int lastDelta = 0;
    std::array<int, 3> delta{};
    std::array<int, 3> weight{};
    std::array<unsigned, 7> error{};
    unsigned count = 0;

    // The prediction is the last byte plus weighted recent deltas, divided by 8 and kept to 8
    // bits, and the stored value is subtracted from it. Each error slot sums how far a weight
    // change of one step would have missed.
    std::uint8_t Next(std::int8_t stored) {
        delta[2] = delta[1];
        delta[1] = lastDelta - delta[0];
        delta[0] = lastDelta;
        const int predicted =
            ((8 * lastByte + weight[0] * delta[0] + weight[1] * delta[1] + weight[2] * delta[2]) >>
             3) &
            0xFF;
        const auto byte = static_cast<std::uint8_t>(predicted - stored);
        const int miss = stored * 8;
        error[0] += std::abs(miss);
        for (int i = 0; i < 3; ++i) {
            error[1 + 2 * i] += std::abs(miss - delta[i]);
            error[2 + 2 * i] += std::abs(miss + delta[i]);
        }
        // The delta is wrapped to a signed byte, so a step from 250 to 4 counts as +10.
        lastDelta = static_cast<std::int8_t>(byte - lastByte);
        lastByte = byte;
        // The check runs before count is incremented, so the weights first change after byte 0 and
        // then after bytes 32, 64 and so on.
        if ((count++ & 0x1F) == 0) AdjustWeights();
        return byte;
    }

    // Every 32 bytes, nudge the weight whose change would have missed least.
    void AdjustWeights() {
        std::size_t best = 0;
        for (std::size_t i = 1; i < error.size(); ++i) {
            if (error[i] < error[best]) best = i;
        }
        error.fill(0);
        if (best == 0) return;
        // An odd best index lowers weight (best - 1) / 2 and an even one raises it. Best 3 lowers
        // weight[1]. The tests allow a range of -17 to 16.
        int& w = weight[(best - 1) / 2];
        if (best % 2 == 1 && w >= -16) --w;
        if (best % 2 == 0 && w < 16) ++w;
    }
};

}  // namespace

bool UndoRgb(std::vector<std::uint8_t>& data, std::uint32_t rowStride, std::uint32_t greenAt) {
    const std::size_t size = data.size();
    // greenAt picks the triple offset used by the green step below, so only 0 to 2 pass.
    if (size < 3 || rowStride < 3 || rowStride > size || greenAt > 2) return false;
    std::vector<std::uint8_t> out(size);
    std::size_t from = 0;
    for (std::size_t colour = 0; colour < 3; ++colour) {
        std::uint8_t previous = 0;
        // from walks data in order, so all of colour 0's bytes come first, then colour 1's, then
        // colour 2's.
        for (std::size_t i = colour; i < size; i += 3) {
            if (i >= rowStride) previous = PredictPixelByte(previous, &out[i - rowStride]);
            previous = static_cast<std::uint8_t>(previous - data[from++]);
            out[i] = previous;
        }
    }
    // Starting at greenAt, the middle byte of each triple is added back to the bytes on either
    // side.
    for (std::size_t i = greenAt; i + 2 < size; i += 3) {
        out[i] = static_cast<std::uint8_t>(out[i] + out[i + 1]);
        out[i + 2] = static_cast<std::uint8_t>(out[i + 2] + out[i + 1]);
    }
    data.swap(out);
    return true;
}

bool UndoAudio(std::vector<std::uint8_t>& data, std::uint32_t channels) {
    // From 1 to 128 channels are accepted.
    if (channels == 0 || channels > 128) return false;
    std::vector<std::uint8_t> out(data.size());
    std::size_t from = 0;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        // Each channel starts from zeroed weights and history, and its bytes are read in a row
        // from data.
        AudioChannel state;
        for (std::size_t i = channel; i < out.size(); i += channels) {
            out[i] = state.Next(static_cast<std::int8_t>(data[from++]));
        }
    }
    data.swap(out);
    return true;
}

}  // namespace tarnwick::rar29
