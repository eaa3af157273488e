/*
 * Checks how a requested location becomes one a character can reach, and the helpers around it:
 * clamping to an area, testing a wedge for blockers, leading a moving target and picking listed
 * points. The tests place characters through the group fixture, settle them, then call the
 * function and read its outputs. Nav regions, the area pool and the name registry are reached
 * through global calls, so what a test puts there affects later lookups until it is replaced or
 * taken out. The query count of the nav service is compared by difference, as it keeps running.
 */
#include "world/tracker/reachable_location.h"

#include <gtest/gtest.h>

#include "engine/actors/actor_state.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/world.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/character_data_record.h"
#include "tasks/list_reference.h"
#include "tasks/task_controller.h"
#include "world/tracker/tests/group_fixture.h"

namespace {

class ReachableLocationTest : public GroupFixture {
protected:
    // The floor's one region again, with the size value given.
    void RegionOfSize(uint32_t size) {
        // The reset drops the region already there; without it the new size would stand beside the
        // old one instead of replacing it. The new handle goes into the inherited region_, so that
        // it names the live region.
        NavRegions::Reset();
        NavRegion region{{0, -1, 0, 0}, {kFloor, 1, kFloor, 0}, nullptr, NavRegions::kAllObjects};
        region.sizeValue = size;
        region_ = NavRegions::Add(region);
    }
    uint64_t ServiceQueries() const { return NavQueryService::Get()->queries; }
};

TEST_F(ReachableLocationTest, ALocationInARegionOfSize32OrLessIsNeverKeptAsAsked) {
    struct Case {
        uint32_t size;
        uint8_t changed;
    };
    // 33 is the smallest size that lets a location stay as asked; 32 is the largest that does not,
    // and 0 is the bottom of the range.
    for (const Case& c : {Case{33, 0}, Case{32, 1}, Case{0, 1}}) {
        RegionOfSize(c.size);
        GroupCharacter* character = At<GroupCharacter>(4, 4);
        Settle();
        const NavLocation requested = LocationRef::FromPoint({8, 0, 8, 1});
        NavLocation out;
        // 9 is a result no case expects, here and for kind, so an output left unwritten fails the
        // check.
        uint8_t changed = 9;
        int32_t kind = 9;
        ASSERT_TRUE(ResolveReachableLocation(nullptr, character, requested, &out, &changed, nullptr, &kind))
            << c.size;
        EXPECT_EQ(changed, c.changed) << c.size;
        EXPECT_EQ(kind, 0) << c.size;
        // With size 32, changed is 1 although the position is still (8, 0, 8): the flag says the
        // location was searched again, not that it moved.
        EXPECT_EQ(out.position, requested.position)
            << "the nearest point to a point on the surface is itself";
        EXPECT_NE(NavLocation::FindNode(&out, 0), nullptr) << c.size;
    }
}

TEST_F(ReachableLocationTest, APointOutsideTheAreasTheCharacterStandsInIsSearchedAgain) {
    GroupCharacter* character = At<GroupCharacter>(4, 4);
    AreaHandle area;
    Transform place;
    Transform::InitIdentity(&place);
    place.position = {4, 0, 4, 1};
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 77, place, &area));
    // Around (4, 0, 4) the area spans 2 to 6 in x and z. The point (5, 5) is 1 off centre on each
    // axis and stays; (12, 12) is 8 off and must be searched again.
    AreaPool::Edit(GetAreaPool(), area)->halfExtents = {2, 2, 2, 0};
    ASSERT_TRUE(AreaAssignment::AssignArea(character, area));
    Settle();

    NavLocation out;
    uint8_t changed = 9;
    const NavLocation inside = LocationRef::FromPoint({5, 0, 5, 1});
    ASSERT_TRUE(ResolveReachableLocation(nullptr, character, inside, &out, &changed, nullptr, nullptr));
    EXPECT_EQ(changed, 0);
    const NavLocation outside = LocationRef::FromPoint({12, 0, 12, 1});
    // changed still holds the 0 of the call before, so a 1 here must have been written by this
    // call.
    ASSERT_TRUE(ResolveReachableLocation(nullptr, character, outside, &out, &changed, nullptr, nullptr));
    EXPECT_EQ(changed, 1);

    // The assignment goes before the area, so that no character is left assigned to an area the
    // pool has dropped.
    AreaAssignment::ClearAssignments();
    AreaPool::Remove(GetAreaPool(), area);
}

