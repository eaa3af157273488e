/*
 * Checks the link that ties a character's movement to the locomotion: the targets it hands over,
 * the request it fills, its steering, speed caps and foot blending. The tests on a walking
 * character share a fixture that puts the movement component in the character's component table
 * and initialises a link on it; StartMove then brings the component into its move state, and
 * fields are changed by hand before the link is asked again. The carrier tests build a carrier
 * with a rider and a guide instead, and read the start target. Class indices, tuning values and
 * registry entries are global, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "character/variants/character_variants.h"
#include "components/move_link.h"
#include "components/tests/movement_fixture.h"
#include "engine/animation/pose.h"
#include "engine/data/curve.h"
#include "engine/data/registry_entries.h"
#include "engine/interaction/support_object.h"
#include "engine/memory/frame_memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/players/player_entities.h"

namespace {

using C0 = CharacterComponent0;
using namespace Movement;

// A character whose target record, stop record and busy test the tests set.
class TargetingCharacter : public MovingCharacter {
public:
    // A null result is how the character says it has no record, so the tests switch hasRecord and
    // leave the record's contents in place.
    const CharacterTargetRecord* GetTargetRecord() const override { return hasRecord ? &record : nullptr; }
    const CharacterStopRecord* GetStopRecord() const override { return hasStop ? &stop : nullptr; }
    bool IsBusy() const override { return busy; }
    int32_t GetStanceKind() const override { return stance; }
    // Fills the caller's vector and returns that same pointer.
    Vec4* GetTargetPointValue(Vec4* out) const override {
        *out = targetPoint;
        return out;
    }
    bool hasRecord = false;
    bool hasStop = false;
    bool busy = false;
    // -1 is a stance without a turn limit of its own; the turn limit test gives 0, 1 and 2.
    int32_t stance = -1;
    CharacterTargetRecord record;
    CharacterStopRecord stop;
    // Lies along +x, at a right angle to a character that faces +z, so steering towards it always
    // needs a visible turn.
    Vec4 targetPoint{1.0f, 0.0f, 0.0f, 0.0f};
};

// The owner test reads the global index on every call and needs the bit in the owner's own
// class record; index 0 matches nothing, even a record whose bit 0 is set.
TEST(MoveLinkOwnerClass, TheOwnersRecordMustCarryTheBitTheGlobalIndexHolds) {
    TypeRecord record{};
    record.membership[0] = (uint64_t{1} << 0) | (uint64_t{1} << 5);
    // Membership is a bit set in 64-bit words: index 70 is word 1, bit 70 - 64 = 6.
    record.membership[1] = uint64_t{1} << 6;  // bit 70
    WorldEntity owner;
    owner.typeRecord = &record;
    MoveLink link;
    link.owner = &owner;

    struct Case {
        uint32_t index;
        bool expected;
    };
    // The failing indices are near misses. Index 6 has its bit set in word 1 but not in word 0,
    // and 69 (word 1, bit 5) has it in word 0 but not in word 1, so a test that mixed up the words
    // would wrongly accept both.
    for (const Case& k : {Case{5, true}, Case{70, true}, Case{6, false}, Case{69, false}, Case{0, false}}) {
        SCOPED_TRACE(k.index);
        MoveLink::ownerClassIndex = k.index;
        EXPECT_EQ(MoveLink::IsOwnerOfClass(&link), k.expected);
    }
    // Goes back to an index that matched above, so the refusals below come from the missing class
    // record and the missing owner, not from the index.
    MoveLink::ownerClassIndex = 5;
    owner.typeRecord = nullptr;
    EXPECT_FALSE(MoveLink::IsOwnerOfClass(&link)) << "an owner without a class record";
    link.owner = nullptr;
    EXPECT_FALSE(MoveLink::IsOwnerOfClass(&link)) << "no owner";
    // The index is static and would carry over into later tests; 0 matches no owner.
    MoveLink::ownerClassIndex = 0;
}

TEST(MoveLinkTarget, TheTargetModeFollowsTheRecordAndTheBusyTest) {
    TargetingCharacter character;
    Quat::FromDirection(&character.transform.rotation, Vec4{1.0f, 0.0f, 0.0f, 0.0f},
                        Vec4{0.0f, 1.0f, 0.0f, 0.0f},
                        Quat::kAboutUp);  // forward is +x
    character.record.point = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
    // With the flag set and a record present, its point is used and both its mode and the busy
    // test shape the result: record mode 1 gives 1 when idle and 2 when busy. With no record, or
    // with the flag off, the character's own target point is used and the mode is just 0 for idle
    // or 2 for busy.
    struct Case {
        int32_t recordMode;  // 0: no record
        bool busy;
        bool flag;
        uint8_t mode;
        bool fromRecord;
    } cases[] = {
        {0, false, true, 0, false},  {0, true, true, 2, false},  {1, false, true, 1, true},
        {3, false, true, 2, true},   {2, true, true, 3, true},   {1, true, true, 2, true},
        {2, false, false, 0, false}, {2, true, false, 2, false},
    };
    for (const Case& c : cases) {
        character.hasRecord = c.recordMode != 0;
        character.record.mode = c.recordMode;
        character.busy = c.busy;
        // 9 is no valid result, so a call that left the mode unwritten would fail the check.
        uint8_t mode = 9;
        const Vec4 target = DesiredTarget(&character, c.flag, &mode);
        EXPECT_EQ(mode, c.mode) << c.recordMode << c.busy << c.flag;
        // The record's point is turned with the character: ahead of it, along +x.
        const Vec4 expected = c.fromRecord ? Vec4{2.0f, 0.0f, 0.0f, 0.0f} : character.targetPoint;
        EXPECT_NEAR(target.x, expected.x, 1e-5f) << c.recordMode << c.busy << c.flag;
        EXPECT_NEAR(target.z, expected.z, 1e-5f) << c.recordMode << c.busy << c.flag;
    }
    Entity::ForgetState(&character);
}

class MoveLinkTest : public MovementFixture {
protected:
    // Keeps a second, typed pointer to the character the fixture works with, so that tests can set
    // its records while the link sees it as a plain character.
    MovingCharacter* MakeCharacter() override { return targeting = new TargetingCharacter; }
    // The base set-up must come first, since it makes the character and the component used here.
    // The link is initialised last, when its owner already has the table through which the
    // component is found.
    void SetUp() override {
        MovementFixture::SetUp();
        table = CharacterComponentTable::Create();
        ComponentTable::Set(table, 0, component);
        character->componentTable = table;
        MoveLink::Init(&link, character);
    }
    // The table owns the component once it is set there, so deleting the table ends both. The
    // character lets go of the table first, and the component pointer is cleared so that the base
    // tear-down does not meet a dangling one.
    void TearDown() override {
        character->componentTable = nullptr;
        delete table;  // with the component it holds
        component = nullptr;
        MovementFixture::TearDown();
    }
    // Asks into a freshly built target each time, so fields the call leaves alone show their
    // defaults and nothing is carried over from an earlier question.
    LocomotionMoveTarget Target(float recordValue = 0.0f) {
        LocomotionMoveTarget out;
        MoveLink::ProvideMoveTarget(&out, character, recordValue);
        return out;
    }

    TargetingCharacter* targeting = nullptr;
    CharacterComponentTable* table = nullptr;
    MoveLink link;
};

TEST_F(MoveLinkTest, AMoveTargetIsEmptyUntilTheOwnerMovesAlongARoute) {
    // No move has started, so what is read here are the target's empty values; -1 marks both the
    // missing index and the missing stop rate.
    LocomotionMoveTarget empty = Target();
    EXPECT_EQ(empty.pointCount, 0);
    EXPECT_EQ(empty.index, -1);
    EXPECT_FLOAT_EQ(empty.stopRate, -1.0f);
    EXPECT_EQ(empty.reverse, 1);
    EXPECT_EQ(empty.near, 0);
    StartMove({{0, 0, 0, 1}, {0, 0, 3, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    const LocomotionMoveTarget moving = Target();
    ASSERT_EQ(moving.pointCount, 3);
    EXPECT_FLOAT_EQ(moving.points[2].z, 6.0f);
    // The index is the one the current state reports for its route.
    EXPECT_EQ(moving.index, component->CurrentState()->Divergence());
    // Reverse is 1 exactly when the move passes through its end (endMode 0), and 0 for an arrival.
    EXPECT_EQ(moving.reverse, component->endMode == 0 ? 1 : 0);
    // An arrival that already succeeded, or a turn, asks for nothing.
    component->endMode = 1;
    component->requestStatus = C0::kStatusSucceeded;
    EXPECT_EQ(Target().pointCount, 0);
    // Running again, so the next empty target can come only from the request being a turn.
    component->requestStatus = C0::kStatusRunning;
    component->currentRequest.kind = MovementRequest::kTurn;
    EXPECT_EQ(Target().pointCount, 0);
}

// A move asked of the locomotion reaches the movement, which follows the locomotion's straight
// path; its support object builds the link from the type registry, which the locomotion then
// asks each step (its request is the move's, its target the route's) and tells how far the
// travel got. The link goes with the object. A character without locomotion data keeps its
// moves to the locomotion.
TEST_F(MoveLinkTest, AMoveOfTheLocomotionRunsThroughTheMovementAndItsLink) {
    MoveSettings walk;
    walk.moveMode = 0;
    character->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The total counts over the whole run, so the test compares it with its value before the move.
    const uint64_t handedBefore = Locomotion::GetRunTotals().handedOff;
    Locomotion::MoveTowards(character, Vec4{0.0f, 0.0f, 6.0f, 1.0f}, walk);
    EXPECT_EQ(Locomotion::GetRunTotals().handedOff, handedBefore + 1);
    // The move is only pending at this point; the component takes it up in the Frame call below.
    ASSERT_EQ(component->pendingRequest.kind, MovementRequest::kMove);
    EXPECT_EQ(component->pendingRequest.mode, 0);
    // The straight path has just the character's position and the destination.
    ASSERT_EQ(character->path.count, 2);
    EXPECT_EQ(character->path.points[1].z, 6.0f);
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_NEAR(component->remainingDistance, 6.0f, 1e-4f);

    SupportObject* object = SupportObject::FindChildOfType(character, kSupportKind);
    // The cast gives null both for a missing link and for a link of another type, so the next
    // check covers the two.
    auto* built = dynamic_cast<MoveLink*>(SupportObject::GetLink(object));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->owner, character);
    EXPECT_EQ(built->smoothedDirection, kForward) << "initialised on attach";

    Locomotion::Step(character, 0.5f);
    Locomotion::LinkStepRecord record;
    // Fetches what the link was asked and what it answered during the step just made.
    ASSERT_TRUE(Locomotion::GetLinkStep(character, &record));
    EXPECT_EQ(record.request.kind, MoveLink::kRequestKind);
    EXPECT_EQ(record.request.provider, LocomotionRequest::kMoveTargetProvider);
    EXPECT_EQ(record.moveTarget.pointCount, 2) << "the path the move follows";
    // Progress is the travelled share of the route: 0.75 of 6 is 0.125 after the half second.
    EXPECT_NEAR(built->progress, 0.75f / 6.0f, 1e-4f);
    EXPECT_NEAR(built->storedPosition.z, 0.75f, 1e-4f);

    // The link belongs to the support object, so after this call the built pointer must not be
    // used.
    SupportObject::Release(object);
    EXPECT_EQ(SupportObject::FindLink(character), nullptr);
    Locomotion::Forget(character);

    Entity::SetLocomotionData(character, nullptr);
    // Empties the pending request left over from before, so that kNoKind below proves the second
    // move did not reach the component.
    MovementRequest::Clear(&component->pendingRequest);
    Locomotion::MoveTowards(character, Vec4{0.0f, 0.0f, 8.0f, 1.0f}, walk);
    // Still one above the starting value: the first move was handed over and this one was not.
    EXPECT_EQ(Locomotion::GetRunTotals().handedOff, handedBefore + 1);
    EXPECT_EQ(component->pendingRequest.kind, MovementRequest::kNoKind);
    Locomotion::Forget(character);
}

TEST_F(MoveLinkTest, TheMoveTargetsSpeedStopAndNearnessFollowTheRequest) {
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    component->currentRequest.arriveRadius = 0.5f;
    // The owner's own radius is the lower bound: a request cannot ask to arrive closer than that.
    const float radius = std::max(0.5f, component->OwnerRadius());
    // A record value other than zero is taken as the speed; with zero, the default of Target, the
    // arrival radius stands in for it.
    EXPECT_FLOAT_EQ(Target(2.0f).speed, 2.0f);
    EXPECT_FLOAT_EQ(Target().speed, radius);
    character->flags |= 0x80;  // comes in at the lowest speed unless the request says otherwise
    EXPECT_FLOAT_EQ(Target(2.0f).speed, kLowUnit);
    // This request flag outranks the character's 0x80 flag, so the record's 2 counts again.
    component->currentRequest.flags[0] = 1;
    EXPECT_FLOAT_EQ(Target(2.0f).speed, 2.0f);
    // Cleared so that the checks below run without the lowest-speed rule.
    character->flags &= ~0x80;

    // Pass-through: the whole radius is the stop distance, and the scale stays 1 until the request
    // flag below asks for the pass scale.
    component->endMode = 0;
    EXPECT_FLOAT_EQ(Target().stopDistance, radius);
    EXPECT_EQ(Target().reverse, 1);
    EXPECT_FLOAT_EQ(Target().scale, 1.0f);
    component->currentRequest.flags[2] = 1;  // a two-point pass-through comes in scaled
    EXPECT_FLOAT_EQ(Target().scale, MoveLinkTuning::gPassScale);
    // As an arrival the same request, with its flag still set, is not scaled, and it stops 0.1
    // inside the radius.
    component->endMode = 1;
    EXPECT_FLOAT_EQ(Target().scale, 1.0f);
    EXPECT_EQ(Target().reverse, 0);
    EXPECT_NEAR(Target().stopDistance, radius - 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(Target().stopRate, -1.0f);
    // The stop rate of an arrival is the stride's distance for its second clip. Without a valid
    // stride it stays at -1, as the check just above shows.
    component->strideClip = 0x57de;
    component->stride.rateValid = 1;
    component->stride.clipBDistance = 0.75f;
    EXPECT_FLOAT_EQ(Target().stopRate, 0.75f);
    component->endMode = 0;
    EXPECT_FLOAT_EQ(Target().stopRate, -1.0f) << "only an arrival on a stride";
    component->endMode = 1;

    // Near while the path's end lies within the stop distance of the target's last point.
    EXPECT_EQ(Target().near, 1);
    // Moves just the end of the component's path 2 to the side. The target's last point stays
    // where it was, so the two are now further apart than the stop distance.
    component->path.path.points[component->path.path.count - 1].x = 2.0f;
    EXPECT_EQ(Target().near, 0);
    // Here x and z match the target's last point exactly, so only the height of 1.5 can make the
    // answer 0: nearness is bounded vertically as well.
    component->path.path.points[component->path.path.count - 1] = Vec4{0.0f, 1.5f, 6.0f, 1.0f};
    EXPECT_EQ(Target().near, 0) << "too far above";
}

TEST_F(MoveLinkTest, OutsideARequestTheStopDistanceComesFromTheStopRecord) {
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    // The stop record counts only when no request runs and the active mode is not explicit; both
    // are arranged here.
    component->requestStatus = C0::kStatusIdle;
    component->activeMode.isExplicit = 0;
    EXPECT_FLOAT_EQ(Target().stopDistance, component->OwnerRadius());
    targeting->hasStop = true;
    // A negative preferred distance gives way to the record's other value, 0.4. Zero and 0.9 below
    // are taken as they stand, so the test for unset is on the sign and not on zero.
    targeting->stop = {-1.0f, 0.4f};
    EXPECT_FLOAT_EQ(Target().stopDistance, 0.4f);
    targeting->stop.preferredDistance = 0.0f;
    EXPECT_FLOAT_EQ(Target().stopDistance, 0.0f) << "a preferred distance of nothing stands";
    targeting->stop.preferredDistance = 0.9f;
    EXPECT_FLOAT_EQ(Target().stopDistance, 0.9f);
    // An explicit mode passes over the stop record, although it still holds 0.9, and falls back to
    // the owner's radius.
    component->activeMode.isExplicit = 1;
    EXPECT_FLOAT_EQ(Target().stopDistance, component->OwnerRadius());
}

// Answers a fixed speed and remembers where it was asked.
class FixedSpeedQuery : public LocomotionSpeedQuery {
public:
    float SpeedAt(const Vec4& point) const override {
        asked.push_back(point);
        return answer;
    }
    float answer = 0.4f;
    // Mutable because SpeedAt is const. Its size shows how many corners were asked about, its
    // entries where they lay.
    mutable std::vector<Vec4> asked;
};

TEST_F(MoveLinkTest, TheSpeedIsCappedAtTheRoutesNextCornerOnly) {
    FixedSpeedQuery query;
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), 1.0f) << "not moving";
    // The point at z = 2 lies on a straight line and is no corner; the route first turns at z = 4.
    // The second turn, at x = 3, must not be asked about, which the size check below proves.
    StartMove({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}, {3, 0, 4, 1}, {3, 0, 8, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), 0.4f);
    ASSERT_EQ(query.asked.size(), 1u);
    EXPECT_NEAR(query.asked[0].x, 0.0f, 1e-5f);  // the first corner, where the route turns
    // The query is given the corner relative to the owner and not in world coordinates, so the
    // owner's position is taken off.
    EXPECT_NEAR(query.asked[0].z, 4.0f - component->OwnerPosition().z, 1e-5f);
    // The answer is a cap: the smaller of 0.3 and 0.4 is kept.
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 0.3f, query), 0.3f) << "never raised";
    query.answer = 0.01f;
    // Small answers are raised to the least speed scale, so a tight corner slows the character
    // without stopping it.
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), kMinSpeedScale);
    query.answer = 0.0f;  // a stop at the corner is an answer too
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), kMinSpeedScale);
    // A negative answer means that the query has no limit to give, and the speed passes through
    // unchanged.
    query.answer = -1.0f;
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), 1.0f);
}

// The corner may be the point that ends the nearest segment, or the route's last turn.
TEST_F(MoveLinkTest, TheCornerIsFoundRightAfterTheNearestSegmentAndAtTheLastTurn) {
    // Starts a fresh move on the given route and expects one question, at the corner with this z.
    // An ASSERT in here leaves only the lambda; a failure is still recorded for the test.
    const auto cornerOf = [&](std::initializer_list<Vec4> route, float cornerZ) {
        FixedSpeedQuery query;
        StartMove(route);
        ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
        EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), 0.4f) << cornerZ;
        ASSERT_EQ(query.asked.size(), 1u) << cornerZ;
        EXPECT_NEAR(query.asked[0].z, cornerZ - component->OwnerPosition().z, 1e-5f);
    };
    // The turn is at the second point, the end of the very segment the owner stands on, so the
    // search must include that point.
    cornerOf({{0, 0, 0, 1}, {0, 0, 2, 1}, {3, 0, 2, 1}, {3, 0, 6, 1}}, 2.0f);
    // The turn is at the last point but one, so the search must also look at the final segment.
    cornerOf({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}, {3, 0, 4, 1}}, 4.0f);
}

TEST_F(MoveLinkTest, AStraightRouteHasNoCorner) {
    FixedSpeedQuery query;
    // The last leg goes 0.5 to the side over 4 ahead, a bend of about 7 degrees, which is too
    // slight to count as a corner.
    StartMove({{0, 0, 0, 1}, {0, 0, 2, 1}, {0, 0, 4, 1}, {0.5f, 0, 8, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_FLOAT_EQ(MoveLink::LimitSpeedAtCorner(&link, 1.0f, query), 1.0f);
    // No corner means the query is not asked at all, rather than asked and ignored.
    EXPECT_TRUE(query.asked.empty());
}

TEST_F(MoveLinkTest, TheLinkSteersTowardsTheDesiredTargetInItsMode) {
    targeting->hasRecord = true;
    // The character still has its starting rotation, facing +z, so the record's point turns into
    // the same point in the world, 3 ahead.
    targeting->record = {1, Vec4{0.0f, 0.0f, 3.0f, 0.0f}};
    component->remainingDistance = 5.0f;
    MoveLink::Update(&link, {0.0f, 0.0f, {}});
    EXPECT_EQ(link.targetMode, 1);
    EXPECT_FLOAT_EQ(link.wantedTarget.z, 3.0f);
    // Close to a pass-through end the record no longer counts.
    component->remainingDistance = 0.2f;
    // With 0.2 left on a pass-through, the character's own target point takes over although the
    // record is still there.
    component->endMode = 0;
    MoveLink::Update(&link, {0.0f, 0.0f, {}});
    EXPECT_EQ(link.targetMode, 0);
    EXPECT_FLOAT_EQ(link.wantedTarget.x, targeting->targetPoint.x);
    // Mode 2 turns at the full scale, mode 0 at half, towards the same target to the side.
    targeting->busy = true;
    // Init sets the smoothed direction back to the owner's forward. Both turns measured here must
    // start from the same heading, or their ratio would mean nothing.
    MoveLink::Init(&link, character);
    MoveLink::Update(&link, {0.0f, 0.0f, {}});
    EXPECT_EQ(link.targetMode, 2);
    const float busyTurn = link.turnAmount;
    targeting->busy = false;
    MoveLink::Init(&link, character);
    MoveLink::Update(&link, {0.0f, 0.0f, {}});
    EXPECT_EQ(link.targetMode, 0);
    EXPECT_GT(busyTurn, 0.0f);
    // Compares the two turns with each other, so the check holds whatever the turn speed and frame
    // time are.
    EXPECT_NEAR(busyTurn, 2.0f * link.turnAmount, 1e-5f);
}

TEST_F(MoveLinkTest, TheLocomotionRequestCarriesTheMovesStateAndTheOwnersLimits) {
    // No move has started, so the request shows the values it has without a provider: rate 1, and
    // no turn limit, brake, weight or slow-down.
    LocomotionRequest standing;
    MoveLink::FillLocomotion(&link, &standing);
    EXPECT_EQ(standing.directionValid, 1);
    EXPECT_FLOAT_EQ(standing.direction.z, 1.0f);  // forward without a state of its own
    EXPECT_EQ(standing.provider, LocomotionRequest::kNoProvider);
    EXPECT_FLOAT_EQ(standing.rate, 1.0f);
    EXPECT_FLOAT_EQ(standing.turnLimit, 0.0f);
    EXPECT_FLOAT_EQ(standing.brake, 0.0f);
    EXPECT_FLOAT_EQ(standing.weight, 0.0f);
    EXPECT_FLOAT_EQ(standing.slowDown, 0.0f);

    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    // Bit 6 is the fast flag, which gives the turn limit of 150 checked below.
    character->flags |= 1u << 6;
    component->stride.rateValid = 1;
    component->stride.playRate = 1.2f;
    component->stride.footBlend = 0.5f;
    component->speedFlag = 1;
    // This flag switches the slow-down on. No curve is registered for the mode here, so it comes
    // out as kLowUnit.
    component->requestFlagC = 1;
    component->requestedMode.isExplicit = 1;
    // The route runs along +z, so a target with x = 1 can come only from this direction.
    component->desiredDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    LocomotionRequest moving;
    MoveLink::FillLocomotion(&link, &moving);
    EXPECT_EQ(moving.provider, LocomotionRequest::kMoveTargetProvider);
    EXPECT_EQ(moving.clip, C0::GetLocomotionClip(component, component->activeMode));
    EXPECT_FLOAT_EQ(moving.target.x, 1.0f);
    EXPECT_EQ(moving.footFlag, 1);
    EXPECT_FLOAT_EQ(moving.rate, 1.2f);
    EXPECT_FLOAT_EQ(moving.turnLimit, 150.0f);
    EXPECT_FLOAT_EQ(moving.brake, 0.1f);
    EXPECT_FLOAT_EQ(moving.weight, 1.0f);
    EXPECT_FLOAT_EQ(moving.slowDown, kLowUnit);
    character->flags &= static_cast<uint8_t>(~(1u << 6));
    component->requestedMode.isExplicit = 0;
    // A new request is needed: a turn limit that does not apply is left untouched, so a reused one
    // would still show 150.
    LocomotionRequest plain;
    MoveLink::FillLocomotion(&link, &plain);
    EXPECT_FLOAT_EQ(plain.turnLimit, 0.0f);
    EXPECT_FLOAT_EQ(plain.target.x, 0.0f) << "only an explicit mode hands its direction on";
}

TEST_F(MoveLinkTest, TheFootEffectorsMoveTowardsTheFootTargetsOnlyWhileTheBlendIsOn) {
    Pose pose;
    Pose::SetEffector(&pose, MoveLink::kFootEffectors[0], Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Vec4{});
    Pose::SetEffector(&pose, MoveLink::kFootEffectors[1], Vec4{2.0f, 0.0f, 0.0f, 0.0f},
                      Vec4{0.0f, 0.0f, 4.0f, 0.0f});
    // An effector that is not a foot, to show that blending leaves the others alone.
    Pose::SetEffector(&pose, 0x99, Vec4{5.0f, 5.0f, 5.0f, 0.0f}, Vec4{});
    component->stride.footTargets[0] = Vec4{1.0f, 0.0f, 0.0f, 0.0f};  // first foot's position
    component->stride.footTargets[1] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};  // second foot's position
    component->stride.footTargets[2] = Vec4{0.0f, 0.0f, 2.0f, 0.0f};  // first foot's velocity
    component->stride.footTargets[3] = Vec4{0.0f, 0.0f, 0.0f, 0.0f};  // second foot's velocity
    component->stride.footBlend = 0.0f;
    // Getting the same pointer back is how the caller sees that nothing was blended and no copy
    // was made.
    EXPECT_EQ(MoveLink::BlendFootTargets(&link, &pose), &pose) << "the blend is off";
    component->stride.footBlend = kMinDistance;
    EXPECT_EQ(MoveLink::BlendFootTargets(&link, &pose), &pose) << "a blend must be above the least distance";

    // Each value goes a quarter of the way from the pose to its target: the first foot's x from 0
    // to 1 gives 0.25, the second's from 2 to 0 gives 1.5, and its velocity from 4 to 0 gives 3.
    component->stride.footBlend = 0.25f;
    const Pose* blended = MoveLink::BlendFootTargets(&link, &pose);
    // The result is a copy in frame memory, so it lasts only until that memory is reset.
    ASSERT_NE(blended, &pose);
    const PoseEffector* first = Pose::GetEffector(blended, MoveLink::kFootEffectors[0]);
    const PoseEffector* second = Pose::GetEffector(blended, MoveLink::kFootEffectors[1]);
    EXPECT_FLOAT_EQ(first->position.x, 0.25f);
    EXPECT_FLOAT_EQ(first->velocity.z, 0.5f);
    EXPECT_FLOAT_EQ(second->position.x, 1.5f);
    EXPECT_FLOAT_EQ(second->velocity.z, 3.0f);
    EXPECT_FLOAT_EQ(Pose::GetEffector(blended, 0x99)->position.x, 5.0f) << "other effectors stay";
    EXPECT_FLOAT_EQ(Pose::GetEffector(&pose, MoveLink::kFootEffectors[0])->position.x, 0.0f)
        << "the owner's pose is not changed";

    // Makes sure some frame memory is in use, because a limit of 0 is what lifts the limit again
    // further down.
    FrameAlloc(16, 0, 16);
    // With the limit at exactly what is in use, the copy finds no room, and the link falls back to
    // the unblended pose instead of failing.
    FrameMemory::SetLimitForTests(FrameMemory::Used());  // no copy can be made
    EXPECT_EQ(MoveLink::BlendFootTargets(&link, &pose), &pose);
    FrameMemory::SetLimitForTests(0);
    // Gives the frame's memory back; the blended pose and the effectors read from it are no longer
    // valid after this.
    FrameMemory::Reset();
    link.owner = nullptr;
    EXPECT_EQ(MoveLink::BlendFootTargets(&link, &pose), &pose) << "no movement component";
}

TEST_F(MoveLinkTest, AMovingOwnerRefusesATwoPointPassTargetItsRemainingDistanceMatches) {
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    component->requestedMode.isExplicit = 1;
    // The remaining distance is 5. A point 4.5 away differs from it by 0.5 and is refused; points
    // at 3 and 7 differ by 2 and are accepted. The last two cases repeat the refused point with
    // one condition removed, to show that both the flag and the pass-through are needed.
    const struct {
        const char* what;
        float pointZ;  // the owner stands at the origin
        bool flag;
        int32_t endMode;
        bool accepts;
    } cases[] = {
        {"the point where the travel ends", 4.5f, true, 0, false},
        {"a point well short of it", 3.0f, true, 0, true},
        {"a point well past it", 7.0f, true, 0, true},
        {"without the flag", 4.5f, false, 0, true},
        {"an arrival", 4.5f, true, 1, true},
    };
    for (const auto& k : cases) {
        // Set again for every case, together with the end mode, so that no case depends on the one
        // before.
        component->remainingDistance = 5.0f;
        component->endMode = k.endMode;
        EXPECT_EQ(MoveLink::AcceptsTarget(&link, 1.0f, k.flag, Vec4{0.0f, 0.0f, k.pointZ, 1.0f}), k.accepts)
            << k.what;
    }
    component->endMode = 0;
    component->requestedMode.isExplicit = 0;
    EXPECT_FALSE(MoveLink::AcceptsTarget(&link, 1.0f, false, Vec4{0.0f, 0.0f, 3.0f, 1.0f})) << "not explicit";
    link.owner = nullptr;
    // Explicit again, so the refusal below is due to the missing owner alone.
    component->requestedMode.isExplicit = 1;
    EXPECT_FALSE(MoveLink::AcceptsTarget(&link, 1.0f, false, Vec4{0.0f, 0.0f, 3.0f, 1.0f}))
        << "no movement component";
}

TEST_F(MoveLinkTest, ABoostWithoutABoostEntryPutsTheScaledBoostKey) {
    link.boost = 1;
    link.boostFactor = 2.0f;
    LocomotionRequest request;
    MoveLink::FillLocomotion(&link, &request);
    ASSERT_EQ(request.keyCount, 1);
    EXPECT_EQ(request.keys[0].key, MoveLink::kBoostKey);
    // The key's value is the product of the low unit, the tuned boost scale and the link's own
    // factor, here 2.
    EXPECT_FLOAT_EQ(request.keys[0].value, kLowUnit * MoveLinkTuning::gBoostScale * 2.0f);
    // The factor stays at 2, so it is the boost switch and not the factor that decides whether a
    // key is put.
    link.boost = 0;
    LocomotionRequest plain;
    MoveLink::FillLocomotion(&link, &plain);
    EXPECT_EQ(plain.keyCount, 0);
}

TEST_F(MoveLinkTest, TheSmoothedDirectionFollowsTheWantedPointWithoutOvershoot) {
    MoveLink::Init(&link, character);  // looking along +z; the target lies along +x
    ASSERT_FLOAT_EQ(targeting->targetPoint.x, 1.0f);
    MoveLink::Update(&link, {0.0f, 0.0f, {}});
    EXPECT_GT(link.smoothedDirection.x, 0.0f);
    EXPECT_GT(link.smoothedDirection.z, 0.0f) << "one frame turns part of the way";
    // Turning from +z to +x takes z from 1 down to 0. A z that rises would mean turning back, and
    // a negative z would mean having gone past the target; the loop checks both on each frame.
    float previousZ = link.smoothedDirection.z;
    for (int32_t frame = 0; frame < 90; ++frame) {
        MoveLink::Update(&link, {0.0f, 0.0f, {}});
        EXPECT_LE(link.smoothedDirection.z, previousZ + 1e-6f) << frame;
        EXPECT_GE(link.smoothedDirection.z, -1e-4f) << "never past the target, frame " << frame;
        previousZ = link.smoothedDirection.z;
    }
    EXPECT_NEAR(link.smoothedDirection.x, 1.0f, 1e-3f);
    // The direction must stay at unit length through all the small turns.
    EXPECT_NEAR(Length3(link.smoothedDirection), 1.0f, 1e-5f);
}

TEST_F(MoveLinkTest, TheTurnLimitFollowsTheFastFlagAndTheStance) {
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    // The fast flag wins over the stance: stance 0 gives 45 alone but 150 with the flag. Stances
    // -1 and 3 have no limit of their own, and the request keeps its 0.
    const struct {
        bool fast;
        int32_t stance;
        float limit;  // 0: unchanged
    } cases[] = {{false, -1, 0.0f}, {false, 0, 45.0f},  {false, 1, 90.0f}, {false, 2, 150.0f},
                 {true, 0, 150.0f}, {true, -1, 150.0f}, {false, 3, 0.0f}};
    for (const auto& k : cases) {
        // Both branches touch only bit 6 and keep the other flags; the cast takes the int result
        // back to the flags' 8 bits.
        character->flags = k.fast ? static_cast<uint8_t>(character->flags | (1u << 6))
                                  : static_cast<uint8_t>(character->flags & ~(1u << 6));
        targeting->stance = k.stance;
        LocomotionRequest request;
        MoveLink::FillLocomotion(&link, &request);
        EXPECT_FLOAT_EQ(request.turnLimit, k.limit) << k.fast << " stance " << k.stance;
    }
}

TEST_F(MoveLinkTest, TheSlowDownReadsTheModesCurveBelowItsLastKeyWhileARequestRuns) {
    const CurvePoint points[2] = {{0.0f, 0.2f}, {4.0f, 1.0f}};
    Curve curve{points, 2};
    // The curve is filed under each of the component's names before the idle check, so a plain
    // kLowUnit there is due to no request running and not to a missing curve.
    for (uint64_t name : component->setRefs)
        NameRegistry::RegisterTagged(kCurveGroup, name, &curve, kCurveRecordTag);
    component->requestFlagC = 1;
    component->remainingDistance = 2.0f;
    LocomotionRequest idle;
    MoveLink::FillLocomotion(&link, &idle);
    EXPECT_FLOAT_EQ(idle.slowDown, kLowUnit) << "no request runs";
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    // Set once more after the move has started, so the slow-down is on whatever the start left in
    // the flag.
    component->requestFlagC = 1;
    ASSERT_TRUE(component->IsRunning());
    // Read after the start of the move, because the active mode picks which name, and so which
    // curve, is used.
    const uint64_t name = component->setRefs[component->activeMode.mode];
    NameRegistry::RegisterTagged(kCurveGroup, name, &curve, kCurveRecordTag);
    const struct {
        float remaining;
        float slowDown;
    } cases[] = {{2.0f, 0.6f}, {-1.0f, 0.2f}, {4.0f, kLowUnit}, {5.0f, kLowUnit}};
    // Between the keys the curve is linear: at 2 it gives 0.2 + 0.8 * 2 / 4 = 0.6. Before the
    // first key it holds 0.2. From the last key on, 4 included, the curve is left aside and
    // kLowUnit is used.
    for (const auto& k : cases) {
        component->remainingDistance = k.remaining;
        LocomotionRequest request;
        MoveLink::FillLocomotion(&link, &request);
        EXPECT_FLOAT_EQ(request.slowDown, k.slowDown) << k.remaining;
    }
    // Each mode reads its own curve; the fourth, the owner's default one, serves mode 3.
    const int32_t mode = component->activeMode.mode;
    for (const int32_t other : {0, 3}) {
        component->activeMode.mode = other;
        NameRegistry::RegisterTagged(kCurveGroup, component->setRefs[other], &curve, kCurveRecordTag);
        component->remainingDistance = 2.0f;
        LocomotionRequest request;
        MoveLink::FillLocomotion(&link, &request);
        EXPECT_FLOAT_EQ(request.slowDown, 0.6f) << other;
    }
    component->activeMode.mode = mode;
    // The same curve under another tag must be passed over, since the tag is what tells that an
    // entry is a curve.
    NameRegistry::RegisterTagged(kCurveGroup, name, &curve, 0x1234);  // a record of another kind
    component->remainingDistance = 2.0f;
    LocomotionRequest untagged;
    MoveLink::FillLocomotion(&link, &untagged);
    EXPECT_FLOAT_EQ(untagged.slowDown, kLowUnit);
    // The curve and its points are locals while the registry is shared, so each name filed here is
    // emptied before they go out of scope.
    NameRegistry::RegisterTagged(kCurveGroup, name, nullptr, 0);
    for (uint64_t filed : component->setRefs) NameRegistry::RegisterTagged(kCurveGroup, filed, nullptr, 0);
}

// A guide whose hit a test sets.
class FixedGuide : public CarrierGuide {
public:
    // Without a hit the outputs stay untouched, and the caller has to rely on the return value.
    bool Refine(const Vec4& /*from*/, const Vec4& /*direction*/, Vec4* point, float reach[2]) const override {
        if (!hit) return false;
        *point = hitPoint;
        reach[0] = reaches[0];
        reach[1] = reaches[1];
        return true;
    }
    bool hit = false;
    Vec4 hitPoint;
    float reaches[2] = {1.5f, 2.5f};
};

