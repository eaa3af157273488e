#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "character/class/character.h"
#include "components/character_component0.h"
#include "components/move_link.h"
#include "components/movement_states.h"
#include "components/tests/movement_fixture.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/animation/animation.h"
#include "engine/animation/graph_action.h"
#include "engine/animation/locomotion_data.h"
#include "engine/animation/motion_record.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/interaction/action_report.h"
#include "engine/interaction/support_object.h"
#include "engine/memory/memory.h"
#include "engine/motion/motion_mode.h"
#include "engine/motion/motion_settings.h"
#include "engine/world/entity_state.h"

namespace {

using C0 = CharacterComponent0;

constexpr uint64_t kJogClip = 0x7002;

Quat FacingAlong(float x, float z) {
    Quat q;
    Quat::FromDirection(&q, Vec4{x, 0.0f, z, 0.0f}, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
    return q;
}

// A produced path through the given points.
PathObject MakePath(std::initializer_list<Vec4> points) {
    PathObject path;
    for (const Vec4& p : points) path.points[path.count++] = p;
    path.flags = PathObject::kProducedFlag;
    return path;
}

using TestCharacter = MovingCharacter;

class MovementTest : public MovementFixture {
protected:
    void Face(float x, float z) { character->transform.rotation = FacingAlong(x, z); }
    MovementRequest Move(int32_t mode = 1) {
        MovementRequest request;
        request.kind = MovementRequest::kMove;
        request.mode = mode;
        request.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        request.followOwnerPath = 1;
        return request;
    }
    void GiveOwnerPath(std::initializer_list<Vec4> points) { character->path = MakePath(points); }
};

TEST_F(MovementTest, StartsIdleOnARunnerItTicksItself) {
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_TRUE(component->runner.ownerTicks);
    EXPECT_EQ(component->requestStatus, C0::kStatusIdle);
    EXPECT_EQ(component->trail.count, 1);  // the reset sample
    EXPECT_EQ(component->trail.samples[0].clock, kNeverTime);
    EXPECT_FLOAT_EQ(component->remainingDistance, -1.0f);
}

// Submit, take and finish: the status walks 0, 1, 2 and then 3 for a turn the owner already
// faces; kinds other than turn and move, and moves the owner's data cannot drive, fail.
// The component starts from the owner's motion mode; a new mode is handed on to the owner's
// living carrier, never while the echo is suppressed.
TEST_F(MovementTest, AMotionModeReachesTheOwnersCarrier) {
    {
        TestCharacter other;
        Entity::SetMotionMode(&other, 2, -1.0f);
        C0* fresh = C0::Create(&other);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->GetMotionMode(), 2);
        delete fresh;
        Entity::ForgetState(&other);
    }
    Character carrier;
    character->carrierHandle = carrier.GetHandle();
    C0::SetMotionMode(component, 3);
    EXPECT_EQ(component->GetMotionMode(), 3);
    EXPECT_EQ(Entity::GetMotionMode(&carrier), 3);
    component->suppressModeEcho = 1;
    C0::SetMotionMode(component, 1);
    EXPECT_EQ(Entity::GetMotionMode(&carrier), 3) << "suppressed";
    component->suppressModeEcho = 0;
    character->carrierHandle = EntityHandle{};
    C0::SetMotionMode(component, 1);
    EXPECT_EQ(Entity::GetMotionMode(&carrier), 3) << "no carrier any more";
    Entity::ForgetState(&carrier);
}

TEST_F(MovementTest, StatusOfEachRequest) {
    TurnSpec turn;
    turn.facing = FacingAlong(0.0f, 1.0f);
    C0::SubmitTurn(component, turn);
    EXPECT_EQ(component->requestStatus, C0::kStatusPending);
    EXPECT_EQ(component->pendingRequest.timeLimit, Movement::kLowUnit);
    C0::Tick(component);
    EXPECT_EQ(component->requestStatus, C0::kStatusSucceeded);  // taken (2) and finished in one frame
    EXPECT_EQ(component->previousRequest.kind, MovementRequest::kTurn);

    MovementRequest odd;
    odd.kind = 7;
    C0::SubmitRequest(component, odd);
    C0::Tick(component);
    EXPECT_EQ(component->requestStatus, C0::kStatusFailed);

    Entity::SetLocomotionData(character, nullptr);
    C0::SubmitRequest(component, Move());
    C0::Tick(component);
    EXPECT_EQ(component->requestStatus, C0::kStatusFailed);

    for (LocomotionSetEntry& entry : entries) entry.usable = 0;
    Entity::SetLocomotionData(character, &data);
    C0::SubmitRequest(component, Move());
    C0::Tick(component);
    EXPECT_EQ(component->requestStatus, C0::kStatusFailed);

    ASSERT_NE(component->previousRequest.kind, MovementRequest::kNoKind);
    C0::Reset(component, nullptr);
    EXPECT_EQ(component->previousRequest.kind, MovementRequest::kNoKind) << "a reset forgets every request";
}

TEST_F(MovementTest, ATurnAwayFromTheFacingRunsUntilTheOwnerIsAligned) {
    Face(1.0f, 0.0f);
    TurnSpec turn;
    turn.facing = FacingAlong(0.0f, 1.0f);
    C0::SubmitTurn(component, turn);
    Frame();
    EXPECT_EQ(component->requestStatus, C0::kStatusRunning);
    Frame();
    EXPECT_EQ(component->requestStatus, C0::kStatusRunning);
    Face(0.0f, 1.0f);
    Frame();
    EXPECT_EQ(component->requestStatus, C0::kStatusSucceeded);
}

TEST_F(MovementTest, AMoveWithATargetMarksItAndAttachesTheTarget) {
    MoveSpec spec;
    spec.target = 0xabc;
    spec.fields.mode = 0;
    spec.fields.facing = FacingAlong(1.0f, 0.0f);
    C0::SubmitMove(component, spec);
    EXPECT_EQ(component->pendingRequest.kind, MovementRequest::kMove);
    EXPECT_EQ(component->pendingRequest.targetFlag, 1);
    EXPECT_EQ(component->attachedTarget, 0xabcu);
    EXPECT_EQ(component->requestCounter, 1u);
    spec.target = 0;
    C0::SubmitMove(component, spec);
    EXPECT_EQ(component->pendingRequest.targetFlag, 0);
    EXPECT_EQ(component->attachedTarget, 0xabcu);  // no target, nothing attached
}

// The values set reaches the owner's graph every frame, and a change of the owner's data
// brings its value and the entries with it.
TEST_F(MovementTest, ValuesReachTheGraphAndFollowTheOwnersData) {
    AnimParameter* parameter = AnimationComponent::AddParameter(&animation, Movement::kDataValueKey);
    ASSERT_NE(parameter, nullptr);
    data.animValue = 0.75f;
    C0::OnLocomotionDataChanged(component, 0, &data);
    EXPECT_EQ(component->setEntries[2], &entries[2]);
    C0::Tick(component);
    EXPECT_FLOAT_EQ(parameter->value, 0.75f);
    data.animValue = 0.25f;
    C0::RefreshAnimValues(component);
    EXPECT_FLOAT_EQ(parameter->value, 0.25f);
}

TEST_F(MovementTest, TwoSubmitsInAFrameTakeOnlyTheSecond) {
    const uint32_t first = C0::SubmitRequest(component, Move(0));
    const uint32_t second = C0::SubmitRequest(component, Move(2));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(component->requestCounter, 2u);
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 5, 1}});
    C0::Tick(component);
    EXPECT_EQ(component->currentRequest.mode, 2);
    EXPECT_EQ(component->activeMode.mode, 2);
    EXPECT_EQ(component->previousRequest.kind, MovementRequest::kNoKind);
}

