/*
 * Checks the queries a character makes about what it tracks: which of sixteen sectors around it to
 * stand in, which distance band to keep, and which group result, lane or handle applies. The
 * fixture places a member at (10, 4) that pursues a target at (10, 10), and keeps one group result
 * that tests edit and push onto the tracker's ring again before they query. Queries pick the
 * newest entry for the tracked entity. Within a test, later expectations rest on state left by
 * earlier steps, so statements cannot be reordered freely.
 */
#include "world/tracker/tracker_queries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "character/variants/character_variants.h"
#include "engine/actors/actor_settings.h"
#include "engine/actors/actor_state.h"
#include "engine/actors/held_item.h"
#include "engine/actors/secondary_actor.h"
#include "knowledge/actor_coordinator.h"
#include "world/tracker/tests/pursuit_fixture.h"

namespace {

// A character whose held item the test sets.
class Holder : public Character {
public:
    void* GetHeldItem() const override { return item; }
    // Null means empty-handed. The holder does not own the item; tests point it at a local.
    HeldItem* item = nullptr;
};

// A character with no tracker of its own whose fallback names an entity that may have died.
class FallbackTracker : public Character {
public:
    // The answer is written through out, and the same pointer comes back so that callers can
    // dereference the call directly.
    EntityHandle* GetFallbackTrackedHandle(EntityHandle* out) const override {
        *out = fallback;
        return out;
    }
    // Kept as a handle rather than a pointer, so that it can go on naming an entity whose slot was
    // released and simply stop resolving.
    EntityHandle fallback;
};

// Gives a unit vector on the floor, turned from +z towards +x. With sectors of 22.5 degrees,
// sector 0 lies at +z, 4 at +x, 8 at -z and 12 at -x.
Vec4 AtAngle(float radians) {
    return {std::sin(radians), 0.0f, std::cos(radians), 0.0f};
}

TEST(SectorIndexTest, RoundedSectorsTieToEvenAndTruncatedOnesSurviveOddDirections) {
    struct Case {
        const char* what;
        Vec4 direction;
        int32_t rounded;
        int32_t truncated;
    };
    // Directions with negative x continue the count past 8. Turned back by 0.8 of a sector, the
    // angle is 15.2 sectors and gives 15; turned back by 0.2 it is 15.8, which rounds to 16 and
    // must wrap to 0. The truncated form gives 1 for 0.51 of a sector, so it too switches at the
    // half and not at the whole sector.
    const Case cases[] = {
        {"along the axis", {0, 0, 1, 0}, 0, 0},
        {"a quarter turn one way", {1, 0, 0, 0}, 4, 4},
        {"a quarter turn the other way", {-1, 0, 0, 0}, 12, 12},
        {"the opposite of the axis", {0, 0, -1, 0}, 8, 8},
        {"just short of half a sector", AtAngle(SectorAngle * 0.49f), 0, 0},
        {"just past half a sector", AtAngle(SectorAngle * 0.51f), 1, 1},
        {"just below the axis the other way", AtAngle(-SectorAngle * 0.2f), 0, 0},
        {"fifteen and a bit", AtAngle(-SectorAngle * 0.8f), 15, 15},
        {"no length", {0, 0, 0, 0}, 0, 0},
        // A unit vector whose dot product with the axis rounds past 1 in floats.
        {"longer than a unit by a rounding", {0, 0, 1.0000001f, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SectorIndexRounded(c.direction), c.rounded);
        EXPECT_EQ(SectorIndexOf(c.direction), c.truncated);
    }
    // A direction exactly between two sectors goes to the even one: 0.5 to 0, 1.5 to 2, 2.5 to 2.
    for (const auto& [ratio, sector] : {std::pair{0.5f, 0}, std::pair{1.5f, 2}, std::pair{2.5f, 2}}) {
        const Vec4 d = AtAngle(ratio * SectorAngle);
        // Repeats the angle computation in floats to see whether the ratio survives sin, cos and
        // acos. If 1.5 came back as slightly less, rounding would correctly give 1, and expecting
        // 2 would be wrong.
        const float computed = std::acos(std::clamp(d.z, -1.0f, 1.0f)) / SectorAngle;
        if (computed != ratio) continue;  // only an exact tie says anything about ties
        EXPECT_EQ(SectorIndexRounded(d), sector) << ratio;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the range is pinned for NaN, not a particular sector: the result has to stay a valid
    // index into the sixteen sectors.
    EXPECT_GE(SectorIndexOf({nan, 0, nan, 0}), 0);
    EXPECT_LT(SectorIndexOf({nan, 0, nan, 0}), 16);
}

// Adds a prepared group result to the pursuit fixture, along with helpers that edit and push it.
// Its sectors have distinct directions, which is what lets Chosen turn a direction back into an
// index.
class TrackerQueriesTest : public PursuitFixture {
protected:
    void SetUp() override {
        PursuitFixture::SetUp();
        // Settings records are reached through static calls, not through the fixture, so they are
        // cleared before and after each test to keep one test's records from reaching the next.
        ActorSettings::Reset();
        member_ = At(10, 4);
        target_ = At(10, 10);
        Pursue(member_, target_);
        // Two bands with different numbers, so that a test can tell which was read: placement mode
        // 2 answers with the first (kind 5, 1 to 4) and mode 3 with the second (kind 6, 7 to 9).
        ActorSettings::Set(member_, {{5, 1.0f, 4.0f}, {6, 7.0f, 9.0f}});
        group_.target = target_->GetHandle();
        // Points along +x, whereas the line from target to member runs along -z. An axis read from
        // the group therefore cannot be mistaken for one worked out from the positions.
        group_.axis = {1, 0, 0, 0};
        for (int32_t i = 0; i < 16; ++i) {
            group_.sectors[i].direction = AtAngle(i * SectorAngle);
            group_.sectors[i].clearance = 0.0f;
        }
    }
    void TearDown() override {
        ActorSettings::Reset();
        PursuitFixture::TearDown();
    }
    void PushGroup() { ResultRing<TargetGroupResult>::Push(&tracker_->groupResults, group_); }
    // The member's sector comes from its assignment.
    void Assign(int32_t sector) {
        group_.assignments[0].member = member_->GetHandle();
        group_.assignments[0].sector = sector;
    }
    // Sector whose direction the search picked, or -1.
    int32_t Chosen() {
        // Pushed on every call, so the newest result holds whatever the test changed in the group
        // since the previous search.
        PushGroup();
        Vec4 direction;
        if (!ChooseSectorDirectionLocked(tracker_.get(), member_->GetHandle(), &direction, nullptr))
            return -1;
        // Exact comparison is enough, because the search is expected to hand back a sector's
        // stored direction unchanged.
        for (int32_t i = 0; i < 16; ++i)
            if (group_.sectors[i].direction == direction) return i;
        // A direction that matches no sector gets its own value, so that it is not confused with
        // -1, a search that found nothing.
        return -2;
    }
    void SetPlacement(uint8_t bandMode) {
        // Each call adds another record and moves the member's index to it; earlier records stay
        // in the table.
        member_->indexedRecordIndex = PlacementTable::AddRecord({0, bandMode, 0});
    }

    Character* member_ = nullptr;
    Character* target_ = nullptr;
    TargetGroupResult group_;
};

TEST_F(TrackerQueriesTest, TheBandFollowsThePlacementsModeAndTheTrackedActorsItem) {
    // Filled with nines so that a field the query fails to write shows up in the comparisons.
    DistanceBand band{9, 9.0f, 9.0f};
    // The fixture's member has a placement record of mode 0: the band is left as zeroed.
    EXPECT_EQ(GetCharacterDistanceBand(nullptr, &band, member_)->kind, 0u);
    // An index of -1 stands for no placement record. That is a different case from a record of
    // mode 0: it answers kind 3 with a band starting at 0, whose far end depends on whether
    // something is tracked.
    member_->indexedRecordIndex = -1;
    GetCharacterDistanceBand(nullptr, &band, member_);
    EXPECT_EQ(band.kind, 3u);
    EXPECT_EQ(band.nearDistance, 0.0f);
    EXPECT_EQ(band.farDistance, BandFarWithActor) << "a character answers as an actor";
    member_->eventTracker = nullptr;
    GetCharacterDistanceBand(nullptr, &band, member_);
    EXPECT_EQ(band.farDistance, BandFarDefault);
    // Gives the member a tracker again. It is also the last one the fixture made, which is why the
    // back of trackers_ can be redirected to the holder further down.
    Pursue(member_, target_);

    struct Mode {
        uint8_t bandMode;
        uint8_t moveFlags;
        DistanceBand expected;
    };
    // Mode 1 is the fixed band, with both ends equal, and the move flag turns both into 0. Modes 2
    // and 3 copy the two settings bands, and mode 4 yields a zeroed band.
    for (const Mode& m :
         {Mode{1, 0, {3, BandFixed, BandFixed}}, Mode{1, Character::kFixedBandZero, {3, 0, 0}},
          Mode{2, 0, {5, 1.0f, 4.0f}}, Mode{3, 0, {6, 7.0f, 9.0f}}, Mode{4, 0, {0, 0, 0}}}) {
        SetPlacement(m.bandMode);
        member_->moveFlags = m.moveFlags;
        band = {9, 9.0f, 9.0f};
        GetCharacterDistanceBand(nullptr, &band, member_);
        EXPECT_EQ(band.kind, m.expected.kind) << int(m.bandMode);
        EXPECT_EQ(band.nearDistance, m.expected.nearDistance) << int(m.bandMode);
        EXPECT_EQ(band.farDistance, m.expected.farDistance) << int(m.bandMode);
    }
    member_->moveFlags = 0;

    // An item of the tracked actor raises the band: its flag, or else its being active.
    HeldItemDefinition raising{};
    raising.flags = kItemRaisesBand;
    HeldItem item{};
    item.definition = &raising;
    Holder* holder = Spawn<Holder>(12);
    holder->item = &item;
    // The item that counts is the one held by the tracked actor, not by the member asking, so the
    // tracker is pointed at the holder.
    trackers_.back()->tracked = holder->GetHandle();
    SetPlacement(2);
    GetCharacterDistanceBand(nullptr, &band, member_);
    EXPECT_EQ(band.nearDistance, BandItemNearA);
    EXPECT_EQ(band.farDistance, BandItemFarA);
    HeldItemDefinition plain{};
    // With neither the flag nor the active state, the settings band comes through untouched, so
    // the far distance is again 4.0.
    item.definition = &plain;
    GetCharacterDistanceBand(nullptr, &band, member_);
    EXPECT_EQ(band.farDistance, 4.0f) << "a plain item that is not active";
    item.active = 1;
    GetCharacterDistanceBand(nullptr, &band, member_);
    EXPECT_EQ(band.nearDistance, BandItemNearB);
    EXPECT_EQ(band.farDistance, BandItemFarB);

    // Without a settings record the whole band is written, kind included.
    Character* bare = At(1, 1);
    band = {9, 9.0f, 9.0f};
    GetCharacterDistanceBand(nullptr, &band, bare);
    EXPECT_EQ(band.kind, 0u);
    EXPECT_EQ(band.farDistance, 0.0f);
    GetCharacterDistanceBand(nullptr, &band, nullptr);
    EXPECT_EQ(band.kind, 0u);
    EXPECT_EQ(GetCharacterDistanceBandA(nullptr, &band, bare)->farDistance, 0.0f);
    // The A and B forms read the settings bands themselves, without going through the placement
    // mode: the member is in mode 2, yet B answers with the second band's 9.0.
    EXPECT_EQ(GetCharacterDistanceBandB(nullptr, &band, member_)->farDistance, 9.0f);
    EXPECT_EQ(GetCharacterDistanceBandA(nullptr, &band, member_)->kind, 5u);
    EXPECT_EQ(GetActorSettingsRecord(nullptr, bare), nullptr);
}

TEST_F(TrackerQueriesTest, AFlaggedVariantKeepsATenthInTheFixedBandAndASecondaryActorIsRefreshed) {
    CharacterVariantE* variant = Spawn<CharacterVariantE>(3);
    VariantRequiredEntry entry;
    entry.flags = 0x02;
    variant->requiredEntry = &entry;
    // An empty settings record, so that mode 2 reads zeros and any 0.1 must come from the fixed
    // band's handling of the flag.
    ActorSettings::Set(variant, {});
    variant->indexedRecordIndex = PlacementTable::AddRecord({0, 1, 0});
    DistanceBand band;
    GetCharacterDistanceBand(nullptr, &band, variant);
    EXPECT_FLOAT_EQ(band.nearDistance, 0.1f);
    EXPECT_FLOAT_EQ(band.farDistance, 0.1f);
    variant->indexedRecordIndex = PlacementTable::AddRecord({0, 2, 0});
    GetCharacterDistanceBand(nullptr, &band, variant);
    EXPECT_EQ(band.farDistance, 0.0f) << "only the fixed band";
    variant->indexedRecordIndex = PlacementTable::AddRecord({0, 1, 0});
    entry.flags = 0;
    GetCharacterDistanceBand(nullptr, &band, variant);
    EXPECT_EQ(band.farDistance, BandFixed);

    auto mount = std::make_unique<SecondaryActor>();
    EventTracker tracker;
    // The tracker now names a secondary actor. A single band query must refresh its status exactly
    // once.
    tracker.tracked = mount->GetHandle();
    variant->eventTracker = &tracker;
    GetCharacterDistanceBand(nullptr, &band, variant);
    EXPECT_EQ(mount->status.refreshCount, 1u);
    // The tracker and the entry are locals of this test while the variant belongs to the fixture,
    // so both pointers are dropped before the body returns.
    variant->eventTracker = nullptr;
    variant->requiredEntry = nullptr;
}

TEST_F(TrackerQueriesTest, TheSectorSearchWidensOnRisingClearance) {
    // The search starts at the assigned sector, which is taken at or above the requirement.
    // Otherwise it steps up and down in turn, and a side goes on only while clearance does not
    // fall. A sector reached by stepping must exceed the requirement.
    Assign(3);
    SetPlacement(2);  // near 1.0: a sector needs more than 0.75
    group_.sectors[3].clearance = 0.75f;
    EXPECT_EQ(Chosen(), 3) << "the start sector at exactly the requirement";

    group_.sectors[3].clearance = 0.5f;
    for (int32_t i = 0; i < 16; ++i)
        if (i != 3) group_.sectors[i].clearance = 0.5f;
    EXPECT_EQ(Chosen(), -1) << "equal clearances: both sides run round until they meet the start";

    group_.sectors[4].clearance = 0.6f;
    group_.sectors[5].clearance = 0.75f;  // exactly the requirement: not taken
    group_.sectors[6].clearance = 2.0f;
    // Going up from 3 the clearances are 0.5, 0.6, 0.75 and 2.0. Sector 5 only equals the
    // requirement, so the third step takes sector 6, while three steps down have met nothing but
    // 0.5.
    EXPECT_EQ(Chosen(), 6);
    group_.sectors[2].clearance = 1.0f;
    EXPECT_EQ(Chosen(), 2) << "down finds one first, up still rising";
    group_.sectors[2].clearance = 0.5f;
    group_.sectors[5].clearance = 0.4f;  // up falls: that side ends before sector 6
    group_.sectors[7].clearance = 0.4f;  // and so does down, the long way round
    // Up ends at the drop from 0.6 to 0.4. Down passes 2, 1, 0, 15 and on to 8 at a level 0.5,
    // then ends at sector 7. Were sector 7 still 0.5, that side would go on to sector 6 and take
    // it.
    EXPECT_EQ(Chosen(), -1);

    // A down neighbour at exactly the requirement is not taken either.
    for (GroupSector& s : group_.sectors) s.clearance = 0.5f;
    group_.sectors[2].clearance = 0.75f;
    group_.sectors[1].clearance = 0.76f;
    EXPECT_EQ(Chosen(), 1);

    // Sector 15 searching up wraps to 0; sector 0 searching down wraps to 15.
    for (GroupSector& s : group_.sectors) s.clearance = 0.5f;
    Assign(15);
    group_.sectors[0].clearance = 1.0f;
    EXPECT_EQ(Chosen(), 0);
    group_.sectors[0].clearance = 0.5f;
    Assign(0);
    group_.sectors[15].clearance = 1.0f;
    EXPECT_EQ(Chosen(), 15);
}

TEST_F(TrackerQueriesTest, TheStartSectorComesFromTheSideStepTheAssignmentOrThePursuitPath) {
    SetPlacement(2);
    // Every sector clears the 0.75 requirement, so the search ends where it starts and Chosen
    // reports the start sector itself.
    for (GroupSector& s : group_.sectors) s.clearance = 5.0f;
    EXPECT_EQ(Chosen(), -1) << "no assignment and no pursuit result";

    PursuitResult result;
    result.pursuer = member_->GetHandle();
    result.target = target_->GetHandle();
    result.flags = PursuitResult::kComputedFlag;
    result.path.flags = PathObject::kProducedFlag;
    result.path.count = 2;
    result.path.points[0] = {10, 0, 0, 1};
    result.path.points[1] = {10, 0, -1, 1};  // arrives heading -z: the member stands at +z, sector 0
    ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, result);
    // Each source added from here on outranks the one before: the pursuit path gives 0, the
    // assignment overrides it with 5, and an active side step towards +x overrides that with 4.
    EXPECT_EQ(Chosen(), 0);
    Assign(5);
    EXPECT_EQ(Chosen(), 5);
    member_->steerFlags = Character::kSideStepActive;
    member_->steerDirection = {1, 0, 0, 0};
    EXPECT_EQ(Chosen(), 4);
    member_->steerFlags = 0;

    // The angle from the group's axis (+x) to sector 5's direction, in degrees.
    PushGroup();
    Vec4 direction;
    float angle = 0.0f;
    ASSERT_TRUE(ChooseSectorDirection(tracker_.get(), member_->GetHandle(), &direction, &angle));
    // Sector 5 lies at 112.5 degrees and the group's axis at 90, which leaves 22.5.
    EXPECT_NEAR(angle, 5 * 22.5f - 90.0f, 1e-3f);

    // What keeps a member out of the sectors: its type, or an item that says so or is of kind 20.
    HeldItemDefinition apart{};
    apart.flags = kItemKeepsOutOfSectors;
    HeldItem item{};
    item.definition = &apart;
    Holder* holder = At<Holder>(9, 5);
    Pursue(holder, target_);
    group_.assignments[1] = {holder->GetHandle(), {}, 0.0f, 5, 0};
    PushGroup();
    holder->indexedRecordIndex = PlacementTable::AddRecord({0, 2, 0});
    // An empty settings record makes the near distance 0, so clearance cannot be what refuses the
    // holder below.
    ActorSettings::Set(holder, {});
    // Both outputs may be null when the caller only wants to know whether a sector exists.
    EXPECT_TRUE(ChooseSectorDirection(tracker_.get(), holder->GetHandle(), nullptr, nullptr))
        << "empty-handed";
    holder->item = &item;
    EXPECT_FALSE(ChooseSectorDirection(tracker_.get(), holder->GetHandle(), nullptr, nullptr));
    apart.flags = 0;
    EXPECT_TRUE(ChooseSectorDirection(tracker_.get(), holder->GetHandle(), nullptr, nullptr))
        << "an item that does not say so";
    holder->item = nullptr;

    CharacterProfileRecord profile{};
    profile.flags = 0x80;
    member_->typeRef.profile = &profile;
    EXPECT_EQ(Chosen(), -1);
    // The profile is a local, so the member must let go of it; clearing it also undoes the
    // exclusion.
    member_->typeRef.profile = nullptr;
    EXPECT_FALSE(ChooseSectorDirection(tracker_.get(), target_->GetHandle(), nullptr, nullptr))
        << "the target is after nothing";
}

TEST_F(TrackerQueriesTest, ChooseSectorForDirectionTakesTheStartAtExactlyTheRequirement) {
    // Here the caller passes both the starting direction and the required clearance, so neither an
    // assignment nor a placement mode is set up.
    for (GroupSector& s : group_.sectors) s.clearance = 1.0f;
    group_.sectors[6].clearance = 2.0f;
    group_.sectors[14].clearance = 3.0f;
    Vec4 out;
    EXPECT_FALSE(
        ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.0f))
        << "a live target without a group result";
    PushGroup();
    ASSERT_TRUE(
        ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.0f));
    EXPECT_EQ(out, group_.sectors[4].direction);
    ASSERT_TRUE(
        ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.5f));
    EXPECT_EQ(out, group_.sectors[6].direction) << "a neighbour at exactly 1.0 is not taken";
    ASSERT_TRUE(ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(0), &out, 1.5f));
    EXPECT_EQ(out, group_.sectors[14].direction) << "down from 0 wraps to 15, then 14";
    // Sector 14 has exactly 3.0, which is not above the requirement. Down ends at the fall to 13
    // and up at the fall from 6 to 7, so nothing is found.
    EXPECT_FALSE(ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(0), &out, 3.0f));
    // The group result of a target that died says nothing, even to a character whose fallback
    // still names it.
    FallbackTracker* lost = At<FallbackTracker>(12, 4);
    lost->fallback = target_->GetHandle();
    ASSERT_TRUE(
        ChooseSectorForDirection(tracker_.get(), lost->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.0f));
    // Releasing the slot makes the handle stop resolving while the group result stays in the ring.
    // The refusals below must therefore come from checking the target, not from a missing result.
    HandleSlot::Release(target_->handleSlot);
    EXPECT_FALSE(
        ChooseSectorForDirection(tracker_.get(), member_->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.0f));
    EXPECT_FALSE(
        ChooseSectorForDirection(tracker_.get(), lost->GetHandle(), AtAngle(4 * SectorAngle), &out, 1.0f));
}