// A holding movement, for the carrier that must not start off.
class HoldingMovement : public CharacterComponent0 {
public:
    bool IsHolding() const override { return holding; }
    bool holding = false;
};

// A variant-B carrier with its own movement component and a controlled occupant in slot 0.
class CarrierStartTest : public ::testing::Test {
protected:
    // The controlled class and the frame step are global, so their old values are kept for
    // TearDown. The controlled class is set to the plain character's, which is what the rider is,
    // so the occupant counts as controlled. The component is attached before it goes into the
    // table, and the link is initialised when both are in place.
    void SetUp() override {
        savedClass = ControlledObjectClass;
        ControlledObjectClass = Character::Descriptor();
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.now = GameTime{100} << 32;
        carrier.clock = &clock;
        carrier.componentTable = CharacterComponentTable::Create();
        movement = new HoldingMovement;
        ASSERT_TRUE(CharacterComponent0::OnAttach(movement, &carrier));
        ComponentTable::Set(carrier.componentTable, 0, movement);
        carrier.occupantSlots[0] = rider.GetHandle();
        MoveLink::Init(&link, &carrier);
        carrier.guideRecord.guideFrom = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        // The guide is 4 long and at a right angle to the carrier's facing, so a start along it
        // needs a full quarter turn.
        carrier.guideRecord.guideTo = Vec4{4.0f, 0.0f, 0.0f, 1.0f};  // along +x; the carrier faces +z
    }
    void TearDown() override {
        delete carrier.componentTable;  // with the movement it holds
        // The carrier outlives its table, so it must not keep a pointer to it.
        carrier.componentTable = nullptr;
        ControlledObjectClass = savedClass;
        SetFrameDeltaTime(savedStep);
    }
    // By default there is no start record and no frame speed, so what comes out depends on the
    // carrier, its guide and its movement.
    LocomotionStartTarget Start(const LocomotionStartRecord* record = nullptr, float frameSpeed = 0.0f) {
        LocomotionStartTarget out;
        MoveLink::ProvideStartTarget(&out, &carrier, record, frameSpeed);
        return out;
    }

