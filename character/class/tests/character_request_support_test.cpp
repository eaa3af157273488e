/*
 * Takes a Character's override id through setting, repeating, changing and clearing, and checks
 * the two things tied to it: one target slot under a fixed key and a list of ids gathered from the
 * selection entries. SetOverrideId drives both, and IsIdSelected is expected to agree with the
 * gathered list. A last test covers the saved copy of the transform.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/use_candidates.h"
#include "engine/core/assert.h"
#include "navigation/target_slots.h"

namespace {

// Has to equal the key under which SetOverrideId files its slot, or the lookups below would miss
// it.
constexpr uint64_t kOverrideKey = 0xd0f17a2c3f687b4;

class OverrideIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        TargetSlots::Reset(&slots_);
        c_.targetSlots = &slots_;
    }
    void TearDown() override { c_.targetSlots = nullptr; }

    // Declared first, so it is constructed before the slots and the character and outlives them
    // both.
    ScopedAssertThrow assertThrow_;
    TargetSlots slots_{};
    Character c_;
};

TEST_F(OverrideIdTest, AnIdTakesOneTargetSlotAndClearingFreesIt) {
    Character::SetOverrideId(&c_, 0);
    EXPECT_EQ(slots_.occupied, 0) << "id 0 without an override touches nothing";

    Character::SetOverrideId(&c_, 7);
    EXPECT_EQ(c_.overrideId, 7u);
    // Find answers with the slot's index, or with a negative number when the key has no slot.
    const int32_t slot = TargetSlots::Find(&slots_, kOverrideKey);
    ASSERT_GE(slot, 0);

    // One id planted by hand tells the two paths apart: setting 7 again must leave it in place,
    // while the change to 9 below must drop it.
    c_.overrideIdList[0] = 41;
    c_.overrideIdCount = 1;
    Character::SetOverrideId(&c_, 7);
    EXPECT_EQ(c_.overrideIdCount, 1) << "the same id again keeps what was gathered";

    // The slot gathers what the override lets the character use: no object of the world is
    // listed here.
    UseCandidate items[12] = {};
    const TargetSlots::Entry& entry = slots_.entries[slot];
    // The callback is called by hand with the context filed beside it, and 0 means it offered no
    // candidates.
    EXPECT_EQ(entry.gather(items, 12, entry.context), 0);

    Character::SetOverrideId(&c_, 9);
    EXPECT_EQ(c_.overrideId, 9u);
    EXPECT_EQ(c_.overrideIdCount, 0) << "a new id gathers afresh";
    EXPECT_EQ(TargetSlots::Find(&slots_, kOverrideKey), slot) << "still one slot";

    Character::SetOverrideId(&c_, 0);
    EXPECT_EQ(c_.overrideId, 0u);
    EXPECT_LT(TargetSlots::Find(&slots_, kOverrideKey), 0);

    Character::SetOverrideId(&c_, 3);
    // Clearing ends in the same state as setting id 0: no id and no slot.
    Character::ClearOverrideId(&c_);
    EXPECT_EQ(c_.overrideId, 0u);
    EXPECT_LT(TargetSlots::Find(&slots_, kOverrideKey), 0);
}

// The override gathers the ids its selection entries list, in entry order: no repeats unless
// the id is one of the included ids, everything but an only-excluded id, and never past 32.
TEST_F(OverrideIdTest, TheOverrideGathersTheSelectionEntriesIdsByTheListRules) {
    // Id 2 repeats inside one entry and id 3 repeats across the two, so the repeat rule is tried
    // both ways.
    const uint64_t first[] = {1, 2, 2, 3};
    const uint64_t second[] = {3, 4};
    uint64_t many[40];
    for (int32_t i = 0; i < 40; ++i) many[i] = static_cast<uint64_t>(100 + i);
    // The ids arrive as 1, 2, 2, 3, 3, 4. With 2 included, both 2s stay but the second 3 is
    // dropped. With 3 as the only excluded id, both 3s go and the repeated 2 is kept, since the
    // repeat rule no longer applies.
    const struct {
        const char* name;
        uint64_t included;
        uint64_t onlyExcluded;
        std::vector<uint64_t> gathered;
    } cases[] = {
        {"no repeats", 0, 0, {1, 2, 3, 4}},
        {"an included id every time", 2, 0, {1, 2, 2, 3, 4}},
        {"all but the only excluded id", 0, 3, {1, 2, 2, 4}},
    };
    for (const auto& row : cases) {
        // Each row gets a fresh character, so no selection or gathered id carries over. No target
        // slots are attached, and the ids are gathered all the same.
        Character c;
        SelectionSet::Put(&c.selectionSet, {0x11, 0, 1.0f, 0, first, 4});
        SelectionSet::Put(&c.selectionSet, {0x12, 0, 1.0f, 0, second, 2});
        // Despite the field's name, an id listed in excludedRecords is one that may be gathered
        // repeatedly.
        if (row.included != 0) c.excludedRecords[c.excludedRecordCount++] = row.included;
        c.exclusiveRecord = row.onlyExcluded;
        Character::SetOverrideId(&c, 7);
        EXPECT_EQ(std::vector<uint64_t>(c.overrideIdList, c.overrideIdList + c.overrideIdCount), row.gathered)
            << row.name;
    }
    Character c;
    SelectionSet::Put(&c.selectionSet, {0x11, 0, 1.0f, 0, many, 40});
    Character::SetOverrideId(&c, 7);
    ASSERT_EQ(c.overrideIdCount, 32) << "ids past 32 are dropped";
    // The ids run from 100 to 139 and the first 32 are kept, so index 31 holds 100 + 31 = 131 and
    // 132 is the first one lost.
    EXPECT_EQ(c.overrideIdList[31], 131u);
    EXPECT_TRUE(Character::IsIdSelected(&c, 131));
    EXPECT_FALSE(Character::IsIdSelected(&c, 132));
}

TEST(SaveTransformTest, CopiesTheTransformAndMarksItSaved) {
    ScopedAssertThrow assertThrow;
    Character c;
    Transform::InitIdentity(&c.transform);
    Transform::SetPosition(&c.transform, Vec4{3, 0, 4, 1});
    // Setting the position does not count as saving; only SaveTransform raises the mark.
    EXPECT_FALSE(Character::IsTransformSaved(&c));
    Character::SaveTransform(&c);
    EXPECT_TRUE(Character::IsTransformSaved(&c));
    EXPECT_EQ(c.savedTransform.position.x, 3.0f);
    EXPECT_EQ(c.savedTransform.position.z, 4.0f);
}

}  // namespace