TEST_F(MovementTest, AMoveFollowsTheOwnersPathWithASupportObjectAndArrives) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 2, 1}, {3, 0, 2, 1}});
    MovementRequest request = Move(1);
    request.direction = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    C0::SubmitRequest(component, request);
    Frame();
    ASSERT_EQ(component->requestStatus, C0::kStatusRunning);
    EXPECT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_EQ(SupportObject::SpawnCount(), 1u);
    // The owner's path is longer than half a unit: its first segment gives the direction.
    EXPECT_FLOAT_EQ(component->desiredDirection.z, 1.0f);
    EXPECT_EQ(animation.variantSet, 0x5001u);
    EXPECT_NEAR(component->remainingDistance, 5.0f, 1e-4f);
    EXPECT_EQ(component->activeMode.isExplicit, 1);
    EXPECT_EQ(C0::MovementMask(component), 32u);

    // Navigation hands over the path's last stretch once the owner stands near its end.
    character->transform.position = Vec4{3.0f, 0.0f, 2.0f, 1.0f};
    GiveOwnerPath({{3, 0, 2, 1}, {3, 0, 2.1f, 1}});
    C0::ReplacePath(component, &character->path, FacingSpec{Quat{}, 2, 3, 0});
    Frame();
    Frame();
    EXPECT_EQ(component->requestStatus, C0::kStatusSucceeded);
    EXPECT_EQ(component->activeMode.isExplicit, 0);
}

TEST_F(MovementTest, AMoveWhoseEndIsNotNearFailsWhileStanding) {
    // Without a clip for the mode the move cannot leave the standing state.
    for (LocomotionSetEntry& entry : entries) entry.words[LocomotionSetEntry::kClipWord] = 0;
    data.defaultClip = 0;
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    C0::Tick(component);
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_EQ(component->requestStatus, C0::kStatusFailed);
}

TEST_F(MovementTest, ADeferredSpawnAbortsToIdleAndALostSupportObjectFails) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    SupportObject::SetSpawnAnswer(SupportObject::kSpawnDeferred);
    C0::SubmitRequest(component, Move(1));
    Frame();
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_EQ(component->aborts, 1u);

    SupportObject::SetSpawnAnswer(0);
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject::Release(SupportObject::FindChildOfType(character, Movement::kSupportKind));
    Frame();
    EXPECT_EQ(component->requestStatus, C0::kStatusFailed);

    // A support that reports it ended (report 5) fails the move too; another report does not.
    for (const int32_t report : {4, 5}) {
        C0::SubmitRequest(component, Move(1));
        Frame();
        ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash)) << report;
        SupportObject::FindChildOfType(character, Movement::kSupportKind)->reportKind = report;
        Frame();
        EXPECT_EQ(component->requestStatus, report == 5 ? C0::kStatusFailed : C0::kStatusRunning) << report;
    }
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
}

TEST_F(MovementTest, AStartWhoseRecordNoLongerMatchesGoesIdleTheSameFrame) {
    AnimState node{0x99, 0.1f, 0, 0.0f};
    animation.graph.activeState = &node;
    MotionRecord record;
    record.mode = 1;
    record.leaveTime = 0.9f;
    record.serial = 1;
    Entity::SetTransitionRecord(character, record);
    C0::RefreshSetEntries(component, &data);
    C0::EnterStart(component, &record);
    StateRunner::Sync(&component->runner);
    ASSERT_TRUE(component->IsInState(MovementStates::kStart.nameHash));
    EXPECT_EQ(component->activeMode.mode, 1);

    // The owner's motion moved on: the engine holds no record the start could follow.
    Entity::ForgetTransitionRecord(character);
    C0::Tick(component);
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_EQ(component->activeMode.isExplicit, 0);
    animation.graph.activeState = nullptr;
}

