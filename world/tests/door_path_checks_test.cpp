/*
 * Checks that FillDoorPathChecks lists the characters whose movement path has at least two points,
 * stops at the list's capacity and starts afresh on each call, using walkers whose point count the
 * test sets directly.
 */
#include "world/door_path_checks.h"

#include <gtest/gtest.h>

#include "engine/navigation/point_sequence.h"
#include "entities/types/door/door_hooks.h"
#include "world/tests/population_fixture.h"

namespace {

struct Walker : Character {
    const PointSequence* GetMovementPath() const override { return &path; }
    struct Path : PointSequence {
        Vec4* GetPoint(uint32_t, Vec4* out) const override { return &(*out = Vec4{0, 0, 1, 1}); }
    } path;
};

class DoorPathChecksTest : public PopulationFixture {
protected:
    void TearDown() override {
        // The list outlives the fixture, so it is emptied before the characters its entries name
        // are gone.
        GetPathCheckList().count = 0;
        PopulationFixture::TearDown();
    }
};

TEST_F(DoorPathChecksTest, CharactersWalkingAPathAreListedUpToTheListsCapacity) {
    Spawn<Character>();  // no path at all
    Walker* standing = Spawn<Walker>();
    standing->path.count = 1;  // one point is no path to cross anything
    Walker* walking = Spawn<Walker>();
    walking->path.count = 2;
    Settle();
    EXPECT_EQ(FillDoorPathChecks(manager_), 1);
    EXPECT_EQ(GetPathCheckList().entries[0].Resolve(), walking);

    for (uint32_t i = 0; i < PathCheckList::kCapacity; ++i) Spawn<Walker>()->path.count = 3;
    Settle();
    // The new walkers and the earlier one are one more than fits; without the earlier one, exactly
    // kCapacity remain.
    EXPECT_EQ(FillDoorPathChecks(manager_), static_cast<int32_t>(PathCheckList::kCapacity));
    walking->path.count = 0;
    EXPECT_EQ(FillDoorPathChecks(manager_), static_cast<int32_t>(PathCheckList::kCapacity))
        << "refilled afresh";
    EXPECT_EQ(FillDoorPathChecks(nullptr), 0);
    EXPECT_EQ(GetPathCheckList().count, 0u);
}

}  // namespace
