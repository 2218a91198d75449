/*
 * Builds three RAR 3.x entries whose packed data is one continuous PpmdTestEncoder stream, cut
 * into pieces. Each piece holds the bytes the encoder added for one block. Only the first block
 * resets the model, so each later piece decodes only after the piece before it. The second and
 * third entries rebuild their leading text with a match into the entry before, then add literals
 * and an end-of-entry marker.
 */
#include "PpmdSolidRun.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rar/ppmd/PpmdTestEncoder.h"

namespace tarnwick::testing {
namespace {

// kEndOfEntry shares this value but is only ever written as the byte after an escape. No block
// sets newEscape, so 2 stays the escape throughout.
constexpr std::uint8_t kEscape = 2;  // the PPMd blocks' escape byte until a block sets another
constexpr std::uint8_t kEndOfEntry = 2;
constexpr std::uint8_t kMatch = 4;

}  // namespace

std::vector<FixtureEntry> PpmdSolidRun() {
    const std::string first = "The first entry of a solid run, which the job passes over. ";
    const std::string second = first.substr(0, 40) + " and the second's own words.";
    const std::string third = second.substr(0, 50) + "!";
    // a match: distance less 2 in three bytes, then length less 32
    auto copy = [](std::size_t distance, std::size_t length) {
        // The distance is the previous entry's whole length, so the match starts at that entry's
        // first byte. For the first entry's 59 bytes, d is 57, stored as 0, 0, 57. A length of 40
        // is stored as 8.
        const std::size_t d = distance - 2;
        return std::vector<std::uint8_t>{kEscape,
                                         kMatch,
                                         static_cast<std::uint8_t>(d >> 16),
                                         static_cast<std::uint8_t>(d >> 8),
                                         static_cast<std::uint8_t>(d),
                                         static_cast<std::uint8_t>(length - 32)};
    };
    // Literals follow whatever match bytes the block was given, and every block ends with escape
    // plus end-of-entry.
    auto block = [](std::vector<std::uint8_t> content, std::string_view literal) {
        content.insert(content.end(), literal.begin(), literal.end());
        content.insert(content.end(), {kEscape, kEndOfEntry});
        return content;
    };
    PpmdTestEncoder encoder;
    std::vector<std::string> packed;
    // Measuring the encoder's output before and after AddBlock captures just this block's bytes.
    auto pack = [&](bool reset, std::vector<std::uint8_t> content) {
        const std::size_t before = encoder.Bytes().size();
        encoder.AddBlock({.reset = reset,
                          .orderBits = 5,
                          .memoryByte = 0,
                          .newEscape = std::nullopt,
                          .content = std::move(content)});
        packed.emplace_back(encoder.Bytes().begin() + static_cast<std::ptrdiff_t>(before),
                            encoder.Bytes().end());
    };
    pack(true, block({}, first));
    // Copies 40 bytes from 59 back, which is the start of the first entry, then adds the second
    // entry's text from offset 40 on.
    pack(false, block(copy(first.size(), 40), second.substr(40)));
    // The second entry is 68 bytes, so the match reaches back to its start for 50 bytes, followed
    // by "!".
    pack(false, block(copy(second.size(), 50), "!"));
    return {{.name = "first.txt", .content = first, .packed = packed[0]},
            {.name = "second.txt", .content = second, .packed = packed[1]},
            {.name = "third.txt", .content = third, .packed = packed[2]}};
}

}  // namespace tarnwick::testing
