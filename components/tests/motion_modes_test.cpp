/*
 * These tests drive the movement component through its owner: how it picks and changes motion
 * modes, when it offers a route, and how it enters action modes, clip actions and selected
 * actions. The fixtures share one owner, one component and one animation double, and the derived
 * ones swap in an owner or component whose answers a test sets. A state change is queued on the
 * component's runner and becomes current at StateRunner::Sync, so a test either reads the pending
 * switch or syncs before asking for the state. Pointers to test locals are taken back from the
 * owner before those locals go.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "character/class/character_records.h"
#include "character/variants/character_variants.h"
#include "components/character_component7.h"
#include "components/movement_actions.h"
#include "components/table_parts.h"
#include "components/tests/movement_fixture.h"
#include "engine/data/name_key_table.h"
#include "engine/navigation/motion_controller.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_targets.h"
#include "engine/world/kind_names.h"
#include "tasks/controller_slots.h"

namespace {

using C0 = CharacterComponent0;

// A name's position here is the mode number the tests expect for it, so settings that name
// kModeNames[2] lead to mode 2. Entries 3 and 4 are also the modes that surface kinds 1 and 0 lead
// to, which is why the surface cases expect 3 and 4.
constexpr uint64_t kModeNames[6] = {0x1c592b47e4bd162b, 0x43af4f5f15a73c4,  0xeaa561a76e141969,
                                    0x8935793dda14500b, 0x913ef19ec3da93c0, 0x220bcce27242e1e9};
// The controller type expected in slot 4 while a selected action or a clip action runs. Leaving
// the action must take it out again, so the tests check the slot on both sides of the exit.
constexpr uint64_t kActionController = 0x8871e1d46b886b68;

// A component whose action-mode choice and clip gate a test sets.
class GatedMovement : public CharacterComponent0 {
public:
    // The argument is ignored, so the component's own callers get the mode the test set whether or
    // not they ask about the target.
    int32_t ChooseActionMode(bool /*checkTarget*/) override { return actionMode; }
    bool ClipActionGate() const override { return gateOpen; }
    int32_t actionMode = 0;
    bool gateOpen = true;
};

// Gives the owner a table with all six modes present, so that a refusal or an unchanged mode in a
// test comes from what that test took away. The table and the settings are handed over by address
// and therefore live in the fixture, not in a test body.
class MotionModesTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        // Six entries make 0 to 5 the valid modes; mode 6 is the first one the owner lacks, which
        // the refusal cases rely on.
        table.count = 6;
        for (uint8_t& present : table.present) present = 1;
        Entity::SetMotionModeTable(character, &table);
    }
    // A surface under the path whose polygons from z = 0 to 4 are of `kind`.
    void SurfaceOfKind(uint8_t kind) {
        // The area has to cover the points marked next, since what FindPolygon returns is written
        // to without a check: x and y are 0, and z from 0 to 4 lies inside -2 to 6. A failed
        // ASSERT leaves this helper, not the test that called it.
        ASSERT_NE(NavMesh::AddArea({-2, -1, -2, 1}, {2, 1, 6, 1}), nullptr);
        // A quarter is exact in binary floating point, so the sum reaches 4.0 without drift and
        // the end of the path is marked too: 17 points, from 0, 0.25 up to 4.
        for (float z = 0.0f; z <= 4.0f; z += 0.25f) NavMesh::FindPolygon({0, 0, z, 1})->kind = kind;
    }
    uint64_t ControllerInSlot4() const { return character->controllerSlots->bankA[4].type; }
    // The owner's table with an item component in its slot; the test deletes the table.
    CharacterComponent7* GiveItemComponent(CharacterComponentTable** table) {
        *table = CharacterComponentTable::Create();
        // The item is made only once there is a table to own it, and a null result tells the
        // caller that one of the two could not be made. The owner merely borrows the table: a test
        // sets componentTable back to null before it deletes the table, and the item goes with it.
        CharacterComponent7* item = *table != nullptr ? CharacterComponent7::Create(character) : nullptr;
        if (item != nullptr) ComponentTable::Set(*table, CharacterComponent7::kSlot, item);
        character->componentTable = *table;
        return item;
    }

    MotionModeTable table;
    MovementSettings settings;
};

// The settings give a mode and the surface ahead may replace it. For settings naming mode 0, kind
// 1 gives 3 and kind 0 gives 4, while kind 2 leaves 0. With mode 4 named in the settings, a
// surface of kind 1 would call for 3, but 4 stands.
TEST_F(MotionModesTest, TheSurfaceKindAheadOutranksTheSettingsExceptTheFirstSpecialKind) {
    struct Case {
        uint64_t settingsKind;
        int surface;  // -1: no surface
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {0, -1, 5},              // nothing named: the current mode stays
        {kModeNames[0], -1, 0},  // the settings alone
        {kModeNames[0], 2, 0},   // a plain surface adds nothing
        {kModeNames[0], 1, 3},   // the second special kind replaces an ordinary one
        {kModeNames[0], 0, 4},   // the first special kind replaces any other
        {kModeNames[3], 0, 4},
        {kModeNames[4], 1, 4},  // named in the settings, the first kind stays
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << test.settingsKind << " on " << test.surface);
        // Drops the surface of the case before, so that a case with -1 really runs without one and
        // no older polygon kinds remain under the path.
        NavMesh::Reset();
        if (test.surface >= 0) SurfaceOfKind(static_cast<uint8_t>(test.surface));
        settings.kind = test.settingsKind;
        Entity::SetMovementSettings(character, &settings);
        character->velocity = {0, 0, 2, 0};
        StartMove({{0, 0, 0, 1}, {0, 0, 4, 1}});
        ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
        // No case that chooses a mode expects 5, so a result of 5 can only mean that nothing was
        // chosen and the current mode was handed back.
        component->motionMode = 5;
        EXPECT_EQ(C0::ChooseMotionMode(component), test.expected);
        CharacterComponent0::ResetToIdle(component);
    }
}

