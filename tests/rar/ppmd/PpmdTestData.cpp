/*
 * Builds test inputs for the PPMd tests. Each generator depends only on its arguments, and
 * std::mt19937 is seeded explicitly, so a given seed always gives the same bytes.
 */
#include "PpmdTestData.h"

#include <array>
#include <random>

namespace tarnwick::testing {

std::vector<std::uint8_t> WordText(std::size_t size, std::uint32_t seed) {
    static constexpr std::array<const char*, 16> kWords = {
        "archive", "volume", "the", "of", "block", "model", "context", "escape",
        "symbol",  "range",  "and", "a",  "PPMd",  "RAR",   "window",  "data"};
    std::mt19937 random(seed);
    std::vector<std::uint8_t> text;
    // Whole words are appended until size is reached or passed, and the text is then cut, so the
    // last word may be cut short; size 0 gives an empty vector.
    while (text.size() < size) {
        const std::string word = kWords[random() % kWords.size()];
        text.insert(text.end(), word.begin(), word.end());
        // About one separator in eleven is a newline instead of a space.
        text.push_back(random() % 11 == 0 ? '\n' : ' ');
    }
    text.resize(size);
    return text;
}

std::vector<std::uint8_t> NoiseBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::vector<std::uint8_t> LongRuns(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The byte changes every 5000 positions, in steps of 37 modulo 256; for example, index 12000
    // is in run 2 and holds 74.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i / 5000) * 37);
    return bytes;
}

}  // namespace tarnwick::testing