TEST_F(TrackerQueriesTest, TheGroupsAxisGroundAndSlotsAreThoseOfTheTrackedEntitysNewestResult) {
    Vec4 axis;
    ASSERT_TRUE(GetGroupAxisLocked(tracker_.get(), member_->GetHandle(), &axis));
    EXPECT_EQ(axis, (Vec4{0, 0, -1, 0})) << "no group: from the tracked entity to the member";
    NavLocation ground;
    EXPECT_FALSE(GetGroupGroundLocationLocked(tracker_.get(), member_->GetHandle(), &ground));

    group_.groundLocation = LocationRef::At({1, 2, 3, 1});
    // Slots are looked up by member handle among the candidates. The entry sits at index 1 and has
    // sector -1, so neither the first place nor an assigned sector is needed.
    group_.candidates[1] = {member_->GetHandle(), {0, 0, 1, 0}, 33.0f, -1, 0};
    PushGroup();
    TargetGroupResult other;
    other.target = member_->GetHandle();
    // This result is newer but concerns another target. A lookup that took the newest entry
    // without comparing targets would return its axis instead.
    ResultRing<TargetGroupResult>::Push(&tracker_->groupResults, other);
    ASSERT_TRUE(GetGroupAxis(tracker_.get(), member_->GetHandle(), &axis));
    EXPECT_EQ(axis, group_.axis);
    ASSERT_TRUE(GetGroupGroundLocation(tracker_.get(), member_->GetHandle(), &ground));
    EXPECT_EQ(ground.position, (Vec4{1, 2, 3, 1}));
    Vec4 direction;
    float angle = 0.0f;
    ASSERT_TRUE(GetMemberSlotDirectionLocked(tracker_.get(), member_->GetHandle(), &direction, &angle));
    EXPECT_EQ(angle, 33.0f);
    EXPECT_EQ(direction, (Vec4{0, 0, 1, 0}));
    EXPECT_FALSE(GetMemberSlotDirection(tracker_.get(), target_->GetHandle(), &direction, &angle));
    EXPECT_FALSE(GetGroupAxis(tracker_.get(), EntityHandle{}, &axis));
    EXPECT_FALSE(GetGroupGroundLocation(tracker_.get(), EntityHandle{}, &ground));
    EXPECT_EQ(FindGroupResult(tracker_.get(), target_->GetHandle())->axis, group_.axis);
}