// When a start may end: at its leave time, with a clip override, while its node plays against
// the owner's support object, turned away from where it should go, when the explicit bits
// part, near the end (nearer still unless pressed with the mode flag), without a clip, or
// within a blend of its clip's end (the mode's own blend when it has one); otherwise it goes
// on. Never while the second graph flags the record's node with 8 alone.
TEST_F(MovementTest, AStartEndsOnlyWhenItsRulesSayItMay) {
    struct Case {
        const char* name;
        float time = 0.1f;
        float duration = 5.0f;
        float leaveTime = 0.9f;
        uint64_t clipOverride = 0;
        Vec4 desired{0, 0, 1, 0};
        bool explicitDiffers = false;
        bool notExplicit = false;
        int32_t mode = 1;
        float remaining = -1.0f;
        bool pressed = false;
        float pressedFrom = 0.05f;  // the record's end time when pressed
        float pressedSpeed = 2.0f;
        int32_t modeFlag = 0;
        uint64_t recordNodeId = 0x98;
        uint32_t recordNodeFlags = 0;  // the second graph's flags for the record's node
        int32_t objectIndex = 0;       // the node's, and where the owner registers its object
        uint64_t registeredKind = 0;   // the owner's registered object for the node, 0: none
        float modeBlend = -1.0f;
        bool ends = false;
    };
    auto make = [](const char* name, auto&& tweak) {
        Case k;
        k.name = name;
        tweak(k);
        return k;
    };
    const Case cases[] = {
        make("far from its end", [](Case&) {}),
        make("at its leave time", [](Case& k) { k.time = 0.9f, k.ends = true; }),
        make("a clip override", [](Case& k) { k.clipOverride = 0xc1, k.ends = true; }),
        make("turned away from where it should go",
             [](Case& k) {
                 k.desired = {1, 0, 0, 0}, k.ends = true;
             }),
        make("the explicit bits part", [](Case& k) { k.explicitDiffers = true, k.ends = true; }),
        make("turned away without an explicit mode",
             [](Case& k) {
                 k.desired = {1, 0, 0, 0}, k.notExplicit = true;
             }),
        make("at the very end", [](Case& k) { k.remaining = 0.0f, k.ends = true; }),
        make("near the end without a mode", [](Case& k) { k.mode = 3, k.remaining = 0.2f; }),
        make("near the end", [](Case& k) { k.remaining = 0.2f, k.ends = true; }),
        make("exactly at the end distance", [](Case& k) { k.remaining = 0.25f; }),
        make("pressed with the mode flag",
             [](Case& k) { k.pressed = true, k.modeFlag = 1, k.remaining = 0.4f, k.ends = true; }),
        make("pressed from the first moment with the mode flag",
             [](Case& k) {
                 k.pressed = true, k.pressedFrom = 0.0f, k.modeFlag = 1, k.remaining = 0.4f, k.ends = true;
             }),
        make("pressed before its end time with the mode flag",
             [](Case& k) { k.pressed = true, k.pressedFrom = 0.5f, k.modeFlag = 1, k.remaining = 0.4f; }),
        make("pressed at exactly walking speed with the mode flag",
             [](Case& k) { k.pressed = true, k.pressedSpeed = 1.0f, k.modeFlag = 1, k.remaining = 0.4f; }),
        make("pressed without the mode flag", [](Case& k) { k.pressed = true, k.remaining = 0.4f; }),
        make("no clip", [](Case& k) { k.duration = 0.0f, k.ends = true; }),
        make("within a blend of the clip's end",
             [](Case& k) { k.leaveTime = 1.0f, k.time = 0.97f, k.ends = true; }),
        make("just outside the blend", [](Case& k) { k.leaveTime = 1.0f, k.time = 0.95f; }),
        make("within the mode's own longer blend",
             [](Case& k) {
                 k.mode = 0, k.leaveTime = 1.0f, k.time = 0.92f, k.modeBlend = 0.5f, k.ends = true;
             }),
        make("a mode whose clip blends in at once",
             [](Case& k) { k.leaveTime = 1.0f, k.time = 0.97f, k.modeBlend = 0.0f; }),
        make("outside the mode's own shorter blend",
             [](Case& k) { k.leaveTime = 1.0f, k.time = 0.97f, k.modeBlend = 0.1f; }),
        make("the record's node flagged 8 at the leave time",
             [](Case& k) { k.time = 0.9f, k.recordNodeFlags = 8; }),
        make("the record's node flagged 8 and more",
             [](Case& k) { k.time = 0.9f, k.recordNodeFlags = 9, k.ends = true; }),
        make("the node plays against the support object",
             [](Case& k) { k.registeredKind = Movement::kSupportKind, k.ends = true; }),
        make("a record naming no node",
             [](Case& k) { k.time = 0.9f, k.recordNodeId = 0, k.recordNodeFlags = 8, k.ends = true; }),
        make("the node plays against another object", [](Case& k) { k.registeredKind = 0x5eed; }),
        make("a node naming no object",
             [](Case& k) { k.objectIndex = -1, k.registeredKind = Movement::kSupportKind; }),
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AnimState node{0x99, k.time, 0, k.duration};
        node.objectIndex = k.objectIndex;
        animation.graph.activeState = &node;
        AnimState recordNode{k.recordNodeId, 0.0f, k.recordNodeFlags, 0.0f};
        animation.graphBPresent = 1;
        animation.graphB.activeState = &recordNode;
        SupportObject registered{};
        registered.kind = k.registeredKind;
        character->registered = k.registeredKind != 0 ? &registered : nullptr;
        character->registeredIndex = k.objectIndex;
        if (k.mode < 3) entries[k.mode].clipBlend = k.modeBlend;
        MotionRecord record;
        record.nodeId = k.recordNodeId;
        record.mode = k.mode;
        record.leaveTime = k.leaveTime;
        record.clipOverride = k.clipOverride;
        record.endTime = k.pressed ? k.pressedFrom : -1.0f;
        record.serial = 1;
        Entity::SetTransitionRecord(character, record);
        character->velocity = k.pressed ? Vec4{0, 0, k.pressedSpeed, 0} : Vec4{};
        C0::RefreshSetEntries(component, &data);
        C0::EnterStart(component, &record);
        StateRunner::Sync(&component->runner);
        ASSERT_TRUE(component->IsInState(MovementStates::kStart.nameHash));
        component->desiredDirection = k.desired;
        if (k.explicitDiffers) component->requestedMode.isExplicit = 0;
        if (k.notExplicit) component->activeMode.isExplicit = component->requestedMode.isExplicit = 0;
        component->remainingDistance = k.remaining;
        component->currentRequest.modeFlag = k.modeFlag;
        C0::Tick(component);
        StateRunner::Sync(&component->runner);
        EXPECT_EQ(!component->IsInState(MovementStates::kStart.nameHash), k.ends);
        C0::EnterIdle(component);
        StateRunner::Sync(&component->runner);
        Entity::ForgetTransitionRecord(character);
        component->currentRequest.modeFlag = 0;
        character->velocity = Vec4{};
        character->registered = nullptr;
        character->registeredIndex = -1;
        for (LocomotionSetEntry& entry : entries) entry.clipBlend = -1.0f;
        animation.graph.activeState = nullptr;
        animation.graphB.activeState = nullptr;
        animation.graphBPresent = 0;
    }
}

// A turn asked for during a start ends it as soon as the owner faces its way, unless the
// second graph flags the start's node with 8; a move goes on starting.
TEST_F(MovementTest, ATurnDuringAStartFinishesOnceAligned) {
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t recordNodeFlags;
        bool finishes;
    };
    const Case cases[] = {
        {"a turn", MovementRequest::kTurn, 0, true},
        {"a turn while the node is flagged 8", MovementRequest::kTurn, 8, false},
        {"a turn while the node has other flags", MovementRequest::kTurn, 7, true},
        {"a move", MovementRequest::kMove, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AnimState node{0x99, 0.1f, 0, 5.0f};
        animation.graph.activeState = &node;
        AnimState recordNode{0x98, 0.0f, k.recordNodeFlags, 0.0f};
        animation.graphBPresent = 1;
        animation.graphB.activeState = &recordNode;
        MotionRecord record;
        record.mode = 1;
        record.nodeId = 0x98;
        record.serial = 1;
        Entity::SetTransitionRecord(character, record);
        C0::RefreshSetEntries(component, &data);
        C0::EnterStart(component, &record);
        StateRunner::Sync(&component->runner);
        ASSERT_TRUE(component->IsInState(MovementStates::kStart.nameHash));
        component->currentRequest.kind = k.kind;
        component->requestStatus = C0::kStatusRunning;
        component->activeMode.isExplicit = component->requestedMode.isExplicit = 0;

        const uint32_t abortsBefore = component->aborts;
        C0::Tick(component);
        StateRunner::Sync(&component->runner);
        EXPECT_EQ(component->requestStatus, k.finishes ? C0::kStatusSucceeded : C0::kStatusRunning);
        EXPECT_EQ(component->aborts - abortsBefore, k.finishes ? 1u : 0u);
        C0::EnterIdleAndSync(component);
        Entity::ForgetTransitionRecord(character);
        animation.graph.activeState = nullptr;
        animation.graphB.activeState = nullptr;
        animation.graphBPresent = 0;
    }
}

