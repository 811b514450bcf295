// When the play position has left what a desktop client reckons from the clock.
#include <gtest/gtest.h>

#include <vector>

#include "ui/position_watch.h"

namespace vl {
namespace {

TEST(PositionWatch, SaysWhenThePositionLeavesTheClocksReckoning) {
    struct Look {
        int64_t clockMs;
        int64_t positionMs;
        bool left;
    };
    struct Row {
        const char* name;
        bool running;
        std::vector<Look> looks;  // told 0 at clock 1000 first
    } rows[] = {
        {"playing with the clock", true, {{1200, 200, false}, {1400, 395, false}, {3000, 2010, false}}},
        // 7 % slow: each look is close to the last, the sum is not; told again, it starts afresh.
        {"falling behind slowly", true,
         {{1200, 186, false}, {2000, 930, false}, {2600, 1488, true}, {3000, 1860, false}, {4100, 2883, true}}},
        {"held up for 0.4 s", true, {{1200, 200, false}, {1800, 250, true}, {2000, 450, false}}},
        {"a jump ahead", true, {{1200, 200, false}, {1400, 5000, true}}},
        {"paused stays", false, {{1200, 0, false}, {5000, 90, false}}},
        {"moved while paused", false, {{1200, 0, false}, {1400, 3000, true}, {9000, 3000, false}}},
    };
    for (const Row& row : rows) {
        PositionWatch watch;
        watch.Reset(0, 1000, row.running);
        for (const Look& look : row.looks)
            EXPECT_EQ(watch.Left(look.positionMs * 1000, look.clockMs), look.left) << row.name << " at " << look.clockMs;
    }
}

}  // namespace
}  // namespace vl