TEST_F(TrackerQueriesTest, LinesLanesTheBoundHandleAndTheSmallTests) {
    // The lines belong to ids 0, 5 and 77, and each start's x is its index. Null skips id 0 and
    // leaves x = 1 and 2; the member skips its own id 5 and leaves 0 and 2.
    member_->scriptId = 5;
    tracker_->engagementCount = 3;
    tracker_->engagementIds[0] = 0;
    tracker_->engagementIds[1] = 5;
    tracker_->engagementIds[2] = 77;
    for (uint32_t i = 0; i < 3; ++i) tracker_->engagementLines[i].from = {static_cast<float>(i), 0, 0, 1};
    EngagementLine lines[4];
    EXPECT_EQ(CopyEngagementLines(tracker_.get(), lines, 4, nullptr), 2u)
        << "null leaves out the lines of id 0";
    EXPECT_EQ(lines[0].from.x, 1.0f);
    EXPECT_EQ(CopyEngagementLines(tracker_.get(), lines, 4, member_), 2u);
    EXPECT_EQ(lines[0].from.x, 0.0f);
    EXPECT_EQ(CopyEngagementLines(tracker_.get(), lines, 1, member_), 1u) << "no more than the capacity";

    tracker_->aimLaneCount = 1;
    // The lane runs along x from 0 to 10 with radius 0.5. A segment starting 1.4 away is inside
    // the margin plus radius of 1.5, while one at exactly 1.5 is not.
    tracker_->aimLanes[0] = {target_->GetHandle(), 0.5f, {0, 0, 0, 1}, {10, 0, 0, 1}};
    EXPECT_TRUE(
        IsSegmentNearAimLane(tracker_.get(), 1.0f, {5, 0, 1.4f, 1}, {5, 0, 9, 1}, member_->GetHandle()));
    EXPECT_FALSE(
        IsSegmentNearAimLane(tracker_.get(), 1.0f, {5, 0, 1.5f, 1}, {5, 0, 9, 1}, member_->GetHandle()))
        << "margin and radius exactly the distance";
    EXPECT_FALSE(
        IsSegmentNearAimLane(tracker_.get(), 1.0f, {5, 0, 1.4f, 1}, {5, 0, 9, 1}, target_->GetHandle()))
        << "the excluded character's lane";

    EntityHandle bound;
    tracker_->boundObjectHandle = member_->GetHandle();
    EXPECT_EQ(*GetBoundObjectHandleIfActive(tracker_.get(), &bound), member_->GetHandle());
    SnapshotOf(member_)->flags = CharacterSnapshot::kOutOfUseFlag;
    EXPECT_FALSE(GetBoundObjectHandleIfActive(tracker_.get(), &bound)->IsSet());
    // Back in use, so that the empty answer after the clear comes from the clear and not from the
    // flag.
    SnapshotOf(member_)->flags = 0;
    EXPECT_EQ(ClearBoundObjectHandle(tracker_.get()), 0);
    EXPECT_FALSE(GetBoundObjectHandleIfActive(tracker_.get(), &bound)->IsSet());

    NavAgentSettings settings;
    settings.overrideStamp = 100;
    settings.overrideMask = 0x3;
    settings.defaultMask = 0x70;
    clock_->time = 100;
    EXPECT_EQ(GetTimedValue16(&settings), 0x3) << "at the stamp the override holds";
    clock_->time = 101;
    EXPECT_EQ(GetTimedValue16(&settings), 0x70);
    // The time is still 101, past the stamp, so with the default switched off neither mask applies
    // and the answer is 0.
    settings.flags = NavAgentSettings::kNoDefaultMask;
    EXPECT_EQ(GetTimedValue16(&settings), 0);

    EntityHandle handle;
    EXPECT_EQ(*CharacterHandles::AsCharacterHandle(&handle, member_->GetHandle()), member_->GetHandle());
    auto plain = std::make_unique<WorldEntity>();
    EXPECT_FALSE(CharacterHandles::AsCharacterHandle(&handle, plain->GetHandle())->IsSet());
    EXPECT_TRUE(HasClassBit(member_->GetHandle(), TypeRegistry::RecordOf(Character::Descriptor())));
    EXPECT_FALSE(HasClassBit(plain->GetHandle(), TypeRegistry::RecordOf(Character::Descriptor())));
    EXPECT_FALSE(ReturnFalse(nullptr, nullptr, nullptr, nullptr));
}