TEST_F(MotionModesTest, AModeWithoutATableEntryLeavesTheModeAsItIs) {
    // Kind 0 leads to mode 4, the very entry removed here. The test checks the kind first: it is
    // still found along the path, so the 2 that comes back is due to the missing table entry and
    // not to a surface that went unseen.
    table.present[4] = 0;
    SurfaceOfKind(0);
    character->velocity = {0, 0, 2, 0};
    StartMove({{0, 0, 0, 1}, {0, 0, 4, 1}});
    component->motionMode = 2;
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialA);
    EXPECT_EQ(C0::ChooseMotionMode(component), 2);
}

// Each row spoils one condition of a change that would otherwise go through. A refusal must leave
// all three places alone: the owner's mode, the component's mode and the runner. Both modes stay 0
// even in the rows whose `from` is 6 or -1, so the argument is not written anywhere on the way
// out.
TEST_F(MotionModesTest, AModeChangeIsRefusedWithoutChangingAnything) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t from;
        int32_t to;
    };
    const std::vector<Case> cases = {
        {"a mode the owner lacks", [] {}, 0, 6},
        {"a mode the owner lacks to leave", [] {}, 6, 0},
        {"a negative mode", [] {}, -1, 2},
        {"no animation graph", [this] { Entity::SetAnimationComponent(character, nullptr); }, 0, 2},
        {"a busy graph", [this] { animation.graph.busy = 1; }, 0, 2},
        {"no change state in the graph", [this] { animation.graph.knownStateCount = 0; }, 0, 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The good state is put back before the row's own change is applied, because the rows
        // before may have removed the animation component, set the graph busy or emptied its known
        // states. Arranging first would undo the row's condition.
        Entity::SetAnimationComponent(character, &animation);
        animation.graph.busy = 0;
        AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
        test.arrange();
        EXPECT_FALSE(C0::TryChangeMotionMode(component, test.from, test.to, true));
        EXPECT_EQ(Entity::GetMotionMode(character), 0);
        EXPECT_EQ(component->motionMode, 0);
        EXPECT_FALSE(component->runner.HasPendingSwitch());
    }
}

TEST_F(MotionModesTest, AModeChangeSetsTheModeAndSignalsTheGraphUntilItEnds) {
    // True here means that the owner is in the mode asked for, not that a change was started; a
    // caller who needs to know whether one will play has to look at the runner.
    EXPECT_TRUE(C0::TryChangeMotionMode(component, 3, 3, false));  // equal modes: nothing to do
    EXPECT_FALSE(component->runner.HasPendingSwitch());

    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateB);
    ASSERT_TRUE(C0::TryChangeMotionMode(component, 0, 2, true));
    // The mode is on before the runner is synced: the owner and the component already agree on 2,
    // and what remains pending is the state that plays the change.
    EXPECT_EQ(Entity::GetMotionMode(character), 2);
    EXPECT_EQ(component->motionMode, 2);
    EXPECT_EQ(component->suppressModeEcho, 0) << "the owner's own change is echoed again after it";
    StateRunner::Sync(&component->runner);
    EXPECT_TRUE(component->IsInMotionModeChangeState());
    // While the change runs, a second one waits.
    EXPECT_FALSE(C0::TryChangeMotionMode(component, 2, 1, true));
    EXPECT_EQ(Entity::GetMotionMode(character), 2);
}

// In a transition a motion-mode notice sets the graph to the mode-change state, unless the
// graph is busy or lacks that state, or the notice is the component's own change echoed.
TEST_F(MotionModesTest, AModeNoticeInATransitionSetsTheGraphToTheChangeStateWhenItMay) {
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
    // The notice goes to whatever state is current, so the component has to be in the mode-change
    // state first. That takes a real change followed by a Sync; a queued switch alone would leave
    // the notice with the old state.
    ASSERT_TRUE(C0::TryChangeMotionMode(component, 0, 2, true));
    StateRunner::Sync(&component->runner);
    ASSERT_TRUE(component->IsInMotionModeChangeState());
    const struct {
        const char* what;
        uint8_t busy, echo;
        bool known;
        uint64_t requested;
    } cases[] = {
        {"a free graph", 0, 0, true, Movement::kModeChangeStateA},
        {"a busy graph", 1, 0, true, 0},
        {"the component's own change", 0, 1, true, 0},
        {"a graph without the state", 0, 0, false, 0},
    };
    for (const auto& k : cases) {
        // Cleared for every row, so that 0 afterwards means this notice asked the graph for
        // nothing, and a request left by the change above or by an earlier row cannot pass for a
        // new one.
        animation.graph.requestedState = 0;
        animation.graph.busy = k.busy;
        // The count alone hides or shows the state that was added at the start: with 0 the graph
        // knows none, with 1 it knows kModeChangeStateA.
        animation.graph.knownStateCount = k.known ? 1 : 0;
        component->suppressModeEcho = k.echo;
        component->CurrentState()->MotionModeNotify(1);
        EXPECT_EQ(animation.graph.requestedState, k.requested) << k.what;
    }
    component->suppressModeEcho = 0;
    animation.graph.busy = 0;
}

// Standing again, the owner takes the mode its settings name at once: no change is played
// for it afterwards.
TEST_F(MotionModesTest, StandingAgainGivesTheOwnerTheChosenModeWithoutAChangeToPlay) {
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateB);
    settings.kind = kModeNames[2];
    Entity::SetMovementSettings(character, &settings);
    // The owner must start in a mode other than the chosen one, or the 2 expected below would
    // prove nothing about entering the stop.
    ASSERT_EQ(Entity::GetMotionMode(character), 0);
    C0::EnterStop(component);
    StateRunner::Sync(&component->runner);
    EXPECT_EQ(Entity::GetMotionMode(character), 2);
    EXPECT_EQ(component->motionMode, 2);
    // The owner took mode 2 on standing, so this tick finds no difference left to play. The Sync
    // after it matters: a change queued by the tick would not show in the current state until
    // then.
    C0::Tick(component);
    StateRunner::Sync(&component->runner);
    EXPECT_FALSE(component->IsInMotionModeChangeState());
    EXPECT_EQ(Entity::GetMotionMode(character), 2);
}

