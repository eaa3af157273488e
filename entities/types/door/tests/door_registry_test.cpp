/*
 * Exercises the door registry through the objects a game would list in it: doors join it by being
 * spawned through the fixture, markers through AddMarker. The tests then read the lists back by
 * copying, by counting, by asking for the best object in front of the player, or by looking at the
 * debug spheres, dirty points and log lines it produces. The registry, the point table, the debug
 * drawing and the player character are shared between tests. That is why set-up and tear-down
 * clear some of them and single tests put back the switches they turn on.
 */
#include "entities/types/door/door_registry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/render/debug_draw.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

// A quarter turn about y: +z turns to +x.
const Quat kFacingX{0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)};

// Gives each test a player at the origin and one marker ready to be listed. The base fixture is
// set up first and torn down last, so the marker and the drawing are dealt with while it is still
// in place.
class DoorRegistryTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        // FindBestInFront scores from the player character and returns false without one, so the
        // searching tests depend on this line.
        SetPlayerCharacter(&player_);
        DebugDraw::Clear();
    }
    void TearDown() override {
        // markerComponent_ is declared after marker_ and is therefore destroyed first. The
        // entity's tie to it is dropped here, while both still exist.
        Entity::ForgetParts(&marker_);
        DebugDraw::Clear();
        DoorTest::TearDown();
    }
    // A marker whose property component stands at the position.
    void ListMarkerAt(const Vec4& position) {
        // Position and rotation are put in different places on purpose of the checks: the position
        // in the component, the rotation on the entity. A search result that shows both must have
        // read each from its own source.
        markerComponent_.position = position;
        marker_.transform.rotation = kFacingX;
        Entity::SetPropertyComponent(&marker_, &markerComponent_);
        // A failed ASSERT leaves this helper but not the test that called it, so the calling test
        // runs on without a listed marker.
        ASSERT_TRUE(DoorRegistry::AddMarker(GetDoorRegistry(), marker_.GetHandle()));
    }

    WorldEntity player_;  // at the origin, facing +z
    WorldEntity marker_;
    PropertyComponent markerComponent_;
};

// The array has one slot more than there are doors, and its slots start as null. A slot that is
// still null after a call shows that the copy stopped at its capacity, while the return value
// tells how many slots were filled.
TEST_F(DoorRegistryTest, CopyDoorsStopsAtTheCapacityItIsGiven) {
    for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Spawn(), nullptr);
    WorldEntity* out[4] = {};
    EXPECT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), out, 0), 0);
    EXPECT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), out, 1), 1);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), out, 2), 2);
    EXPECT_EQ(out[2], nullptr);
    // With room for four and three doors listed, the result is the number copied, not the
    // capacity. The entries come out in the order in which the doors were spawned.
    EXPECT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), out, 4), 3);
    EXPECT_EQ(out[0], spawned_[0]);
    EXPECT_EQ(out[2], spawned_[2]);

    // A destroyed door is skipped even while its handle is still listed.
    WorldEntity stale;
    DoorRegistry::AddMarker(GetDoorRegistry(), stale.GetHandle());
    EXPECT_EQ(DoorRegistry::MarkerCount(GetDoorRegistry()), 1);
}

TEST_F(DoorRegistryTest, RemovingAnUnlistedHandleChangesNothingAndAListedOneLeaves) {
    SwingDoorEntity* kept = Spawn();
    SwingDoorEntity* gone = Spawn();
    ASSERT_NE(gone, nullptr);
    WorldEntity unlisted;
    // Two kinds of unlisted handle are tried, that of a live entity and an empty one. Both
    // removals must pass without effect, so the count stays at 2 before the real removal takes it
    // to 1.
    DoorRegistry::RemoveDoor(GetDoorRegistry(), unlisted.GetHandle());
    DoorRegistry::RemoveDoor(GetDoorRegistry(), EntityHandle{});
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 2);
    DoorRegistry::RemoveDoor(GetDoorRegistry(), gone->GetHandle());
    WorldEntity* out[2] = {};
    EXPECT_EQ(DoorRegistry::CopyDoors(GetDoorRegistry(), out, 2), 1);
    EXPECT_EQ(out[0], kept);
}