class TransitionCharacter : public MovingCharacter {
public:
    const TransitionSettings* GetTransitionSettings() const override { return &settings; }
    TransitionSettings settings{0.7f, 0.0f, 3};
};

class MoveEntryTest : public MovementTest {
protected:
    MovingCharacter* MakeCharacter() override { return new TransitionCharacter; }
};

// Out of a special state of the second graph, the support object blends in by the owner's own
// transition settings; out of any other state by the move's defaults.
TEST_F(MoveEntryTest, ASpecialSecondGraphStateSpawnsTheSupportWithTheOwnersTransition) {
    constexpr uint64_t kSpecial = 0x5bec1a1;
    AnimStateNames::MarkSpecial(kSpecial);
    for (const bool special : {true, false}) {
        SCOPED_TRACE(special ? "special" : "plain");
        animation.graphBState = special ? kSpecial : 0x1234;
        GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
        C0::SubmitRequest(component, Move(1));
        Frame();
        ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
        const SupportObject* object = SupportObject::FindChildOfType(character, Movement::kSupportKind);
        ASSERT_NE(object, nullptr);
        EXPECT_FLOAT_EQ(object->spawn.timeA, special ? 0.7f : Movement::kLowUnit);
        EXPECT_EQ(object->spawn.blendMode, special ? 3 : 2);
        SupportObject::Release(SupportObject::FindChildOfType(character, Movement::kSupportKind));
        Frame();
    }
    AnimStateNames::Reset();
    animation.graphBState = 0;
}

// Entering the move again keeps a live support object that passes its test for the mode's
// clip; one that fails it is released and a new one spawned by the move's parameters.
TEST_F(MovementTest, AMoveKeepsASupportObjectThatPassesItsTestAndElseSpawnsByItsParameters) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject* first = SupportObject::FindChildOfType(character, Movement::kSupportKind);
    ASSERT_NE(first, nullptr);
    const uint32_t spawned = SupportObject::SpawnCount();
    MoveStateParams params;
    params.blendTime = 0.3f;
    params.blendMode = 4;

    first->passesTest = 1;
    component->desiredDirection = Vec4{3, 0, 4, 0};
    StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, &params, sizeof(params));
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(SupportObject::FindChildOfType(character, Movement::kSupportKind), first) << "kept";
    EXPECT_EQ(SupportObject::SpawnCount(), spawned);
    EXPECT_EQ(first->testedName, C0::GetLocomotionClip(component, component->requestedMode));
    EXPECT_FLOAT_EQ(component->steerDirection.x, 0.6f) << "steering along where it should go";

    first->passesTest = 0;
    component->activeMode.isExplicit = 0;
    StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, &params, sizeof(params));
    StateRunner::Sync(&component->runner);
    const SupportObject* second = SupportObject::FindChildOfType(character, Movement::kSupportKind);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(SupportObject::SpawnCount(), spawned + 1) << "the failed one went, a new one came";
    EXPECT_FLOAT_EQ(second->spawn.timeA, 0.3f);
    EXPECT_EQ(second->spawn.blendMode, 4);
    EXPECT_FLOAT_EQ(second->spawn.timeB, Movement::kSmallSpan) << "not explicit";
}

// A start that may not end yet hands over to the action its value set selects, unless the
// component declines the request, does not steer or already asked for another switch.
TEST_F(MovementTest, AStartThatMayNotEndYetTakesTheActionItsValuesSelect) {
    constexpr uint64_t kAction = 0xac7;
    const struct {
        const char* name;
        bool declines;
        bool steering;
        bool pending;
        bool selected;
    } cases[] = {{"selected", false, true, false, true},
                 {"the request declined", true, true, false, false},
                 {"not steering", false, false, false, false},
                 {"another switch pending", false, true, true, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AnimState node{0x99, 0.1f, 0, 5.0f};  // far from its end: the start may not end
        animation.graph.activeState = &node;
        MotionRecord record;
        record.mode = 1;
        record.leaveTime = 0.9f;
        record.serial = 1;
        Entity::SetTransitionRecord(character, record);
        C0::RefreshSetEntries(component, &data);
        C0::EnterStart(component, &record);
        StateRunner::Sync(&component->runner);
        ASSERT_TRUE(component->IsInState(MovementStates::kStart.nameHash));
        KeyedValueSet::SetWord(&component->values, 0x5e1, kAction);
        component->declines = k.declines ? 1 : 0;
        component->activeMode.isExplicit = k.steering ? 1 : 0;
        component->requestedMode.isExplicit = component->activeMode.isExplicit;
        if (k.pending) StateRunner::SwitchTo(&component->runner, &MovementStates::kStop);
        C0::Tick(component);
        if (!k.pending) StateRunner::Sync(&component->runner);
        EXPECT_EQ(component->IsInState(MovementStates::kSelectedAction.nameHash), k.selected);
        EXPECT_EQ(component->selection.selectedAction, k.selected ? kAction : 0u);
        KeyedValueSet::Remove(&component->values, 0x5e1);
        component->declines = 0;
        component->selection = SelectionResult{};
        C0::EnterIdle(component);
        StateRunner::Sync(&component->runner);
        Entity::ForgetTransitionRecord(character);
        animation.graph.activeState = nullptr;
    }
}

// Inside a state's own hooks the current state is always there; a switch already asked for
// is what keeps the standing tick from finishing a request.
TEST_F(MovementTest, APendingSwitchHoldsTheStandingFinish) {
    TurnSpec turn;
    turn.facing = FacingAlong(0.0f, 1.0f);
    C0::SubmitTurn(component, turn);
    C0::TakePendingRequest(component);
    C0::EnterStop(component);
    StateRunner::TickCurrent(&component->runner);
    EXPECT_EQ(component->requestStatus, C0::kStatusRunning);
    StateRunner::Sync(&component->runner);
    StateRunner::TickCurrent(&component->runner);
    EXPECT_EQ(component->requestStatus, C0::kStatusSucceeded);
}

TEST_F(MovementTest, AMissingOrShortParameterBlockStopsWithItsOwnReport) {
    struct Case {
        const void* argument;
        size_t size;
        const char* message;
    };
    const uint8_t shortBlock[2] = {};
    ScopedAssertThrow throwing;
    for (const Case& c : {Case{nullptr, 0, "without its parameter block"},
                          Case{shortBlock, sizeof shortBlock, "shorter than its record"}}) {
        StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, c.argument, c.size);
        try {
            StateRunner::Sync(&component->runner);
            ADD_FAILURE() << c.message;
        } catch (const AssertionFailure& failure) {
            EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
        }
        component->runner.busy = 0;  // the report left the sync through its exception
    }
}

