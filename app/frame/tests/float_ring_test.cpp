/*
 * Lays float rings over plain arrays and checks their mean, maximum, pairwise and append
 * functions. Most tests set start and count by hand to reach empty, wrapped and negative-start
 * states directly; the last one gets there through appends. Expected values are compared exactly,
 * since a float can hold the samples and results.
 */
#include "app/frame/float_ring.h"

#include <gtest/gtest.h>

namespace {

// The ring points into the caller's array, so the array must outlive it.
FloatRing MakeRing(float* items, int32_t capacity, int32_t start, int32_t count) {
    return FloatRing{start, 0, count, items, capacity};
}

TEST(FloatRingTest, EmptyRingsGiveZeroMeanAndTheFloor) {
    float items[4] = {5, 6, 7, 8};
    FloatRing empty = MakeRing(items, 4, 1, 0);
    FloatRing full = MakeRing(items, 4, 0, 4);
    EXPECT_EQ(RingMean(empty), 0.0f);
    EXPECT_EQ(RingMax(empty), kRingFloor);
    EXPECT_EQ(RingPairMean(empty, full), 0.0f);
    EXPECT_EQ(RingPairMean(full, empty), 0.0f);
    // With no pairs to compare, the caller's own floor comes back.
    EXPECT_EQ(RingPairMax(full, empty, -3.0f), -3.0f);
}

TEST(FloatRingTest, WrappedRingIsSummedFromTheOldestInOrder) {
    // Oldest first the samples are 1e8, -1e8, 1, 1: summed in that order the mean is 0.5.
    // Summing the storage from its head would give 0, so the order is observable.
    float items[4] = {-1e8f, 1.0f, 1.0f, 1e8f};
    FloatRing ring = MakeRing(items, 4, 3, 4);
    EXPECT_EQ(RingMean(ring), 0.5f);
    EXPECT_EQ(RingMax(ring), 1e8f);
}

TEST(FloatRingTest, NegativeStartWrapsToTheTail) {
    float items[4] = {1.0f, 2.0f, 3.0f, 40.0f};
    FloatRing ring = MakeRing(items, 4, -1, 2);  // oldest is items[3], then items[0]
    EXPECT_EQ(RingMean(ring), 20.5f);
    EXPECT_EQ(RingMax(ring), 40.0f);
}

TEST(FloatRingTest, MaximumNeverFallsBelowTheFloor) {
    float items[3] = {-1.0f, -2.0f, -0.5f};
    FloatRing ring = MakeRing(items, 3, 0, 3);
    EXPECT_EQ(RingMax(ring), kRingFloor);
    EXPECT_EQ(RingPairMax(ring, ring, kRingFloor), kRingFloor);
    // The pair sums are -2, -4 and -1, so only a floor below -1 lets the largest show.
    EXPECT_EQ(RingPairMax(ring, ring, -10.0f), -1.0f);
}

TEST(FloatRingTest, PairsUseTheSmallerCountFromEachOldest) {
    float aItems[4] = {100.0f, 1.0f, 2.0f, 3.0f};  // oldest first: 1, 2, 3
    float bItems[3] = {20.0f, 10.0f, 99.0f};       // oldest first: 10, 99
    FloatRing a = MakeRing(aItems, 4, 1, 3);
    FloatRing b = MakeRing(bItems, 3, 1, 2);
    EXPECT_EQ(RingPairMean(a, b), (11.0f + 101.0f) / 2.0f);
    EXPECT_EQ(RingPairMax(a, b, kRingFloor), 101.0f);
    EXPECT_EQ(RingPairMean(b, a), RingPairMean(a, b));
}

TEST(FloatRingTest, AppendToAFullRingDropsTheOldest) {
    float items[3] = {};
    FloatRing ring{0, 0, 0, items, 3};
    for (float sample : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f}) RingAppend(&ring, sample);
    EXPECT_EQ(ring.count, 3);
    // Samples 4 and 5 overwrite slots 0 and 1, which leaves the oldest, 3, in slot 2.
    EXPECT_EQ(ring.start, 2);
    EXPECT_EQ(ring.writeIndex, 2);
    EXPECT_EQ(RingMean(ring), 4.0f);  // 3, 4, 5
    EXPECT_EQ(RingMax(ring), 5.0f);
}

}  // namespace