// Standing, a motion-mode notice changes the owner to the mode its settings call for at once;
// with that mode already on, it plays no change.
TEST_F(MotionModesTest, AModeNoticeWhileStandingChangesTheOwnerToTheChosenMode) {
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
    ASSERT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    component->CurrentState()->MotionModeNotify(0);
    EXPECT_FALSE(component->runner.HasPendingSwitch()) << "the chosen mode is on already";
    settings.kind = kModeNames[2];
    Entity::SetMovementSettings(character, &settings);
    // The notice carries 0 and yet the owner goes to 2, so its argument is not the mode to take;
    // the settings decide. The mode is already on when the call returns, and the change state is
    // entered at the Sync.
    component->CurrentState()->MotionModeNotify(0);
    EXPECT_EQ(Entity::GetMotionMode(character), 2);
    StateRunner::Sync(&component->runner);
    EXPECT_TRUE(component->IsInMotionModeChangeState());
}

TEST_F(MotionModesTest, AChangeToModeZeroWithOneChangeStateSignalsTheStateTheGraphHas) {
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);  // only the first
    // Puts the owner in mode 2 directly, without the component playing a change, so that the
    // change under test has a mode to leave and the runner starts with nothing pending from it.
    Entity::SetMotionMode(character, 2, -1.0f);
    ASSERT_TRUE(C0::TryChangeMotionMode(component, 2, 0, true));
    EXPECT_EQ(Entity::GetMotionMode(character), 0);
    EXPECT_EQ(MovementModeCounts::Changes() > 0, true);
    StateRunner::Sync(&component->runner);
    EXPECT_TRUE(component->IsInMotionModeChangeState());
}

// PathMotionKind looks in a fixed order: at the owner's position once an arrival has succeeded,
// else along the owner's own path, else along the component's path, and it answers 0 when neither
// path is ready or the owner is not steering. The steps below take these sources away one after
// the other, so their order matters.
TEST_F(MotionModesTest, TheSurfaceKindIsAskedAtTheOwnerOnceAnArrivalSucceededElseAlongAReadyPath) {
    SurfaceOfKind(0);
    character->velocity = {0, 0, 2, 0};
    StartMove({{0, 0, 0, 1}, {0, 0, 4, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialA);
    // An arrival still under way asks along the path, wherever the owner stands.
    component->endMode = 1;
    // The surface ends at x = 2 and z = 6, so a lookup at (9, 0, 9) would find no polygon. Getting
    // the special kind all the same shows that the path was asked and not the position.
    character->transform.position = Vec4{9.0f, 0.0f, 9.0f, 1.0f};
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialA);
    component->endMode = 0;
    character->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // The owner's own path, over polygons of kind 1, comes before the component's.
    ASSERT_NE(NavMesh::AddArea({3, -1, -2, 1}, {6, 1, 6, 1}), nullptr);
    // This second area starts at x = 3, clear of the first one, so the two paths run over
    // different kinds: the owner's at x = 4 over kind 1, the component's at x = 0 over kind 0. The
    // answer tells which path was used.
    for (float z = 0.0f; z <= 4.0f; z += 0.25f) NavMesh::FindPolygon({4, 0, z, 1})->kind = 1;
    // A copy of the whole path object, since the two points are overwritten below and the later
    // steps need the path as StartMove left it.
    const PathObject ownPath = character->path;
    character->path.points[0] = Vec4{4.0f, 0.0f, 0.0f, 1.0f};
    character->path.points[1] = Vec4{4.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialB);
    character->path = ownPath;
    // The owner's path unproduced: the component's own ready path is asked.
    character->path.flags = 0;
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialA);
    // Neither ready: nothing to ask.
    component->path.active = 0;
    EXPECT_EQ(C0::PathMotionKind(component), 0u);
    // A succeeded arrival asks where the owner stands: off the surface, a plain kind.
    component->endMode = 1;
    // An end mode of 1 was not enough further up; the request must also have succeeded. Both paths
    // are unready by now, so whatever kind is found from here on can come from the owner's
    // position alone.
    component->requestStatus = C0::kStatusSucceeded;
    character->transform.position = Vec4{9.0f, 0.0f, 9.0f, 1.0f};
    EXPECT_EQ(C0::PathMotionKind(component), 0u);
    character->transform.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(C0::PathMotionKind(component), Movement::kKindSpecialA);
    // Without steering the surface is not asked.
    component->activeMode.isExplicit = 0;
    // The owner still stands on kind 0 with its arrival succeeded, the setup that gave the special
    // kind just before. Clearing the explicit flag is the one difference.
    EXPECT_EQ(C0::PathMotionKind(component), 0u);
}

TEST_F(MotionModesTest, AnIdleOwnerAskedToMoveStartsItsMoveFromTheModeUpdate) {
    ASSERT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    animation.graph.busy = 1;  // no action mode can be entered: the update goes on to the stand test
    component->activeMode.mode = 1;
    // The first update runs without an explicit request and must leave the owner idle. The second
    // differs in the requested mode alone, so the move it starts is due to that request.
    component->requestedMode.isExplicit = 0;
    C0::UpdateMotionMode(component);
    StateRunner::Sync(&component->runner);
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash)) << "nothing asks it to move";
    component->requestedMode.isExplicit = 1;
    component->requestedMode.mode = 1;
    // The counter runs on across calls, the update above included, so it is compared with its
    // value just before the call instead of with a fixed number.
    const uint64_t before = MovementModeCounts::Updates();
    C0::UpdateMotionMode(component);
    EXPECT_EQ(MovementModeCounts::Updates(), before + 1);
    StateRunner::Sync(&component->runner);
    EXPECT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
}