TEST_F(MovementTest, MovementMaskByHoldSteeringAndMode) {
    struct HoldingComponent : C0 {
        bool IsHolding() const override { return true; }
    };
    EXPECT_EQ(C0::MovementMask(component), 4u);  // not steering
    const struct {
        int32_t mode;
        uint32_t mask;
    } cases[] = {{0, 16}, {1, 32}, {2, 64}, {3, 8}};
    component->activeMode.isExplicit = 1;
    for (const auto& c : cases) {
        component->activeMode.mode = c.mode;
        EXPECT_EQ(C0::MovementMask(component), c.mask) << c.mode;
    }
    HoldingComponent holding;
    holding.activeMode.isExplicit = 1;
    EXPECT_EQ(C0::MovementMask(&holding), 0u);
}

TEST_F(MovementTest, TheTrailKeepsThirtySamplesAndWraps) {
    for (int32_t i = 1; i <= 31; ++i) {
        character->transform.position.x = static_cast<float>(i);
        C0::LateTick(component);
    }
    EXPECT_EQ(component->trail.count, MovementTrail::kCapacity);
    // 32 pushes in all: the reset sample and the first push are gone.
    EXPECT_EQ(component->trail.head, 2);
    EXPECT_EQ(component->trail.writeIndex, 2);
    EXPECT_FLOAT_EQ(component->trail.samples[component->trail.head].transform.position.x, 2.0f);
    EXPECT_FLOAT_EQ(MovementTrail::Recent(&component->trail, 0)->transform.position.x, 31.0f);
    EXPECT_EQ(MovementTrail::Recent(&component->trail, MovementTrail::kCapacity), nullptr);
}

// Only the three movement modes keep a request's mode override; another mode leaves them be.
TEST_F(MovementTest, ARequestKeepsItsModeOverrideOnlyForTheThreeModes) {
    const struct {
        int32_t mode;
        uint8_t expected[3];
    } cases[] = {{0, {7, 0, 0}}, {2, {0, 0, 7}}, {3, {0, 0, 0}}, {-1, {0, 0, 0}}};
    for (const auto& k : cases) {
        for (auto& slot : component->modeOverride) slot = 0;
        MovementRequest request = Move(k.mode);
        request.modeOverride = 7;
        C0::StartMove(component, &request);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(component->modeOverride[i], k.expected[i]) << k.mode << i;
    }
    component->activeMode.mode = 0;
    EXPECT_EQ(component->GetActiveSetEntry(), component->setEntries[0]);
    ASSERT_NE(component->setEntries[0], nullptr);
    component->activeMode.mode = 3;
    EXPECT_EQ(component->GetActiveSetEntry(), nullptr) << "no set entry past the three modes";
}

// A rotation about a slanted axis, so every lane of a product carries weight.
Quat SlantedTurn(float angle, float x, float y, float z) {
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / n;
    return Quat{x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// A shift of the trail turns each sample by the shift's rotation after its own.
TEST_F(MovementTest, TransformingTheTrailTurnsItsSamplesByTheShift) {
    const Transform own{{0, 0, 0, 1}, SlantedTurn(-1.3f, -0.4f, 1.0f, 2.0f)};
    const_cast<TrailSample*>(MovementTrail::Recent(&component->trail, 0))->transform.rotation = own.rotation;
    const Transform shift{{1, 0, 0, 1}, SlantedTurn(0.9f, 1.0f, 2.0f, -0.5f)};
    C0::TransformTrail(component, shift);
    const Transform turned{{0, 0, 0, 1}, MovementTrail::Recent(&component->trail, 0)->transform.rotation};
    const Vec4 v{0.3f, -1.2f, 2.0f, 0.0f};
    const Vec4 expected = Transform::Rotate(&shift, Transform::Rotate(&own, v));
    const Vec4 got = Transform::Rotate(&turned, v);
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);
}

// The wanted facing follows a horizontal direction; a vertical one keeps the current facing.
TEST_F(MovementTest, TheTargetFacingLooksAlongTheFlatDirection) {
    C0::SetTargetFacingDirection(component, {1, 5, 0, 0});
    const Transform facing{{0, 0, 0, 1}, component->targetFacing};
    const Vec4 forward = Transform::Rotate(&facing, {0, 0, 1, 0});
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    C0::SetTargetFacingDirection(component, {0, 1, 0, 0});
    const Transform kept{{0, 0, 0, 1}, component->targetFacing};
    EXPECT_NEAR(Transform::Rotate(&kept, {0, 0, 1, 0}).x, 1.0f, 1e-5f);
}

TEST_F(MovementTest, TheClipOverrideHoldsOnlyInItsWindowAndReach) {
    LocomotionModeSelector jog;
    jog.mode = 1;
    C0::RefreshSetEntries(component, &data);
    EXPECT_EQ(C0::GetLocomotionClip(component, jog), kJogClip);
    C0::SetClipOverride(component, 0x7777, GameTime{2} << 32, 3.0f);
    component->remainingDistance = -1.0f;
    EXPECT_EQ(C0::GetLocomotionClip(component, jog), 0x7777u);  // no distance known: no limit
    component->remainingDistance = 4.0f;
    EXPECT_EQ(C0::GetLocomotionClip(component, jog), 0x7777u);
    component->remainingDistance = 2.0f;
    EXPECT_EQ(C0::GetLocomotionClip(component, jog), kJogClip);
    component->remainingDistance = -1.0f;
    clock.now += GameTime{2} << 32;
    EXPECT_EQ(C0::GetLocomotionClip(component, jog), kJogClip);
}

TEST_F(MovementTest, TheLocomotionOutputGivesSpeedTurnAndHeading) {
    component->steerDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    component->activeMode.isExplicit = 1;  // steering: the facing is the steer direction
    character->velocity = Vec4{2.0f, 0.0f, 1.0f, 0.0f};
    ASSERT_FALSE(C0::WriteLocomotionOutput(component));
    EXPECT_FLOAT_EQ(animation.motion.speed, 2.0f);
    EXPECT_NEAR(animation.motion.heading, 90.0f, 1e-3f);
    // The idle state regards the owner's +z facing as forward: a quarter turn to the steer.
    EXPECT_NEAR(std::fabs(animation.motion.turnAngle), 90.0f, 1e-3f);
    EXPECT_EQ(animation.motion.writes, 1u);
}

// An owner whose actions the engine locks keeps the animation side's last output: the step
// answers that its motion is handled and writes nothing.
TEST_F(MovementTest, AnActionLockedOwnerLeavesTheLocomotionOutputUnwritten) {
    Entity::SetActionLocked(character, true);
    EXPECT_TRUE(C0::Tick(component));
    EXPECT_EQ(animation.motion.writes, 0u);
    Entity::SetActionLocked(character, false);
    C0::Tick(component);
    EXPECT_EQ(animation.motion.writes, 1u);
}

// A character that can head only within 45 degrees of +z, and that may have no motion
// controller or a travel context of its own.
class HeadingCharacter : public MovingCharacter {
public:
    bool CanHeadTo(float heading) const override {
        asked = heading;
        return std::fabs(heading) < 45.0f;
    }
    MotionController* GetMotionController(uint64_t id) const override {
        return noController ? nullptr : Character::GetMotionController(id);
    }
    TravelContext* GetTravelContext() const override {
        return ownTravel ? &travel : Character::GetTravelContext();
    }
    mutable float asked = -1.0f;
    bool noController = false;
    bool ownTravel = false;
    mutable TravelContext travel;
};

class MovementOwnerTest : public MovementTest {
protected:
    MovingCharacter* MakeCharacter() override { return owner = new HeadingCharacter; }
    HeadingCharacter* owner = nullptr;
};

TEST_F(MovementOwnerTest, TheLocomotionIsBlockedWhereTheOwnerCannotHeadAlongItsHeading) {
    component->activeMode.isExplicit = 1;
    const struct {
        Vec4 steer;
        float heading;
        uint8_t blocked;
    } cases[] = {{{0, 0, 1, 0}, 0.0f, 0}, {{1, 0, 0, 0}, 90.0f, 1}, {{-1, 0, 1, 0}, -45.0f, 1}};
    for (const auto& k : cases) {
        component->steerDirection = k.steer;
        EXPECT_EQ(C0::WriteLocomotionOutput(component), k.blocked != 0) << k.heading;
        EXPECT_EQ(animation.motion.blocked, k.blocked) << k.heading;
        EXPECT_NEAR(owner->asked, k.heading, 1e-3f) << "the owner is asked the record's heading";
    }
}

TEST_F(MovementOwnerTest, AnOwnerWithoutAMotionControllerStaysIdleAndSpawnsNothing) {
    owner->noController = true;
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    EXPECT_FALSE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_EQ(SupportObject::SpawnCount(), 0u);
}

// The move keeps the support object the owner's travel context holds: one outside it is not
// found, so the move spawns its own even where the old one would pass its test.
TEST_F(MovementOwnerTest, TheMoveFindsItsSupportObjectInTheOwnersTravelContext) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject* first = SupportObject::FindChildOfType(character, Movement::kSupportKind);
    ASSERT_NE(first, nullptr);
    first->passesTest = 1;
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "a travel context of its own" : "the engine's travel context");
        owner->ownTravel = own;
        const uint32_t spawned = SupportObject::SpawnCount();
        StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, &MovementStates::kDefaultMoveParams,
                              sizeof(MoveStateParams));
        StateRunner::Sync(&component->runner);
        EXPECT_EQ(SupportObject::SpawnCount(), spawned + (own ? 1u : 0u));
    }
}

