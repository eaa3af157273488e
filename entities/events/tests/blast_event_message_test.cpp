/*
 * Pins the field values a default-built blast event starts with, and that cloning it through its
 * base keeps what the derived type adds. Each test builds its own message on the stack, so they
 * share no state and can run in either order.
 */
#include "entities/events/blast_event_message.h"

#include <gtest/gtest.h>

namespace {

TEST(BlastEventMessageTest, IsAKindTwoRecordWithIndexEightOverTheEventDefaults) {
    BlastEventMessage blast;
    EXPECT_EQ(blast.kind, kEventKindBlast);
    EXPECT_EQ(blast.index, kBlastEventIndex);
    EXPECT_EQ(blast.flags, 9);
    EXPECT_EQ(blast.strengthFactor, 1.0f);
    EXPECT_TRUE(IsUnsetPoint(blast.hit.points[0].position));
    EXPECT_EQ(blast.transform.position, (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(blast.innerRadius, 0.0f);
}

TEST(BlastEventMessageTest, CloneThroughTheBaseKeepsTheBlastFields) {
    BlastEventMessage blast;
    blast.origin = Vec4{1, 2, 3, 1};
    blast.innerRadius = 2.0f;
    blast.outerRadius = 6.0f;
    blast.part.value = 0x55;
    blast.strength = 10.0f;
    blast.hit.pointCount = 1;
    const EventMessageBase& base = blast;
    // Called through the base reference, so the cast below gives null unless the copy is a whole
    // BlastEventMessage.
    EventMessageBase* copy = base.Clone();
    auto* typed = dynamic_cast<BlastEventMessage*>(copy);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->origin, blast.origin);
    EXPECT_EQ(typed->innerRadius, 2.0f);
    EXPECT_EQ(typed->outerRadius, 6.0f);
    EXPECT_EQ(typed->part.value, 0x55u);
    EXPECT_EQ(typed->strength, 10.0f);
    EXPECT_EQ(typed->hit.pointCount, 1u);
    EXPECT_EQ(typed->index, kBlastEventIndex);
    copy->Release();
}

}  // namespace