// RouteGate fills the record while a route can be offered. The record points at the component's
// path and does not hold a copy, so it follows later changes to that path. End mode 0 ends at the
// path with gGateTimeA, end mode 1 does not and uses gGateTimeB. The speed of 2 matches the length
// of the velocity (0, 0, 2).
TEST_F(MotionModesTest, TheRouteGateAnswersForAMoveWithItsEndModesTime) {
    character->velocity = {0, 0, 2, 0};
    StartMove({{0, 0, 0, 1}, {0, 0, 4, 1}});
    RouteGateRecord record;
    component->endMode = 0;
    ASSERT_TRUE(component->RouteGate(&record));
    EXPECT_EQ(record.path, &component->path.path);
    EXPECT_EQ(record.endsAtPath, 1);
    EXPECT_FLOAT_EQ(record.time, Movement::gGateTimeA);
    EXPECT_FLOAT_EQ(record.speed, 2.0f);
    component->endMode = 1;
    ASSERT_TRUE(component->RouteGate(&record));
    EXPECT_EQ(record.endsAtPath, 0);
    EXPECT_FLOAT_EQ(record.time, Movement::gGateTimeB);
    // The engine's state B closes the gate; being held in place by a controller does not.
    EngineStateRecord* state = Entity::CreateEngineStateRecord(character);
    ASSERT_NE(state, nullptr);
    state->stateB = 1;
    EXPECT_FALSE(component->RouteGate(&record));
    state->stateB = 0;
    AttachedStateB held;
    held.stateFlags = AttachedStateB::kHeldStateMask;
    // `held` is a local, so the owner's former state is kept and put back before the scope ends.
    // Its flags carry the whole held mask, and the gate still opens.
    AttachedState* before = character->attachedState;
    character->attachedState = &held;
    EXPECT_TRUE(component->RouteGate(&record));
    character->attachedState = before;
    // A pending switch closes the gate even though a state is current.
    StateRunner::SwitchTo(&component->runner, &MovementStates::kIdle);
    EXPECT_FALSE(component->RouteGate(&record));
}

// For a carried owner the gate answers from the movement component in slot 0 of its carrier's
// table and ignores the owner's own state. The owner stays idle throughout: refused on its own, it
// is routed as soon as the carrier handle is set.
TEST_F(MotionModesTest, ACarriedOwnerIsRoutedAlongItsCarriersPathWhateverItsOwnMove) {
    CharacterVariantB carrier;
    carrier.componentTable = CharacterComponentTable::Create();
    C0* carried = C0::Create(&carrier);
    ASSERT_NE(carried, nullptr);
    ComponentTable::Set(carrier.componentTable, 0, carried);
    PathObject& route = carried->path.path;
    // Two points 4 units apart make a route long enough to be offered. Pulling the second point in
    // to z = 0.25 below is the only change before the gate closes again.
    route.points[route.count++] = Vec4{0, 0, 0, 1};
    route.points[route.count++] = Vec4{0, 0, 4, 1};
    RouteGateRecord record;
    EXPECT_FALSE(component->RouteGate(&record)) << "an idle owner of its own";
    character->carrierHandle = carrier.GetHandle();
    ASSERT_TRUE(component->RouteGate(&record));
    EXPECT_EQ(record.path, &route);
    route.points[1] = Vec4{0, 0, 0.25f, 1};  // shorter than half a unit
    EXPECT_FALSE(component->RouteGate(&record));
    // The handle is cleared first, so that the owner no longer refers to the carrier when its
    // table goes. Deleting the table also deletes `carried`, which the test must therefore not
    // delete itself.
    character->carrierHandle = EntityHandle{};
    delete carrier.componentTable;
    carrier.componentTable = nullptr;
}

// IsRouteUsable asks for a set name only in the action modes that have one. Modes -1, 3 and 7 have
// none and pass at once. In mode 1 the name must be among the names the locomotion data knows; the
// answer is also kept in routeUsable, and the name found in routeService.
TEST_F(MotionModesTest, ARouteIsUsableForEveryActionModeButTheThreeWithSetNamesMissing) {
    // A second component on the same owner, next to the fixture's. It is attached by hand and held
    // by no table, so the test deletes it.
    auto* gated = new GatedMovement;
    ASSERT_TRUE(C0::OnAttach(gated, character));
    gated->setNames[0] = 0xa1;  // mode 1 reads the first name
    for (int32_t mode : {-1, 3, 7}) {
        gated->actionMode = mode;
        EXPECT_TRUE(gated->IsRouteUsable()) << mode;
    }
    gated->actionMode = 1;
    EXPECT_FALSE(gated->IsRouteUsable());
    EXPECT_EQ(gated->routeUsable, 0);
    // A name counts as known once it lies below knownNameCount, so the entry is written and the
    // count raised together. Nothing else changes between the refusal above and the success below.
    data.knownNames[data.knownNameCount++] = 0xa1;
    EXPECT_TRUE(gated->IsRouteUsable());
    EXPECT_EQ(gated->routeUsable, 1);
    EXPECT_EQ(gated->routeService, 0xa1u);
    delete gated;
}

TEST_F(MotionModesTest, TheOwnersKindNamesItsSetsAndAllThreeMustBeKnown) {
    EXPECT_EQ(component->hasLocomotionSets, 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(component->setNames[i], setNames[i]) << i;
    EXPECT_NE(setNames[0], setNames[1]);
    EXPECT_NE(setNames[1], setNames[2]);
    // One name the registry does not know: no sets.
    NameRegistry::RegisterTable(setNames[1], nullptr);
    CharacterComponent0* partial = CharacterComponent0::Create(character);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->hasLocomotionSets, 0);
    delete partial;
    // A kind with no key names nothing.
    KindNames::Reset();
    CharacterComponent0* unnamed = CharacterComponent0::Create(character);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->hasLocomotionSets, 0);
    EXPECT_EQ(unnamed->setNames[0], 0u);
    delete unnamed;
}

TEST_F(MotionModesTest, TheItemIsToldEachLateStepWhetherTheDataHoldsTheFirstSetName) {
    CharacterComponentTable* items = nullptr;
    CharacterComponent7* item = GiveItemComponent(&items);
    ASSERT_NE(item, nullptr);
    // A value the component does not send: it sends 0 or 1. Finding 0 afterwards shows that the
    // late step wrote it and that it was not simply there from the start.
    item->blendInput = -5.0f;
    CharacterComponent0::LateTick(component);
    EXPECT_FLOAT_EQ(item->blendInput, 0.0f) << "the data does not hold name A";
    data.knownNames[data.knownNameCount++] = setNames[0];
    CharacterComponent0::LateTick(component);
    EXPECT_FLOAT_EQ(item->blendInput, 1.0f);
    EXPECT_FLOAT_EQ(item->blendTarget, 0.0f) << "no state aims";
    character->componentTable = nullptr;
    delete items;
}

