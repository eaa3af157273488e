/*
 * Checks the random generator by seeding it and comparing what follows: sequences repeat, floats
 * stay below their upper end, and concurrent draws neither lose nor repeat a position. Each test
 * seeds first, because the sequence is shared state that an earlier test may have moved on.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

std::vector<uint32_t> Draw(int count) {
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i) values.push_back(RandomUInt());
    return values;
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    SeedRandom(1234);
    std::vector<uint32_t> first = Draw(100);
    SeedRandom(1234);
    EXPECT_EQ(Draw(100), first);
    SeedRandom(1235);
    EXPECT_NE(Draw(100), first);
}

TEST(RandomTest, FloatsStayInTheirHalfOpenRanges) {
    SeedRandom(7);
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 100000; ++i) {
        float value = RandomFloat01();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        float ranged = RandomRange(-2.5f, 4.0f);
        ASSERT_GE(ranged, -2.5f);
        ASSERT_LT(ranged, 4.0f);
    }
    // Over 100000 draws the values must also come within a hundredth of both ends, so a generator
    // stuck in the middle fails.
    EXPECT_LT(lowest, 0.01f);
    EXPECT_GT(highest, 0.99f);
    // Equal ends leave the half-open range empty, and the end itself is returned.
    EXPECT_EQ(RandomRange(3.0f, 3.0f), 3.0f);
}

TEST(RandomTest, DrawsFromManyThreadsShareOneSequence) {
    // Every draw takes the next position, so the draws of four threads together are
    // exactly the values one thread would have drawn.
    SeedRandom(99);
    std::vector<uint32_t> expected = Draw(4000);
    SeedRandom(99);
    std::vector<std::vector<uint32_t>> perThread(4);
    std::vector<std::thread> threads;
    // Each thread fills its own vector, and perThread has its full size beforehand, so the
    // captured references stay valid.
    for (auto& values : perThread) threads.emplace_back([&values] { values = Draw(1000); });
    for (std::thread& thread : threads) thread.join();
    std::vector<uint32_t> all;
    for (auto& values : perThread) all.insert(all.end(), values.begin(), values.end());
    // Which thread gets which position changes from run to run, so only the sorted values can be
    // compared.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

}  // namespace
