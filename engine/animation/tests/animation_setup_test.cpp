/*
 * Checks the table that gives a component its set-up record, and then the filling of one record
 * with nodes, parameters and a pose binding. The table is shared and limited in size, so the first
 * test resets it before and after use. The second works on a local record and leaves the table
 * alone.
 */
#include <gtest/gtest.h>

#include "engine/animation/animation_setup.h"

namespace {

TEST(AnimationSetups, EachComponentHasOneRecordUntilItIsReleased) {
    AnimationSetups::Reset();
    // The addresses are made up and must never be dereferenced; the table needs them only as keys.
    const auto* first = reinterpret_cast<const AnimationComponent*>(0x1000);
    const auto* second = reinterpret_cast<const AnimationComponent*>(0x2000);
    AnimationSetupRecord* record = AnimationSetups::For(first);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(AnimationSetups::For(first), record);
    EXPECT_NE(AnimationSetups::For(second), record);
    EXPECT_EQ(AnimationSetups::For(nullptr), nullptr);
    EXPECT_EQ(AnimationSetups::Count(), 2);
    AnimationSetups::Release(first);
    EXPECT_EQ(AnimationSetups::Find(first), nullptr);
    EXPECT_EQ(AnimationSetups::Count(), 1);
    AnimationSetups::Reset();
    // Counting starts at 1 because address 0 would be null, which gets no record. The keys rise by
    // 0x10 and would reach the address of second at i = 512, so the check after the loop needs a
    // smaller capacity.
    for (uintptr_t i = 1; i <= AnimationSetups::kCapacity; ++i)
        ASSERT_NE(AnimationSetups::For(reinterpret_cast<const AnimationComponent*>(i * 0x10)), nullptr);
    EXPECT_EQ(AnimationSetups::For(second), nullptr) << "the table is full";
    AnimationSetups::Reset();
}

TEST(AnimationSetups, ANodeKindIsDefinedOnceAndOnlyADefinedKindActivates) {
    AnimationSetupRecord record;
    ASSERT_NE(AnimationSetups::DefineNode(&record, 0xa, {1, 2, 3, 4}), nullptr);
    ASSERT_NE(AnimationSetups::DefineNode(&record, 0xa, {5, 6, 7, 8}), nullptr);
    EXPECT_EQ(record.nodeCount, 1);
    EXPECT_EQ(record.nodes[0].words[0], 5) << "its record replaced";
    EXPECT_FALSE(AnimationSetups::ActivateNode(&record, 0xb));
    EXPECT_TRUE(AnimationSetups::ActivateNode(&record, 0xa));
    EXPECT_EQ(record.nodes[0].active, 1);
    // The loop watches the node count and not the kind: 0xa is already defined, and defining it
    // again would not add a node.
    for (uint64_t kind = 1; record.nodeCount < AnimationSetupRecord::kMaxNodes; ++kind)
        ASSERT_NE(AnimationSetups::DefineNode(&record, kind, {0, 0, 0, 0}), nullptr);
    EXPECT_EQ(AnimationSetups::DefineNode(&record, 0xff, {0, 0, 0, 0}), nullptr);
    // Key i + 1 goes with index i, so key 3 must answer index 2 below.
    for (int32_t i = 0; i < AnimationSetupRecord::kMaxParameters; ++i)
        ASSERT_TRUE(AnimationSetups::DefineParameter(&record, {static_cast<uint64_t>(i + 1), 1, i, 2, 1}));
    EXPECT_FALSE(AnimationSetups::DefineParameter(&record, {0x99, 1, 0, 2, 1}));
    ASSERT_NE(AnimationSetups::FindParameter(&record, 3), nullptr);
    EXPECT_EQ(AnimationSetups::FindParameter(&record, 3)->index, 2);
    // Binding alone does not finish the pose; that takes the separate call after it.
    AnimationSetups::BindPose(&record, 54);
    EXPECT_EQ(record.poseBindingFinished, 0);
    AnimationSetups::FinishPoseBinding(&record);
    EXPECT_EQ(record.poseBindingFinished, 1);
}

}  // namespace
