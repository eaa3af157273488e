#include <gtest/gtest.h>

#include <memory>

#include "knowledge/stimulus_ring.h"

namespace {

struct RetireCase {
    int32_t readIndex;
    int32_t count;
    int32_t marked;
    int32_t expectedReadIndex;
    int32_t expectedCount;
};

TEST(StimulusRingTest, RetireConsumedDropsTheMarkedHeadAndClearsTheMark) {
    const RetireCase cases[] = {
        {10, 5, 3, 13, 2},   // part of the ring was consumed
        {1020, 8, 6, 2, 2},  // the read position wraps at the capacity
        {4, 5, -1, 4, 5},    // nothing marked: nothing dropped
        {7, 3, 9, 10, 0},    // a mark beyond the count drops only what is there
        {0, 0, 0, 0, 0},
    };
    for (const RetireCase& c : cases) {
        auto ring = std::make_unique<StimulusRing>();
        ring->ReadIndex = c.readIndex;
        ring->WriteIndex = (c.readIndex + c.count) % StimulusRing::kCapacity;
        ring->Count = c.count;
        ring->MarkIndex = c.marked > 0 ? c.readIndex : -1;
        ring->MarkCount = c.marked;
        StimulusRing::RetireConsumed(ring.get());
        EXPECT_EQ(ring->ReadIndex, c.expectedReadIndex) << c.readIndex << " " << c.marked;
        EXPECT_EQ(ring->Count, c.expectedCount) << c.readIndex << " " << c.marked;
        EXPECT_EQ(ring->WriteIndex, (c.readIndex + c.count) % StimulusRing::kCapacity);
        EXPECT_EQ(ring->MarkIndex, -1);
        EXPECT_EQ(ring->MarkCount, -1);
    }
}

TEST(StimulusRingTest, TheEngineHandlerPostsWhatItIsHandedAndOnlyHeldStimuliCount) {
    StimulusRing* ring = GetStimulusRing();
    StimulusRing::Clear(ring);
    StimulusRing::ResetPostedCount();
    const float extra = 0.5f;
    StimulusPostRequest request{0x77e7756cd557b406, {1.0f, 2.0f, 3.0f, 1.0f}, {}, 0.75f, &extra};
    StimulusRing::PostAtPosition(&request);
    StimulusRing::PostAtPosition(nullptr);
    ASSERT_EQ(ring->Count, 1);
    const StimulusRecord& held = ring->records[ring->ReadIndex];
    EXPECT_EQ(held.type, request.type);
    EXPECT_EQ(held.point.y, 2.0f);
    EXPECT_EQ(held.intensity, 0.75f);
    EXPECT_EQ(held.hasExtraFactor, 1);
    EXPECT_EQ(held.extraFactor, 0.5f);
    EXPECT_EQ(StimulusRing::PostedCount(), 1);

    // A full ring refuses the post and the count stays with what it holds.
    for (int32_t i = 1; i < StimulusRing::kCapacity; ++i)
        ASSERT_TRUE(StimulusRing::PostAtPosition(0x11, {}, {}, 1.0f, nullptr));
    EXPECT_FALSE(StimulusRing::PostAtPosition(0x11, {}, {}, 1.0f, nullptr));
    EXPECT_EQ(StimulusRing::PostedCount(), StimulusRing::kCapacity);
    StimulusRing::Clear(ring);
    StimulusRing::ResetPostedCount();
}

}  // namespace