TEST_F(MotionModesTest, EachActionModeSelectsItsOwnSetName) {
    component->hasLocomotionSets = 1;
    // The modes and the names are not in the same order: mode 0 takes the third name, mode 1 the
    // first and mode 2 the second. Any other mode is accepted as well but leaves the variant set
    // as it was, shown by the 0x77 written before each row.
    const struct {
        int32_t mode;
        uint64_t set;
    } cases[] = {{0, setNames[2]}, {1, setNames[0]}, {2, setNames[1]}, {3, 0x77}, {-1, 0x77}};
    CharacterComponentTable* items = nullptr;
    CharacterComponent7* item = GiveItemComponent(&items);
    ASSERT_NE(item, nullptr);
    for (const auto& k : cases) {
        animation.variantSet = 0x77;
        item->blendInput = -5.0f;
        EXPECT_TRUE(component->ApplyActionMode(k.mode));
        EXPECT_EQ(animation.variantSet, k.set) << "mode " << k.mode;
        // The item is told weight 1 in mode 1 and 0 in every other mode.
        EXPECT_FLOAT_EQ(item->blendInput, k.mode == 1 ? 1.0f : 0.0f) << "mode " << k.mode;
        EXPECT_FLOAT_EQ(item->blendTarget, k.mode == 1 ? 0.0f : 1.0f) << "mode " << k.mode;
    }
    // Set once for both refusals below, the missing sets and the missing locomotion data. That it
    // is still -5 at the end shows that ApplyActionMode gives up before it tells the item
    // anything.
    item->blendInput = -5.0f;
    component->hasLocomotionSets = 0;
    animation.variantSet = 0x77;
    EXPECT_FALSE(component->ApplyActionMode(1));
    EXPECT_EQ(animation.variantSet, 0x77u);
    component->hasLocomotionSets = 1;
    Entity::SetLocomotionData(character, nullptr);
    EXPECT_FALSE(component->ApplyActionMode(1));
    EXPECT_EQ(animation.variantSet, 0x77u);
    EXPECT_FLOAT_EQ(item->blendInput, -5.0f) << "a refused mode tells the item nothing";
    character->componentTable = nullptr;
    delete items;
}

// An owner with a current target, and a table whose item-action object the test gives.
class TargetingCharacter : public MovingCharacter {
public:
    void* GetCurrentTarget() const override { return target; }
    bool IsActionBlocked() const override { return blocked; }
    // With noController set the owner seems to have nothing that carries it, while the real
    // controller stays in place and its stop counter can still be read by the test.
    MotionController* GetMotionController(uint64_t id) const override {
        return noController ? nullptr : Character::GetMotionController(id);
    }
    EngineObject* target = nullptr;
    bool blocked = false;
    bool noController = false;
};

// An item component that holds the movement's mode changes back while it says so.
class HoldingItemComponent : public CharacterComponent7 {
public:
    bool AllowsMovementModeChange() const override { return !holds; }
    bool holds = false;
};
class HoldingCharacter : public Character {
public:
    void* GetHeldItem() const override { return item; }
    void* item = nullptr;
};
class RoleTable : public CharacterComponentTable {
public:
    // The control object is borrowed, not held in a slot, so the table does not delete it. Null
    // makes the owner one without an item-action object.
    ControlComponent* GetControlComponent() const override { return control; }
    ControlComponent* control = nullptr;
};

class ActionModeTest : public MotionModesTest {
protected:
    // The base fixture is given this owner in place of its own, so `owner` and `character` are the
    // same object. `owner` keeps the type through which a test sets the target and the two flags.
    MovingCharacter* MakeCharacter() override { return owner = new TargetingCharacter; }
    TargetingCharacter* owner = nullptr;
};

// Mode 0 unless there is a control object of kind 1 and the controller is armed. Then a ready
// action gives 1. An unready one gives 2, raised to 1 if the target is asked about, the object
// acts for the item held by the target's owner, and its flag is set. The row with `otherItem` has
// the flag but the wrong item and stays at 2.
TEST_F(ActionModeTest, TheModeFollowsTheItemActionObjectAndTheObjectForTheTargetsItem) {
    RoleTable table;
    ASSERT_TRUE(ComponentTable::Init(&table, CharacterComponentTable::kSlotCount));
    ControlComponent control;
    EntityController controller;
    character->componentTable = &table;
    character->controller = &controller;
    component->hasLocomotionSets = 1;
    // The two ints serve as items by their addresses alone; their values are not read. The holder
    // carries the first one, and the target leads to the holder through its owner handle.
    int itemOfTarget = 0;
    int otherItem = 0;
    HoldingCharacter holder;
    holder.item = &itemOfTarget;
    EngineObject target{};
    target.owner = holder.GetHandle();
    const struct {
        const char* what;
        bool hasControl;
        int32_t kind;
        bool armed, ready, hasTarget;
        const void* targetItem;  // the item the object for the target acts for
        bool flag, checkTarget;
        int32_t mode;
    } cases[] = {
        {"no item-action object", false, 1, true, true, false, nullptr, false, true, 0},
        {"another kind", true, 2, true, true, false, nullptr, false, true, 0},
        {"unarmed", true, 1, false, true, false, nullptr, false, true, 0},
        {"ready", true, 1, true, true, false, nullptr, false, true, 1},
        {"not ready, no target", true, 1, true, false, false, nullptr, false, true, 2},
        {"the target's item flags", true, 1, true, false, true, &itemOfTarget, true, true, 1},
        {"the target is not asked", true, 1, true, false, true, &itemOfTarget, true, false, 2},
        {"its flag is clear", true, 1, true, false, true, &itemOfTarget, false, true, 2},
        {"the object acts for another item", true, 1, true, false, true, &otherItem, true, true, 2},
    };
    for (const auto& k : cases) {
        control.actionKind = k.kind;
        control.actionReady = k.ready ? 1 : 0;
        control.actionFlag = k.flag ? 1 : 0;
        control.item = k.targetItem;
        table.control = k.hasControl ? &control : nullptr;
        controller.armed = k.armed ? 1 : 0;
        owner->target = k.hasTarget ? &target : nullptr;
        EXPECT_EQ(component->ChooseActionMode(k.checkTarget), k.mode) << k.what;
    }
    // The table and the controller are locals of this test, so the owner must let go of both
    // before they leave scope.
    character->componentTable = nullptr;
    character->controller = nullptr;
}