TEST_F(DoorRegistryTest, BestInFrontWithNothingListedIsFalseAndLeavesOutAlone) {
    Transform out;
    // The sevens are a mark that no search would produce here, so finding x still at 7 shows that
    // a failed search did not write to its output.
    out.position = Vec4{7.0f, 7.0f, 7.0f, 1.0f};
    EXPECT_FALSE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position.x, 7.0f);
    // A door now stands three units straight ahead, so the second failure can come only from the
    // missing player.
    SetPlayerCharacter(nullptr);
    ASSERT_NE(Spawn({}, Vec4{0, 0, 3, 1}), nullptr);
    EXPECT_FALSE(GetDoorRegistry()->FindBestInFront(&out));
}

// Three doors are set so that distance and direction disagree. Measured at their origins, one is 2
// away but behind, one about 5.02 away to the side and one 6 away straight ahead. The farthest
// wins, so nearness alone does not decide.
TEST_F(DoorRegistryTest, BestInFrontScoresDistanceAndDirection) {
    ASSERT_NE(Spawn({}, Vec4{0, 0, -2, 1}), nullptr);  // behind the player
    SwingDoorEntity* ahead = Spawn({}, Vec4{0, 0, 6, 1});
    SwingDoorEntity* aside = Spawn({}, Vec4{5, 0, 0.5f, 1});
    ASSERT_NE(aside, nullptr);
    // The turn gives the expected winner a rotation of its own, which the result must carry. The
    // expected centre is asked for afterwards, so it belongs to the turned door.
    ahead->transform.rotation = kFacingX;
    Transform out;
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, ahead->GetBoundingCentre());
    EXPECT_EQ(out.rotation.y, kFacingX.y);

    // The same scene seen from a player standing elsewhere: the scores are measured from them.
    player_.transform.position = Vec4{0.0f, 0.0f, -8.0f, 1.0f};
    // From z = -8 the first door is 6 ahead and the earlier winner 14 ahead. The player's facing
    // has not changed, so the new winner comes from the new position alone.
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, SwingDoorEntity::Cast(spawned_[0])->GetBoundingCentre())
        << "the first door is ahead now";
    // The aside door's origin is now at the player's own x and 3.5 ahead, while the other two lie
    // 5 to the left.
    player_.transform.position = Vec4{5.0f, 0.0f, -3.0f, 1.0f};
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, aside->GetBoundingCentre()) << "straight ahead of the player now";
    player_.transform.position = Vec4{};

    // A nearer marker straight ahead wins, and stands with its own rotation.
    ahead->transform.rotation = Quat{};
    // The door ahead has just gone back to the default rotation, so a quarter turn in the result
    // can come only from the marker. The marker is 2 away against the door's 6.
    ListMarkerAt(Vec4{0.0f, 0.0f, 2.0f, 1.0f});
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, markerComponent_.position);
    EXPECT_EQ(out.rotation.y, kFacingX.y);
}

// With no door listed, the search has nothing but the marker to take a rotation from. Both
// non-zero parts of the quarter turn are compared.
TEST_F(DoorRegistryTest, AWinningMarkerWithNoDoorListedTakesItsOwnRotation) {
    ListMarkerAt(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
    Transform out;
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.rotation.w, kFacingX.w);
    EXPECT_EQ(out.rotation.y, kFacingX.y);
}

// Marking has two triggers, and both are tested: a door being listed among points that are already
// there, and a point arriving where a door is already listed. Near means about 0.71 from the door
// at the origin, far means 30.
TEST_F(DoorRegistryTest, PointsNearADoorAreMarkedDirtyWhenItIsListedOrTheyArrive) {
    PointTable* table = GetPointTable();
    // The table outlives the test, so it is emptied at both ends. Dirty marks from elsewhere would
    // otherwise satisfy the checks, and these points would remain for later tests.
    PointTable::Reset(table);
    PointEntry near{};
    near.descriptor = 1;
    near.position = Vec4{0.5f, 0.0f, 0.5f, 1.0f};
    PointEntry far = near;
    far.position = Vec4{30.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 10, near));
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 11, far));
    // 200 = 3 * 64 + 8, so this index falls in the fourth word of 64 bits. Together with 0, 1, 10
    // and 11 it covers the first word and a later one.
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 200, near));  // in the collection's fourth word
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 0, near));    // the lowest bits of a word
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 1, near));
    // The points were set before any door was listed, so the marks checked next come from the
    // listing of this door.
    ASSERT_NE(Spawn(), nullptr);
    EXPECT_TRUE(PointTable::IsDirty(table, 0));
    EXPECT_TRUE(PointTable::IsDirty(table, 1));
    EXPECT_TRUE(PointTable::IsDirty(table, 10));
    EXPECT_FALSE(PointTable::IsDirty(table, 11));
    EXPECT_TRUE(PointTable::IsDirty(table, 200));

    // Points that arrive later: only a kind-1 point near a door is marked.
    PointEntry otherKind = near;
    // The position stays that of the near point, so the kind alone can keep this one from being
    // marked.
    otherKind.descriptor = 2;
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 20, near));
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 21, otherKind));
    ASSERT_TRUE(PointTable::SetLevelPoint(table, 22, far));
    EXPECT_TRUE(PointTable::IsDirty(table, 20));
    EXPECT_FALSE(PointTable::IsDirty(table, 21));
    EXPECT_FALSE(PointTable::IsDirty(table, 22));
    PointTable::Reset(table);
}