TEST_F(ReachableLocationTest, WithoutACharacterOnlyTheServiceIsAskedTwiceAndThenItFails) {
    const uint64_t before = ServiceQueries();
    NavLocation out;
    uint8_t changed = 0;
    EXPECT_FALSE(ResolveReachableLocation(nullptr, nullptr, LocationRef::At({60, 0, 60, 1}), &out, &changed,
                                          nullptr, nullptr));
    EXPECT_EQ(ServiceQueries(), before + 2) << "low first, then as high as wide";
    EXPECT_EQ(changed, 0);

    // Near the floor but above it: the higher search finds it.
    ASSERT_TRUE(ResolveReachableLocation(nullptr, nullptr, LocationRef::At({5, 3, 5, 1}), &out, &changed,
                                         nullptr, nullptr));
    // Two queries from the failed call and two from this one: the low search misses a point 3
    // above the floor, the high one drops it to height 0 with x and z kept.
    EXPECT_EQ(ServiceQueries(), before + 4);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(out.position, (Vec4{5, 0, 5, 1}));
    // On the floor: the first search is enough.
    ASSERT_TRUE(ResolveReachableLocation(nullptr, nullptr, LocationRef::At({6, 0.5f, 6, 1}), &out, nullptr,
                                         nullptr, nullptr));
    // Only one query more, since half a unit above the floor is within the low search. This call
    // also shows that the changed output may be null.
    EXPECT_EQ(ServiceQueries(), before + 5);
}

TEST_F(ReachableLocationTest, ACharacterOffTheSurfaceFindsNothingForALocationItCannotKeep) {
    GroupCharacter* character = At<GroupCharacter>(40, 40);
    Settle();
    // Size 0 rules out keeping the location as asked. The same request succeeded at this size for
    // a character at (4, 4), so the failure comes from where this one stands.
    RegionOfSize(0);
    NavLocation out;
    EXPECT_FALSE(ResolveReachableLocation(nullptr, character, LocationRef::FromPoint({8, 0, 8, 1}), &out,
                                          nullptr, nullptr, nullptr));
}

TEST_F(ReachableLocationTest, AreaClampsKeepAPointOnTheCircleAndMoveOneBeyondOntoIt) {
    Area area{};
    Transform::InitIdentity(&area.transform);
    area.halfExtents = {3, 1, 4, 0};  // a footprint of radius 5
    Vec4 out;
    // (3, 4) is exactly 5 from the centre, so the limit itself still counts as inside.
    EXPECT_TRUE(ClampToArea(nullptr, &area, {3, 0, 4, 1}, &out));
    EXPECT_EQ(out, (Vec4{3, 0, 4, 1}));
    // False means the point was moved, not that there is no result: (6, 8) is 10 from the centre
    // and is scaled by 5/10 to (3, 4).
    EXPECT_FALSE(ClampToArea(nullptr, &area, {6, 0, 8, 1}, &out));
    EXPECT_NEAR(out.x, 3.0f, 1.0e-5f);
    EXPECT_NEAR(out.z, 4.0f, 1.0e-5f);
    // Inside the circle but outside the box's margin: the box clamps it.
    EXPECT_FALSE(ClampToArea(nullptr, &area, {4.5f, 0, 0, 1}, &out));
    // 4.5 is less than the radius 5, so the circle lets it pass; the box then cuts x to its half
    // extent 3 plus HalfFactor.
    EXPECT_EQ(out, (Vec4{3.0f + HalfFactor, 0, 0, 1}));
    EXPECT_TRUE(ClampToArea(nullptr, nullptr, {40, 0, 0, 1}, &out)) << "an area that does not resolve";
    EXPECT_EQ(out, (Vec4{40, 0, 0, 1}));
}

TEST_F(ReachableLocationTest, AnEntityOnTheFacingLineBlocksTheWedgeToAnotherOffIt) {
    GroupCharacter* character = At<GroupCharacter>(10, 10);  // facing +z
    GroupCharacter* other = At<GroupCharacter>(12, 16);
    GroupCharacter* onLine = At<GroupCharacter>(10, 13);
    Settle();
    // The other is 2 to the side and 6 ahead; the blocker, 3 ahead on the facing line, lies on the
    // wedge's edge, and the edge counts. The moves below are made without another Settle, so the
    // test reads the transforms as they stand.
    EXPECT_FALSE(IsWedgeToEntityClear(nullptr, character, other));
    onLine->transform.position = {10, 0, 7, 1};  // behind the character
    EXPECT_TRUE(IsWedgeToEntityClear(nullptr, character, other));
    // An offset of (1, 7) is within the wedge's angle but about 7.07 away, while the other is
    // about 6.32 away, so it is too far to block.
    onLine->transform.position = {11, 0, 17, 1};  // beyond the other
    EXPECT_TRUE(IsWedgeToEntityClear(nullptr, character, other));
    onLine->transform.position = {9, 0, 13, 1};  // on the far side of the facing
    EXPECT_TRUE(IsWedgeToEntityClear(nullptr, character, other));
    onLine->transform.position = {10, 0, 13, 1};
    // The blocker is back where it blocked before, but with the other straight ahead the wedge has
    // no width and counts as clear.
    other->transform.position = {10, 0, 16, 1};  // the other on the line itself
    EXPECT_TRUE(IsWedgeToEntityClear(nullptr, character, other));
    // A missing entity on either side gives false, the same answer as a blocked wedge.
    EXPECT_FALSE(IsWedgeToEntityClear(nullptr, nullptr, other));
    EXPECT_FALSE(IsWedgeToEntityClear(nullptr, character, nullptr));
}