    const ClassDescriptor* savedClass = nullptr;
    float savedStep = 0.0f;
    EntityClock clock{};
    CharacterVariantB carrier;
    Character rider;
    HoldingMovement* movement = nullptr;
    MoveLink link;
};

TEST_F(CarrierStartTest, ACarrierUnderARiderWithNoPathOfItsOwnAsksForTheStartTarget) {
    AnimationComponent animation{};
    // This weight is the value the request carries unless the carrier's own one replaces it.
    animation.playback.weight = 0.75f;
    Entity::SetAnimationComponent(&carrier, &animation);
    LocomotionSetEntry entry{};
    entry.words[LocomotionSetEntry::kClipWord] = 0x7001;
    entry.usable = 1;
    entry.clipBlend = -1.0f;
    LocomotionData data{};
    // The same entry serves each of the three modes, so the move finds a clip whichever one it
    // runs in.
    for (int32_t mode = 0; mode < 3; ++mode) {
        data.modes[mode].entries[0] = &entry;
        data.modes[mode].count = 1;
    }
    Entity::SetLocomotionData(&carrier, &data);
    // The carrier moves along a path it was given; afterwards it holds none of its own.
    carrier.path.points[carrier.path.count++] = Vec4{0, 0, 0, 1};
    carrier.path.points[carrier.path.count++] = Vec4{0, 0, 6, 1};
    carrier.path.flags = PathObject::kProducedFlag;
    MovementRequest move;
    move.kind = MovementRequest::kMove;
    move.mode = 1;
    move.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // Makes the move take its route from the carrier's path filled in above.
    move.followOwnerPath = 1;
    CharacterComponent0::SubmitRequest(movement, move);
    CharacterComponent0::Tick(movement);
    CharacterComponent0::LateTick(movement);
    // The request has been taken up by the ticks, so the carrier's own path can be emptied below
    // without ending the move.
    ASSERT_TRUE(movement->IsInState(MovementStates::kMove.nameHash));
    // The provider depends on two things: a rider, and no path of the carrier's own. The engine
    // test does not change it, but under a start target it replaces the animation weight of 0.75
    // by the carrier's value of 3.
    const struct {
        bool rider, ownPath, engineTest;
        uint8_t provider;
        float animValue;
    } cases[] = {
        {true, false, false, LocomotionRequest::kStartTargetProvider, 0.75f},
        {true, false, true, LocomotionRequest::kStartTargetProvider, 3.0f},
        {false, false, true, LocomotionRequest::kMoveTargetProvider, 0.75f},
        {true, true, true, LocomotionRequest::kMoveTargetProvider, 0.75f},
    };
    carrier.guideRecord.carrierValue = 3.0f;
    for (const auto& k : cases) {
        carrier.occupantSlots[0] = k.rider ? rider.GetHandle() : EntityHandle{};
        // Only the count changes; the two points stay in the array, so 2 brings the same path
        // back.
        carrier.path.count = k.ownPath ? 2 : 0;
        carrier.guideRecord.passesEngineTest = k.engineTest ? 1 : 0;
        LocomotionRequest request;
        MoveLink::FillLocomotion(&link, &request);
        EXPECT_EQ(request.provider, k.provider) << k.rider << k.ownPath << k.engineTest;
        EXPECT_FLOAT_EQ(request.animValue, k.animValue) << k.rider << k.ownPath << k.engineTest;
    }
    carrier.path.count = 0;
    // The carrier lives on after this body while the data is a local of it, so the pointer is
    // taken away here.
    Entity::SetLocomotionData(&carrier, nullptr);
    Entity::ForgetState(&carrier);
}