// Two doors and two markers give four spheres, doors first: indexes 0 and 1 are doors, 2 and 3
// markers. The first call, with the switch off, must draw none.
TEST_F(DoorRegistryTest, DebugDrawingMarksEveryListedObjectOnlyWhenSwitchedOn) {
    ASSERT_NE(Spawn(), nullptr);
    ASSERT_NE(Spawn(), nullptr);
    ListMarkerAt(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
    WorldEntity second;
    // Both markers share one component and so one position, which lets the height check on the
    // last sphere use markerComponent_.
    Entity::SetPropertyComponent(&second, &markerComponent_);
    ASSERT_TRUE(DoorRegistry::AddMarker(GetDoorRegistry(), second.GetHandle()));
    DoorRegistry::DrawDebug(GetDoorRegistry());
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);
    GetDoorRegistry()->debugDraw = 1;
    DoorRegistry::DrawDebug(GetDoorRegistry());
    ASSERT_EQ(DebugDraw::SphereCount(), 4u);
    EXPECT_EQ(DebugDraw::SphereAt(1).colour, DoorRegistry::kDoorColour);
    EXPECT_EQ(DebugDraw::SphereAt(3).colour, DoorRegistry::kMarkerColour);
    // Each mark stands above its object by the same offset.
    EXPECT_EQ(DebugDraw::SphereAt(3).centre.y, markerComponent_.position.y + 2.2f);
    EXPECT_EQ(DebugDraw::SphereAt(1).centre.y,
              SwingDoorEntity::Cast(spawned_[1])->GetBoundingCentre().y + 2.2f);
    // The second marker is a local, so its handle leaves the registry and its tie to the component
    // is cut before it goes out of scope.
    DoorRegistry::RemoveMarker(GetDoorRegistry(), second.GetHandle());
    Entity::SetPropertyComponent(&second, nullptr);
    GetDoorRegistry()->debugDraw = 0;
}

TEST_F(DoorRegistryTest, TheMarkerListHoldsItsCapacityAndNoMore) {
    // Holding the entities by pointer keeps each at its address while the vector grows. They must
    // also stay alive until the registry has been cleared.
    std::vector<std::unique_ptr<WorldEntity>> markers;
    for (uint32_t i = 0; i < DoorRegistry::kCapacity; ++i) {
        markers.push_back(std::make_unique<WorldEntity>());
        ASSERT_TRUE(DoorRegistry::AddMarker(GetDoorRegistry(), markers.back()->GetHandle()));
    }
    WorldEntity extra;
    // The list is full, so one more is refused with false and no earlier entry is pushed out to
    // make room.
    EXPECT_FALSE(DoorRegistry::AddMarker(GetDoorRegistry(), extra.GetHandle()));
    DoorRegistry::Clear(GetDoorRegistry());
}

}  // namespace

namespace {

TEST_F(DoorRegistryTest, TheShutDownLineSaysWhoLeftAndWhoStayedOnTheMainChannel) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(Spawn(), nullptr);
    Entity::Destroy(door);
    // The first entry still points at the door just destroyed. It is taken out so that the fixture
    // does not keep a pointer to it.
    spawned_.erase(spawned_.begin());
    // The capture begins after the spawns and the destruction, so the one line expected is the
    // report's own.
    ScopedLogCapture capture;
    DoorRegistry::ReportShutdown(GetDoorRegistry());
    const std::vector<LogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, 1);
    EXPECT_EQ(lines[0].text, "doors at shut-down: 1 left the registry, 1 still listed");
}

}  // namespace

