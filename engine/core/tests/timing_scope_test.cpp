/*
 * Runs short scopes under chosen names and reads their totals back, covering adding up, the limit
 * on names and concurrent use. The totals belong to the whole process, so each test resets them at
 * its start and end.
 */
#include "engine/core/timing_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(TimingScope, ScopesOfOneNameAddUpTheirRunsAndTime) {
    TimingScope::Reset();
    { const TimingScope first("probe"); }
    {
        const TimingScope second("probe");
        const TimingScope other("other");
    }
    const TimingTotals probe = TimingScope::Get("probe");
    // Totals are added when a scope is destroyed, so both blocks must have closed before this
    // read.
    EXPECT_EQ(probe.runs, 2u);
    EXPECT_EQ(TimingScope::Get("other").runs, 1u);
    EXPECT_EQ(TimingScope::Get("never").runs, 0u);
    EXPECT_EQ(TimingScope::Get("never").nanoseconds, 0u);

    TimingScope::Reset();
    EXPECT_EQ(TimingScope::Get("probe").runs, 0u);
}

TEST(TimingScope, ItKeeps64NamesAndAskingForOthersTakesNoRoom) {
    TimingScope::Reset();
    std::vector<std::string> names;
    std::vector<std::string> asked;
    // All strings are made before any c_str is taken, because the table keeps the pointer and a
    // growing vector could move the text.
    for (int32_t i = 0; i < 65; ++i) names.push_back("name " + std::to_string(i));
    for (int32_t i = 0; i < 64; ++i) asked.push_back("asked " + std::to_string(i));
    // A lookup that took a slot would fill the table here and leave no room for the scopes below.
    for (const std::string& name : asked) EXPECT_EQ(TimingScope::Get(name.c_str()).runs, 0u);
    for (int32_t i = 0; i < 64; ++i) {
        const TimingScope scope(names[i].c_str());
    }
    EXPECT_EQ(TimingScope::Get(names[63].c_str()).runs, 1u) << "asking took none of the 64";
    { const TimingScope beyond(names[64].c_str()); }
    EXPECT_EQ(TimingScope::Get(names[64].c_str()).runs, 0u) << "a 65th name is not kept";
    EXPECT_EQ(TimingScope::Get(names[0].c_str()).runs, 1u);
    // The table still points into names, so it is emptied before the strings are destroyed.
    TimingScope::Reset();
}

TEST(TimingScope, ScopesOnManyThreadsLoseNoRun) {
    TimingScope::Reset();
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int32_t i = 0; i < 2000; ++i) {
                const TimingScope scope("shared");
            }
        });
    for (std::thread& thread : threads) thread.join();
    // 4 threads times 2000 scopes; an increment outside the lock could lose some.
    EXPECT_EQ(TimingScope::Get("shared").runs, 8000u);
    TimingScope::Reset();
}