TEST_F(ReachableLocationTest, TheLateralLeadFollowsTheTargetsMotionAcrossTheLine) {
    GroupCharacter* pursuer = At<GroupCharacter>(10, 2);
    GroupCharacter* target = At<GroupCharacter>(10, 12);
    // The line from pursuer to target runs along z, so motion along x is wholly lateral and the
    // target's x grows by 1 times LeadMaxTime.
    target->motion = {1, 0, 0, 0};
    Settle();
    Vec4 out;
    PredictLateralLead(nullptr, &out, pursuer, target, 1.0f);
    EXPECT_NEAR(out.x, 10.0f + LeadMaxTime, 1.0e-4f) << "a slow pursuer: the longest lead";
    EXPECT_NEAR(out.z, 12.0f, 1.0e-4f);

    target->motion = {0, 0, 1, 0};  // along the line: no lateral lead
    PredictLateralLead(nullptr, &out, pursuer, target, 1.0f);
    EXPECT_EQ(out, target->transform.position);

    target->motion = {1, 0, 0, 0};
    // With both at one spot the line has no direction to split the motion by; the answer must
    // still be the plain position, with no lead.
    target->transform.position = pursuer->transform.position;  // the whole motion counts as along
    PredictLateralLead(nullptr, &out, pursuer, target, 1.0f);
    EXPECT_EQ(out, pursuer->transform.position);
    EXPECT_EQ(*PredictLateralLead(nullptr, &out, nullptr, target, 1.0f), (Vec4{}));
}

// A reference whose contact point the test places, remembering the agent height it was asked for.
class PlacedReference : public ListReference {
public:
    Vec4* GetContactPoint(Vec4* out, float agentHeight) const override {
        askedHeight = agentHeight;
        *out = contact;
        return out;
    }
    Vec4 contact{};
    // Mutable because the overridden method is const; -1 shows that no height has been asked for
    // yet.
    mutable float askedHeight = -1.0f;
};

// Builds the whole chain the choice depends on: the character tracks an actor whose attached state
// gives its location, and the character's task controller leads to a data record whose key names
// the point list in the registry. Break one link and nothing can be chosen.
class ListedPointsTest : public ReachableLocationTest {
protected:
    static constexpr uint64_t kListKey = 0x5117ed5e7ab1e001;
    // No list entry has kind -1, so a slot that still shows it was not written.
    static constexpr ListedPoint kUntouched{-1, 0};

    void SetUp() override {
        ReachableLocationTest::SetUp();
        character_ = At<GroupCharacter>(0, 0);
        character_->pace.agentHeight = 1.75f;
        tracked_ = At<GroupCharacter>(20, 20);
        Pursue(character_, tracked_);
        tracked_->attachedState = &state_;
        character_->taskController->dataRecord = &record_;
        NameRegistry::Register(kListKey, &list_);
    }
    // The registry and both characters point at members of this test object, so these links are
    // cut first, and the base teardown runs last, while the characters can still be written to.
    void TearDown() override {
        NameRegistry::Unregister(kListKey);
        character_->taskController->dataRecord = nullptr;
        tracked_->attachedState = nullptr;
        ReachableLocationTest::TearDown();
    }
    // The slots chosen with the tracked actor standing at `at` and the reference rising `rise`
    // above its end point.
    bool Classify(const Vec4& at, float rise = 0.0f) {
        state_.locationTransform.position = at;
        // The rise is the reference's height less that of its end point: at height 4 with a rise
        // of 1, the end point is at 3.
        reference_.endPoint = reference_.transform.position - Vec4{0, rise, 0, 0};
        for (ListedPoint& slot : slots_) slot = kUntouched;
        return ClassifyListedPoints(nullptr, character_, &reference_, slots_);
    }

