#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/use_candidates.h"
#include "engine/core/assert.h"
#include "navigation/target_slots.h"

namespace {

constexpr uint64_t kOverrideKey = 0xd0f17a2c3f687b4;

class OverrideIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        TargetSlots::Reset(&slots_);
        c_.targetSlots = &slots_;
    }
    void TearDown() override { c_.targetSlots = nullptr; }

    ScopedAssertThrow assertThrow_;
    TargetSlots slots_{};
    Character c_;
};

TEST_F(OverrideIdTest, AnIdTakesOneTargetSlotAndClearingFreesIt) {
    Character::SetOverrideId(&c_, 0);
    EXPECT_EQ(slots_.occupied, 0) << "id 0 without an override touches nothing";

    Character::SetOverrideId(&c_, 7);
    EXPECT_EQ(c_.overrideId, 7u);
    const int32_t slot = TargetSlots::Find(&slots_, kOverrideKey);
    ASSERT_GE(slot, 0);

    c_.overrideIdList[0] = 41;
    c_.overrideIdCount = 1;
    Character::SetOverrideId(&c_, 7);
    EXPECT_EQ(c_.overrideIdCount, 1) << "the same id again keeps what was gathered";

    // The slot gathers what the override lets the character use: no object of the world is
    // listed here.
    UseCandidate items[12] = {};
    const TargetSlots::Entry& entry = slots_.entries[slot];
    EXPECT_EQ(entry.gather(items, 12, entry.context), 0);

    Character::SetOverrideId(&c_, 9);
    EXPECT_EQ(c_.overrideId, 9u);
    EXPECT_EQ(c_.overrideIdCount, 0) << "a new id gathers afresh";
    EXPECT_EQ(TargetSlots::Find(&slots_, kOverrideKey), slot) << "still one slot";

    Character::SetOverrideId(&c_, 0);
    EXPECT_EQ(c_.overrideId, 0u);
    EXPECT_LT(TargetSlots::Find(&slots_, kOverrideKey), 0);

    Character::SetOverrideId(&c_, 3);
    Character::ClearOverrideId(&c_);
    EXPECT_EQ(c_.overrideId, 0u);
    EXPECT_LT(TargetSlots::Find(&slots_, kOverrideKey), 0);
}

TEST(SaveTransformTest, CopiesTheTransformAndMarksItSaved) {
    ScopedAssertThrow assertThrow;
    Character c;
    Transform::InitIdentity(&c.transform);
    Transform::SetPosition(&c.transform, Vec4{3, 0, 4, 1});
    EXPECT_FALSE(Character::IsTransformSaved(&c));
    Character::SaveTransform(&c);
    EXPECT_TRUE(Character::IsTransformSaved(&c));
    EXPECT_EQ(c.savedTransform.position.x, 3.0f);
    EXPECT_EQ(c.savedTransform.position.z, 4.0f);
}

}  // namespace