TEST_F(ActionModeTest, TheOwnMoveIsRoutedOnlyWhileItSteersFreelyOutsideTheSelectedAction) {
    StartMove({{0, 0, 0, 1}, {0, 0, 4, 1}});
    RouteGateRecord record;
    ASSERT_TRUE(component->RouteGate(&record));
    AnimationState selected;
    selected.id = 0x4a5a7534ab1f01df;
    AnimationState other;
    other.id = 0x1234;
    animation.graphBPresent = 1;
    // The first row is the open gate, and each later row spoils one condition. It also has the
    // second graph playing `other`, so a playing second graph does not close the gate by itself;
    // playing the state with the selected action's id does.
    const struct {
        const char* what;
        bool steering, blocked, explicitRequest;
        const AnimationState* graphB;
        bool routed;
    } cases[] = {
        {"free", true, false, true, &other, true},
        {"not steering", false, false, true, nullptr, false},
        {"the owner may not act", true, true, true, nullptr, false},
        {"no explicit request", true, false, false, nullptr, false},
        {"the selected action plays", true, false, true, &selected, false},
    };
    for (const auto& k : cases) {
        component->activeMode.isExplicit = k.steering ? 1 : 0;
        owner->blocked = k.blocked;
        component->requestedMode.isExplicit = k.explicitRequest ? 1 : 0;
        animation.graphBCurrent = k.graphB;
        EXPECT_EQ(component->RouteGate(&record), k.routed) << k.what;
    }
    animation.graphBPresent = 0;
    animation.graphBCurrent = nullptr;
}

// Entering the action mode: without an item component there is none to enter; with a target
// only the mode is applied; on the move, what carries the owner stops (or, with nothing
// carrying it, the move starts afresh); standing, the first action-mode state the graph has
// is entered.
TEST_F(ActionModeTest, TheActionModeIsEnteredByTheOwnersTargetAndMotion) {
    StartMove({{0, 0, 0, 1}, {0, 0, 8, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    MotionController* controller = MotionController::Find(character, 0);
    ASSERT_NE(controller, nullptr);
    EngineObject target{};
    const StateDescriptor* kNone = nullptr;
    // The rows with `moving` set have to come first. The loop can bring the owner to a stand but
    // never starts the move again, and the assert on the state would fail for a moving row placed
    // after a standing one.
    const struct {
        const char* what;
        bool item, target, sets, moving, carried;
        int32_t states;  // bit 0: the graph has the first action-mode state, bit 1: the second
        bool entered;
        const StateDescriptor* next;
        uint64_t signal;  // the state the change plays
        uint32_t stops;
    } cases[] = {
        {"no item component", false, false, true, true, true, 3, true, kNone, 0, 0},
        {"a target, the mode applies", true, true, true, true, true, 3, true, kNone, 0, 0},
        {"a target, the mode is refused", true, true, false, true, true, 3, false, kNone, 0, 0},
        {"moving", true, false, true, true, true, 0, true, kNone, 0, 1},
        {"moving, the mode is refused", true, false, false, true, true, 0, false, kNone, 0, 0},
        {"moving, nothing carries it", true, false, true, true, false, 0, true, &MovementStates::kMove, 0, 0},
        {"standing, both states", true, false, true, false, true, 3, true, &MovementStates::kActionModeChange,
         Movement::kModeChangeStateA, 0},
        {"standing, the second state", true, false, true, false, true, 2, true,
         &MovementStates::kActionModeChange, Movement::kModeChangeStateB, 0},
        {"standing, the mode is refused", true, false, false, false, true, 3, false, kNone, 0, 0},
        {"standing, no state", true, false, true, false, true, 0, false, kNone, 0, 0},
    };
    // Two tables, one with the item component: a table deletes what it holds.
    CharacterComponentTable* items = CharacterComponentTable::Create();
    CharacterComponentTable* none = CharacterComponentTable::Create();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(none, nullptr);
    CharacterComponent7* item = CharacterComponent7::Create(character);
    ASSERT_NE(item, nullptr);
    ComponentTable::Set(items, CharacterComponent7::kSlot, item);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        character->componentTable = k.item ? items : none;
        owner->target = k.target ? &target : nullptr;
        owner->noController = !k.carried;
        component->hasLocomotionSets = k.sets ? 1 : 0;
        animation.graph.knownStateCount = 0;
        // Bit by bit: 3 gives the graph both states and the first one is played, 2 gives it the
        // second alone and that one is played, 0 gives it none and a standing owner is refused.
        if ((k.states & 1) != 0) AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
        if ((k.states & 2) != 0) AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateB);
        if (!k.moving && component->IsInState(MovementStates::kMove.nameHash)) {
            C0::EnterIdleAndSync(component);
            // Leaves nothing pending from the way to idle, so the switch read after the call is
            // the one TryEnterActionMode queued, or none.
            component->runner.ClearPendingSwitch();
        }
        ASSERT_EQ(component->IsInState(MovementStates::kMove.nameHash), k.moving);
        // The controller counts stops over the whole loop, so each row compares with the count it
        // started from. Of all the rows only the plain moving one adds a stop.
        const uint32_t stops = controller->stops;
        EXPECT_EQ(C0::TryEnterActionMode(component), k.entered);
        EXPECT_EQ(controller->stops - stops, k.stops);
        EXPECT_EQ(controller->lastStopMode, 0);
        EXPECT_EQ(component->runner.GetPendingSwitch(), k.next);
        if (k.signal != 0) {
            ASSERT_NE(component->runner.pendingArgument, nullptr);
            uint64_t signal = 0;
            // The pending argument is raw bytes to the runner; the state to play is read from its
            // first eight, copied out so that no alignment or type is assumed.
            std::memcpy(&signal, component->runner.pendingArgument, sizeof(signal));
            EXPECT_EQ(signal, k.signal);
        }
        // The queued switch is dropped without a Sync, so the owner stays in its present state for
        // the next row. This is what keeps it moving after the row that queues a fresh kMove.
        component->runner.ClearPendingSwitch();
    }
    EXPECT_EQ(controller->lastStopFlag, 1);
    character->componentTable = nullptr;
    delete items;
    delete none;
}

// An item component that holds the changes back leaves the update to its stand test: a
// standing owner asked to move starts its move, though the graph could enter the action mode.
TEST_F(MotionModesTest, AnItemComponentThatHoldsTheModeBackLeavesTheUpdateToItsStandTest) {
    CharacterComponentTable* items = CharacterComponentTable::Create();
    ASSERT_NE(items, nullptr);
    auto* item = new HoldingItemComponent;
    ComponentTable::Set(items, CharacterComponent7::kSlot, item);
    character->componentTable = items;
    component->hasLocomotionSets = 1;
    AnimGraph::AddKnownState(&animation.graph, Movement::kModeChangeStateA);
    component->activeMode.mode = 1;
    component->requestedMode.isExplicit = 1;
    component->requestedMode.mode = 1;
    // Both passes have the same request and the same graph; the item's answer is the one
    // difference. Allowed, the update ends in the action-mode change; held back, it goes on to the
    // stand test and queues the move. The first switch is cleared unsynced, so the second pass
    // starts from idle as well.
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds ? "held back" : "allowed");
        item->holds = holds;
        C0::UpdateMotionMode(component);
        EXPECT_EQ(component->runner.GetPendingSwitch(),
                  holds ? &MovementStates::kMove : &MovementStates::kActionModeChange);
        component->runner.ClearPendingSwitch();
    }
    character->componentTable = nullptr;
    delete items;
}