TEST_F(CarrierStartTest, TheStartTargetIsEmptyForOtherOwnersAndWhileTheMovementHolds) {
    Character plain;
    // A plain character is no carrier, so the target keeps its empty values: no start, scale 1 and
    // stamps of -1.
    LocomotionStartTarget other;
    MoveLink::ProvideStartTarget(&other, &plain, nullptr, 0.0f);
    EXPECT_EQ(other.start, 0);
    EXPECT_FLOAT_EQ(other.scale, 1.0f);
    EXPECT_EQ(other.stamps[0], -1);
    movement->holding = true;
    EXPECT_EQ(Start().start, 0);
    movement->holding = false;
    // Nothing but the hold has changed since the empty answer, so the hold alone was the reason
    // for it.
    const LocomotionStartTarget out = Start();
    EXPECT_EQ(out.start, 1);
    EXPECT_FLOAT_EQ(out.guideTo.x, 4.0f) << "the guide is copied";
}

TEST_F(CarrierStartTest, TheGuideSetsTheTargetUnlessTheBrakeLatchOrAlignmentClearsIt) {
    carrier.guideRecord.kindFlags = 0x5;
    carrier.guideRecord.values[1] = 7.0f;
    carrier.carrierFlags = CharacterVariantB::kBrakeLatchFlag;
    movement->requestedMode.isExplicit = 1;
    // An explicit direction along -z is on offer throughout this test, yet neither the latch nor
    // the alignment lets it become the target.
    movement->desiredDirection = Vec4{0.0f, 0.0f, -1.0f, 0.0f};
    LocomotionStartTarget latched = Start();
    // The latch clears just the direction; the guide's flags and values are still copied.
    EXPECT_EQ(latched.kindFlags, 0x5u);
    EXPECT_FLOAT_EQ(latched.values[1], 7.0f);
    EXPECT_FLOAT_EQ(Length3(latched.target), 0.0f);
    carrier.carrierFlags = 0;
    carrier.guideRecord.aligned = 1;
    EXPECT_FLOAT_EQ(Length3(Start().target), 0.0f) << "an aligned guide gives no direction";
    carrier.guideRecord.aligned = 0;
    // A short guide is taken as it is.
    carrier.guideRecord.guideTo = Vec4{0.3f, 0.0f, 0.0f, 1.0f};
    // A guide of 0.3 is not put through the turn limit: the target is its full direction at unit
    // length, even though the carrier faces a quarter turn away.
    const LocomotionStartTarget shortGuide = Start();
    EXPECT_FLOAT_EQ(shortGuide.target.x, 1.0f);
    EXPECT_FLOAT_EQ(shortGuide.target.z, 0.0f);
}