// Entering the move, the move link's travel starts where the owner stands.
TEST_F(MovementOwnerTest, TheMoveLinksTravelStartsAtTheOwnersPosition) {
    character->transform.position = Vec4{3, 0, 4, 1};
    GiveOwnerPath({{3, 0, 4, 1}, {3, 0, 12, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    const auto* link = dynamic_cast<const MoveLink*>(
        SupportObject::GetLink(SupportObject::FindChildOfType(character, Movement::kSupportKind)));
    ASSERT_NE(link, nullptr);
    EXPECT_FLOAT_EQ(link->storedPosition.x, 3.0f);
    EXPECT_FLOAT_EQ(link->storedPosition.z, 4.0f);
}

// The move link's start flag is cleared as the move begins and again as it ends.
TEST_F(MovementOwnerTest, TheMoveClearsItsLinksStartFlagAsItBeginsAndEnds) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject* object = SupportObject::FindChildOfType(character, Movement::kSupportKind);
    ASSERT_NE(object, nullptr);
    object->passesTest = 1;
    auto* link = dynamic_cast<MoveLink*>(SupportObject::GetLink(object));
    ASSERT_NE(link, nullptr);
    link->startFlag = 1;
    StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, &MovementStates::kDefaultMoveParams,
                          sizeof(MoveStateParams));
    StateRunner::Sync(&component->runner);
    ASSERT_EQ(SupportObject::GetLink(object), link) << "the move kept its support object";
    EXPECT_EQ(link->startFlag, 0) << "a move begins";
    link->startFlag = 1;
    C0::EnterIdle(component);
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(link->startFlag, 0) << "a move ends";
}

// A move counts its divergence from the component's request count, and each tick takes the
// resolved alternative of its mode even while the mode itself stays.
TEST_F(MovementOwnerTest, AMoveCountsDivergenceFromTheRequestCountAndTakesANewAlternative) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject::FindChildOfType(character, Movement::kSupportKind)->passesTest = 1;
    component->requestCounter = 40;
    StateRunner::SwitchTo(&component->runner, &MovementStates::kMove, &MovementStates::kDefaultMoveParams,
                          sizeof(MoveStateParams));
    StateRunner::Sync(&component->runner);
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_EQ(component->CurrentState()->Divergence(), 40);

    const LocomotionModeSelector resolved = C0::ResolveMode(component, component->requestedMode);
    component->activeMode.mode = resolved.mode;
    component->activeMode.alternative = resolved.alternative + 1;
    component->CurrentState()->Tick();
    EXPECT_EQ(component->activeMode.alternative, resolved.alternative);
    component->activeMode.mode = (resolved.mode + 1) % 3;  // another mode, the same alternative
    animation.variantSet = 0;
    component->CurrentState()->Tick();
    EXPECT_EQ(component->activeMode.mode, resolved.mode);
    EXPECT_EQ(animation.variantSet, 0x5000u + static_cast<uint64_t>(resolved.mode)) << "its set is selected";
}

// A new heading of the owner's path, against the route it followed before, counts as a
// divergence; the same heading does not.
TEST_F(MovementOwnerTest, ANewHeadingOfTheOwnersPathCountsAsADivergence) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    Frame();
    const int32_t before = component->CurrentState()->Divergence();
    Frame();
    EXPECT_EQ(component->CurrentState()->Divergence(), before) << "the same heading";
    GiveOwnerPath({{0, 0, 0, 1}, {8, 0, 0, 1}});
    Frame();
    EXPECT_EQ(component->CurrentState()->Divergence(), before + 1);
}