class SelectedActionTest : public MotionModesTest {
protected:
    // Plays a selected action of two seconds with a support object reaching `length`.
    void Play(float length, uint32_t flags = 0) {
        // The support object has to exist with its length set before the action is entered,
        // because the playback rate is fitted to it on entry. Callers who want a particular length
        // free of older objects reset them first.
        SupportObject::SpawnRecord spawn;
        SupportObject::InitSpawn(&spawn, Movement::kSupportKind, character);
        SupportObject* support = nullptr;
        ASSERT_EQ(SupportObject::Spawn(&spawn, Movement::kSupportKind, character, &support), 0u);
        support->length = length;
        result.duration = 2.0f;
        result.signalTime = 0.5f;
        result.flags = flags;
        animation.graph.blocked = 1;  // the action plays while the graph holds it
        C0::EnterSelectedAction(component, result);
        StateRunner::Sync(&component->runner);
    }
    SelectionResult result;
};

TEST_F(SelectedActionTest, TheRateFitsTheSupportObjectsTravelIntoTheAction) {
    struct Case {
        float length;
        float rate;
    };
    // The rate is the length over the duration of 2 seconds: 2.2 gives 1.1. A length of 4 gives 2
    // and comes out as kRateMax, 0.2 gives 0.1 and comes out as kRateMinRun, and a length of 0
    // leaves the rate at 1.
    for (const Case& test : {Case{0.0f, 1.0f}, Case{2.2f, 1.1f}, Case{4.0f, Movement::kRateMax},
                             Case{0.2f, Movement::kRateMinRun}}) {
        // Undoes the rate and the support object of the case before; otherwise an older object
        // could be the one the action is fitted to.
        animation.playback.rate = 1.0f;
        SupportObject::Reset();
        Play(test.length);
        ASSERT_TRUE(component->IsInSelectedActionState());
        EXPECT_FLOAT_EQ(animation.playback.rate, test.rate) << test.length;
        C0::EnterIdleAndSync(component);
    }
}

TEST_F(SelectedActionTest, TheActionHoldsSlot4SignalsPastItsTimeAndFreesTheSlotOnExit) {
    AnimState node{};
    node.nameHash = Movement::kSelectedActionNode;
    // The signal time of 0.5 is a share of the action, not seconds: 0.4 of a two-second action is
    // 0.8 seconds, and still no signal is sent. At 0.6 the share is passed and the next frame
    // sends it.
    node.normalisedTime = 0.4f;
    animation.graph.activeState = &node;
    Play(0.0f, 8);
    EXPECT_EQ(ControllerInSlot4(), kActionController);
    EXPECT_EQ(animation.graph.requestedState, 0x97313f45efefecfau);  // flag 8 plays the idle node

    Frame();
    EXPECT_EQ(animation.graph.lastSignal, 0u);  // not yet past the signal time
    node.normalisedTime = 0.6f;
    Frame();
    EXPECT_EQ(animation.graph.lastSignal, 0x87d6754c609103e5u);

    animation.graph.blocked = 0;  // the action plays out
    Frame();
    EXPECT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_NE(ControllerInSlot4(), kActionController);
    // `node` is a local, so the graph must not keep pointing at it after the test.
    animation.graph.activeState = nullptr;
}

class ClipActionTest : public MotionModesTest {
protected:
    void SetUp() override {
        MotionModesTest::SetUp();
        // The clip tests drive their own component on the fixture's owner, with the gate under
        // test control. They sync its runner themselves.
        gated = new GatedMovement;
        ASSERT_TRUE(C0::OnAttach(gated, character));
        clip.key = kClip;
        clip.duration = 1.0f;
        clip.tracks[0].name = 0x5fed8d7a1d8cf89;
        // One track that carries the owner 2 units along +z. This is the motion the surface check
        // measures, so the areas in the tests are sized against it.
        clip.tracks[0].displacement = {0, 0, 2, 0};
        clip.trackCount = 1;
        AnimClips::File(&clip);
    }
    void TearDown() override {
        // The clip is taken out of the shared registry before the fixture that holds it is gone,
        // and the component is deleted while its owner still exists; the base TearDown therefore
        // comes last.
        AnimClips::Remove(kClip);
        delete gated;
        MotionModesTest::TearDown();
    }
    static constexpr uint64_t kClip = 0xc11b;
    GatedMovement* gated = nullptr;
    AnimClip clip;
};

TEST_F(ClipActionTest, AClipActionIsRefusedAndTheRunnerStaysWhereItWas) {
    ClipActionSpec spec;
    // Off the origin, on a surface that holds the clip's motion of 2 along +z and no more.
    character->transform.position = {1, 0, 1, 1};
    // From z = 1 the clip's 2 units end at z = 3, just inside the edge at 3.5. Adding the owner's
    // position twice would end at 4, off the surface, and the request would be refused.
    ASSERT_NE(NavMesh::AddArea({-2, -1, -2, 1}, {2, 1, 3.5f, 1}), nullptr);
    gated->gateOpen = false;
    EXPECT_FALSE(C0::RequestClipAction(gated, kClip, spec, false));  // the gate refuses
    gated->gateOpen = true;
    EXPECT_FALSE(C0::RequestClipAction(gated, 0xdead, spec, false));  // no such clip
    EXPECT_FALSE(gated->runner.HasPendingSwitch());
    EXPECT_TRUE(C0::RequestClipAction(gated, kClip, spec, false)) << "from where the owner stands";
    StateRunner::Sync(&gated->runner);
    // Back to idle before the last refusal, so that the final check can tell that the refused
    // request left the runner where it was.
    C0::EnterIdleAndSync(gated);
    NavMesh::Reset();
    EXPECT_FALSE(C0::RequestClipAction(gated, kClip, spec, false));  // its motion leaves the surface
    EXPECT_FALSE(gated->runner.HasPendingSwitch());
    EXPECT_TRUE(gated->IsInState(MovementStates::kIdle.nameHash));
}