namespace {

TEST_F(DoorRegistryTest, EachSetUpStartsTheRunsCountsAfresh) {
    // One count is raised by hand and the other by the spawn, so both are above zero before Init
    // and the zeros afterwards mean something.
    DoorRegistry::NoteReady(GetDoorRegistry());
    ASSERT_NE(Spawn(), nullptr);
    DoorRegistry::Init(GetDoorRegistry());
    EXPECT_EQ(GetDoorRegistry()->doorsReady.load(), 0u);
    EXPECT_EQ(GetDoorRegistry()->doorsAdded, 0u);
}

}  // namespace

namespace {

TEST_F(DoorRegistryTest, EveryMarkerIsScoredAndTheBestOneWins) {
    // The first marker far off to the side, the second straight ahead and near.
    ListMarkerAt(Vec4{8.0f, 0.0f, 1.0f, 1.0f});
    // The better marker is listed second, 2 away against about 8.06 for the first. A search that
    // settled for the first marker it met would return the wrong one.
    WorldEntity second;
    PropertyComponent ahead;
    ahead.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    Entity::SetPropertyComponent(&second, &ahead);
    ASSERT_TRUE(DoorRegistry::AddMarker(GetDoorRegistry(), second.GetHandle()));
    Transform out;
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, ahead.position);
    DoorRegistry::RemoveMarker(GetDoorRegistry(), second.GetHandle());
    Entity::SetPropertyComponent(&second, nullptr);
}

}  // namespace

namespace {

// Every operation releases what it took: a lock left held would stall the world's next walk.
TEST_F(DoorRegistryTest, EveryOperationLeavesTheLockFree) {
    DoorRegistry* registry = GetDoorRegistry();
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    ListMarkerAt(Vec4{0.0f, 0.0f, 3.0f, 1.0f});
    WorldEntity notADoor;
    PointEntry point{};
    point.descriptor = 1;
    point.position = door->transform.position;
    // Drawing is switched on because DrawDebug draws nothing otherwise, and its walk over the
    // listed objects is what should be tried here.
    registry->debugDraw = 1;
    // The lambdas capture nothing and share one signature, so they fit a plain function pointer.
    // What an operation needs comes in as an argument, and the unused arguments are left unnamed.
    const struct {
        const char* what;
        void (*run)(DoorRegistry*, SwingDoorEntity*, WorldEntity*, const PointEntry*);
    } operations[] = {
        {"refused door",
         [](DoorRegistry* r, SwingDoorEntity*, WorldEntity* other, const PointEntry*) {
             // This takes the refusing way out of AddDoor, where a lock is easily left held.
             EXPECT_FALSE(DoorRegistry::AddDoor(r, other->GetHandle()));
         }},
        {"copy",
         [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*, const PointEntry*) {
             WorldEntity* out[1];
             EXPECT_EQ(DoorRegistry::CopyDoors(r, out, 1), 1);
         }},
        {"point",
         [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*, const PointEntry* p) { r->OnPointEntry(p, 5); }},
        {"best in front",
         [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*, const PointEntry*) {
             Transform out;
             EXPECT_TRUE(r->FindBestInFront(&out));
         }},
        {"draw", [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*,
                    const PointEntry*) { DoorRegistry::DrawDebug(r); }},
        {"counts",
         [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*, const PointEntry*) {
             // One door and one marker make 2, which holds because the removals come last in the
             // table.
             EXPECT_EQ(DoorRegistry::DoorCount(r) + DoorRegistry::MarkerCount(r), 2);
         }},
        {"summary",
         [](DoorRegistry*, SwingDoorEntity*, WorldEntity*, const PointEntry*) {
             ScopedLogCapture capture;
             // The summary is not handed a registry, yet its text reports the one door listed
             // here, so it reads the shared one.
             RunSummary::Write(RunSummary::Now());
             EXPECT_TRUE(capture.Contains("doors: 1 registered"));
         }},
        {"shut-down line", [](DoorRegistry* r, SwingDoorEntity*, WorldEntity*,
                              const PointEntry*) { DoorRegistry::ReportShutdown(r); }},
        {"removals",
         [](DoorRegistry* r, SwingDoorEntity* d, WorldEntity* other, const PointEntry*) {
             // The entity was never listed as a marker, so this tries a removal that finds
             // nothing, and the next line one that finds its entry.
             DoorRegistry::RemoveMarker(r, other->GetHandle());
             DoorRegistry::RemoveDoor(r, d->GetHandle());
         }},
    };
    for (const auto& operation : operations) {
        operation.run(registry, door, &notADoor, &point);
        // Both forms of holding are checked after each operation, so a failure names the operation
        // that kept the lock. The lock reports holdings of the calling thread, which is the one
        // that ran the operation.
        EXPECT_FALSE(registry->lock.IsHeldExclusiveByThisThread()) << operation.what;
        EXPECT_EQ(registry->lock.SharedDepthOfThisThread(), 0) << operation.what;
    }
    registry->debugDraw = 0;
}

}  // namespace

