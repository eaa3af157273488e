/*
 * Checks the life of the snapshot a character owns, from creation through a frame write to
 * release, and two smaller queries about its situation record and movement path. The snapshot and
 * its lists come and go together, and the attached state points at the snapshot while the
 * character owns one. The frame write test fills the snapshot with stale bits first, because
 * several writers add bits without clearing them.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/tests/failing_heap.h"
#include "engine/core/assert.h"
#include "engine/navigation/point_sequence.h"
#include "tasks/situation_record.h"
#include "world/presentation_run_counts.h"

namespace {

TEST(CharacterSituation, TheOwnedSnapshotIsMadeOnceWithItsListsAndGivenBack) {
    Character c;
    Character::CreateOwnedSnapshot(&c);
    ASSERT_NE(c.ownedSnapshot, nullptr);
    ASSERT_NE(c.snapshotLists, nullptr);
    EXPECT_EQ(c.attachedState, c.ownedSnapshot);
    CharacterSnapshot* made = c.ownedSnapshot;
    Character::CreateOwnedSnapshot(&c);
    EXPECT_EQ(c.ownedSnapshot, made) << "a second call makes nothing";

    Character::ReleaseOwnedSnapshot(&c);
    EXPECT_EQ(c.attachedState, nullptr);
    EXPECT_EQ(c.ownedSnapshot, nullptr);
    EXPECT_EQ(c.snapshotLists, nullptr);

    // A character that has an attached state keeps it and gets none of its own.
    CharacterSnapshot given;
    c.attachedState = &given;
    Character::CreateOwnedSnapshot(&c);
    EXPECT_EQ(c.ownedSnapshot, nullptr);
    EXPECT_EQ(c.attachedState, &given);
    // The given snapshot is destroyed before the character, so the pointer is taken back first.
    c.attachedState = nullptr;
}

TEST(CharacterSituation, WithoutMemoryForEitherPartNothingIsMade) {
    // Creation makes two allocations. Refusing the second is the harder case: the part already
    // made must not stay behind in any field.
    for (int32_t refused : {1, 2}) {
        Character c;
        FailingHeap heap;
        // Installed after the character is built, so the count of allocations starts with the
        // snapshot.
        ScopedHeap scope(&heap);
        heap.FailAllocation(refused);
        Character::CreateOwnedSnapshot(&c);
        EXPECT_EQ(c.ownedSnapshot, nullptr) << refused;
        EXPECT_EQ(c.snapshotLists, nullptr) << refused;
        EXPECT_EQ(c.attachedState, nullptr) << refused;
    }
}

TEST(CharacterSituation, TheFrameSnapshotClearsWhatTheWriterOnlySetsAndGivesTheLists) {
    // The run counts are shared between tests, so the exact count of 1 below needs a reset first.
    PresentationRunCounts::Reset();
    Character c;
    c.contactRadius = 0.5f;
    Character::CreateOwnedSnapshot(&c);
    CharacterSnapshot* s = c.ownedSnapshot;
    // All ones stand for the last frame's leftovers; a mask that is not cleared before the writers
    // run would keep them.
    s->pointMaskA = s->pointMaskB = s->pointMaskC = ~0u;
    s->statusBits = 0xffff;
    s->allyIsPlayer[0] = s->allyIsPlayer[1] = ~0ull;
    s->goalFlags = s->linkFlags = 0xff;

    Character::WriteFrameSnapshot(&c);

    EXPECT_EQ(s->listCapacity, SnapshotLists::kCapacity);
    EXPECT_EQ(s->threats, c.snapshotLists->threats);
    EXPECT_EQ(s->allyPositions, c.snapshotLists->allyPositions);
    EXPECT_EQ(s->allyPoints, c.snapshotLists->allyPoints);
    // The writers set again only what holds this frame.
    EXPECT_EQ(s->pointMaskB, 0u);
    EXPECT_EQ(s->allyIsPlayer[0] | s->allyIsPlayer[1], 0u);
    EXPECT_EQ(s->linkFlags, 0);
    EXPECT_EQ(s->goalFlags, CharacterSnapshot::kGoalValid);
    EXPECT_EQ(s->statusBits & CharacterSnapshot::kLocalPlayerFlag, 0);
    EXPECT_NE(s->pointMaskA & (1u << 6), 0u) << "the marked point is always written";
    EXPECT_EQ(s->pointMaskA & (1u << 0), 0u);
    EXPECT_EQ(s->contactRadius, 0.5f) << "the base writer ran first";
    EXPECT_EQ(PresentationRunCounts::Read().situations, 1u);
    Character::ReleaseOwnedSnapshot(&c);
}

TEST(CharacterSituation, TheSituationRecordIsCopiedWhenThereIsOne) {
    Character c;
    SituationRecord copy;
    EXPECT_FALSE(c.FillSituationRecord(&copy));
    SituationRecord record;
    record.conditions = 0x5;
    c.situationRecord = &record;
    ASSERT_TRUE(c.FillSituationRecord(&copy));
    EXPECT_EQ(copy.conditions, 0x5u);
    c.situationRecord = nullptr;
}

TEST(CharacterSituation, ThePathPointIsThePathsLastPointElseTheDefaultVector) {
    struct Walking : Character {
        const PointSequence* GetMovementPath() const override { return path; }
        struct Path : PointSequence {
            // The point's x is its index, so the result tells which index was asked for: with a
            // count of 3 the last one is 2.
            Vec4* GetPoint(uint32_t i, Vec4* out) const override {
                return &(*out = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f});
            }
        };
        const Path* path = nullptr;
    };
    Walking c;
    EXPECT_EQ(Character::GetPathPoint(&c), kDefaultVector);
    Walking::Path path;
    c.path = &path;
    EXPECT_EQ(Character::GetPathPoint(&c), kDefaultVector) << "a path without points";
    path.count = 3;
    EXPECT_EQ(Character::GetPathPoint(&c).x, 2.0f);
}

}  // namespace
