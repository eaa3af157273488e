#include "engine/core/timing_scope.h"

#include <gtest/gtest.h>

TEST(TimingScope, ScopesOfOneNameAddUpTheirRunsAndTime) {
    TimingScope::Reset();
    { const TimingScope first("probe"); }
    {
        const TimingScope second("probe");
        const TimingScope other("other");
    }
    const TimingTotals probe = TimingScope::Get("probe");
    EXPECT_EQ(probe.runs, 2u);
    EXPECT_EQ(TimingScope::Get("other").runs, 1u);
    EXPECT_EQ(TimingScope::Get("never").runs, 0u);
    EXPECT_EQ(TimingScope::Get("never").nanoseconds, 0u);

    TimingScope::Reset();
    EXPECT_EQ(TimingScope::Get("probe").runs, 0u);
}