TEST_F(ClipActionTest, AClipActionPlaysMirroredOrPlainAndHoldsSlot4) {
    ASSERT_NE(NavMesh::AddArea({-2, -1, -2, 1}, {2, 1, 6, 1}), nullptr);
    ClipActionSpec spec;
    spec.mirrored = 1;
    animation.graph.blocked = 1;
    ASSERT_TRUE(C0::RequestClipAction(gated, kClip, spec, false));
    StateRunner::Sync(&gated->runner);
    EXPECT_TRUE(gated->IsInClipActionState());
    // The mirrored flag chooses the graph state, and the second half of the test gets another
    // state for the same clip with the flag clear. The clip's key is what gets prepared as the
    // set.
    EXPECT_EQ(animation.graph.requestedState, 0xbfa1be14c9f61681u);
    EXPECT_EQ(animation.preparedSet, kClip);
    EXPECT_EQ(ControllerInSlot4(), kActionController);
    C0::EnterIdleAndSync(gated);
    EXPECT_NE(ControllerInSlot4(), kActionController);

    spec.mirrored = 0;
    // With the surface gone this request would be refused, as the test before shows; success here
    // is due to the skip flag.
    spec.skipPathCheck = 1;
    NavMesh::Reset();  // skipped, the check no longer matters
    ASSERT_TRUE(C0::RequestClipAction(gated, kClip, spec, false));
    StateRunner::Sync(&gated->runner);
    EXPECT_EQ(animation.graph.requestedState, 0xe395bb8c9e95ca2eu);
}

TEST_F(MotionModesTest, TheGraphActionPlaysTheIdleActionAfterResettingTheLayers) {
    uint32_t id = 99;
    const uint32_t clears = animation.graph.layerClears;
    C0::StartGraphAction(component, &id, nullptr);
    // The id comes back through the pointer: not 0 when an action was requested, and 0 when there
    // was nothing to play, which overwrites what the caller had in it.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(animation.graph.requestedState, Movement::kIdleAction);
    EXPECT_EQ(animation.graph.layerClears, clears + 1);
    EXPECT_FLOAT_EQ(animation.graph.requestBlend[0], Movement::kDefaultBlend);
    EXPECT_EQ(animation.graph.requestMode, 2);

    AnimState idle{};
    idle.nameHash = Movement::kIdleAction;
    animation.graph.activeState = &idle;
    C0::StartGraphAction(component, &id, nullptr);
    EXPECT_EQ(id, 0u);  // already in it: nothing played
    animation.graph.activeState = nullptr;
}

// Each obstacle is set alone and cleared again before the next: no second graph, a blocking state
// on it, the graph busy, then a move. The check that passes in between shows that the setup itself
// allows an action.
TEST_F(MotionModesTest, AnActionMayStartOnlyWhileStandingWithTheSecondGraphFree) {
    animation.graphBPresent = 0;
    EXPECT_FALSE(component->MayStartAction(false)) << "no second graph";
    animation.graphBPresent = 1;
    ASSERT_TRUE(component->IsInState(MovementStates::kIdle.nameHash));
    EXPECT_TRUE(component->MayStartAction(false));
    animation.graphBState = Movement::kActionBlockingGraphState;
    EXPECT_FALSE(component->MayStartAction(false));
    animation.graphBState = 0;

    // Busy on the second graph, or moving on an explicit mode, no action starts (a stop leaves
    // at once, so no recorded stop lets one through).
    animation.graphB.busy = 1;
    EXPECT_FALSE(component->MayStartAction(false));
    animation.graphB.busy = 0;
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    component->activeMode.isExplicit = 1;
    EXPECT_FALSE(component->MayStartAction(false));
    component->activeMode.isExplicit = 0;
    EXPECT_FALSE(component->MayStartAction(false)) << "a move runs";
    // A move on an explicit mode is no standing owner even once its request is done.
    component->requestStatus = C0::kStatusSucceeded;
    // With the request succeeded and the mode not explicit the owner counts as standing, though
    // the move state is still current. Setting the explicit flag again is enough to refuse, so
    // both conditions are needed.
    EXPECT_TRUE(component->MayStartAction(false));
    component->activeMode.isExplicit = 1;
    EXPECT_FALSE(component->MayStartAction(false));
    component->activeMode.isExplicit = 0;
}

TEST_F(MotionModesTest, AFullSecondGraphOrNoKnownNamesLeaveTheRouteUsableAsItIs) {
    auto* gated = new GatedMovement;
    ASSERT_TRUE(C0::OnAttach(gated, character));
    gated->actionMode = 1;
    gated->setNames[0] = 0xa1;
    data.knownNames[0] = 0xbeef;  // past the count: no name
    // This is the ordinary refusal in mode 1: a layer question does not arise yet, 0xa1 is not
    // known, and no name is kept in routeService.
    EXPECT_FALSE(gated->IsRouteUsable());
    EXPECT_EQ(gated->routeService, 0u);
    animation.graphBPresent = 1;
    animation.graphB.layerLimit = 2;
    // Mask 3 has bits 0 and 1 set, so the first free layer is 2, equal to the limit: the graph is
    // full and the missing name is not held against the route. With mask 1 layer 1 is free, below
    // the limit, so the name is checked and the route refused.
    animation.graphB.layerMask = 0x3;  // layers 0 and 1 taken: the first free one is the limit
    EXPECT_TRUE(gated->IsRouteUsable());
    animation.graphB.layerMask = 0x1;
    EXPECT_FALSE(gated->IsRouteUsable());
    delete gated;
}

}  // namespace