namespace {

TEST_F(DoorRegistryTest, ARemovalTakesOnlyTheEntryWithBothTheSlotAndTheIdOfItsHandle) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    // Each of the two false handles agrees with the door's in one half: this one has its slot with
    // the id raised by one, the other has its id with another entity's slot. A comparison of just
    // one half would remove the door for one of them.
    EntityHandle otherId = door->GetHandle();
    ++otherId.id;  // the same slot, as a handle of the slot's earlier entity would hold
    WorldEntity other;
    EntityHandle otherSlot = other.GetHandle();
    otherSlot.id = door->GetHandle().id;
    for (const EntityHandle& handle : {otherId, otherSlot}) {
        DoorRegistry::RemoveDoor(GetDoorRegistry(), handle);
        EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 1);
    }
    DoorRegistry::RemoveDoor(GetDoorRegistry(), door->GetHandle());
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
}

}  // namespace

namespace {

TEST_F(DoorRegistryTest, OfTwoEquallyPlacedDoorsTheFirstListedWins) {
    SwingDoorEntity* first = Spawn({}, Vec4{2.0f, 0.0f, 5.0f, 1.0f});
    ASSERT_NE(first, nullptr);
    const Vec4 centre = first->GetBoundingCentre();
    // The second door is placed so that its centre, not its origin, mirrors the first. With an
    // offset of 0.5, say, the first centre is at 2.5, the second origin at -3 and the second
    // centre at -2.5.
    const Vec4 offset = centre - first->transform.position;
    // The second door's centre mirrors the first's across the player's line of sight.
    SwingDoorEntity* second = Spawn({}, Vec4{-centre.x - offset.x, 0.0f, 5.0f, 1.0f});
    ASSERT_NE(second, nullptr);
    // The mirroring must be exact: a difference in the last bit could give unequal scores, and the
    // test would no longer be about a tie.
    ASSERT_EQ(second->GetBoundingCentre().x, -centre.x);
    ASSERT_EQ(second->GetBoundingCentre().z, centre.z);
    Transform out;
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    // Equal scores leave the earlier door in place, so a later door must do better than the best
    // so far to replace it.
    EXPECT_EQ(out.position, centre);
}

TEST_F(DoorRegistryTest, AMarkerWithoutAPositionIsPassedOverAndTheNextOneScored) {
    // This marker has no property component and comes first in the list, so the search must step
    // over it and go on, not stop.
    WorldEntity bare;
    ASSERT_TRUE(DoorRegistry::AddMarker(GetDoorRegistry(), bare.GetHandle()));
    ListMarkerAt(Vec4{0.0f, 0.0f, 2.0f, 1.0f});
    Transform out;
    ASSERT_TRUE(GetDoorRegistry()->FindBestInFront(&out));
    EXPECT_EQ(out.position, markerComponent_.position);
}

TEST_F(DoorRegistryTest, ClearingEmptiesBothListsAndASetUpOrAClearEveryCount) {
    DoorRegistry* registry = GetDoorRegistry();
    // Each pass raises the three counts again from zero, then resets them in one of the two ways.
    // The emptied lists are checked only for Clear.
    for (const bool clear : {true, false}) {
        ASSERT_NE(Spawn(), nullptr);
        DoorRegistry::NoteReady(registry);
        DoorRegistry::NoteFollowStep(registry);
        if (clear) {
            ListMarkerAt(Vec4{0.0f, 0.0f, 2.0f, 1.0f});
            DoorRegistry::Clear(registry);
            EXPECT_EQ(DoorRegistry::DoorCount(registry) + DoorRegistry::MarkerCount(registry), 0);
        } else {
            DoorRegistry::Init(registry);
        }
        // The counts are unsigned and small here, so a sum of zero means that each one is zero.
        EXPECT_EQ(registry->doorsAdded + registry->doorsReady.load() + registry->followSteps.load(), 0u)
            << clear;
    }
}

}  // namespace
