/*
 * Checks that cloning a target event record through its base class keeps the derived type and the
 * field values.
 */
#include "targeting/target_event_record.h"

#include <gtest/gtest.h>

namespace {

TEST(TargetEventRecord, ACloneIsOfItsOwnClassWithItsOwnFieldsAndTheMessagesOnes) {
    TargetEventRecord record;
    record.strength = 3.0f;
    record.transform.position = Vec4{1, 2, 3, 1};
    record.subKind = 4;
    record.value = 0x55;
    // A negative number and a top bit in flagsHigh show that sign and full byte width survive the
    // copy.
    record.word = -2;
    record.flagsLow = 0x01;
    record.flagsHigh = 0x80;
    // Called through the base reference, so the virtual override must build the derived class.
    EventMessageBase* copy = static_cast<const EventMessageBase&>(record).Clone();
    auto* same = dynamic_cast<TargetEventRecord*>(copy);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->kind, TargetEventRecord::kKind);
    EXPECT_FLOAT_EQ(same->strength, 3.0f);
    EXPECT_FLOAT_EQ(same->transform.position.z, 3.0f);
    EXPECT_EQ(same->subKind, 4);
    EXPECT_EQ(same->value, 0x55u);
    EXPECT_EQ(same->word, -2);
    EXPECT_EQ(same->flagsLow, 0x01);
    EXPECT_EQ(same->flagsHigh, 0x80);
    copy->Release();
}

}  // namespace