    // Kind 0 twice (the later one stands), kinds 1 and 2, and a kind no slot takes; the last
    // entry lies past the list's count.
    ListedPoint entries_[6] = {{0, 10}, {1, 11}, {2, 12}, {0, 13}, {5, 99}, {0, 77}};
    // The count is 5 for six entries. Reading one too far would show, because the later entry of a
    // kind stands and slot 0 would get 77 instead of 13.
    ListedPointList list_{5, entries_};
    CharacterDataRecord record_{kListKey};
    ActorState state_;
    PlacedReference reference_;
    ListedPoint slots_[kListedPointSlots];
    GroupCharacter* character_ = nullptr;
    GroupCharacter* tracked_ = nullptr;
};

TEST_F(ListedPointsTest, EachKindIsChosenByWhereTheTrackedActorStandsFromTheContactPoint) {
    // Contact point and reference position differ on purpose: the actor's distance is taken from
    // the first, the rise from the second.
    reference_.contact = {3, 1, 3, 1};
    reference_.transform.position = {9, 4, 9, 1};
    struct Case {
        const char* what;
        Vec4 offset;  // from the contact point
        float rise;
        uint64_t slot0, slot1, slot2;  // 0: untouched
    };
    // Distance and height limits are strict: exactly 2 or 10 away, or exactly at kind 1's height,
    // chooses nothing. The rise limit includes its end, so ListMaxRise passes and 0.01 more fails.
    // The offsets have w 0, which leaves the contact point's w at 1.
    const Case cases[] = {
        {"near and level", {1, 0, 1, 0}, 0.0f, 13, 0, 0},
        {"near but half a metre up", {1, ListKind0Height, 0, 0}, 0.0f, 0, 0, 0},
        {"just inside kind 0's reach", {1.99f, 0, 0, 0}, 0.0f, 13, 0, 0},
        {"exactly at kind 0's reach", {2, 0, 0, 0}, 0.0f, 0, 0, 0},
        {"exactly kind 1's height above", {0, ListKind1Height, 0, 0}, 0.0f, 0, 0, 0},
        {"well above, within reach", {0, 2, 0, 0}, 0.0f, 0, 11, 0},
        {"well above on a rising reference", {0, 2, 0, 0}, ListMaxRise + 0.01f, 0, 0, 0},
        {"well above but out of reach", {4.9f, 2, 0, 0}, 0.0f, 0, 0, 0},
        {"far, the reference rising the most it may", {11, 0, 0, 0}, ListMaxRise, 0, 0, 12},
        {"far on a rising reference", {11, 0, 0, 0}, 1.0f, 0, 0, 0},
        {"exactly at kind 2's distance", {10, 0, 0, 0}, 0.0f, 0, 0, 0},
        {"between the bands", {3, 0, 0, 0}, 0.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const bool any = Classify(reference_.contact + c.offset, c.rise);
        EXPECT_EQ(any, c.slot0 != 0 || c.slot1 != 0 || c.slot2 != 0) << c.what;
        const uint64_t want[kListedPointSlots] = {c.slot0, c.slot1, c.slot2};
        for (int32_t k = 0; k < kListedPointSlots; ++k) {
            // 0 can stand for untouched because no list entry has the value 0.
            if (want[k] == 0) {
                EXPECT_EQ(slots_[k].kind, -1) << c.what << ", slot " << k;
                continue;
            }
            EXPECT_EQ(slots_[k].kind, k) << c.what << ", slot " << k;
            EXPECT_EQ(slots_[k].value, want[k]) << c.what << ", slot " << k;
        }
    }
    EXPECT_EQ(reference_.askedHeight, 1.75f) << "the contact point is asked for the character's agent";
}

TEST_F(ListedPointsTest, NothingIsChosenWithoutATrackedActorStateOrAPointList) {
    const Vec4 near = reference_.contact + Vec4{1, 0, 0, 0};
    // Shows first that the full chain chooses a point. Each check below breaks one link and mends
    // it before the next, so a false answer can be laid to that link alone.
    ASSERT_TRUE(Classify(near));

    AttachedStateB other;
    tracked_->attachedState = &other;
    EXPECT_FALSE(Classify(near)) << "the tracked entity's state is no actor's";
    tracked_->attachedState = &state_;

    character_->eventTracker->tracked = EntityHandle{};
    EXPECT_FALSE(Classify(near)) << "nothing tracked";
    character_->eventTracker->tracked = tracked_->GetHandle();

    NameRegistry::Unregister(kListKey);
    EXPECT_FALSE(Classify(near)) << "the list key names no list";
    NameRegistry::Register(kListKey, &list_);

    character_->taskController->dataRecord = nullptr;
    EXPECT_FALSE(Classify(near)) << "no data record";
    // A call that gives up early leaves the slots as it found them.
    EXPECT_EQ(slots_[0].kind, -1);
}

}  // namespace