// The move draws a point toward where its route target stands, by at most the owner's reach
// less what the clamp holds back; without a route target the point stays.
TEST_F(MovementOwnerTest, TheMoveDrawsAPointTowardItsRouteTargetByTheOwnersReach) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 8, 1}});
    C0::SubmitRequest(component, Move(1));
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    SupportObject* object = SupportObject::FindChildOfType(character, Movement::kSupportKind);
    ASSERT_NE(object, nullptr);
    object->node.output.position = Vec4{0, 0, 10, 1};
    const auto* state = static_cast<const MovementState*>(component->runner.GetCurrent());
    const Vec4 from{0, 0, 2, 1};
    EXPECT_FLOAT_EQ(state->ClampToRouteTarget(from).z, 2.0f) << "no movement settings: no reach";
    MovementSettings settings;
    Entity::SetMovementSettings(character, &settings);
    const struct {
        float reach;
        float z;
    } cases[] = {{0.0f, 2.0f}, {0.25f, 2.0f}, {4.25f, 6.0f}, {8.25f, 10.0f}, {20.0f, 10.0f}};
    for (const auto& k : cases) {
        settings.reach = k.reach;
        const Vec4 clamped = state->ClampToRouteTarget(from);
        EXPECT_FLOAT_EQ(clamped.z, k.z) << k.reach;
        EXPECT_FLOAT_EQ(clamped.x, 0.0f) << k.reach;
    }
    SupportObject::Release(object);
    EXPECT_FLOAT_EQ(state->ClampToRouteTarget(from).z, 2.0f) << "a released route target is none";
    Entity::SetMovementSettings(character, nullptr);
}

// Resuming from the animation into another motion mode, the owner is told the action it
// resumes in: the graph's first node, else its active one; nothing without a change or while
// the animation's record does not match the owner.
TEST_F(MovementTest, AResumeIntoAnotherModeReportsTheGraphsFirstNodeElseItsActiveOne) {
    AnimState first{0x51, 0.0f, 0, 0.0f};
    AnimState active{0x52, 0.0f, 0, 0.0f};
    AnimGraphLayer layer{};
    layer.states[0] = &first;
    layer.count = 1;
    animation.graph.activeState = &active;
    MotionRecord record;
    record.mode = 1;
    record.serial = 1;
    const struct {
        const char* what;
        bool layer;
        const MotionRecord* held;  // null: the engine holds none
        bool change;
        uint64_t reported;  // 0: nothing reported
    } cases[] = {
        {"the first node", true, &record, true, 0x51},
        {"the active node", false, &record, true, 0x52},
        {"no change of mode", true, &record, false, 0},
        {"no record", true, nullptr, true, 0},
    };
    for (const auto& k : cases) {
        animation.graph.layers[0] = k.layer ? &layer : nullptr;
        animation.graph.layerCount = k.layer ? 1 : 0;
        if (k.held != nullptr) {
            Entity::SetTransitionRecord(character, *k.held);
        } else {
            Entity::ForgetTransitionRecord(character);
        }
        Entity::SetMotionMode(character, 0, -1.0f);
        component->motionMode = k.change ? 2 : 0;
        const uint32_t before = Entity::GetActionRecordCount(character);
        C0::ResumeFromAnimation(component, false);
        component->runner.ClearPendingSwitch();
        EXPECT_EQ(Entity::GetMotionMode(character), k.change ? 2 : 0) << k.what;
        EXPECT_EQ(component->suppressModeEcho, 0) << k.what;
        EXPECT_EQ(Entity::GetActionRecordCount(character), before + (k.reported != 0 ? 1u : 0u)) << k.what;
        ActionReport last;
        if (k.reported != 0 && Entity::GetLastActionRecord(character, &last)) {
            EXPECT_EQ(last.action, k.reported) << k.what;
            EXPECT_EQ(last.playerId, 0u) << k.what;
        }
    }
    animation.graph.layers[0] = nullptr;
    animation.graph.layerCount = 0;
    animation.graph.activeState = nullptr;
    Entity::ForgetTransitionRecord(character);
}

// Resuming while the second graph stands in a stop state sets the first graph to the
// mode-change state only while the standing state's flag word is set; a moving state keeps
// no flag word.
TEST_F(MovementTest, AResumeInAStopStateSetsTheFirstGraphUnderTheStatesFlagWord) {
    animation.graphBState = 0x28874edbe610815;
    for (const bool word : {false, true}) {
        MovementState* state = component->CurrentState();
        ASSERT_NE(state, nullptr);
        state->SetFlagWord(word);
        EXPECT_EQ(state->IsFlagWordSet(), word);
        animation.graph.requestedState = 0;
        C0::ResumeFromAnimation(component, false);
        component->runner.ClearPendingSwitch();
        EXPECT_EQ(animation.graph.requestedState, word ? Movement::kModeChangeStateA : 0u) << word;
        EXPECT_EQ(component->activeMode.isExplicit, 0) << word;
    }
    animation.graphBState = 0;
}

// The copy driver: the component's block moves; its trail ring and runner follow, pointers
// outside the block stay.
TEST_F(MovementTest, RelocationMovesTheTrailRingAndTheRunner) {
    alignas(C0) uint8_t moved[sizeof(C0)];
    std::memcpy(moved, static_cast<void*>(component), sizeof(C0));
    auto* copy = reinterpret_cast<C0*>(moved);
    const ptrdiff_t delta = moved - reinterpret_cast<uint8_t*>(component);
    copy->Relocate(delta, component, reinterpret_cast<uint8_t*>(component) + sizeof(C0));
    EXPECT_EQ(copy->trail.samples, copy->trail.ring);
    EXPECT_EQ(copy->runner.owner, copy);
    EXPECT_EQ(copy->entity, character);
    // Back again, so the original is the one registered and destroyed.
    component->Relocate(-delta, moved, moved + sizeof(C0));
    EXPECT_EQ(component->trail.samples, component->trail.ring);
}

// ---- paths and steering ----

