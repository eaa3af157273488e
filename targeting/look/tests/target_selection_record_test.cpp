/*
 * Checks the bookkeeping of a TargetSelectionRecord: the last choice, the previous choice with its
 * end time, the choice key and the locked target. The fixture gives one entity a private clock
 * standing at 100 units, so end times can be compared exactly. The second entity loses its clock
 * during the first test to reach the engine clock instead. The steps inside a test build on the
 * record state left by the steps before them, so their order matters.
 */
#include "targeting/look/target_selection_record.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/world/world.h"

namespace {

class TargetSelectionRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        chosen_.scriptId = 0x51;
        other_.scriptId = 0x52;
        chosen_.clock = &clock_;
    }
    void TearDown() override { chosen_.clock = GetEntityClock(); }

    EntityClock clock_{1, Units(100), 0};
    WorldEntity chosen_;
    WorldEntity other_;
    TargetSelectionRecord record_;
};

TEST_F(TargetSelectionRecordTest, TheLastAndThePreviousChoiceNeverNameTheSameEntity) {
    TargetSelectionRecord::SetLastChoice(&record_, &chosen_);
    EXPECT_EQ(record_.LastChoiceId, 0x51u);
    // The entity's own clock stands at 100 units, so a hold of 2 seconds ends at 102.
    TargetSelectionRecord::SetPreviousChoice(&record_, &chosen_, 2.0f);
    EXPECT_EQ(record_.PreviousChoiceId, 0x51u);
    EXPECT_EQ(record_.LastChoiceId, 0u) << "held against now, so no longer the last choice";
    EXPECT_EQ(record_.PreviousChoiceUntil, Units(102));

    TargetSelectionRecord::SetLastChoice(&record_, &chosen_);
    EXPECT_EQ(record_.PreviousChoiceId, 0u);
    // A different entity goes into the previous slot here, so the last choice stays as it was.
    TargetSelectionRecord::SetPreviousChoice(&record_, &other_, -1.0f);
    EXPECT_EQ(record_.PreviousChoiceUntil, kFarFuture) << "a negative time holds with no end";
    EXPECT_EQ(record_.LastChoiceId, 0x51u);
    TargetSelectionRecord::SetLastChoice(&record_, nullptr);
    EXPECT_EQ(record_.LastChoiceId, 0u);

    // An entity without a clock of its own is held against from the engine's time.
    EntityClock* engineClock = GetEntityClock();
    // The engine clock is shared by the whole process, so its time is kept here and put back at
    // the end.
    const GameTime engineNow = engineClock->now;
    engineClock->now = Units(300);
    other_.clock = nullptr;
    TargetSelectionRecord::SetPreviousChoice(&record_, &other_, 2.0f);
    EXPECT_EQ(record_.PreviousChoiceUntil, Units(302));
    other_.clock = GetEntityClock();
    engineClock->now = engineNow;
}

TEST_F(TargetSelectionRecordTest, AChoiceFollowsARekeyedEntryAndALockedTargetWithoutEntryTakesTheFallback) {
    int table = 0;
    const IndexedHandle old{&table, 3, 7};
    const IndexedHandle rekeyed{&table, 4, 8};
    record_.ChoiceKey = old;
    // Table and slot match but the generation is 6 instead of 7, so the key must stay.
    TargetSelectionRecord::ReplaceChoiceKey(&record_, IndexedHandle{&table, 3, 6}, rekeyed);
    EXPECT_EQ(record_.ChoiceKey, old) << "another generation is another key";
    TargetSelectionRecord::ReplaceChoiceKey(&record_, old, rekeyed);
    EXPECT_EQ(record_.ChoiceKey, rekeyed);

    Character owner;
    TargetSelectionRecord::Init(&record_, &owner);
    EXPECT_FALSE(record_.ChoiceKey.IsValid());
    EXPECT_EQ(record_.Owner, owner.GetHandle());
    TargetSelectionRecord::SetLockedTarget(&record_, chosen_.GetHandle());
    TargetSelectionRecord::RefreshChoiceKey(&record_, old);
    EXPECT_EQ(record_.ChoiceKey, old) << "the owner knows nothing of its locked target";
    TargetSelectionRecord::Clear(&record_);
    EXPECT_FALSE(record_.ChoiceKey.IsValid());
    EXPECT_EQ(record_.Owner, EntityHandle{});
    EXPECT_EQ(record_.LockedTarget, chosen_.GetHandle()) << "clearing keeps the locked target";
}

}  // namespace
