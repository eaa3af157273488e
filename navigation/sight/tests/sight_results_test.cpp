/*
 * Tests how the results pass turns answered rays into the level and flags reported for a target.
 * SetUp and Issue send the observer's rays and script each answer as clear; a test then blocks
 * chosen rays or changes the world and calls Read, which runs the pass and returns the mode bits
 * of the newest report. Level 1 is unseen, 2 a line of sight outside both views, and 3 and 4 are
 * sightings in a view. Occlusion gives the separate grade the selector keeps for the target.
 * Reading uses up the records, so Issue has to run again before another Read.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <utility>

#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/interactive_entity.h"
#include "components/slot_components.h"
#include "engine/actors/sight_world.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/world/entity_now.h"
#include "engine/world/sight_state.h"
#include "engine/world/world.h"
#include "navigation/sight/character_reads.h"
#include "navigation/sight/sight_run_counts.h"
#include "navigation/sight/tests/sight_fixture.h"

namespace {

// A target whose motion the test sets.
class MovingCharacter : public Character {
public:
    Vec4* GetMotionVector(Vec4* out) const override {
        *out = motion;
        return out;
    }
    bool IsInactive() const override { return inactive; }
    Vec4 motion;
    bool inactive = false;
};

// A target that is a character to the world but offers sight no actor interface.
class ActorlessCharacter : public MovingCharacter {
public:
    // Without an actor the ray set has mode 0, and the rule that lets a player-controlled owner
    // see actors does not apply.
    WorldEntity* GetActor() override { return nullptr; }
};

class ResultTest : public SightFixture {
protected:
    // One observer, one hostile target straight ahead, rays issued.
    void SetUp() override {
        SightFixture::SetUp();
        batch_ = &manager_->probeQueue;
        observer_ = Add(kObserverTeam, 0, 0);
        target_ = Add<MovingCharacter>(kHostileTeam, 0, 10);
        Issue();
    }

    // The observer's rays toward the target, every one clear.
    // The plain hostile target's set holds two rays of mode 2; other targets may differ.
    void Issue(bool plainSet = true) {
        ProbeQueue::Reset(batch_);
        FrameMemory::Reset();
        // Moving both cursors to the end makes the step gather its candidates again, so changes of
        // team or place since the last step count.
        for (CandidateList& list : observer_->variantSelector.lists) list.cursor = list.size;
        VariantSelector::IssueSightRays(&observer_->variantSelector, batch_);
        // The helpers rely on a single record. Another listed character that the observer could
        // pick would break this, which is why Wall does not list its character.
        ASSERT_EQ(observer_->variantSelector.queryCount, 1);
        // This points into the selector's records. Read gives them up, so record_ and the ray ids
        // taken from it are stale until the next Issue.
        record_ = &observer_->variantSelector.queryRecords[0];
        if (plainSet) {
            ASSERT_EQ(record_->set.Mode(), 2);
            ASSERT_EQ(record_->set.Count(), 2);
        }
        // Every ray clear to begin with.
        for (uint16_t i = 0; i < batch_->used; ++i) ProbeQueue::ScriptAnswer(batch_, i, false, nullptr, {});
    }

    uint8_t Read() {
        VariantSelector::ReadSightResults(&observer_->variantSelector, batch_);
        // The pass gives up the records once it has read them, so the same answers are not
        // reported twice.
        EXPECT_EQ(observer_->variantSelector.queryRecords, nullptr);
        // Reports pile up over several reads, and the last one belongs to the read just made.
        const std::vector<SeenRecord>& seen = KnowledgeOf(observer_)->seen;
        EXPECT_FALSE(seen.empty());
        // Zero matches none of the levels 1 to 4, so a missing report also fails the caller's
        // check.
        return seen.empty() ? 0 : seen.back().modeBits;
    }

    int32_t Occlusion() {
        // The grade is looked up by the target's handle and not through record_, so it can be
        // asked for after Read.
        return VariantSelector::GetCandidateLevel(&observer_->variantSelector, target_->GetHandle());
    }

    // Ray r of the set (the body ray 0, the sideways ray 1) and its alternate.
    uint16_t RayId(int32_t r) const { return static_cast<uint16_t>(record_->group + 2 * r); }
    // In a plain hostile's group the body ray is at offset 0 with its alternate at 1, the sideways
    // ray at 2 with its alternate at 3, and the two height rays at 4 and 5.
    uint16_t AltId(int32_t r) const { return static_cast<uint16_t>(RayId(r) + 1); }

    // A character in the way at (0, 0, 5) that sight does not list.
    Character* Wall() {
        // Spawn leaves the character out of the sight target list, so it can block rays without
        // becoming a target itself.
        Character* wall = Spawn<Character>(0);
        wall->transform.position.z = 5;
        return wall;
    }

    ProbeQueue* batch_ = nullptr;
    Character* observer_ = nullptr;
    MovingCharacter* target_ = nullptr;
    SightQueryRecord* record_ = nullptr;
};

TEST_F(ResultTest, AClearRayOrAHitOnTheTargetSeesIt) {
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 4);
    EXPECT_EQ(Occlusion(), 0);
    // A clear sighting also stamps the manager's time of the last sighting; the tests below check
    // which sightings leave it alone.
    EXPECT_NE(manager_->lastSightingTime, kNeverTime);
}

TEST_F(ResultTest, AHitOnTheTargetItselfCounts) {
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, target_, target_->transform.position);
    ProbeQueue::ScriptAnswer(batch_, RayId(1), true, target_, target_->transform.position);
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 4);
}

TEST_F(ResultTest, AHitOnAThirdEntityHidesTheTarget) {
    // This character is listed, but the rays were issued in SetUp, so it adds no record to this
    // read.
    Character* wall = Add(kAlliedTeam, 0, 5);
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, wall, {0, 1.5f, 5, 1});
    // Both rays have to be blocked, because the sideways ray alone is enough for level 4.
    ProbeQueue::ScriptAnswer(batch_, RayId(1), true, wall, {0, 1.5f, 5, 1});
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
    EXPECT_EQ(manager_->lastSightingTime, kNeverTime);
}

TEST_F(ResultTest, AHostileSeenOnlyByARayThatIsNotDirectStaysBelowLevelFour) {
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, nullptr, {0, 1.5f, 5, 1});
    // The body ray is blocked and the clear sideways ray loses its direct flag after being issued,
    // so the target is seen but by no direct ray.
    record_->set.rays[1].flags &= static_cast<uint8_t>(~SightRay::kDirect);
    // Both views hold the target: a hostile still needs a direct sighting for level 4.
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 3);
}

TEST_F(ResultTest, TheSidewaysRayAloneIsADirectSighting) {
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, nullptr, {0, 1.5f, 5, 1});
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 4);
}

TEST_F(ResultTest, AnAlternateRayBlockedNearItsEndKeepsTheTargetVisibleButPartlyOccluded) {
    Vec4 end;
    ProbeQueue::GetEndPoint(batch_, &end, AltId(0));
    // The block lies 0.2 m short of the alternate's end, which is within the tolerance, so the ray
    // still counts as seeing.
    ProbeQueue::ScriptAnswer(batch_, AltId(0), true, nullptr, end - Vec4{0, 0, 0.2f, 0});
    const uint8_t bits = Read();
    EXPECT_EQ(bits & TrackedRecordE::kModeMask, 4);
    EXPECT_NE(bits & TrackedRecordE::kPartial, 0);
    EXPECT_EQ(Occlusion(), 1);
    EXPECT_EQ(manager_->lastSightingTime, kNeverTime) << "a partly occluded sighting stamps nothing";
}

TEST_F(ResultTest, AnAlternateRayBlockedFarFromItsEndHidesThatRay) {
    // The block at z = 2 is about 8 m short of the target at z = 10. The main rays stay clear, so
    // this shows that a ray does not count when its alternate stops far from the end.
    ProbeQueue::ScriptAnswer(batch_, AltId(0), true, nullptr, {0, 1.5f, 2, 1});
    ProbeQueue::ScriptAnswer(batch_, AltId(1), true, nullptr, {0, 1.5f, 2, 1});
    const uint16_t heightB = static_cast<uint16_t>(record_->group + 5);
    // The second height ray would bring the grade to 3 if the target were seen; here the grade
    // must stay 0.
    ProbeQueue::ScriptAnswer(batch_, heightB, true, nullptr, {0, 1, 2, 1});
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
    EXPECT_EQ(Occlusion(), 0) << "nothing seen clears the occlusion";
}

TEST_F(ResultTest, ASuppressedOwnerReportsLevelOneAndStampsNothing) {
    // The rays are clear, so the flag alone holds the level at 1 and keeps the time of the last
    // sighting from being stamped.
    observer_->sightState |= Character::kSightSuppressed;
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
    EXPECT_EQ(manager_->lastSightingTime, kNeverTime);
}

TEST_F(ResultTest, AHiddenTargetIsReportedAtLevelOne) {
    // The flag is set after the rays went out, so it must be looked at when the results are read.
    target_->sight.hiddenFlags |= SightState::kHidden;
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
}

TEST_F(ResultTest, ADisabledSelectorReadsNothing) {
    observer_->variantSelector.disabled = 1;
    // Read is not used here because it expects the records to be given up, and a disabled selector
    // leaves them in place.
    VariantSelector::ReadSightResults(&observer_->variantSelector, batch_);
    EXPECT_TRUE(KnowledgeOf(observer_)->seen.empty());
    EXPECT_NE(observer_->variantSelector.queryRecords, nullptr);
}

TEST_F(ResultTest, AHitOnWhatTheTargetIsLinkedToOrOnItsRecentContactStillSeesIt) {
    Character* wall = Wall();
    AimObject aim;
    TargetingObject targeting;
    ContactRecord contact;
    ActorSightObjects objects;
    target_->sight.actorObjects = &objects;
    const GameTime now = NowOf(target_);
    struct Case {
        const char* what;
        bool linked;
        GameTime contactAge;  // kNeverTime: no contact record
        uint8_t contactValid;
        bool aiming;
        uint8_t level;
    };
    // The wall blocks both rays in every case, so level 4 comes from the link, the contact or the
    // aim. The 600 s age is 600 shifted left by 32 bits, which makes 0x10000000000 an age of 256
    // s; the age limit therefore lies between 256 and 600 s. A fresh contact does not help if it
    // is not valid.
    for (const Case c : {Case{"a plain wall", false, kNeverTime, 0, false, 1},
                         Case{"the linked entity", true, kNeverTime, 0, false, 4},
                         Case{"a recent contact", false, 0x10000000000, 1, false, 4},
                         Case{"a contact 600 s old", false, 0x25800000000, 1, false, 1},
                         Case{"an invalid contact", false, 0x10000000000, 0, false, 1},
                         Case{"a target aiming at the observer", false, kNeverTime, 0, true, 4}}) {
        // Emptying the objects in each pass keeps the link or contact of one case out of the next.
        objects = {};
        if (c.linked) objects.linked = wall->GetHandle();
        if (c.contactAge != kNeverTime) {
            contact = {wall->GetHandle(), now - c.contactAge, c.contactValid};
            objects.contact = &contact;
        }
        if (c.aiming) {
            // The aiming case sets up a ready aim, the observer as its target and state C on the
            // target character.
            aim.readiness = 1.0f;
            targeting.target = observer_->GetHandle();
            objects.aim = &aim;
            objects.targeting = &targeting;
            target_->sight.stateTests |= SightState::kStateC;
        }
        ProbeQueue::ScriptAnswer(batch_, RayId(0), true, wall, {0, 1.5f, 5, 1});
        ProbeQueue::ScriptAnswer(batch_, RayId(1), true, wall, {0, 1.5f, 5, 1});
        EXPECT_EQ(Read() & TrackedRecordE::kModeMask, c.level) << c.what;
        // The old report is dropped, the state is cleared and new rays are issued, so each case
        // starts from the same place.
        KnowledgeOf(observer_)->seen.clear();
        target_->sight.stateTests = 0;
        Issue();
    }
    // The objects are local, so the target must not keep a pointer to them after the test.
    target_->sight.actorObjects = nullptr;
}

TEST_F(ResultTest, AnAimThatIsNotReadyOrAtAnotherDoesNotSeeThroughAWall) {
    Character* wall = Wall();
    // Everything else matches the aiming case that sees through the wall; the readiness is 0.1
    // here and 1 there.
    AimObject aim{0.1f};
    TargetingObject targeting{observer_->GetHandle()};
    ActorSightObjects objects;
    objects.aim = &aim;
    objects.targeting = &targeting;
    target_->sight.actorObjects = &objects;
    target_->sight.stateTests |= SightState::kStateC;
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, wall, {0, 1.5f, 5, 1});
    ProbeQueue::ScriptAnswer(batch_, RayId(1), true, wall, {0, 1.5f, 5, 1});
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1) << "aim not ready";
    target_->sight.actorObjects = nullptr;
}

TEST_F(ResultTest, ASightZoneBetweenTheOwnerAndTheTargetPointHidesIt) {
    // Add does not tell the knowledge who owns it, so this test does so itself before the zone is
    // checked.
    KnowledgeOf(observer_)->SetOwner(observer_->GetHandle());
    // A small zone the line to the target's body point crosses and the line to its feet misses.
    ASSERT_TRUE(SightZoneQuery::Add({0.0f, 1.5f, 5.0f, 0.4f}));
    // The scripted answers are all clear, so the zone by itself brings the level down to 1.
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
}

TEST_F(ResultTest, ACharacterRidingAVehicleIsObservedWhereTheVehicleIs) {
    NavMesh::Reset();
    // The area covers x from -5 to 5 and z from -5 to 15, so both the target at (0, 10) and the
    // vehicle at (4, 12) stand on it.
    ASSERT_NE(NavMesh::AddArea({-5, -1, -5, 0}, {5, 1, 15, 0}), nullptr);
    Character* vehicle = Add(kAlliedTeam, 4, 12);
    ActorSightObjects riding;
    // The target's link names the vehicle, and the vehicle's own objects mark it as mounted.
    riding.linked = vehicle->GetHandle();
    ActorSightObjects mounted;
    mounted.mountedVehicle = 1;
    target_->sight.actorObjects = &riding;
    vehicle->sight.actorObjects = &mounted;
    Read();
    const SeenRecord& seen = KnowledgeOf(observer_)->seen.back();
    EXPECT_EQ(seen.subject, target_->GetHandle());
    // The target itself is at x = 0 and z = 10, so 4 and 12 can come from the vehicle alone, while
    // the subject is still the rider.
    EXPECT_EQ(seen.position.x, 4.0f);
    EXPECT_EQ(seen.position.z, 12.0f);
    // And located where the vehicle stands on the surface.
    ASSERT_TRUE(LocationRef::IsValid(seen.location));
    EXPECT_NEAR(seen.location.position.x, 4.0f, 1e-4f);
    EXPECT_NEAR(seen.location.position.z, 12.0f, 1e-4f);
    target_->sight.actorObjects = nullptr;
    vehicle->sight.actorObjects = nullptr;
    NavMesh::Reset();
}

TEST_F(ResultTest, HeightRaysGradeThePartialOcclusion) {
    Vec4 end;
    ProbeQueue::GetEndPoint(batch_, &end, AltId(0));
    const uint16_t heightA = static_cast<uint16_t>(record_->group + 4);
    const uint16_t heightB = static_cast<uint16_t>(heightA + 1);
    // With neither height ray blocked the grade is 1, with the first one blocked it is 2, and a
    // block on the second gives 3 whatever the first one says.
    for (const auto& [a, b, occlusion] : {std::tuple{false, false, 1}, std::tuple{true, false, 2},
                                          std::tuple{false, true, 3}, std::tuple{true, true, 3}}) {
        // The alternate blocked near its end makes the sighting a partial one, which the height
        // rays then grade. It is scripted in every pass because Issue clears all the answers.
        ProbeQueue::ScriptAnswer(batch_, AltId(0), true, nullptr, end - Vec4{0, 0, 0.2f, 0});
        ProbeQueue::ScriptAnswer(batch_, heightA, a, nullptr, {0, 1, 2, 1});
        ProbeQueue::ScriptAnswer(batch_, heightB, b, nullptr, {0, 1, 2, 1});
        Read();
        EXPECT_EQ(Occlusion(), occlusion) << a << b;
        Issue();
    }
}

TEST_F(ResultTest, AHostileSeenOutsideBothViewsIsInLineOfSightOnly) {
    // Both views use these samples, so zero extents close the primary and the secondary view
    // together and leave the clear rays alone to count.
    for (ViewProfilePoint& point : cone_) point.halfWidth = point.up = point.down = 0.0f;
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 2);
}

TEST_F(ResultTest, OwnerAndTargetInOneRegionOfTheSameRegionTypeArePartlyOccluded) {
    // The rule depends on a shared setting, which is turned on here and off again at the end.
    GetSharedSettingsRecord()->sameRegionSwitch = 1;
    // The region holds both characters in both passes and the rays are clear, so the partial flag
    // follows the region's type: set for 3, not set for 4.
    for (const auto& [type, partial] : {std::pair{3, true}, std::pair{4, false}}) {
        NavRegions::Reset();
        NavRegion region{{-5, -1, -5, 1}, {5, 3, 15, 1}, nullptr, NavRegions::kAllObjects};
        region.type = type;
        ASSERT_NE(NavRegions::Add(region), nullptr);
        EXPECT_EQ((Read() & TrackedRecordE::kPartial) != 0, partial) << type;
        Issue();
    }
    // The owner's own probe position counts: one standing outside the region is not in it.
    NavRegions::Reset();
    // This region ends at x = 0.5. The target at x = 0 is inside, and the observer is moved to x =
    // 1, outside.
    NavRegion region{{-5, -1, -5, 1}, {0.5f, 3, 15, 1}, nullptr, NavRegions::kAllObjects};
    region.type = 3;
    ASSERT_NE(NavRegions::Add(region), nullptr);
    observer_->transform.position.x = 1.0f;
    // From its new place the observer may get a different ray set, so the check for the plain one
    // is turned off.
    Issue(false);
    EXPECT_EQ(Read() & TrackedRecordE::kPartial, 0);
    observer_->transform.position.x = 0.0f;
    NavRegions::Reset();
    GetSharedSettingsRecord()->sameRegionSwitch = 0;
}

TEST_F(ResultTest, TheObservationCarriesTheTargetsSurfaceLocationAndMotion) {
    target_->motion = {1.0f, 0.0f, 2.0f, 0.0f};
    // The totals are shared by the whole process, so counts left by earlier tests have to be
    // cleared first.
    ResetSightRunTotals();
    Read();
    EXPECT_EQ(GetSightRunTotals().located, 0u);
    // This refers into a vector that the second Read adds to. That can move the elements, so the
    // reference must not be used after it.
    const SeenRecord& offSurface = KnowledgeOf(observer_)->seen.back();
    EXPECT_FALSE(LocationRef::IsValid(offSurface.location)) << "no navigation surface under the target";
    EXPECT_EQ(offSurface.position, target_->transform.position);
    EXPECT_EQ(offSurface.motion, target_->motion);
    EXPECT_EQ(offSurface.modeBits & TrackedRecordE::kSecondPosition, 0);

    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea({-5, -1, -5, 0}, {5, 1, 15, 0}), nullptr);
    Issue();
    Read();
    const SeenRecord& onSurface = KnowledgeOf(observer_)->seen.back();
    // The first read found no surface and the second did, so one of the two results is located.
    EXPECT_EQ(GetSightRunTotals().located, 1u);
    EXPECT_EQ(GetSightRunTotals().results, 2u);
    ASSERT_TRUE(LocationRef::IsValid(onSurface.location));
    EXPECT_NEAR(onSurface.location.position.z, 10.0f, 1e-4f);
    EXPECT_EQ(onSurface.location.polygonRef, LocationRef::FromPoint(target_->transform.position).polygonRef);
    NavMesh::Reset();
}

TEST_F(ResultTest, AControlledDeviceIsAlsoObservedAtItsSightPointOnTheSurface) {
    // A device its hostile operator steers, with its sight point where the target stands.
    ControlledDevice device{};
    // The target is both the device and its operator here, so one character is enough to set up a
    // steered device.
    device.self = target_->GetHandle();
    device.operatorHandle = target_->GetHandle();
    device.hasLink = 1;
    device.active = 1;
    device.viewPoint = target_->transform.position + Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    target_->sight.device = &device;
    Issue(false);
    // The point is copied before Read, because reading gives up the record that holds it.
    const Vec4 pointP = record_->set.points[0];
    Read();
    const SeenRecord& off = KnowledgeOf(observer_)->seen.back();
    EXPECT_NE(off.modeBits & TrackedRecordE::kSecondPosition, 0);
    // Off the surface both observations keep their own points, never the empty location's.
    EXPECT_EQ(off.devicePosition, pointP);
    EXPECT_FALSE(LocationRef::IsValid(off.deviceLocation));
    EXPECT_EQ(off.position, target_->transform.position);

    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea({-5, -1, -5, 0}, {5, 1, 15, 0}), nullptr);
    Issue(false);
    Read();
    const SeenRecord& on = KnowledgeOf(observer_)->seen.back();
    ASSERT_TRUE(LocationRef::IsValid(on.deviceLocation));
    // Off the surface the device kept its point as it was; on the surface it takes the location's
    // position, while z stays the same.
    EXPECT_EQ(on.devicePosition, on.deviceLocation.position) << "moved onto the surface under its point";
    EXPECT_NEAR(on.devicePosition.z, pointP.z, 1e-4f);
    ASSERT_TRUE(LocationRef::IsValid(on.location));
    EXPECT_EQ(on.position, on.location.position);
    NavMesh::Reset();
    // The device is a local variable, so the target must drop its pointer before the test ends.
    target_->sight.device = nullptr;
}

TEST_F(ResultTest, AnAlertActorHoldingTheOwnersSpecialRecordIsSeenThroughAWallFromLowDown) {
    // Only the address of this variable matters: the owner's component and the target's objects
    // both point to it, and that is how the two records are found to be the same.
    int special = 0;
    if (observer_->componentTable == nullptr) observer_->componentTable = CharacterComponentTable::Create();
    auto* component13 = CharacterComponent13::Create(observer_);
    ASSERT_NE(component13, nullptr);
    InteractiveEntity object;  // a mode-3 object of kind 11 the observer uses
    object.kind = 11;
    object.mode = 3;
    component13->requestObjectId = InteractiveEntity::Register(&object);
    // The component has to enter its active state and be synced before the record is linked and
    // the component is put into slot 13.
    CharacterComponent13::EnterActive(component13);
    StateRunner::Sync(&component13->runner);
    component13->linkedRecord.record = &special;
    ComponentTable::Set(observer_->componentTable, 13, component13);
    ActorSightObjects objects;
    objects.linkedRecord = &special;
    target_->sight.actorObjects = &objects;
    target_->sight.stateTests |= SightState::kStateB;
    Character* wall = Wall();
    Vec4 start;
    // The start is read from the rays issued in SetUp. The owner is moved afterwards, so its
    // height is changed against a start that stays where it is.
    ProbeQueue::GetStartPoint(batch_, &start, RayId(0));
    const auto blockAll = [&] {
        for (int32_t r = 0; r < 2; ++r) ProbeQueue::ScriptAnswer(batch_, RayId(r), true, wall, {0, 1, 5, 1});
    };
    // The rays start less than the fixed height above the owner's feet: a special sighting.
    observer_->transform.position.y = start.y - 0.5f;
    // The feet are now 0.5 below the start of the rays, low enough for the target to be seen
    // although both rays end at the wall.
    blockAll();
    EXPECT_GT(Read() & TrackedRecordE::kModeMask, 1);
    // From higher up, the wall hides the target.
    observer_->transform.position.y = start.y - 2.0f;
    // New rays start from the moved owner's own view, so they are no longer that low above its
    // feet.
    Issue(false);
    blockAll();
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1);
    observer_->transform.position.y = 0.0f;
    target_->sight.actorObjects = nullptr;
    target_->sight.stateTests = 0;
    // Clearing the slot frees the component before the object it uses is forgotten.
    ComponentTable::Set(observer_->componentTable, 13, nullptr);
    InteractiveEntity::Forget(&object);
}

TEST_F(ResultTest, AnInactiveTargetIsObservedAtItsMainBodyPoint) {
    // The named point is half a metre up, so it cannot be mistaken for the target's own position.
    ASSERT_TRUE(Entity::SetNamedPoint(target_, kMainBodyPoint, Vec4{0.0f, 0.5f, 0.0f, 0.0f}));
    target_->inactive = true;
    Read();
    Vec4 body;
    ASSERT_TRUE(Entity::GetNamedPoint(target_, kMainBodyPoint, &body));
    EXPECT_EQ(KnowledgeOf(observer_)->seen.back().position, body);
    // Without this difference the check above would also pass if the plain position were reported.
    EXPECT_NE(body, target_->transform.position);
    target_->inactive = false;
}

TEST_F(ResultTest, AnAlliedTargetSeenInAViewIsAtLevelFour) {
    target_->team = kAlliedTeam;
    // The team decides the ray set, so the rays are issued anew; an ally's set is not the plain
    // one that Issue checks for by default.
    Issue(false);
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 4);
}

TEST_F(ResultTest, AnAlliedTargetsAlternateRayBlockedNearItsEndGradesItPartlyOccluded) {
    target_->team = kAlliedTeam;
    Issue(false);
    ASSERT_EQ(record_->set.Mode(), 1);
    ASSERT_EQ(batch_->used, 2u) << "one ray and its alternate";
    Vec4 end;
    ProbeQueue::GetEndPoint(batch_, &end, AltId(0));
    // The same block 0.2 m before the end as for a hostile, and it gives the same level and
    // partial flag.
    ProbeQueue::ScriptAnswer(batch_, AltId(0), true, nullptr, end - Vec4{0, 0, 0.2f, 0});
    const uint8_t bits = Read();
    EXPECT_EQ(bits & TrackedRecordE::kModeMask, 4);
    EXPECT_NE(bits & TrackedRecordE::kPartial, 0);
    // No height rays in this mode: the lowest grade.
    EXPECT_EQ(Occlusion(), 1);
}

TEST_F(ResultTest, AnAlternateRayBlockedJustAtTheToleranceStillSees) {
    SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const float saved = settings->alternateRayTolerance;
    // A fixed tolerance makes the two offsets below exact: 0.5 is still accepted and 0.75 is not,
    // so the limit itself counts as seen.
    settings->alternateRayTolerance = 0.5f;
    // Both rays blocked on their alternates: one at the tolerance, then one just beyond it.
    for (const auto& [offset, level] : {std::pair{0.5f, 4}, std::pair{0.75f, 1}}) {
        // Both rays get the block, as one clear ray would keep the target at level 4 whatever
        // happened to the other.
        for (int32_t r = 0; r < 2; ++r) {
            Vec4 end;
            ProbeQueue::GetEndPoint(batch_, &end, RayId(r));
            ProbeQueue::ScriptAnswer(batch_, AltId(r), true, nullptr, end - Vec4{0, 0, offset, 0});
        }
        EXPECT_EQ(Read() & TrackedRecordE::kModeMask, level) << offset;
        Issue();
    }
    // The settings record is shared with the other tests, so the old tolerance is put back.
    settings->alternateRayTolerance = saved;
}

TEST_F(ResultTest, AnAlternateRayIsMeasuredFromThePointItsOwnRayAimedAt) {
    // The player's alternate body point lies above the second body point the sideways ray
    // aims at; a block at that second point is the target's own outline.
    SetPlayerCharacter(target_);
    // The player's body points differ from those of other characters, so the rays are issued again
    // after the target becomes the player.
    Issue();
    SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const float saved = settings->alternateRayTolerance;
    settings->alternateRayTolerance = 0.5f;
    Vec4 aimed;
    Vec4 alternate;
    ProbeQueue::GetEndPoint(batch_, &aimed, RayId(1));
    ProbeQueue::GetEndPoint(batch_, &alternate, AltId(1));
    // The squared distance is compared with 0.25, the square of the 0.5 tolerance. The two ends
    // are further apart than that, so measuring from the alternate's own end would hide the
    // target.
    ASSERT_GT(DistanceSquared3(aimed, alternate), 0.25f);
    // The body ray is blocked, so the result rests on the sideways ray and its alternate.
    ProbeQueue::ScriptAnswer(batch_, RayId(0), true, Wall(), {0, 1.5f, 5, 1});
    ProbeQueue::ScriptAnswer(batch_, AltId(1), true, nullptr, aimed);
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 4);
    settings->alternateRayTolerance = saved;
    SetPlayerCharacter(nullptr);
}

TEST_F(ResultTest, AHiddenSpecialTeamCharacterIsUnseenOnlyByThoseItIsHostileTo) {
    target_->sightTeamFlags |= Character::kSpecialTeam;
    // The rays are clear for both teams, so the relation to the observer alone makes the
    // difference: a hostile character is unseen and an allied one is at level 4.
    for (const auto& [team, level] : {std::pair{kHostileTeam, 1}, std::pair{kAlliedTeam, 4}}) {
        target_->team = team;
        Issue(false);
        EXPECT_EQ(Read() & TrackedRecordE::kModeMask, level) << int{team};
    }
    target_->sightTeamFlags = 0;
}

TEST_F(ResultTest, APlayerControlledOwnerSeesEveryActorAtLevelFourAndNothingMoreOfOthers) {
    Character* wall = Wall();
    // Outside both views and behind a wall: only the player rule can lift the level.
    for (ViewProfilePoint& point : cone_) point.halfWidth = point.up = point.down = 0.0f;
    // The player's device is operated by the observer, which together with the controllable flag
    // makes the observer the player-controlled owner.
    ControlledDevice device{};
    device.operatorHandle = observer_->GetHandle();
    device.active = 1;
    observer_->playerControllable = 1;
    const auto blockAll = [&] {
        // This covers the alternates and height rays as well as the main rays, so no clear ray is
        // left to explain a sighting.
        for (uint16_t i = record_->group; i < batch_->used; ++i)
            ProbeQueue::ScriptAnswer(batch_, i, true, wall, {0, 1, 5, 1});
    };
    SetPlayerDeviceObject(&device);
    blockAll();
    const uint8_t bits = Read();
    EXPECT_EQ(bits & TrackedRecordE::kModeMask, 4) << "an actor, seen or not";
    // Its rays count as seeing, so the blocked alternates and both height rays still grade it.
    EXPECT_NE(bits & TrackedRecordE::kPartial, 0);
    // The second height ray is blocked along with the others, and that gives the highest grade, 3.
    EXPECT_EQ(Occlusion(), 3);

    // Emptying the list leaves the new target as its one entry, so Issue again finds exactly one
    // record.
    SightTargetList::Clear();
    KnowledgeOf(observer_)->seen.clear();
    target_ = Add<ActorlessCharacter>(kHostileTeam, 0, 8);
    // The device is taken away while the rays are issued and put back before the results are read,
    // so the rule is tested on the read alone.
    SetPlayerDeviceObject(nullptr);
    Issue(false);
    SetPlayerDeviceObject(&device);
    ASSERT_EQ(record_->set.Mode(), 0) << "no actor interface";
    blockAll();
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 1) << "without an actor the wall hides it";
    SetPlayerDeviceObject(nullptr);
    observer_->playerControllable = 0;
}

TEST_F(ResultTest, ATargetWhoseGridCellHoldsNoProfileIsInLineOfSightOnly) {
    for (auto& row : grid_.profiles)
        for (auto& cell : row) cell = nullptr;
    // Without a profile neither view can hold the target, and the clear rays still give a line of
    // sight.
    EXPECT_EQ(Read() & TrackedRecordE::kModeMask, 2);
}

TEST_F(ResultTest, ARecordWithoutRaysOrAnOwnerWithoutKnowledgeReadsNothing) {
    // This group value marks a record that got no rays. The pass skips it without a report but
    // still gives up the records.
    record_->group = 0xffff;
    VariantSelector::ReadSightResults(&observer_->variantSelector, batch_);
    EXPECT_TRUE(KnowledgeOf(observer_)->seen.empty()) << "a record that reserved no rays";
    EXPECT_EQ(observer_->variantSelector.queryRecords, nullptr);

    Issue();
    ActorKnowledge* knowledge = observer_->knowledge;
    observer_->knowledge = nullptr;
    VariantSelector::ReadSightResults(&observer_->variantSelector, batch_);
    // The knowledge is put back before the checks, because KnowledgeOf reads it from the
    // character.
    observer_->knowledge = knowledge;
    EXPECT_NE(observer_->variantSelector.queryRecords, nullptr) << "left for a later read";
    EXPECT_TRUE(KnowledgeOf(observer_)->seen.empty());
}

}  // namespace