TEST_F(MovementTest, AssigningAPath) {
    PathFollowState state;
    const PathObject ready = MakePath({{0, 0, 0, 1}, {0, 0, 4, 1}});
    PathFollowState::AssignPath(&state, &ready, true);
    ASSERT_TRUE(PathFollowState::IsReady(&state));
    EXPECT_FLOAT_EQ(state.lastPoint.z, 4.0f);
    EXPECT_FLOAT_EQ(state.endPlane.z, -1.0f);  // pointing back along the final segment
    EXPECT_FLOAT_EQ(state.endPlane.w, 4.0f);

    // Refresh off on a ready path: the points change, the end data stay.
    const PathObject other = MakePath({{0, 0, 0, 1}, {2, 0, 0, 1}});
    PathFollowState::AssignPath(&state, &other, false);
    EXPECT_FLOAT_EQ(state.path.points[1].x, 2.0f);
    EXPECT_FLOAT_EQ(state.lastPoint.z, 4.0f);

    // A vertical final segment ends along the forward vector.
    const PathObject vertical = MakePath({{0, 0, 0, 1}, {0, 3, 0, 1}});
    PathFollowState::AssignPath(&state, &vertical, true);
    EXPECT_FLOAT_EQ(state.endPlane.z, -1.0f);

    // One point, or points not yet computed, clear a ready state.
    const PathObject single = MakePath({{1, 0, 1, 1}});
    PathObject unready = ready;  // copied points, no computed ones
    unready.flags = 0;
    for (const PathObject* bad : {&single, static_cast<const PathObject*>(&unready)}) {
        PathFollowState::AssignPath(&state, &ready, true);
        PathFollowState::AssignPath(&state, bad, true);
        EXPECT_FALSE(PathFollowState::IsReady(&state));
        EXPECT_EQ(state.active, 0);
        EXPECT_EQ(state.path.count, 0);
    }
}

TEST_F(MovementTest, TheEndCorrectionSlidesTheEndWithinTheArriveRadiusOnly) {
    struct Case {
        Vec4 owner;
        bool threePoints;
        float expectedX;
    };
    // Travelling along +z at x = 1 toward an end at (0, 0, 10), arrive radius 2: the end
    // slides toward x = 1 fully inside the radius and not at all from three radii on.
    const Case cases[] = {
        {{1.0f, 0.0f, 9.0f, 1.0f}, false, 1.0f},
        {{1.0f, 0.0f, 2.0f, 1.0f}, false, 0.0f},
        {{1.0f, 0.0f, 9.0f, 1.0f}, true, 0.0f},
    };
    for (const Case& c : cases) {
        component->activeMode.mode = 0;
        character->velocity = Vec4{0.0f, 0.0f, 2.0f, 0.0f};
        character->transform.position = c.owner - Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        C0::LateTick(component);  // the placement a frame ago
        character->transform.position = c.owner;
        const PathObject path = c.threePoints ? MakePath({{0, 0, 0, 1}, {0, 0, 5, 1}, {0, 0, 10, 1}})
                                              : MakePath({{0, 0, 0, 1}, {0, 0, 10, 1}});
        PathFollowState::AssignPath(&component->path, &path, true);
        C0::CorrectPathEnd(component, Quat{}, 2.0f);
        EXPECT_NEAR(component->path.path.points[path.count - 1].x, c.expectedX, 1e-4f) << c.owner.z;
    }
}

TEST_F(MovementTest, NearTheEnd) {
    const PathObject path = MakePath({{0, 0, 0, 1}, {0, 0, 0.2f, 1}});
    PathFollowState::AssignPath(&component->path, &path, true);
    component->currentRequest.kind = MovementRequest::kMove;
    EXPECT_TRUE(C0::IsNearPathEnd(component, 0.0f));
    component->path.path.points[1].y = 1.5f;  // a point more than a unit above
    EXPECT_FALSE(C0::IsNearPathEnd(component, 0.0f));
    component->currentRequest.kind = MovementRequest::kTurn;
    EXPECT_TRUE(C0::IsNearPathEnd(component, 0.0f));
    PathFollowState::Clear(&component->path);
    EXPECT_FALSE(C0::IsNearPathEnd(component, 0.0f));
}

// The end of a pass-through move lies behind the facing the move ends in: the move arrives
// and turns instead, unless it may pass the end once.
TEST_F(MovementTest, AnEndBehindTheWantedFacingBecomesAnArrival) {
    struct PassingComponent : C0 {
        bool IsAlternativeVariant(int32_t mode) const override { return mode == 0; }
    };
    const PathObject path = MakePath({{0, 0, 0, 1}, {0, 0, -3, 1}});
    MovementRequest request = Move();
    request.flags[0] = 1;
    for (const bool passOnce : {false, true}) {
        PassingComponent passing;
        C0* c = passOnce ? &passing : component;
        c->entity = character;
        c->endMode = 1;
        c->targetFacing = FacingAlong(0.0f, 1.0f);
        PathFollowState::AssignPath(&c->path, &path, true);
        request.flags[3] = passOnce ? 1 : 0;
        request.targetFlag = 0;
        bool passed = false;
        C0::CheckTargetBehind(c, &request, &passed);
        EXPECT_EQ(passed, passOnce);
        EXPECT_EQ(c->endMode, passOnce ? 1 : 0);
        EXPECT_EQ(request.targetFlag, passOnce ? 0 : 1);
    }
}

TEST_F(MovementTest, SteeringRateZeroKeepsTheDirectionAndOneTakesTheWantedOne) {
    const Vec4 wanted{1.0f, 0.0f, 0.0f, 0.0f};
    const float savedRate = Movement::gSteerTurnRate;
    Movement::gSteerTurnRate = 0.0f;
    component->steerDirection = Vec4{0.0f, 0.5f, 2.0f, 0.0f};
    C0::SteerTowards(component, wanted, false);
    EXPECT_NEAR(component->steerDirection.x, 0.0f, 1e-5f);
    EXPECT_NEAR(component->steerDirection.y, 0.0f, 1e-5f);  // flattened
    EXPECT_NEAR(component->steerDirection.z, 1.0f, 1e-5f);  // and normalised
    Movement::gSteerTurnRate = 1000.0f;
    C0::SteerTowards(component, wanted, false);
    EXPECT_NEAR(component->steerDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(component->steerDirection.z, 0.0f, 1e-5f);
    Movement::gSteerTurnRate = savedRate;
}

TEST_F(MovementTest, PassingTheEndOfATwoPointPathFinishesTheMove) {
    GiveOwnerPath({{0, 0, 0, 1}, {0, 0, 3, 1}});
    MovementRequest request = Move(1);
    request.endMode = 1;
    request.arriveRadius = 1.0f;
    C0::SubmitRequest(component, request);
    Frame();
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    ASSERT_EQ(component->requestStatus, C0::kStatusRunning);
    component->currentRequest.followOwnerPath = 0;  // keep the assigned path as it is
    character->transform.position = Vec4{0.0f, 0.0f, 2.8f, 1.0f};
    Frame();
    character->transform.position = Vec4{0.0f, 0.0f, 3.2f, 1.0f};
    C0::DetectEndPassed(component);
    EXPECT_EQ(component->requestStatus, C0::kStatusSucceeded);
    EXPECT_FALSE(PathFollowState::IsReady(&component->path));
    // Passing the end clears the path also when no request runs any more.
    PathFollowState::AssignPath(&component->path, &character->path, true);
    ASSERT_TRUE(PathFollowState::IsReady(&component->path));
    C0::DetectEndPassed(component);
    EXPECT_FALSE(PathFollowState::IsReady(&component->path));
}

}  // namespace