TEST_F(CarrierStartTest, ALongGuideTurnsTheStartAtALimitedRateTowardsTheGuidesHit) {
    FixedGuide guide;
    carrier.guideRecord.guide = &guide;
    // Facing +z, the guide along +x: a quarter turn, limited to the frame's share.
    const float step = movement->FrameStepSeconds();
    ASSERT_GT(step, 0.0f);
    const float saved = MoveLinkTuning::gGuideTurnRate;
    // The rate is in degrees per second, so dividing by the step leaves exactly 30 degrees for one
    // frame.
    MoveLinkTuning::gGuideTurnRate = 30.0f / step;  // 30 degrees this frame
    const LocomotionStartTarget missed = Start();
    // Turned 30 degrees from +z towards +x: x is sin 30 = 0.5 and z is cos 30 = sqrt(3) / 2. With
    // no hit the guide's own direction is followed and the reach stays 0.
    EXPECT_NEAR(missed.target.x, 0.5f, 1e-4f);
    EXPECT_NEAR(missed.target.z, std::sqrt(3.0f) / 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(missed.reach, 0.0f);
    guide.hit = true;
    guide.hitPoint = Vec4{-2.0f, 0.0f, 0.0f, 1.0f};  // the hit lies the other way: turn left
    const LocomotionStartTarget hit = Start();
    EXPECT_NEAR(hit.target.x, -0.5f, 1e-4f);
    // The hit is passed on as the placement, unturned and in full, while the target shows only
    // this frame's share of the turn.
    EXPECT_FLOAT_EQ(hit.placement.x, -2.0f);
    EXPECT_FLOAT_EQ(hit.reach, 2.5f);
    guide.reaches[0] = 2.5f;
    guide.reaches[1] = 1.5f;
    EXPECT_FLOAT_EQ(Start().reach, 2.5f) << "the larger reach, whichever comes first";
    MoveLinkTuning::gGuideTurnRate = 1.0e6f;  // no limit: straight at the hit
    EXPECT_NEAR(Start().target.x, -1.0f, 1e-4f);
    // The tuning value is global, so it goes back for the tests that follow.
    MoveLinkTuning::gGuideTurnRate = saved;
}

TEST_F(CarrierStartTest, TheStartTurnsTheShortWayAcrossTheBackwardHeading) {
    // Facing back and a little right; the guide points back and a little left: a small turn.
    Quat::FromDirection(&carrier.transform.rotation, Vec4{0.1f, 0.0f, -1.0f, 0.0f}, Vec4{0, 1, 0, 0},
                        Quat::kAboutUp);
    // Measured from +z, the carrier faces about 174.3 degrees and the guide points to about
    // -174.3. Plain subtraction gives nearly 349 degrees, the long way round; wrapped, the turn is
    // about 11.4, which fits in the frame's 30. The result is therefore the guide's direction
    // itself, (-0.4, -4) at unit length.
    carrier.guideRecord.guideTo = Vec4{-0.4f, 0.0f, -4.0f, 1.0f};
    const float saved = MoveLinkTuning::gGuideTurnRate;
    MoveLinkTuning::gGuideTurnRate = 30.0f / movement->FrameStepSeconds();  // 30 degrees this frame
    const LocomotionStartTarget out = Start();
    EXPECT_NEAR(out.target.x, -0.0995f, 1e-3f) << "reached within the frame's turn";
    EXPECT_NEAR(out.target.z, -0.995f, 1e-3f);
    MoveLinkTuning::gGuideTurnRate = saved;
}

TEST_F(CarrierStartTest, AStoredHeadingAndTheGivenDirectionFollowTheFixedFlag) {
    carrier.guideRecord.guideTo = carrier.guideRecord.guideFrom;  // no guide length
    carrier.guideRecord.hasHeading = 1;
    carrier.guideRecord.storedHeading = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    carrier.guideRecord.headingFixed = 1;
    carrier.guideRecord.remainingDistance = 0.0f;
    const LocomotionStartRecord record{Vec4{0.0f, 0.0f, -3.0f, 0.0f}};
    const LocomotionStartTarget fixed = Start(&record, 1.0f);
    EXPECT_FLOAT_EQ(fixed.heading.x, 1.0f);
    EXPECT_EQ(fixed.headingFixed, 1);
    // The given direction is written into the carrier's own guide record, not into the returned
    // target, so asking for a start target can change the carrier.
    EXPECT_FLOAT_EQ(Length3(carrier.guideRecord.givenDirection), 0.0f)
        << "a fixed heading takes no direction";
    carrier.guideRecord.headingFixed = 0;
    const LocomotionStartTarget loose = Start(&record, 1.0f);
    EXPECT_FLOAT_EQ(loose.heading.z, 1.0f) << "the carrier's own forward";
    // The record's direction of length 3 is stored at unit length.
    EXPECT_FLOAT_EQ(carrier.guideRecord.givenDirection.z, -1.0f);
    // Still far from the end: the direction is not handed on.
    carrier.guideRecord.givenDirection = Vec4{};
    // The earlier call left a direction in the record, so it is cleared first; with 5 still to go,
    // it has to stay zero.
    carrier.guideRecord.remainingDistance = 5.0f;
    Start(&record, 1.0f);
    EXPECT_FLOAT_EQ(Length3(carrier.guideRecord.givenDirection), 0.0f);
}

}  // namespace
