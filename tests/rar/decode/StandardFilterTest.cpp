// The standard filters on blocks worked out by hand, for the ones no fixture carries, and the
// parameters each refuses.

#include <gtest/gtest.h>

#include "rar/decode/StandardFilters.h"

namespace tarnwick::rar29 {
namespace {

using Bytes = std::vector<std::uint8_t>;

PendingFilter FilterOf(FilterKind kind, std::uint32_t r0 = 0, std::uint32_t r1 = 0) {
    PendingFilter filter;
    filter.kind = kind;
    filter.registers[0] = r0;
    filter.registers[1] = r1;
    return filter;
}

TEST(StandardFilterTest, UndoesAddressesAndDeltasWorkedOutByHand) {
    struct Case {
        const char* what;
        PendingFilter filter;
        std::uint32_t fileOffset;
        Bytes in, out;
    };
    const Case cases[] = {
        // A call at content offset 0x100 to 0x200: relative 0x200 - 0x101.
        {"E8 forward",
         FilterOf(FilterKind::E8),
         0x100,
         {0xE8, 0x00, 0x02, 0x00, 0x00},
         {0xE8, 0xFF, 0x00, 0x00, 0x00}},
        // A negative address that the position makes whole again is moved up by 16 MiB.
        {"E8 backward",
         FilterOf(FilterKind::E8),
         0x100,
         {0xE8, 0xF0, 0xFF, 0xFF, 0xFF},
         {0xE8, 0xF0, 0xFF, 0xFF, 0x00}},
        {"E8 out of span",
         FilterOf(FilterKind::E8),
         0,
         {0xE8, 0x00, 0x00, 0x00, 0x01},
         {0xE8, 0x00, 0x00, 0x00, 0x01}},
        {"E8 leaves jumps",
         FilterOf(FilterKind::E8),
         0,
         {0xE9, 0x10, 0x00, 0x00, 0x00},
         {0xE9, 0x10, 0x00, 0x00, 0x00}},
        {"E8E9 takes jumps",
         FilterOf(FilterKind::E8E9),
         0,
         {0xE9, 0x10, 0x00, 0x00, 0x00},
         {0xE9, 0x0F, 0x00, 0x00, 0x00}},
        // The operand's own bytes are skipped: the E8 inside it is not another call.
        {"E8 operand skipped",
         FilterOf(FilterKind::E8),
         0,
         {0xE8, 0xE8, 0x00, 0x00, 0x00, 0x00},
         {0xE8, 0xE7, 0x00, 0x00, 0x00, 0x00}},
        {"E8 too short",
         FilterOf(FilterKind::E8),
         0,
         {0x90, 0xE8, 0x01, 0x00, 0x00},
         {0x90, 0xE8, 0x01, 0x00, 0x00}},
        // Two channels, each stored as negated differences from its previous byte.
        {"delta", FilterOf(FilterKind::Delta, 2), 0, {1, 2, 3, 4}, {0xFF, 0xFD, 0xFD, 0xF9}},
    };
    for (const Case& c : cases) {
        Bytes block = c.in;
        ASSERT_TRUE(RunStandardFilter(c.filter, c.fileOffset, block)) << c.what;
        EXPECT_EQ(block, c.out) << c.what;
    }
}

TEST(StandardFilterTest, RefusesParametersThatDoNotFitTheBlock) {
    const PendingFilter refused[] = {
        FilterOf(FilterKind::Delta, 0),  FilterOf(FilterKind::Delta, 129),
        FilterOf(FilterKind::Audio, 0),  FilterOf(FilterKind::Rgb, 2, 0),
        FilterOf(FilterKind::Rgb, 6, 3), FilterOf(FilterKind::Rgb, 64, 0),
    };
    for (const PendingFilter& filter : refused) {
        Bytes block(30, 7);
        EXPECT_FALSE(RunStandardFilter(filter, 0, block))
            << int(filter.kind) << " " << filter.registers[0] << " " << filter.registers[1];
    }
}

}  // namespace
}  // namespace tarnwick::rar29