// Permission is refused whenever a link is absent: no character, no controller state on the
// tracked actor, or no coordinator for an actor state. A plain controller state passes without a
// coordinator, even with the first argument null.
TEST_F(TrackerQueriesTest, AGuardedTrackedActorNeedsTheCoordinatorsPermission) {
    EXPECT_FALSE(IsTrackedPermissionGranted(nullptr, nullptr));
    EXPECT_TRUE(IsTrackedPermissionGranted(nullptr, member_)) << "a plain controller state is not guarded";
    target_->attachedState = nullptr;
    EXPECT_FALSE(IsTrackedPermissionGranted(nullptr, member_)) << "no controller state";
    ActorState guarded;
    target_->attachedState = &guarded;
    EXPECT_FALSE(IsTrackedPermissionGranted(nullptr, member_)) << "no coordinator";
    target_->attachedState = StateOf(target_);
}

// Only a valid actor state of a live entity is its actor state.
TEST_F(TrackerQueriesTest, AnEntitysActorStateIsItsValidAttachedActorState) {
    EXPECT_EQ(CharacterHandles::GetActorState(target_->GetHandle()), nullptr) << "a plain controller state";
    ActorState actorState;
    target_->attachedState = &actorState;
    EXPECT_EQ(CharacterHandles::GetActorState(target_->GetHandle()), &actorState);
    EXPECT_EQ(CharacterHandles::GetActorState(EntityHandle{}), nullptr) << "nothing resolves";
    target_->attachedState = nullptr;
    EXPECT_EQ(CharacterHandles::GetActorState(target_->GetHandle()), nullptr) << "no attached state";
    // The actor state is a local, so the target gets the fixture's state back before it goes out
    // of scope.
    target_->attachedState = StateOf(target_);
}

