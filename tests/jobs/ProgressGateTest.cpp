#include <gtest/gtest.h>

#include <optional>

#include "jobs/ProgressGate.h"

namespace tarnwick {
namespace {

struct Step {
    std::int64_t done;
    std::int64_t total;
    std::optional<int> expected;
};

TEST(ProgressGate, MovesOnlyForward) {
    ProgressGate gate;
    const Step steps[] = {
        {0, 0, std::nullopt},      // no total yet
        {5, -1, std::nullopt},     // a negative total shows nothing
        {0, 100, std::nullopt},    // 0 % never moves the bar
        {1, 300, std::nullopt},    // 0.33 % truncates to 0
        {3, 100, 3},               //
        {3, 100, std::nullopt},    // the same position again
        {2, 100, std::nullopt},    // backwards (a restart, or a smaller total)
        {999, 1000, 99},           // 99.9 % truncates
        {50, 1000, std::nullopt},  //
        {300, 100, 300},           // above 100 is passed on (the bar shows it full)
    };
    for (const auto& step : steps) {
        EXPECT_EQ(gate.Advance(step.done, step.total), step.expected)
            << step.done << "/" << step.total;
    }
    EXPECT_EQ(gate.Shown(), 300);
}

TEST(ProgressGate, HugeRatioDoesNotOverflow) {
    ProgressGate gate;
    EXPECT_EQ(gate.Advance(INT64_MAX, 1), INT32_MAX);
}

}  // namespace
}  // namespace tarnwick
