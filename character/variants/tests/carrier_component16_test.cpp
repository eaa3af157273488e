/*
 * Exercises CharacterComponent16, which picks an interaction point for a carrier, begins it, holds
 * it through the phases of its clip and ends it. The tests share a fixture with a carrier at the
 * origin, a rider in slot 0, the rider's controller link with one query record, and points placed
 * along the z axis. Some run Update and read what it changed on the component, the points, the
 * link or the drive; others set fields by hand and call a single step. Switches, registries and
 * the player pointer are global, so a test that changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component16.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/interaction/carrier_interaction_points.h"
#include "engine/motion/facing_object.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/kind_areas.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/world.h"
#include "options/game_clock.h"

namespace {

// A carrier facing +z with a type-X rider in slot 0 (the snapshot class stands for type X).
class Component16Test : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        saved_ = ControlledObjectClass;
        // The component looks for a rider of ControlledObjectClass. Pointing that global at the
        // snapshot class and giving rider_ the matching type record lets a plain WorldEntity pass;
        // the registry has to be built before its record can be asked for.
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
        rider_.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
        Transform::InitIdentity(&carrier_.transform);
        Entity::CreateAnimationComponent(&carrier_)->graphBPresent = 1;
        carrier_.occupantSlots[0] = rider_.GetHandle();
        CharacterComponent16::Bind(&component_, &carrier_);
        // A static switch. While it is 0, kinds 0 to 2 need an interrupt, so the points of kinds 1
        // and 2 used below would be refused; TearDown shuts it again.
        CharacterComponent16::kindGate = 1;
        // The rider's query finds one record beside the carrier.
        link_.offersQuery = 1;
        // A segment at x 1 running from z 0 to z 2. Its closest point to the carrier at the origin
        // is (1, 0, 0), which gives the nearest query distance of 1 checked further down.
        link_.records[0] = {Vec4{1.0f, 0.0f, 0.0f, 1.0f}, Vec4{1.0f, 0.0f, 2.0f, 1.0f}};
        link_.recordCount = 1;
        ControllerLinks::Set(&rider_, &link_);
    }
    void TearDown() override {
        // The registry holds the address of link_, a member, so the entry has to go before the
        // fixture does.
        ControllerLinks::Set(&rider_, nullptr);
        ControlledObjectClass = saved_;
        CharacterComponent16::kindGate = 0;
    }
    // Puts a point on the z axis, owned by points_ and entered in the component's set by bare
    // pointer. Whoever empties points_ must also clear the set before the next search, or the set
    // would hand out freed points. All points play the first listed clip, so one PlayListedClip
    // call moves the phase of whichever is active.
    CarrierInteractionPoint* Point(int32_t kind, int32_t priority, float z) {
        points_.push_back(std::make_unique<CarrierInteractionPoint>());
        CarrierInteractionPoint* p = points_.back().get();
        p->kind = kind;
        p->priority = priority;
        p->position = Vec4{0.0f, 0.0f, z, 1.0f};
        p->reach = 10.0f;
        p->clip = CharacterComponent16::kListedClips[0];
        CarrierInteractionPointSet::Add(&component_.pointSet, p);
        return p;
    }

    // Turns a failed engine assert into an AssertionFailure exception, which the test of an
    // out-of-range kind relies on.
    ScopedAssertThrow assertThrow_;
    const ClassDescriptor* saved_ = nullptr;
    CharacterVariantB carrier_;
    WorldEntity rider_;
    ControllerLink link_;
    CharacterComponent16 component_;
    // Held through unique_ptr so that the addresses given to the point set stay good when the
    // vector grows.
    std::vector<std::unique_ptr<CarrierInteractionPoint>> points_;
};

// Points ahead (+z) are startable, behind (-z) waiting.
TEST_F(Component16Test, TheCandidateRulesByPriorityKindAndDistance) {
    struct Case {
        const char* name;
        int32_t firstKind, firstPriority;
        float firstZ;
        int32_t secondKind, secondPriority;
        float secondZ;
        int32_t winner;  // 0 the first point, 1 the second
        bool waiting;
    };
    // Distances of 2.0 against 2.1 or 2.2 fall within the search's tolerance, so priority, kind
    // and waiting decide; 3.0 against 2.0 falls outside it. The smaller priority number is the
    // stronger one: at z 1.0 against 2.0, priority 0 takes over from 5, but priority 3 does not
    // take over from a startable 1.
    const Case cases[] = {
        {"equal priority: a startable newcomer replaces a waiting candidate", 2, 1, -2.0f, 2, 1, 2.2f, 1,
         false},
        {"equal priority: a waiting newcomer leaves a startable candidate", 2, 1, 2.0f, 2, 1, -2.2f, 0,
         false},
        {"a lower kind replaces a waiting candidate", 3, 1, -2.0f, 2, 1, -2.2f, 1, true},
        {"a lower kind waiting leaves a startable candidate", 3, 1, 2.0f, 2, 1, -2.2f, 0, false},
        {"a farther newcomer beyond the tolerance never replaces", 2, 5, 2.0f, 2, 0, 3.0f, 0, false},
        {"a nearer lower priority replaces", 2, 5, 2.0f, 2, 0, 1.0f, 1, false},
        {"a higher priority replaces only a waiting candidate", 2, 1, -2.0f, 2, 3, 2.1f, 1, false},
        {"a higher priority leaves a startable one", 2, 1, 2.0f, 2, 3, 1.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        points_.clear();
        CarrierInteractionPointSet::Clear(&component_.pointSet);
        CarrierInteractionPoint* first = Point(c.firstKind, c.firstPriority, c.firstZ);
        CarrierInteractionPoint* second = Point(c.secondKind, c.secondPriority, c.secondZ);
        // The first is met first: its kind is walked first or it was added first.
        if (c.secondKind < c.firstKind) {
            // A whole search would meet kind 2 before kind 3 and turn the case round, so the walk
            // is done by hand. Each point is added just before its kind is evaluated, and the
            // candidate, its waiting flag and the best distance carry over from the first call to
            // the second.
            CarrierInteractionPointSet::Clear(&component_.pointSet);
            // SearchCandidates does not run in this branch, so the candidate of the case before is
            // dropped here; it names a point that points_.clear() has already freed.
            component_.candidatePoint = nullptr;
            component_.candidateWaiting = 0;
            float best = CharacterComponent16::kInitialBestDistance;
            const Vec4 ahead{0, 0, 1, 0};
            CarrierInteractionPointSet::Add(&component_.pointSet, first);
            CharacterComponent16::EvaluatePointsOfKind(&component_, ahead, c.firstKind, &best, true);
            CarrierInteractionPointSet::Add(&component_.pointSet, second);
            CharacterComponent16::EvaluatePointsOfKind(&component_, ahead, c.secondKind, &best, true);
        } else {
            CharacterComponent16::SearchCandidates(&component_);
        }
        EXPECT_EQ(component_.candidatePoint, c.winner == 0 ? first : second);
        EXPECT_EQ(component_.candidateWaiting, c.waiting ? 1 : 0);
    }
}

TEST_F(Component16Test, ASearchFindingOnlyAWaitingPointIsFalseAndBeginsNothing) {
    CarrierInteractionPoint* behind = Point(1, 0, -1.0f);
    // A point behind the carrier still becomes the candidate and sets anyKindMatched. The false
    // return says that it cannot start yet, so a set candidatePoint alone must not be taken for a
    // startable point; candidateWaiting tells the two apart.
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));
    EXPECT_EQ(component_.candidatePoint, behind);
    EXPECT_EQ(component_.anyKindMatched, 1);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, nullptr);
    EXPECT_EQ(behind->begun, 0u);
}

TEST_F(Component16Test, AStartablePointIsBegunHeldThroughItsPhaseAndEnded) {
    EXPECT_EQ(CharacterComponent16::ApproachWeight(&component_), 1.0f) << "no active point";
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, ahead);
    EXPECT_EQ(component_.startedThisFrame, 1);
    EXPECT_EQ(ahead->begun, 1u);
    EXPECT_EQ(AnimGraph::FindClipNode(&Entity::GetAnimationComponent(&carrier_)->graphB, ahead->clip)->phase,
              0.0f)
        << "begun, its clip starts";
    // The early mark lies at 0.2 and the weight falls to 0 there, so phase 0.1 gives 1 - 0.1 / 0.2
    // = 0.5.
    PlayListedClip(&carrier_, 0.1f);
    EXPECT_TRUE(CharacterComponent16::EvaluatePhase(&component_));
    EXPECT_EQ(component_.beforeEarlyMark, 1);
    EXPECT_FLOAT_EQ(CharacterComponent16::ApproachWeight(&component_), 0.5f) << "half way to the early mark";
    PlayListedClip(&carrier_, 0.95f);
    ahead->enabled = 0;  // not to be begun again at once
    CharacterComponent16::Update(&component_);
    EXPECT_TRUE(ahead->IsFinished()) << "past its end mark";
    EXPECT_EQ(component_.pointHeld, 0);
}

TEST_F(Component16Test, NothingWithoutATypeXRiderOrWhenThePlayerCarriesTheTag) {
    Point(2, 0, 1.0f);
    // With no rider, Update leaves before it counts itself, hence updates stays 0 although it was
    // called.
    carrier_.occupantSlots[0].Clear();
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, nullptr);
    EXPECT_EQ(component_.updates, 0u);
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));

    // The rider comes back first, so that the next refusal can only come from the tag, which is
    // read from the player character and not from the rider.
    carrier_.occupantSlots[0] = rider_.GetHandle();
    Character player;
    SetPlayerCharacter(&player);
    Entity::AddTag(&player, CharacterComponent16::kNoCandidateTag);
    EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));
    EXPECT_EQ(component_.candidatePoint, nullptr);
    // The player is a local, so the global pointer must let go of it before the test returns.
    SetPlayerCharacter(nullptr);
}

TEST_F(Component16Test, KindsOutsideTheInterruptWindowAndStampedValues) {
    CharacterComponent16::kindGate = 0;
    // With the gate shut, kind 1 needs the interrupt window or a true third argument, kind 3 needs
    // a recent request or speed, and kind 5 passes with neither. Kind 9 is no valid kind and trips
    // the assert.
    EXPECT_FALSE(CharacterComponent16::IsKindAllowed(&component_, 1, false))
        << "outside the interrupt window";
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 1, true));
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 5, false));
    EXPECT_FALSE(CharacterComponent16::IsKindAllowed(&component_, 3, false)) << "no request, not fast";
    CharacterComponent16::MarkRequest(&component_);
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 3, false));
    EXPECT_THROW(CharacterComponent16::IsKindAllowed(&component_, 9, false), AssertionFailure);

    CharacterComponent16::SetSpeedFloor(&component_, 0.0f);
    EXPECT_EQ(CharacterComponent16::GetSpeedFloor(&component_), CharacterComponent16::kSpeedFloor);
    // The override is flattened and then brought to unit length: {3, 5, 4} loses its y, the rest
    // has length 5, and x becomes 3 / 5 = 0.6.
    CharacterComponent16::SetDirectionOverride(&component_, Vec4{3, 5, 4, 0});
    const CharacterComponent16::DirectionOverride d = CharacterComponent16::GetDirectionOverride(&component_);
    EXPECT_EQ(d.valid, 1);
    EXPECT_FLOAT_EQ(d.direction.x, 0.6f);
    EXPECT_EQ(d.direction.y, 0.0f);
}

TEST_F(Component16Test, NothingWhileThePlayerSteersTheCarrierAndNoSearchWithoutTheRidersQuery) {
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    Character player;
    ControllerLink playerLink;
    playerLink.kind = CharacterVariantB::kSteeringKind;
    playerLink.steering = carrier_.GetHandle();
    SetPlayerCharacter(&player);
    ControllerLinks::Set(&player, &playerLink);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.updates, 0u) << "the player steers it";
    // Only the link's kind changes; its steering handle still names the carrier. The handle thus
    // counts for nothing unless the kind is kSteeringKind.
    playerLink.kind = 0;
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, ahead) << "an other kind of link steers nothing";
    ControllerLinks::Set(&player, nullptr);
    SetPlayerCharacter(nullptr);

    // Each row spoils one of the three things a search needs from the rider's link: an offered
    // query, at least one record, and a stateB of 0. With all three restored the same search
    // succeeds, so the point itself was never the obstacle.
    const struct {
        const char* name;
        uint8_t offers;
        int32_t records;
        uint8_t state;
    } cases[] = {{"no query offered", 0, 1, 0}, {"no record found", 1, 0, 0}, {"a busy link", 1, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link_.offersQuery = c.offers;
        link_.recordCount = c.records;
        link_.stateB = c.state;
        EXPECT_FALSE(CharacterComponent16::SearchCandidates(&component_));
    }
    link_.offersQuery = 1;
    link_.recordCount = 1;
    link_.stateB = 0;
    EXPECT_TRUE(CharacterComponent16::SearchCandidates(&component_));
    EXPECT_FLOAT_EQ(component_.nearestQueryDistance, 1.0f) << "the record one unit beside it";
}

TEST_F(Component16Test, ABegunPointTellsTheRiderAndTheQueryRecordsReachEveryPoint) {
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    ahead->controllerValue = 7;
    ahead->animByte = 3;
    ahead->animFloat = 0.5f;
    AnimationRecord record;
    // The animation component borrows this local. It has to be attached before Update, which
    // writes the begun point's animByte and animFloat into it, and it is detached once the update
    // is over.
    Entity::GetAnimationComponent(&carrier_)->record = &record;
    // At z 30 with a reach of 10 this point is not the one begun. It shows what an inactive point
    // still gets from an update: the owner refresh, the query records and the post-update, but
    // with updatedAsActive at 0.
    CarrierInteractionPoint* other = Point(4, 0, 30.0f);
    CharacterComponent16::Update(&component_);
    ASSERT_EQ(component_.activePoint, ahead);
    Entity::GetAnimationComponent(&carrier_)->record = nullptr;
    EXPECT_EQ(record.pointByte, 3) << "the point's values reach the carrier's animation record";
    EXPECT_EQ(record.pointFloat, 0.5f);
    EXPECT_EQ(link_.controllerValue, 7);
    EXPECT_EQ(link_.controllerValues, 1u);
    EXPECT_EQ(component_.queryRecordCount, 1);
    EXPECT_EQ(ahead->ownerUpdates, 1u);
    EXPECT_EQ(ahead->updatedAsActive, 1);
    EXPECT_EQ(other->ownerUpdates, 1u);
    EXPECT_EQ(other->updatedAsActive, 0);
    EXPECT_EQ(other->lastRecordCount, 1);
    EXPECT_EQ(other->postUpdates, 1u);
    const CarrierPointProcessor* processor = component_.pointProcessors[0];
    EXPECT_EQ(processor->runs, 1u) << "processor 0 works for kinds 0 to 5";
    EXPECT_EQ(processor->lastRider, &rider_);
    EXPECT_EQ(processor->lastRecordCount, 1);
}

TEST_F(Component16Test, ADeferredPointWaitsForItsGroundAndIsCommittedOrDropped) {
    // The level is global, and the first half of the test needs it empty so that the probe finds
    // no ground.
    StaticLevel::Clear();
    FrameScope frames;
    frames.Set(1);
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    // A point with a deferral is not begun when it wins the search. It is parked in pendingPoint
    // with a ground probe, and its fate is settled in a later frame.
    ahead->deferral = 1;
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.activePoint, nullptr);
    EXPECT_EQ(ahead->begun, 0u);
    EXPECT_EQ(ahead->deferrals, 1u);
    ASSERT_EQ(component_.pendingPoint.point, ahead);
    EXPECT_EQ(ahead->ownerUpdates, 0u) << "no refresh while a point waits";
    EXPECT_EQ(component_.pendingPoint.probe.line, CharacterComponent16::kProbeLine);
    // The probe was posted in frame 1 and cannot be answered in it, so this call changes nothing.
    // The same call in frame 2 gets the answer, releases the probe and, with no ground found,
    // drops the point.
    CharacterComponent16::FinishProbe(&component_);
    EXPECT_EQ(component_.pendingPoint.point, ahead) << "the probe answers in a later frame";
    frames.Set(2);
    CharacterComponent16::FinishProbe(&component_);
    EXPECT_EQ(component_.pendingPoint.point, nullptr) << "no ground below it: dropped";
    EXPECT_EQ(component_.pendingPoint.probe.releases, 1u);

    StaticShapeInfo ground{};
    // With all collision bits set, the box matches whatever bits the probe asks for. Its top lies
    // at y 0, the height expected in probedPosition.
    ground.collisionBits = ~uint64_t{0};
    StaticLevel::AddBox(Vec4{-5, -1, -5, 1}, Vec4{5, 0, 5, 1}, ground);
    CharacterComponent16::Update(&component_);
    ASSERT_EQ(component_.pendingPoint.point, ahead);
    EXPECT_EQ(ahead->deferrals, 2u);
    frames.Set(3);
    // This update settles the probe posted in frame 2 and releases it, but the point stays
    // pending. While it does, no new search runs, so the count of deferrals stays at 2.
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.pendingPoint.probe.releases, 2u);
    EXPECT_EQ(component_.pendingPoint.point, ahead) << "its ground was found";
    EXPECT_EQ(ahead->deferrals, 2u) << "nothing is searched while a point waits";
    EXPECT_NEAR(component_.pendingPoint.probedPosition.y, 0.0f, 0.02f);
    // Finding ground does not start the point. CommitPending is the step that makes it active and
    // empties the pending slot.
    EXPECT_TRUE(CharacterComponent16::CommitPending(&component_));
    EXPECT_EQ(component_.activePoint, ahead);
    EXPECT_EQ(ahead->commits, 1u);
    EXPECT_EQ(component_.pendingPoint.point, nullptr);
    StaticLevel::Clear();
}

TEST_F(Component16Test, TheSevenAreaProbes) {
    const Vec4 here{0, 0, 0, 1};
    const uint64_t group = CharacterComponent16::kAreaGroup;
    // An entry is 1 when its own kind is found, except entry 3, which works the other way round.
    // It is 1 unless its own kind is found, or unless entry 2 is set without kAreaThreeAlso:
    // kAreaKinds[2] alone gives {2}, and adding kAreaThreeAlso gives {2, 3}.
    const struct {
        const char* name;
        std::vector<uint64_t> kinds;
        std::vector<int32_t> set;
    } cases[] = {
        {"none: entry 3 is set for the clear entry 2", {}, {3}},
        {"kind 0 found", {CharacterComponent16::kAreaKinds[0]}, {0, 3}},
        {"kind 4 found", {CharacterComponent16::kAreaKinds[4]}, {3, 4}},
        {"entry 2 without the second kind clears 3", {CharacterComponent16::kAreaKinds[2]}, {2}},
        {"entry 2 with the second kind",
         {CharacterComponent16::kAreaKinds[2], CharacterComponent16::kAreaThreeAlso},
         {2, 3}},
        {"entry 3's own kind clears it", {CharacterComponent16::kAreaKinds[3]}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KindAreas::Reset();
        for (uint64_t kind : c.kinds) KindAreas::Add(group, kind, here, 0.5f);
        // A decoy at the same spot with the kind of entry 0. If the probes ignored the group,
        // entry 0 would be set in the cases that do not list it.
        KindAreas::Add(group + 1, CharacterComponent16::kAreaKinds[0], here, 0.5f);  // another group
        CharacterComponent16::ProbeAreas(&component_);
        // All seven entries are compared, so a case also fails on a flag that is set without being
        // listed.
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(component_.areaFlags[i], std::count(c.set.begin(), c.set.end(), i) > 0 ? 1 : 0) << i;
    }
    KindAreas::Reset();
}

TEST_F(Component16Test, TheEngagedPointTurnsWithTravelAndBlendsTheSpeedOverItsPhase) {
    CarrierInteractionPoint* point = Point(2, 0, 1.0f);
    point->blendValue = 2.0f;  // marks 0.2, 0.5: the peak at 0.35
    EXPECT_EQ(CharacterComponent16::BlendSpeed(&component_, 1.0f), 1.0f) << "nothing engaged";
    // The point is made active by hand and not begun by Update, so the held and mark flags that
    // OrientTowardTravel reads must be set by hand as well.
    component_.activePoint = point;
    // The speed climbs from the one passed in to blendValue at the peak and falls back by the
    // second mark. At 0.275 it is half way up, (0.275 - 0.2) / 0.15 = 0.5, so 1 + 0.5 x (2 - 1) =
    // 1.5; 0.425 mirrors it on the way down. At 0.1 and 0.6, outside the marks, the speed comes
    // back unchanged.
    const struct {
        float phase;
        float speed;
    } blends[] = {{0.1f, 1.0f}, {0.275f, 1.5f}, {0.35f, 2.0f}, {0.425f, 1.5f}, {0.6f, 1.0f}};
    for (const auto& b : blends) {
        PlayListedClip(&carrier_, b.phase);
        EXPECT_NEAR(CharacterComponent16::BlendSpeed(&component_, 1.0f), b.speed, 1e-4f) << b.phase;
    }

    SetFrameDeltaTime(0.25f);
    component_.pointHeld = 1;
    component_.beforeEarlyMark = 1;
    CharacterComponent16::OrientTowardTravel(&component_, Vec4{1, 0, 0, 0});
    EXPECT_EQ(point->rotations, 0u) << "before its early mark";
    component_.beforeEarlyMark = 0;
    CharacterComponent16::OrientTowardTravel(&component_, Vec4{1, 0, 0, 0});
    ASSERT_EQ(point->rotations, 1u);
    // Half of the quarter turn (rate 2 x 0.25 s) about +y.
    EXPECT_NEAR(point->appliedRotation.y, std::sin(3.14159265f / 8.0f), 1e-4f);
    CharacterComponent16::SetDirectionOverride(&component_, Vec4{1, 0, 0, 0});
    CharacterComponent16::OrientTowardTravel(&component_, Vec4{1, 0, 0, 0});
    EXPECT_NEAR(point->appliedRotation.y, 0.0f, 1e-6f) << "no turn while the override holds";
    // The frame's delta time is global, so it goes back to 0 for the tests that follow.
    SetFrameDeltaTime(0.0f);
}

TEST_F(Component16Test, TheEdgeAheadFacesTheWayAsked) {
    // One segment across the way ahead, from x -1 to +1 at z 2.
    component_.queryRecords[0] = {Vec4{-1, 0, 2, 1}, Vec4{1, 0, 2, 1}};
    component_.queryRecordCount = 1;
    const Vec4 target{0, 0, 3, 1};
    // The way from the carrier at the origin to the target at z 3 crosses the segment at z 2, one
    // unit short of the target. A true third argument lifts the distance limit; otherwise the
    // fourth is the limit, so 0.5 refuses this hit and 1.5 takes it.
    EXPECT_TRUE(CharacterComponent16::FindEdgeToward(&component_, target, true, 0.0f, false, true, true));
    EXPECT_FALSE(CharacterComponent16::FindEdgeToward(&component_, target, false, 0.5f, false, true, true))
        << "the hit lies a unit from the target";
    EXPECT_TRUE(CharacterComponent16::FindEdgeToward(&component_, target, false, 1.5f, false, true, true));
    // The last two arguments each admit one facing of the segment. With just one of them set,
    // exactly one of the two calls may succeed; the test leaves open which.
    EXPECT_NE(CharacterComponent16::FindEdgeToward(&component_, target, true, 0.0f, false, false, true),
              CharacterComponent16::FindEdgeToward(&component_, target, true, 0.0f, false, true, false))
        << "the segment faces one way only";
    EXPECT_FALSE(
        CharacterComponent16::FindEdgeToward(&component_, Vec4{0, 0, 1, 1}, true, 0.0f, false, true, true))
        << "a target short of the segment";
    EXPECT_FALSE(CharacterComponent16::FindEdgeToward(&component_, target, true, 0.0f, true, true, true))
        << "not ready";
    // Area flag 4 shuts off the very call that succeeded first. The same flag also makes
    // IsAreaClearForRider false in the next test.
    component_.areaFlags[4] = 1;
    EXPECT_FALSE(CharacterComponent16::FindEdgeToward(&component_, target, true, 0.0f, false, true, true));
}

TEST_F(Component16Test, TheFlagsOthersAskFor) {
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    EXPECT_FALSE(CharacterComponent16::IsEngaged(&component_));
    EXPECT_FALSE(CharacterComponent16::IsApproachComplete(&component_)) << "nothing engaged: weight 1";
    CharacterComponent16::Update(&component_);
    ASSERT_EQ(CharacterComponent16::GetActivePoint(&component_), ahead);
    EXPECT_TRUE(CharacterComponent16::IsEngaged(&component_));
    EXPECT_TRUE(CharacterComponent16::IsStartingOrBeforeEarly(&component_));
    EXPECT_TRUE(CharacterComponent16::IsStartingOrBeforeMid(&component_));
    // On the frame a point starts, both queries answer true whatever the phase. The flag is
    // cleared by hand so that the phase alone decides from here on.
    component_.startedThisFrame = 0;
    PlayListedClip(&carrier_, 0.3f);  // past the early mark, before the mid mark
    // The before-mark flags are stored, so they must be evaluated again after the clip moves.
    // IsApproachComplete follows the clip without that, as the step back to phase 0.1 shows.
    CharacterComponent16::EvaluatePhase(&component_);
    EXPECT_FALSE(CharacterComponent16::IsStartingOrBeforeEarly(&component_));
    EXPECT_TRUE(CharacterComponent16::IsStartingOrBeforeMid(&component_));
    EXPECT_TRUE(CharacterComponent16::IsApproachComplete(&component_)) << "between its marks the weight is 0";
    PlayListedClip(&carrier_, 0.1f);
    EXPECT_FALSE(CharacterComponent16::IsApproachComplete(&component_)) << "half way to its early mark";
    EXPECT_FALSE(CharacterComponent16::HasPendingPoint(&component_));

    EXPECT_FALSE(CharacterComponent16::IsRequestRecent(&component_));
    CharacterComponent16::MarkRequest(&component_);
    EXPECT_TRUE(CharacterComponent16::IsRequestRecent(&component_));

    EXPECT_TRUE(CharacterComponent16::IsAreaClearForRider(&component_));
    link_.stateA = 1;
    EXPECT_FALSE(CharacterComponent16::IsAreaClearForRider(&component_)) << "the rider's link is busy";
    link_.stateA = 0;
    component_.areaFlags[4] = 1;
    EXPECT_FALSE(CharacterComponent16::IsAreaClearForRider(&component_));
}

// A driver moves a block holding two points, as the engine moves memory.
TEST_F(Component16Test, RelocationReBasesThePointsInTheMovedBlock) {
    // Raw aligned storage, so that the points can be built in one block and the block copied as
    // bytes, with no constructor or destructor taking part in the move.
    alignas(CarrierInteractionPoint) unsigned char from[2 * sizeof(CarrierInteractionPoint)];
    alignas(CarrierInteractionPoint) unsigned char to[2 * sizeof(CarrierInteractionPoint)];
    auto* a = new (from) CarrierInteractionPoint();
    auto* b = new (from + sizeof(CarrierInteractionPoint)) CarrierInteractionPoint();
    // Gives the two points different kinds, so they sit in different lists of the set and the
    // re-basing is seen in lists 0 and 3.
    b->kind = 3;
    CarrierInteractionPointSet::Add(&component_.pointSet, a);
    CarrierInteractionPointSet::Add(&component_.pointSet, b);
    CarrierInteractionPoint* outside = Point(2, 0, 1.0f);
    component_.activePoint = a;
    component_.candidatePoint = b;
    component_.pendingPoint.point = outside;
    std::memcpy(to, from, sizeof from);
    const ptrdiff_t delta = to - from;
    // Takes the distance moved and the bounds of the old block. A pointer inside the bounds is
    // shifted by delta, so b lands one point's size into the new block; one outside, such as the
    // pending point, keeps its address. The set, the processors and the probe are told too, once
    // each.
    component_.Relocate(delta, from, from + sizeof from);
    EXPECT_EQ(component_.activePoint, reinterpret_cast<CarrierInteractionPoint*>(to));
    EXPECT_EQ(component_.candidatePoint,
              reinterpret_cast<CarrierInteractionPoint*>(to + sizeof(CarrierInteractionPoint)));
    EXPECT_EQ(component_.pendingPoint.point, outside) << "outside the block";
    EXPECT_EQ(component_.owner, &carrier_);
    EXPECT_EQ(component_.pointSet.points[0][0], component_.activePoint);
    EXPECT_EQ(component_.pointSet.points[3][0], component_.candidatePoint);
    EXPECT_EQ(component_.pointSet.points[2][0], outside);
    EXPECT_EQ(component_.pointSet.points[3][0]->kind, 3);
    EXPECT_EQ(component_.pointSet.relocations, 1u);
    for (const CarrierPointProcessor* processor : component_.pointProcessors)
        EXPECT_EQ(processor->relocations, 1u);
    EXPECT_EQ(component_.pendingPoint.probe.relocations, 1u);
    // The component outlives this function but now points into a local buffer, so its pointers and
    // the set are emptied before the buffer goes.
    component_.activePoint = component_.candidatePoint = nullptr;
    component_.pendingPoint.point = nullptr;
    CarrierInteractionPointSet::Clear(&component_.pointSet);
    // Only the originals are destroyed. The copies in the new block came from memcpy and were
    // never constructed, and destroying them too would tear down the same state twice.
    a->~CarrierInteractionPoint();
    b->~CarrierInteractionPoint();
}

TEST_F(Component16Test, TheRidersInterruptKeyOpensTheInterruptWindowAndStampsIt) {
    // Shutting the gate makes the window matter: kind 2 is allowed further down only because the
    // interrupt key is held.
    CharacterComponent16::kindGate = 0;
    EXPECT_FALSE(CharacterComponent16::IsWithinInterruptWindow(&component_));
    CarrierMotionObject motion;
    carrier_.motionObject = &motion;
    motion.interrupting = 1;
    EXPECT_TRUE(CharacterComponent16::IsWithinInterruptWindow(&component_)) << "the motion object interrupts";
    motion.interrupting = 0;
    carrier_.motionObject = nullptr;
    EntityKeyedValues values;
    EntityKeyedValues::Set(&values, 0x1, 1);
    rider_.keyedValues = &values;
    EXPECT_FALSE(CharacterComponent16::IsWithinInterruptWindow(&component_)) << "another key";
    EntityKeyedValues::Set(&values, CharacterComponent16::kInterruptKey, 0);
    EXPECT_TRUE(CharacterComponent16::IsWithinInterruptWindow(&component_))
        << "the key is held, whatever its value";
    EXPECT_TRUE(CharacterComponent16::IsKindAllowed(&component_, 2, false));
    // Stores the current frame while the key is still held. With the key and the motion object
    // both gone, the stamp is all that keeps the window open in the last check.
    CharacterComponent16::RefreshInterruptStamp(&component_);
    const int64_t stamped = component_.interruptFrame;
    rider_.keyedValues = nullptr;
    EXPECT_EQ(stamped, static_cast<int64_t>(GetFrameCounter()));
    EXPECT_TRUE(CharacterComponent16::IsWithinInterruptWindow(&component_)) << "the stamp holds it open";
}

// The drive starts on the point's node and posts its request; while the point is held each
// update hands the drive the point's alignment, and once nothing is engaged it is reset.
TEST_F(Component16Test, TheDriveAlignsTheCarrierToTheEngagedPoint) {
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    // The point's key differs from the 0x66 passed to StartPointAnimation, which shows who uses
    // which: the request and activeNodeKey take the key passed in, while the drive's record takes
    // the point's own on the next update.
    ahead->nodeKey = 0x77;
    ahead->alignTransform.position = Vec4{0, 0, 1, 1};
    CharacterComponent16::Update(&component_);
    ASSERT_EQ(component_.activePoint, ahead);
    carrier_.facingObject = FacingObject::Create();
    CharacterComponent16::StartPointAnimation(&component_, 0x66, nullptr);
    EXPECT_TRUE(CharacterComponent16::IsDriveRunning(&component_));
    EXPECT_EQ(component_.activeNodeKey, 0x66u);
    // A reference, so the checks after each later update read the live drive and not a copy of its
    // first state.
    const PointDrive& drive = component_.pointDrive;
    EXPECT_EQ(drive.requests, 1u);
    EXPECT_EQ(drive.lastRequest.kind, 3);
    EXPECT_EQ(drive.lastRequest.driveId, drive.id) << "kind 3: the engine fills in the drive's id";
    EXPECT_EQ(drive.lastRequest.key, 0x66u);
    EXPECT_EQ(drive.lastRequest.tag, CharacterComponent16::kRequestTag);
    EXPECT_EQ(drive.lastRequest.line, 730);
    EXPECT_EQ(carrier_.facingObject->resets, 1u) << "the owner's facing is reset";
    FacingObject::Destroy(carrier_.facingObject);
    carrier_.facingObject = nullptr;

    PlayListedClip(&carrier_, 0.3f);
    CharacterComponent16::Update(&component_);
    EXPECT_EQ(component_.pointHeld, 1);
    EXPECT_EQ(drive.record.key, 0x77u) << "the record takes the point's node key";
    EXPECT_EQ(drive.record.mode, 2);
    EXPECT_EQ(drive.record.weights[0], CharacterComponent16::kDriveWeights[0]);
    EXPECT_EQ(drive.record.clip, CharacterComponent16::kListedClips[0]) << "applied to the earliest clip";
    EXPECT_EQ(drive.hands, 1u);
    EXPECT_EQ(drive.handedOwner, &carrier_);
    EXPECT_EQ(drive.handed.position.z, 1.0f);
    EXPECT_EQ(drive.targetSet, 1) << "held: the point's alignment is the drive's target";
    EXPECT_EQ(ahead->lastAlignNode, CharacterComponent16::kListedClips[0]);
    // One tick for each of the two updates so far, including the first, which ran before the
    // animation was started.
    EXPECT_EQ(drive.ticks, 2u);

    // The point is ended and unhooked by hand, so the next update starts with nothing engaged;
    // that is what resets the drive and its node key.
    ahead->End();
    component_.activePoint = nullptr;
    CharacterComponent16::Update(&component_);
    EXPECT_FALSE(CharacterComponent16::IsDriveRunning(&component_)) << "nothing engaged: reset";
    EXPECT_EQ(component_.activeNodeKey, 0u);
}

// Kinds 6 and 7 work only behind their switches; the processors take their share.
TEST_F(Component16Test, KindsSixAndSevenBehindTheirSwitches) {
    CarrierInteractionPoint* six = Point(6, 0, 1.0f);
    CarrierInteractionPoint* seven = Point(7, 0, 1.0f);
    CarrierInteractionPoint* sevenB = Point(7, 0, 2.0f);
    link_.queryValue = 0.75f;
    // The first two values are the switches for kinds 6 and 7. Kind 6 gets mode 4, or 7 while the
    // motion object interrupts, and is served by processor 1; kind 7 is served by processors 2 and
    // 3. With both switches off, nothing is refreshed and no processor runs.
    const struct {
        uint8_t a, b;
        bool interrupting;
        int32_t sixMode;
        uint32_t sixRefreshes, sevenRefreshes, sixPosts, sevenPosts, runs1, runs2;
    } cases[] = {
        {0, 0, false, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, false, 4, 1, 0, 1, 0, 1, 0},
        {1, 0, true, 7, 1, 0, 1, 0, 1, 0},
        {0, 1, false, 0, 0, 1, 0, 1, 0, 1},
    };
    CarrierMotionObject motion;
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.a) << int(k.b) << k.interrupting);
        // The same points and processors serve all rows, so their counters start from 0 in each;
        // otherwise a row would also see the runs of those before it.
        six->mode = 0;
        six->refreshes = seven->refreshes = sevenB->refreshes = 0;
        six->postUpdates = seven->postUpdates = sevenB->postUpdates = 0;
        for (CarrierPointProcessor* processor : component_.pointProcessors) processor->runs = 0;
        motion.interrupting = k.interrupting ? 1 : 0;
        carrier_.motionObject = &motion;
        CharacterComponent16::kindSixSwitch = k.a;
        CharacterComponent16::kindSevenSwitch = k.b;
        CharacterComponent16::RunKindSixAndSeven(&component_);
        EXPECT_EQ(six->mode, k.sixMode);
        EXPECT_EQ(six->refreshes, k.sixRefreshes);
        EXPECT_EQ(seven->refreshes, k.sevenRefreshes);
        EXPECT_EQ(sevenB->refreshes, 0u) << "only the first kind-7 point refreshes";
        EXPECT_EQ(six->postUpdates, k.sixPosts);
        // The second kind-7 point gets its post-update although it was not refreshed, so the two
        // passes cover different points.
        EXPECT_EQ(sevenB->postUpdates, k.sevenPosts);
        EXPECT_EQ(component_.pointProcessors[0]->runs, 0u);
        EXPECT_EQ(component_.pointProcessors[1]->runs, k.runs1);
        EXPECT_EQ(component_.pointProcessors[2]->runs, k.runs2);
        EXPECT_EQ(component_.pointProcessors[3]->runs, k.runs2);
    }
    EXPECT_EQ(component_.pointProcessors[2]->lastQueryValue, 0.75f);
    EXPECT_EQ(component_.pointProcessors[2]->lastRider, &rider_);
    EXPECT_EQ(component_.pointProcessors[2]->lastRecordCount, 1);
    carrier_.motionObject = nullptr;
    link_.offersQuery = 0;
    CharacterComponent16::kindSixSwitch = 1;
    const uint32_t runs = component_.pointProcessors[1]->runs;
    CharacterComponent16::RunKindSixAndSeven(&component_);
    EXPECT_EQ(component_.pointProcessors[1]->runs, runs) << "a rider without a query: no query pass";
    link_.offersQuery = 1;
    CharacterComponent16::kindSixSwitch = CharacterComponent16::kindSevenSwitch = 0;

    // Together the points offer 8 records and 6 are asked for. The first gives its 3, entries 0 to
    // 2, and the second fills entries 3 to 5, so entry 6 stays zero. When 2 are asked for, the
    // first point alone is enough.
    seven->offered = 3;
    sevenB->offered = 5;
    CarrierInteractionPoint::FilledRecord buffer[8] = {};
    EXPECT_EQ(CharacterComponent16::FillKindSevenRecords(&component_, buffer, 6), 6);
    EXPECT_EQ(buffer[2].position.z, 1.0f);
    EXPECT_EQ(buffer[3].position.z, 2.0f) << "the second point fills what is left";
    EXPECT_EQ(buffer[6].kind, 0) << "no more than asked";
    EXPECT_EQ(CharacterComponent16::FillKindSevenRecords(&component_, buffer, 2), 2);
    six->queryAnswer = 1;
    // Both switches are off again by now, yet the point answers: this query does not depend on
    // them.
    EXPECT_TRUE(CharacterComponent16::QueryFirstKindSix(&component_, 5));
    EXPECT_EQ(six->lastQuery, 5);
}

TEST_F(Component16Test, ForwardsAndTheFlagsBuiltOnThem) {
    CarrierInteractionPoint* ahead = Point(2, 0, 1.0f);
    ahead->queryAnswer = 1;
    ahead->wantsToContinue = 1;
    // The point is in the set and already holds positive answers, but the forwards ask the active
    // point alone and give false until Update has begun one.
    EXPECT_FALSE(CharacterComponent16::ForwardQuery(&component_, 3)) << "nothing engaged";
    EXPECT_FALSE(CharacterComponent16::QueryFirstKindSix(&component_, 3)) << "no kind-6 point";
    EXPECT_FALSE(CharacterComponent16::ForwardWantsToContinue(&component_));
    EXPECT_FALSE(CharacterComponent16::IsContinuing(&component_));
    CharacterComponent16::Update(&component_);
    ASSERT_EQ(component_.activePoint, ahead);
    EXPECT_TRUE(CharacterComponent16::ForwardQuery(&component_, 3));
    EXPECT_EQ(ahead->lastQuery, 3);
    EXPECT_TRUE(CharacterComponent16::ForwardWantsToContinue(&component_));
    EXPECT_TRUE(CharacterComponent16::IsContinuing(&component_));
    ahead->wantsToContinue = 0;
    // Either source is enough: the active point's wish to go on or a recent request. With the wish
    // withdrawn, the request marked next turns the answer back to true.
    EXPECT_FALSE(CharacterComponent16::IsContinuing(&component_));
    CharacterComponent16::MarkRequest(&component_);
    EXPECT_TRUE(CharacterComponent16::IsContinuing(&component_)) << "a recent request";

    EXPECT_TRUE(CharacterComponent16::IsListedClip(CharacterComponent16::kListedClips[27]));
    EXPECT_FALSE(CharacterComponent16::IsListedClip(0));
    EXPECT_FALSE(CharacterComponent16::IsOwnerStateListed(&component_));
    AnimState state{};
    state.nameHash = CharacterComponent16::kListedClips[5];
    // The owner's state is read from graph, not from graph B, where the clips play. The state is a
    // local, so it is unhooked again right after the check.
    Entity::GetAnimationComponent(&carrier_)->graph.activeState = &state;
    EXPECT_TRUE(CharacterComponent16::IsOwnerStateListed(&component_));
    Entity::GetAnimationComponent(&carrier_)->graph.activeState = nullptr;
    EXPECT_EQ(CharacterComponent16::GetClipPhase(nullptr), 0.0f);

    // The earliest listed clip is the one with the smallest phase.
    PlayListedClip(&carrier_, 0.6f, 0);
    PlayListedClip(&carrier_, 0.4f, 3);
    PlayListedClip(&carrier_, 0.4f, 7);
    // Clips 3 and 7 tie at 0.4, ahead of clip 0 at 0.6, and the tie goes to the one that comes
    // first in the list.
    EXPECT_EQ(CharacterComponent16::EarliestListedClip(&component_)->clip,
              CharacterComponent16::kListedClips[3]);

    EXPECT_TRUE(CharacterComponent16::IsKindGateOpen(&component_, 1)) << "the gate is open in this fixture";
    CharacterComponent16::kindGate = 0;
    EXPECT_FALSE(CharacterComponent16::IsKindGateOpen(&component_, 1));
    EXPECT_TRUE(CharacterComponent16::IsKindGateOpen(&component_, 3)) << "the gate holds kinds 0 to 2 only";
}

}  // namespace