// The facing runs across the floor from what the character tracks to the character, as a unit.
TEST_F(TrackerQueriesTest, TheFacingPointsAcrossTheFloorFromTheTrackedEntityToTheCharacter) {
    target_->transform.position.y = 3.0f;  // a height apart changes nothing
    Vec4 direction{9.0f, 9.0f, 9.0f, 9.0f};
    ASSERT_TRUE(CharacterTracker::QueryFacing(tracker_.get(), member_->GetHandle(), &direction));
    EXPECT_EQ(direction, (Vec4{0.0f, 0.0f, -1.0f, 0.0f}));
    const Vec4 answered = direction;
    EXPECT_FALSE(CharacterTracker::QueryFacing(tracker_.get(), EntityHandle{}, &direction)) << "no character";
    member_->eventTracker = nullptr;
    EXPECT_FALSE(CharacterTracker::QueryFacing(tracker_.get(), member_->GetHandle(), &direction))
        << "nothing tracked";
    Pursue(member_, target_);
    // Directly above the member, the offset has no floor part, so there is no direction to
    // normalise and the query must refuse.
    target_->transform.position = member_->transform.position + Vec4{0.0f, 2.0f, 0.0f, 0.0f};
    EXPECT_FALSE(CharacterTracker::QueryFacing(tracker_.get(), member_->GetHandle(), &direction))
        << "standing under what it tracks";
    // Covers all three refusals above at once, since direction was not assigned again after the
    // copy was taken.
    EXPECT_EQ(direction, answered) << "a query without a facing leaves the direction alone";
}

}  // namespace
