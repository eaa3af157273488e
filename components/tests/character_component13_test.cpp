/*
 * Drives the component that lets a character use an interactive object through its states: idle,
 * entering while the enter clip runs, active while the use clip plays, and a separate reacting
 * state. The shared fixture wires an owner, an object, an animation graph, a use table and
 * walkable ground; tests start a use, change the graph's node or the object by hand, tick the
 * component and read its state back. No real animation runs, so the node's time and the graph's
 * flags stand still until a test changes them. Names, clips, navigation data, player tracking and
 * the spatial index live in global registries that refer to test objects, so they are emptied
 * before the next test. The tests outside the fixture cover player tracking and the nearest-entity
 * search and do that cleanup themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "character/class/character.h"
#include "character/class/player_tracking.h"
#include "character/core/character_definition.h"
#include "character/core/interactive_entity.h"
#include "components/character_component13.h"
#include "engine/animation/animation.h"
#include "engine/animation/link_query.h"
#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/interaction/action_report.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial_index.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"
#include "tasks/task_controller.h"

namespace {

using C13 = CharacterComponent13;

// Test-made keys with no meaning beyond matching: the clip is filed under the same key the
// requests carry, and the table is registered under the same key the component is given.
constexpr uint64_t kEnterClip = 0xe17e;
constexpr uint64_t kTableKey = 0x7ab1e;

// Holds one ready-to-use setup per test: an owner with a navigation agent, a kind 11 object in
// mode 3, and a component in idle that knows its use table. Tests change single fields of these
// members to reach the case they need, and since the members are rebuilt for each test such
// changes do not carry over.
class UseTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedStep = GetFrameDeltaTime();
        // The played time of a use grows by this step per tick, so tick counts in the tests follow
        // from it: the 0.5 s use clip lasts five ticks. The step is global, which is why the
        // former value is kept for TearDown.
        SetFrameDeltaTime(0.1f);
        clock.now = GameTime{100} << 32;
        character.clock = &clock;
        Entity::SetAnimationComponent(&character, &animation);
        enterClip.key = kEnterClip;
        // With one second of length the clip's normalised time equals seconds: a node at 0.9 has
        // 0.1 s left.
        enterClip.duration = 1.0f;
        AnimClips::File(&enterClip);
        object.kind = 11;
        object.mode = 3;
        // Two units ahead of the origin and inside the walkable area, so a path to it can be
        // planned. The enter clip has no root track by default, which makes this point the goal of
        // a use as well.
        object.usePoint = {0, 0, 2, 1};
        object.approach.reference = 0xa9;  // the owner walks a planned path to the goal
        object.approach.mode = 1;
        // The use table: mode 3 side A names entry E, whose second list holds one clip.
        table = {{0xa1, 0xb1, 0xa2, 0xb2, 0xe}};
        // The lookup runs from the table key to the table, from its fifth key 0xe to this entry,
        // from 0x2f to the clip list and from there to clip 0xc1. The first list key 0x1f is
        // registered nowhere, so the entry has no first clips until a test changes it.
        entry = {0x1f, 0x2f, nullptr};
        records[0] = {0xc1, 0, nullptr, 0.5f};
        list = {records, 1};
        NameRegistry::RegisterInGroup(C13::kUseGroup, kTableKey, &table);
        NameRegistry::RegisterInGroup(C13::kUseGroup, 0xe, &entry);
        NameRegistry::RegisterInGroup(C13::kUseGroup, 0x2f, &list);
        // Walkable ground under the owner's agent, for the approach path.
        NavMesh::AddArea({-10, -1, -10, 0}, {10, 1, 10, 0});
        // Covers the same box as the mesh area, x and z from -10 to 10. A test that needs an
        // unreachable goal puts it outside, at z 40.
        NavRegions::Add({{-10, -1, -10, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
        character.navAgent.index = NavAgentRegistry::Register(1, character.GetHandle(), {}, 1, 0, 0);
        component = C13::Create(&character);
        ASSERT_NE(component, nullptr);
        // Set after creation because the component does not learn the table by itself here; with
        // an unknown key the lookups for modes 1 and 2 fall back to key 0.
        component->useTableKey = kTableKey;
    }
    // Also runs when the assertion in SetUp failed, where component is null and the delete does
    // nothing. The registries hold addresses of fixture members and of locals of the test body, so
    // they are emptied here before anything can look those up again. The spatial index, the player
    // and the type registry are not touched, so a test that fills them must clear them itself.
    void TearDown() override {
        NavMesh::Reset();
        NavRegions::Reset();
        NavAgentRegistry::Reset();
        PathService::Reset(PathService::Get());
        delete component;
        InteractiveEntity::Forget(&object);
        NameRegistry::Reset();
        AnimClips::Reset();
        Entity::ForgetActionRecords(&character);
        Entity::ForgetState(&character);
        SetFrameDeltaTime(savedStep);
    }
    // Gives a request that names the filed enter clip and otherwise holds the initial values.
    // Flags choose side A and whether the request needs a special use under way; with 0 the use is
    // on the other side.
    TargetParamsPair Request(uint8_t flags) {
        TargetParamsPair request;
        TargetParamsPair::Init(&request);
        request.resourceKey = kEnterClip;
        request.options[C13::kUseFlagsByte] = flags;
        return request;
    }
    // The graph plays the enter action while it holds the owner.
    void GraphInEnterAction() {
        // Puts the node back to the middle of the enter clip, so a test that wants another time
        // has to set it after this call. In these tests a blocked value of 1 keeps the requested
        // action counted as running, and clearing it ends a use loop or a reaction.
        enterNode.nameHash = C13::kEnterAction;
        enterNode.normalisedTime = 0.5f;
        enterNode.clipDuration = 1.0f;
        animation.graph.activeState = &enterNode;
        animation.graph.blocked = 1;
    }
    uint64_t State() const { return C13::GetCurrentStateId(component); }
    // A component of its own for another owner, on the fixture's clock and animation.
    C13* UseFor(Character* owner) {
        // The caller owns the returned component and must delete it, then forget the owner's
        // action records and state, since TearDown does so only for the fixture's own character.
        // The owner gets no navigation agent, and its animation is shared with the fixture, so
        // both see the same graph.
        owner->clock = &clock;
        Entity::SetAnimationComponent(owner, &animation);
        C13* use = C13::Create(owner);
        if (use != nullptr) use->useTableKey = kTableKey;
        return use;
    }

    float savedStep = 0.0f;
    EntityClock clock{};
    Character character;
    AnimationComponent animation{};
    AnimClip enterClip;
    AnimState enterNode{};
    InteractiveEntity object;
    UseTable table{};
    UseEntry entry{};
    // The list refers to this array rather than holding a copy, so a test can change variant,
    // blend or source here and the next use sees it.
    UseClipRecord records[1]{};
    UseClipList list{};
    C13* component = nullptr;
};

// Follows one use from start to end. At 0.5 of the enter clip it stays entering, at 0.9 it moves
// to the loop, and the 0.5 s record then ends it on the fifth tick.
TEST_F(UseTest, AUseEntersThenPlaysItsClipUntilItsDurationAndReturnsToIdle) {
    EXPECT_EQ(State(), C13::kIdleId);
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    ASSERT_EQ(State(), C13::kEnteringId);
    EXPECT_EQ(animation.graph.requestedState, C13::kEnterAction);
    EXPECT_EQ(C13::SpecialUseMask(component), 0x20000000u);  // a mode-3 object being entered

    // The path is planned while it has at most one point, once: the service's way to the goal.
    C13::Tick(component);
    EXPECT_EQ(component->replans, 1u);
    // Two points are enough to stop the planning: the second tick finds more than one point and
    // leaves the replan count at 1.
    ASSERT_EQ(component->path.count, 2);
    EXPECT_FLOAT_EQ(component->path.points[1].z, 2.0f);
    EXPECT_NE(component->path.flags & PathObject::kProducedFlag, 0);
    C13::Tick(component);
    EXPECT_EQ(component->replans, 1u);
    ASSERT_EQ(State(), C13::kEnteringId);

    // Near the end of the enter clip the use loop starts with the side's clip.
    enterNode.normalisedTime = 0.9f;
    C13::Tick(component);
    ASSERT_EQ(State(), C13::kActiveId);
    EXPECT_EQ(animation.preparedSet, 0xc1u);
    EXPECT_FLOAT_EQ(component->useDuration, 0.5f);
    const GameTime used = component->lastMode3UseTime;
    EXPECT_NE(used, kNeverTime);

    // Counted after the loop has begun, so the difference checked below is the one record posted
    // by the use's end and not anything posted at its start.
    const uint32_t posted = Entity::GetActionRecordCount(&character);
    for (int32_t frame = 0; frame < 4; ++frame) C13::Tick(component);
    EXPECT_EQ(State(), C13::kActiveId);  // 0.4 s played
    C13::Tick(component);                // 0.5 s: the use ends
    EXPECT_NE(State(), C13::kActiveId);
    EXPECT_FALSE(C13::IsBusy(component));
    EXPECT_EQ(Entity::GetActionRecordCount(&character), posted + 1);
    EXPECT_EQ(C13::SpecialUseMask(component), 0u);
}

// Compares the number of times the player's blend is set at the start and after one tick. A blend
// with its own values is set once and left alone; an open one is set at the start and again by the
// tick, which takes the node's weight 0.4.
TEST_F(UseTest, TheEnterActionAlignsWithTheRequestsBlendOrElseWithItsNodes) {
    GraphInEnterAction();
    enterNode.normalisedTime = 0.1f;  // far from its end: the use stays entering
    enterNode.blendWeights[0] = 0.4f;
    enterNode.blendWeights[1] = 0.6f;
    ActionBlendRecord fixed;
    fixed.values[0] = 0.3f;
    ActionBlendRecord open;  // its first float below 0 leaves the blend to the node
    const struct {
        const char* what;
        const ActionBlendRecord* blend;
        uint32_t blendsAtStart, blendsAfterTick;
        float first;  // the player's blend after the tick
    } cases[] = {
        {"no blend record: no alignment", nullptr, 0, 0, -1.0f},
        {"a blend of its own", &fixed, 1, 1, 0.3f},
        {"an open blend follows the node", &open, 1, 2, 0.4f},
    };
    for (const auto& k : cases) {
        // A fresh player brings blendsSet back to 0 and the first blend value back to -1, so the
        // counts of one row do not add to the next and the row without a blend can be told by that
        // -1.
        AnimActionPlayer::ConstructPlain(&component->actionPlayer);
        TargetParamsPair request = Request(0);
        request.blendRecord = k.blend;
        // The second placement of the request is what the action aligns to; its z of 1 comes back
        // in the player's blendAlignment.
        request.second.position = {0, 0, 1, 1};
        C13::Start(component, &object, request);
        ASSERT_EQ(State(), C13::kEnteringId) << k.what;
        EXPECT_EQ(component->actionPlayer.blendsSet, k.blendsAtStart) << k.what;
        C13::Tick(component);
        ASSERT_EQ(State(), C13::kEnteringId) << k.what;
        EXPECT_EQ(component->actionPlayer.blendsSet, k.blendsAfterTick) << k.what;
        EXPECT_FLOAT_EQ(component->actionPlayer.blendRecord.values[0], k.first) << k.what;
        if (k.blend != nullptr) {
            EXPECT_FLOAT_EQ(component->actionPlayer.blendAlignment.position.z, 1.0f) << k.what;
        }
        C13::Cancel(component);
    }
}

// Planning needs both an approach mode of 1 and a nonzero reference; of the four rows the first
// alone has both. The block itself is kept in the component whatever its mode, so the getter
// returns the object's values even where nothing is planned.
TEST_F(UseTest, OnlyAnApproachOfModeOneWithAReferenceIsPlannedAndTheBlockIsKept) {
    GraphInEnterAction();
    enterNode.normalisedTime = 0.1f;
    const struct {
        uint64_t reference;
        int32_t mode;
        uint32_t replans;
    } cases[] = {{0xa9, 1, 1}, {0, 1, 0}, {0xa9, 2, 0}, {0xa9, 0, 0}};
    for (const auto& k : cases) {
        object.approach.reference = k.reference;
        object.approach.mode = k.mode;
        object.approach.vector = {1, 2, 3, 0};
        // The count runs on across uses, so it is set to 0 to make the expected value that of this
        // row's single tick.
        component->replans = 0;
        C13::Start(component, &object, Request(C13::kSideABit));
        ASSERT_EQ(State(), C13::kEnteringId);
        ApproachBlock kept;
        C13::GetApproachInfo(component, &kept);
        EXPECT_EQ(kept.reference, k.reference);
        EXPECT_EQ(kept.mode, k.mode);
        EXPECT_FLOAT_EQ(kept.vector.y, 2.0f);
        C13::Tick(component);
        EXPECT_EQ(component->replans, k.replans) << k.reference << " mode " << k.mode;
        C13::Cancel(component);
    }
    // An object of another kind gives no approach block.
    object.kind = 4;
    // The last row left the object with mode 0 and reference 0xa9, so here the reference is what
    // tells an empty block from a copied one.
    C13::Start(component, &object, Request(C13::kSideABit));
    ApproachBlock kept;
    C13::GetApproachInfo(component, &kept);
    EXPECT_EQ(kept.mode, 0);
    EXPECT_EQ(kept.reference, 0u);
    object.kind = 11;
}

// Covers the two outside causes that end a use early: while entering, the graph no longer being in
// the enter action, and while active, the action no longer running. Neither waits for a clip's
// duration.
TEST_F(UseTest, AUseEndsWhenItsActionStopsOrTheGraphLeavesTheEnterAction) {
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    animation.graph.activeState = nullptr;  // the graph left the enter action
    C13::Tick(component);
    EXPECT_FALSE(C13::IsBusy(component));

    // The node was taken out of the graph above, so it has to be put back before a second use can
    // stay entering.
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    enterNode.normalisedTime = 0.95f;
    C13::Tick(component);
    ASSERT_EQ(State(), C13::kActiveId);
    animation.graph.blocked = 0;  // the use action stops
    C13::Tick(component);
    EXPECT_FALSE(C13::IsBusy(component));
}

// A request with the special bit depends on the use already under way, not on the one it asks for:
// from idle it is turned down although the object is in mode 3, and once an ordinary start has
// made the use special the same request goes through.
TEST_F(UseTest, ASpecialRequestStartsOnlyWhileTheSpecialUseHolds) {
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kNeedsSpecialBit | C13::kSideABit));
    EXPECT_FALSE(C13::IsBusy(component));  // nothing special held: the action is posted instead
    EXPECT_EQ(Entity::GetActionRecordCount(&character), 1u);

    C13::Start(component, &object, Request(C13::kSideABit));
    ASSERT_TRUE(C13::IsLinkedRecordSpecial(component));
    C13::Start(component, &object, Request(C13::kNeedsSpecialBit | C13::kSideABit));
    EXPECT_EQ(State(), C13::kEnteringId);

    // The component is still entering when the object changes mode. The flagged request is then
    // turned down and also ends the use under way, as the component is not busy afterwards.
    object.mode = 1;  // not the special mode
    C13::Start(component, &object, Request(C13::kNeedsSpecialBit));
    EXPECT_FALSE(C13::IsBusy(component));
    // Without a clip that resolves nothing changes.
    object.mode = 3;
    TargetParamsPair missing = Request(0);
    // No clip is filed under this key, so the request cannot start a use and the component stays
    // idle.
    missing.resourceKey = 0xdead;
    C13::Start(component, &object, missing);
    EXPECT_FALSE(C13::IsBusy(component));
}

// The key comes from the table by mode and side: mode 1 takes the first two keys, mode 2 the next
// two, mode 3 side A the fifth. Mode 3 on the other side uses a fixed key, and modes outside 1 to
// 3 look under key 0.
TEST_F(UseTest, TheUseEntryKeyFollowsTheObjectsModeAndSide) {
    UseEntry entries[6] = {};
    const uint64_t keys[6] = {0xa1, 0xb1, 0xa2, 0xb2, C13::kNoEntryKey, 0};
    // The position in keys matches the last number of the cases below: mode 2 on side B, for
    // example, expects entries[3], registered under 0xb2. Mode 3 on side A is left out because the
    // fixture already has its entry under 0xe.
    for (int32_t i = 0; i < 6; ++i) NameRegistry::RegisterInGroup(C13::kUseGroup, keys[i], &entries[i]);
    struct Case {
        int32_t mode;
        bool sideA;
        int32_t entry;
    };
    for (const Case& test : {Case{1, true, 0}, Case{1, false, 1}, Case{2, true, 2}, Case{2, false, 3},
                             Case{3, false, 4}, Case{0, true, 5}, Case{7, false, 5}}) {
        object.mode = test.mode;
        EXPECT_EQ(C13::GetUseEntry(component, &object, test.sideA), &entries[test.entry])
            << test.mode << " " << test.sideA;
    }
    object.mode = 3;
    EXPECT_EQ(C13::GetUseEntry(component, &object, true), &entry);
    EXPECT_EQ(C13::GetUseEntry(component, nullptr, true), nullptr);
}

// Both sides have clips, one on side A and two on side B. The expected 1 shows that side B is left
// out in mode 3, since counting both would give 3.
TEST_F(UseTest, AModeThreeObjectCountsOnlyItsSideAClips) {
    UseEntry sideB{0x1b, 0x2b, nullptr};
    // The count is larger than the one record behind it. That serves for counting, where the count
    // field alone matters, but such a list must not be played.
    UseClipList two{records, 2};
    NameRegistry::RegisterInGroup(C13::kUseGroup, C13::kNoEntryKey, &sideB);
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0x2b, &two);
    EXPECT_EQ(C13::CountSecondClips(component, &object), 1);
    object.kind = 4;
    EXPECT_EQ(C13::CountSecondClips(component, &object), 0);
}

// Side A names a list of three clips and side B one of two. Mode 1 adds them to 5, mode 3 takes
// side A's 3, mode 5 finds no entry and gives 0, and an object of kind 4 gives 0 whatever its
// mode.
TEST_F(UseTest, TheFirstClipsOfAModeThreeObjectAreOnlyItsSideAs) {
    UseClipList three{records, 3};
    UseClipList two{records, 2};
    UseEntry sideAEntry{0x3a, 0x2f, nullptr};
    UseEntry sideBEntry{0x3b, 0x2f, nullptr};
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0x3a, &three);
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0x3b, &two);
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0xa1, &sideAEntry);  // mode 1, side A
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0xb1, &sideBEntry);  // mode 1, side B
    // Gives side B of mode 3 two clips as well, so that a count of 3 there proves they were
    // skipped rather than absent.
    NameRegistry::RegisterInGroup(C13::kUseGroup, C13::kNoEntryKey, &sideBEntry);
    entry.firstListKey = 0x3a;  // mode 3, side A
    const struct {
        int32_t kind;
        int32_t mode;
        int32_t count;
    } cases[] = {{11, 3, 3}, {11, 1, 5}, {11, 5, 0}, {4, 1, 0}};
    for (const auto& k : cases) {
        object.kind = k.kind;
        object.mode = k.mode;
        EXPECT_EQ(C13::CountFirstClips(component, &object), k.count) << k.kind << " mode " << k.mode;
    }
    EXPECT_EQ(C13::CountFirstClips(component, nullptr), 0);
}

// Finish, Cancel and Reset must each clear the path, because planning is skipped while the path
// has more than one point: a leftover path would be taken for the way to the next object.
TEST_F(UseTest, EveryWayBackToIdleForgetsThePath) {
    using Way = void (*)(C13*);
    // Plain function pointers suffice since these members are static and take the component as
    // their argument.
    const Way ways[] = {&C13::Finish, &C13::Cancel, &C13::Reset};
    for (Way way : ways) {
        GraphInEnterAction();
        component->path.count = 5;  // left from an earlier use
        C13::Start(component, &object, Request(C13::kSideABit));
        ASSERT_EQ(State(), C13::kEnteringId);
        EXPECT_EQ(component->path.count, 0) << "each use plans its own path";
        EXPECT_EQ(animation.graph.requestMode, 2) << "the enter action starts in mode 2";
        // Stands for a planned path, so that the 0 after the way back is the work of that call and
        // not of the start above.
        component->path.count = 3;
        way(component);
        EXPECT_EQ(State(), C13::kIdleId);
        EXPECT_EQ(component->path.count, 0);
    }
}

// The two fixed reactions differ only in their clip here. Clip B starts right after clip A with no
// return to idle between them, and it clears the layers once more.
TEST_F(UseTest, AReactionResetsTheLayersAndAnnouncesItsClip) {
    AnimClip clipA;
    clipA.key = C13::kReactClipA;
    AnimClips::File(&clipA);
    AnimClip clipB;
    clipB.key = C13::kReactClipB;
    AnimClips::File(&clipB);
    animation.graph.blocked = 1;
    for (const uint64_t clip : {C13::kReactClipA, C13::kReactClipB}) {
        const uint32_t clears = animation.graph.layerClears;
        // Any value other than 0 would do; it shows that the reaction writes the flag instead of
        // leaving it as it was.
        animation.preparedFlag = 9;
        ASSERT_TRUE(clip == C13::kReactClipA ? C13::ReactWithClipA(component)
                                             : C13::ReactWithClipB(component));
        EXPECT_EQ(animation.graph.layerClears, clears + 1);
        EXPECT_EQ(animation.preparedSet, clip);
        EXPECT_EQ(animation.preparedFlag, 0);
    }
}

// Covers the mode the loop is requested in, the record a finish posts, and an entry whose second
// list cannot be found. In that last case the tick that would begin the loop goes straight to
// idle.
TEST_F(UseTest, TheUseLoopPlaysInModeTwoAndWithoutAClipListTheUseFinishes) {
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    enterNode.normalisedTime = 0.95f;
    C13::Tick(component);
    ASSERT_EQ(State(), C13::kActiveId);
    EXPECT_EQ(animation.graph.requestMode, 2);
    C13::Finish(component);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &report));
    EXPECT_EQ(report.action, 0u) << "the finish posts the current action as none";
    EXPECT_EQ(report.playerId, component->actionPlayer.id);

    entry.secondListKey = 0x5e;  // names no list
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    enterNode.normalisedTime = 0.95f;
    C13::Tick(component);
    EXPECT_EQ(State(), C13::kIdleId);
}

// A reaction taken from a list announces the clip key of a record; with a single record there is
// no choice to make. A null list is turned down.
TEST_F(UseTest, AReactionFromAListResetsTheLayersAndWithoutATableTheModeKeysAreZero) {
    UseClipList reactions{records, 1};
    animation.graph.blocked = 1;
    const uint32_t clears = animation.graph.layerClears;
    // Clip 0xc1 is not filed, yet the reaction starts. The fixed reactions differ in this: they
    // return false when their clip is not filed.
    ASSERT_TRUE(C13::ReactFromList(component, &reactions));
    EXPECT_EQ(animation.graph.layerClears, clears + 1);
    EXPECT_EQ(animation.preparedSet, records[0].clipKey);
    EXPECT_FALSE(C13::ReactFromList(component, nullptr));

    UseEntry none{};
    // Registered under key 0 to make the fallback visible: without a table both sides of modes 1
    // and 2 look there, so all four lookups must return this entry.
    NameRegistry::RegisterInGroup(C13::kUseGroup, 0, &none);
    component->useTableKey = 0x999;  // no such table
    for (int32_t mode : {1, 2}) {
        object.mode = mode;
        EXPECT_EQ(C13::GetUseEntry(component, &object, true), &none) << mode;
        EXPECT_EQ(C13::GetUseEntry(component, &object, false), &none) << mode;
    }
}

// A reaction has no duration of its own in this test; it goes on while the graph reports the
// action as running.
TEST_F(UseTest, AReactionPlaysUntilItsActionStops) {
    EXPECT_FALSE(C13::ReactWithClipA(component));  // its clip is not filed
    AnimClip clip;
    clip.key = C13::kReactClipB;
    AnimClips::File(&clip);
    animation.graph.blocked = 1;
    ASSERT_TRUE(C13::ReactWithClipB(component));
    EXPECT_EQ(animation.graph.requestedState, C13::kReactAction);
    C13::Tick(component);
    EXPECT_EQ(State(), C13::kReactingId);
    animation.graph.blocked = 0;
    C13::Tick(component);
    // Idle is asked for only after two ticks, so the test does not pin down which of them leaves
    // the reaction.
    C13::Tick(component);
    EXPECT_EQ(State(), C13::kIdleId);
}

// Sets the used object's id directly instead of starting a use, so what is checked comes from
// StartLookAt alone: controllers in slot 4 of both banks, a cleared path, and the marker found
// beside a mode 3 object.
TEST_F(UseTest, TheOwnerLooksAtTheObjectInUseAndFindsTheMarkerBesideAModeThreeObject) {
    // Static so that the descriptor outlives the test body; the type registry refers to it by
    // address until it is unregistered at the end.
    static ClassDescriptor markerClass{};
    TypeRegistry::Register(&markerClass, nullptr, C13::kMarkerType, nullptr, 0, 0);
    TypeRegistry::Build();
    WorldEntity marker;
    marker.typeRecord = TypeRegistry::RecordOf(&markerClass);
    marker.scriptId = 0x3a;
    marker.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    WorldEntity far;
    far.typeRecord = marker.typeRecord;
    far.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    // Both entities have the marker type, so distance decides: 0.5 against 3. The farther one is
    // added first, so taking the first match would give the wrong entity.
    SpatialIndex::Add(SpatialIndex::Get(), &far, 0.1f);
    SpatialIndex::Add(SpatialIndex::Get(), &marker, 0.1f);
    ASSERT_NE(character.controllerSlots, nullptr);

    C13::StartLookAt(component);  // no object in use: nothing
    EXPECT_EQ(character.controllerSlots->bankA[4].type, 0u);
    component->usedObjectId = InteractiveEntity::Register(&object);
    component->path.count = 3;
    C13::StartLookAt(component);
    EXPECT_EQ(character.controllerSlots->bankA[4].type, C13::kLookControllerType);
    EXPECT_EQ(character.controllerSlots->bankB[4].type, C13::kLookControllerType);
    EXPECT_EQ(component->path.count, 0);
    EXPECT_EQ(component->nearbyMarker.entity, &marker);
    EXPECT_EQ(component->nearbyMarker.id, 0x3au);
    EXPECT_EQ(component->nearbyMarker.handle.Resolve(), &marker);
    // Beside an object of another mode no marker is kept.
    object.mode = 1;
    C13::StartLookAt(component);
    EXPECT_EQ(component->nearbyMarker.entity, nullptr);
    C13::ReleaseLookAt(component);
    EXPECT_EQ(character.controllerSlots->bankA[4].type, kDefaultControllerType)
        << "the slot is back to its default";

    // The index holds the addresses of two locals and TearDown does not clear it, so this has to
    // happen before they go out of scope.
    SpatialIndex::Clear(SpatialIndex::Get());
    Entity::ForgetState(&marker);
    Entity::ForgetState(&far);
    TypeRegistry::Unregister(&markerClass);
}

// A group member whose blocked and disabled answers are plain fields, so a row of the table can
// set them directly.
class GroupMember : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool IsDisabled() const override { return disabled; }
    bool blocked = false;
    bool disabled = false;
};

// Gives a test control over the two owner states that stop a use from starting and from going on.
class VetoingOwner : public Character {
public:
    bool IsBusy() const override { return busy; }
    bool IsDisabled() const override { return disabled; }
    bool busy = false;
    bool disabled = false;
};

// Starting and continuing exclude each other: without a veto, idle may activate but has nothing to
// continue, while entering and active may continue but not activate again. A busy or disabled
// owner makes both answers false.
TEST_F(UseTest, AUseMayStartFromIdleAndGoOnWhileUnderWayUnlessTheOwnerIsBusyOrDisabled) {
    VetoingOwner owner;
    C13* c = UseFor(&owner);
    ASSERT_NE(c, nullptr);
    GraphInEnterAction();
    enterNode.normalisedTime = 0.1f;
    const struct {
        const char* what;
        uint64_t state;
        bool busy, disabled;
        bool activates, continues;
    } cases[] = {
        {"idle", C13::kIdleId, false, false, true, false},
        {"idle, busy owner", C13::kIdleId, true, false, false, false},
        {"idle, disabled owner", C13::kIdleId, false, true, false, false},
        {"entering", C13::kEnteringId, false, false, false, true},
        {"entering, busy owner", C13::kEnteringId, true, false, false, false},
        {"active", C13::kActiveId, false, false, false, true},
        {"active, disabled owner", C13::kActiveId, false, true, false, false},
    };
    for (const auto& k : cases) {
        C13::Cancel(c);
        if (k.state != C13::kIdleId) C13::Start(c, &object, Request(C13::kSideABit));
        if (k.state == C13::kActiveId) {
            // Takes the use to the loop directly, without waiting for the enter clip to near its
            // end. The change is only requested here; the Sync after it makes it the current
            // state.
            C13::EnterUseLoop(c);
            StateRunner::Sync(&c->runner);
        }
        ASSERT_EQ(C13::GetCurrentStateId(c), k.state) << k.what;
        owner.busy = k.busy;
        owner.disabled = k.disabled;
        EXPECT_EQ(C13::CanActivate(c), k.activates) << k.what;
        EXPECT_EQ(C13::CanContinue(c), k.continues) << k.what;
        // Cleared before the next row, which cancels and starts a use of its own and needs an
        // owner without a veto to reach its state.
        owner.busy = owner.disabled = false;
    }
    delete c;
    Entity::ForgetActionRecords(&owner);
    Entity::ForgetState(&owner);
}

// The reaction goes to one member of the owner's group. Tracked members come before untracked
// ones, then the shorter distance wins, then the earlier place in the set. Owner at 4 and other at
// 2, for example, lets the other win, unless the owner is tracked and the other is not.
TEST_F(UseTest, OnlyTheGroupMemberNearestThePlayerReactsAndATrackedMemberComesFirst) {
    AnimClip clipA;
    clipA.key = C13::kReactClipA;
    AnimClips::File(&clipA);
    GroupMember owner;
    owner.clock = &clock;
    Entity::SetAnimationComponent(&owner, &animation);
    GroupMember other;
    Character player;
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    // Ties the owner to the coordinator whose member set is searched. The other character takes
    // part through that set alone and needs no index.
    owner.coordinatorIndex = index;
    const struct {
        const char* what;
        float ownerDistance, otherDistance;
        bool ownerFirst, ownerTracked, otherTracked, otherBlocked, ownerDisabled, hasPlayer;
        bool reacts;
    } cases[] = {
        {"owner nearest", 2, 4, true, false, false, false, false, true, true},
        {"other nearest", 4, 2, true, false, false, false, false, true, false},
        {"tracked owner beats a nearer other", 4, 2, true, true, false, false, false, true, true},
        {"tracked other beats a nearer owner", 2, 4, true, false, true, false, false, true, false},
        {"both tracked: the nearer", 2, 4, true, true, true, false, false, true, true},
        {"a blocked other counts for nothing", 4, 2, true, false, false, true, false, true, true},
        {"equal distance: the first found", 3, 3, true, false, false, false, false, true, true},
        {"equal distance: the other found first", 3, 3, false, false, false, false, false, true, false},
        {"outside the search radius", 11, 12, true, false, false, false, false, true, false},
        {"a disabled owner", 2, 4, true, false, false, false, true, true, false},
        {"no player", 2, 4, true, false, false, false, false, false, false},
    };
    for (const auto& k : cases) {
        // A new component per row starts in idle, which matters because a reacting owner refuses a
        // second reaction.
        C13* c = C13::Create(&owner);
        ASSERT_NE(c, nullptr);
        // Empties the set so that the members can be added in this row's order, which decides the
        // rows with equal distance.
        MemberSet::Release(&coordinator.members);
        const Character* order[2] = {&owner, &other};
        if (!k.ownerFirst) std::swap(order[0], order[1]);
        for (const Character* member : order)
            ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
        // The two stand on different axes, each at its row's distance from the origin, where the
        // player is left. The rows at 11 and 12 lie beyond the search radius, so even the nearer
        // one does not react.
        owner.transform.position = {k.ownerDistance, 0, 0, 1};
        other.transform.position = {0, 0, k.otherDistance, 1};
        other.blocked = k.otherBlocked;
        owner.disabled = k.ownerDisabled;
        PlayerTracking::Reset();
        // The two are left untracked in different ways: the owner by a missing flag with a count
        // of 1, the other by a count of 0 with the flag set. Either is enough to lose the
        // preference.
        PlayerTracking::Set(owner.GetHandle(), k.ownerTracked ? 1u : 0u, 1);
        PlayerTracking::Set(other.GetHandle(), 1u, k.otherTracked ? 1 : 0);
        SetPlayerCharacter(k.hasPlayer ? &player : nullptr);
        EXPECT_EQ(C13::ReactIfNearestToPlayer(c), k.reacts) << k.what;
        EXPECT_EQ(C13::GetCurrentStateId(c), k.reacts ? C13::kReactingId : C13::kIdleId) << k.what;
        if (k.reacts) {
            EXPECT_FALSE(C13::ReactIfNearestToPlayer(c)) << "a reacting owner plays no second reaction";
        }
        delete c;
    }
    // Without a group of its own the owner is nobody's nearest.
    SetPlayerCharacter(&player);
    owner.transform.position = {1, 0, 0, 1};
    // At distance 1 the owner would be nearest in any of the groups above, so the refusal comes
    // from the missing coordinator index alone.
    owner.coordinatorIndex = -1;
    C13* alone = C13::Create(&owner);
    ASSERT_NE(alone, nullptr);
    EXPECT_FALSE(C13::ReactIfNearestToPlayer(alone));
    delete alone;
    // The player, the tracking table and the coordinator registry are global and not part of
    // TearDown; the locals they refer to end with this test.
    SetPlayerCharacter(nullptr);
    PlayerTracking::Reset();
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    Entity::ForgetActionRecords(&owner);
    Entity::ForgetState(&owner);
}

// Tracking needs the lowest flag bit, a count above 0 and a player, all at once. Flags 3 with
// count 1 pass because the lowest bit is set; flags 2 with count 2 fail because it is not.
TEST(PlayerTracking, AMemberIsTrackedOnlyWithTheFlagAndACountWhileThereIsAPlayer) {
    Character player;
    Character member;
    SetPlayerCharacter(&player);
    EXPECT_FALSE(Character::IsPlayerTracked(&member));
    for (const auto& [flags, count, tracked] : {std::tuple{1u, 2, true}, std::tuple{2u, 2, false},
                                                std::tuple{1u, 0, false}, std::tuple{3u, 1, true}}) {
        ASSERT_TRUE(PlayerTracking::Set(member.GetHandle(), flags, count));
        EXPECT_EQ(Character::IsPlayerTracked(&member), tracked) << flags << " " << count;
    }
    // The last row left a record that counts as tracked, so the false answer here is due to the
    // missing player and not to the record.
    SetPlayerCharacter(nullptr);
    EXPECT_FALSE(Character::IsPlayerTracked(&member));
    SetPlayerCharacter(&player);
    PlayerTracking::Reset();
    EXPECT_FALSE(Character::IsPlayerTracked(&member)) << "a reset forgets every record";
    SetPlayerCharacter(nullptr);
}

// A full table still accepts new values for a handle it holds; what it refuses is one more handle.
// The refusal is reported by the return value and leaves no record behind.
TEST(PlayerTracking, TheTableRefusesARecordPastItsCapacityAndStillUpdatesOnesItHolds) {
    PlayerTracking::Reset();
    // One more than the table can hold, created together so that the handles in use are distinct
    // and stay the same throughout.
    std::vector<Character> members(PlayerTracking::kMaxRecords + 1);
    for (int32_t i = 0; i < PlayerTracking::kMaxRecords; ++i)
        ASSERT_TRUE(PlayerTracking::Set(members[i].GetHandle(), 1u, 1)) << i;
    EXPECT_FALSE(PlayerTracking::Set(members.back().GetHandle(), 1u, 1));
    PlayerTrackingRecord record;
    EXPECT_FALSE(PlayerTracking::Find(members.back().GetHandle(), &record));
    EXPECT_TRUE(PlayerTracking::Set(members[0].GetHandle(), 0u, 3)) << "a held record takes new values";
    ASSERT_TRUE(PlayerTracking::Find(members[0].GetHandle(), &record));
    EXPECT_EQ(record.count, 3);
    PlayerTracking::Reset();
}

// Searches around the origin with radius 1. Two of four entities qualify, at 0.3 and 0.8; the
// nearest of all, at 0.1, is of another type, and the one at 5 is too far away.
TEST(NearestOfType, FindsTheNearestEntitiesOfTheTypeWithinTheRadius) {
    static ClassDescriptor kind{};
    static ClassDescriptor other{};
    TypeRegistry::Register(&kind, nullptr, 0x71e5a, nullptr, 0, 0);
    TypeRegistry::Register(&other, nullptr, 0x71e5b, nullptr, 0, 0);
    // Both types are registered before the build, and the records the entities carry are taken
    // after it.
    TypeRegistry::Build();
    WorldEntity near, nearer, wrong, outside;
    const struct {
        WorldEntity* entity;
        ClassDescriptor* type;
        float x;
    } placed[] = {
        {&near, &kind, 0.8f}, {&nearer, &kind, 0.3f}, {&wrong, &other, 0.1f}, {&outside, &kind, 5.0f}};
    for (const auto& p : placed) {
        p.entity->typeRecord = TypeRegistry::RecordOf(p.type);
        p.entity->transform.position = Vec4{p.x, 0.0f, 0.0f, 1.0f};
        SpatialIndex::Add(SpatialIndex::Get(), p.entity, 0.1f);
    }
    WorldEntity* found[3] = {};
    EXPECT_EQ(FindNearestOfType(SpatialIndex::Get(), found, 3, Vec4{0, 0, 0, 1}, 1.0f, 0x71e5a), 2);
    // Results come nearest first although the farther entity was added first. With room for one
    // result the function returns 1 even though two match.
    EXPECT_EQ(found[0], &nearer);
    EXPECT_EQ(found[1], &near);
    EXPECT_EQ(FindNearestOfType(SpatialIndex::Get(), found, 1, Vec4{0, 0, 0, 1}, 1.0f, 0x71e5a), 1);
    EXPECT_EQ(FindNearestOfType(SpatialIndex::Get(), found, 3, Vec4{0, 0, 0, 1}, 1.0f, 0x71e5c), 0);
    SpatialIndex::Clear(SpatialIndex::Get());
    for (const auto& p : placed) Entity::ForgetState(p.entity);
    TypeRegistry::Unregister(&kind);
    TypeRegistry::Unregister(&other);
}

// When the loop begins, the player gets a target made of the goal's position and the object's
// rotation, while variant and blend come from the clip's record. Without a blend the defaults are
// weights 0 and 1 in mode 2; with one, its values 0.25 and 0.75 and its mode 4 are taken over.
TEST_F(UseTest, TheUseLoopStandsAtTheGoalFacingTheObjectInItsClipsSetAndBlend) {
    Quat::FromDirection(&object.world.rotation, Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Quat::kAboutUp);
    ActionBlendRecord blend;
    blend.values[0] = 0.25f;
    blend.values[1] = 0.75f;
    blend.mode = 4;
    const struct {
        uint32_t variant;
        const ActionBlendRecord* blend;
        uint64_t set;
        float a, b;
        uint8_t mode;
    } cases[] = {{0, nullptr, C13::kUseSet, 0.0f, 1.0f, 2},
                 {1, &blend, C13::kUseSetVariant, 0.25f, 0.75f, 4}};
    for (const auto& k : cases) {
        records[0].variant = k.variant;
        records[0].blend = k.blend;
        GraphInEnterAction();
        C13::Start(component, &object, Request(C13::kSideABit));
        enterNode.normalisedTime = 0.95f;
        C13::Tick(component);
        ASSERT_EQ(State(), C13::kActiveId);
        const AnimActionPlayer& player = component->actionPlayer;
        EXPECT_EQ(player.hasTarget, 1);
        EXPECT_FLOAT_EQ(player.target.position.z, 2.0f) << "the goal point, the object's use point";
        EXPECT_FLOAT_EQ(player.target.rotation.y, object.world.rotation.y);
        EXPECT_EQ(animation.variantSet, k.set);
        EXPECT_FLOAT_EQ(player.targetBlend[0], k.a);
        EXPECT_FLOAT_EQ(player.targetBlend[1], k.b);
        EXPECT_EQ(player.targetMode, k.mode);
        C13::Cancel(component);
    }
}

// The source sets the posted record's priority to 5 and its first three values, with 1 as the
// fourth. It is used up by that record, so the next one is back at priority 3.
TEST_F(UseTest, TheRecordAtTheUsesEndCarriesTheClipsSourceOnce) {
    const ActionSource source{5, {0.1f, 0.2f, 0.3f}};
    // The record keeps a pointer, so the source has to live as long as uses of this clip are
    // played.
    records[0].source = &source;
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    enterNode.normalisedTime = 0.95f;
    C13::Tick(component);
    ASSERT_EQ(State(), C13::kActiveId);
    C13::Finish(component);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &report));
    EXPECT_EQ(report.priority, 5);
    EXPECT_FLOAT_EQ(report.values[2], 0.3f);
    EXPECT_FLOAT_EQ(report.values[3], 1.0f);
    // The next record is the default again, taken from the graph's node while nothing plays.
    AnimActionPlayer::ConstructPlain(&component->actionPlayer);
    // With nothing playing in the player, the posted record takes its player id from the node's
    // value and its action from the node's name; 42 is there to be recognised.
    enterNode.value = 42;
    animation.graph.busy = 0;
    C13::PostCurrentAction(component);
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &report));
    EXPECT_EQ(report.priority, 3);
    EXPECT_EQ(report.playerId, 42u);
    EXPECT_EQ(report.action, C13::kEnterAction);
    // A busy graph names no node.
    animation.graph.busy = 1;
    C13::PostCurrentAction(component);
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &report));
    EXPECT_EQ(report.action, 0u);
    animation.graph.busy = 0;
}

// A character whose override priority a test sets.
class OverridingCharacter : public Character {
public:
    int32_t GetOverridePriority() const override { return priority; }
    int32_t priority = kNoOverridePriority;
};

// A start without a clip does not begin a use but posts what the graph is playing, and posts
// nothing while the graph has no active node. The priority is 3, or the owner's override when
// there is one.
TEST_F(UseTest, AStartWithoutAClipReportsTheGraphsNodeAtTheOwnersOverridePriority) {
    OverridingCharacter owner;
    C13* use = UseFor(&owner);
    ASSERT_NE(use, nullptr);
    TargetParamsPair none = Request(0);
    none.resourceKey = 0;
    C13::Start(use, &object, none);
    EXPECT_EQ(Entity::GetActionRecordCount(&owner), 0u) << "the graph plays nothing";
    GraphInEnterAction();
    enterNode.value = 7;
    const struct {
        int32_t priority;
        int32_t posted;
    } cases[] = {{Character::kNoOverridePriority, 3}, {6, 6}};
    for (const auto& k : cases) {
        owner.priority = k.priority;
        C13::Start(use, &object, none);
        ActionReport report;
        ASSERT_TRUE(Entity::GetLastActionRecord(&owner, &report));
        EXPECT_EQ(report.priority, k.posted);
        EXPECT_EQ(report.playerId, 7u);
        EXPECT_EQ(C13::GetCurrentStateId(use), C13::kIdleId);
    }
    // A use that starts takes the priority the owner's actions run at.
    C13::Start(use, &object, Request(C13::kSideABit));
    EXPECT_EQ(use->actionPriority, 6);
    delete use;
    Entity::ForgetActionRecords(&owner);
    Entity::ForgetState(&owner);
}

// The queries and Notify answer for the current state. QueryA holds while entering, QueryB turns
// true once the enter clip nears its end, and Notify posts a record in the loop but none in idle.
TEST_F(UseTest, TheForwardedQueriesFollowTheStateAndCancelStopsTheAction) {
    EXPECT_FALSE(C13::QueryA(component)) << "UseIdle plays nothing";
    EXPECT_FALSE(C13::QueryB(component));
    GraphInEnterAction();
    enterNode.normalisedTime = 0.1f;
    C13::Start(component, &object, Request(C13::kSideABit));
    ASSERT_EQ(State(), C13::kEnteringId);
    EXPECT_TRUE(C13::QueryA(component));
    EXPECT_FALSE(C13::QueryB(component)) << "far from the enter clip's end";
    enterNode.normalisedTime = 0.9f;
    // Read without a tick in between: the query looks at the node as it is now, not at a value
    // stored by the last update.
    EXPECT_TRUE(C13::QueryB(component));
    C13::Tick(component);
    ASSERT_EQ(State(), C13::kActiveId);
    const uint32_t posted = Entity::GetActionRecordCount(&character);
    C13::Notify(component);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&character, &report));
    EXPECT_EQ(Entity::GetActionRecordCount(&character), posted + 1);
    EXPECT_EQ(report.playerId, component->actionPlayer.id);
    EXPECT_EQ(report.action, 0u);
    C13::Cancel(component);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component->actionPlayer)) << "cancelled, the action stops";
    EXPECT_EQ(State(), C13::kIdleId);
    C13::Notify(component);
    // The count covers the Cancel above too: unlike Finish, cancelling a use posts no record.
    EXPECT_EQ(Entity::GetActionRecordCount(&character), posted + 1) << "UseIdle posts nothing";
    // Reset lets a running use stop its action too.
    C13::Start(component, &object, Request(C13::kSideABit));
    ASSERT_TRUE(AnimActionPlayer::IsPlaying(&component->actionPlayer));
    C13::Reset(component);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component->actionPlayer));
}

// A failed plan leaves the path with no points, and a path of at most one point is planned again,
// so two ticks give two plans. Without a bound agent the planning is not attempted and the count
// stays 0.
TEST_F(UseTest, AGoalTheServiceCannotReachIsPlannedAgainEachUpdateAndNoAgentPlansNothing) {
    GraphInEnterAction();
    enterNode.normalisedTime = 0.1f;
    object.usePoint = {0, 0, 40, 1};  // off the walkable ground
    C13::Start(component, &object, Request(C13::kSideABit));
    C13::Tick(component);
    C13::Tick(component);
    EXPECT_EQ(component->replans, 2u);
    EXPECT_EQ(component->path.count, 0);
    C13::Cancel(component);
    character.navAgent.index = NavAgentRecord::kUnbound;
    object.usePoint = {0, 0, 2, 1};
    component->replans = 0;
    C13::Start(component, &object, Request(C13::kSideABit));
    C13::Tick(component);
    EXPECT_EQ(component->replans, 0u);
}

// The limits 3, 15 and 30 and the check byte are filled in for all four cases. The use point is
// added for kind 11 in modes 1 and 2; otherwise the record's position stays as the caller had it,
// here at 9.
TEST_F(UseTest, TheUseQueryCarriesItsLimitsAndTheUsePointInTheObjectsFrameExceptForModeThree) {
    object.world.position = {1, 0, 1, 1};
    Quat::FromDirection(&object.world.rotation, Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Quat::kAboutUp);
    const struct {
        uint8_t kind;
        int32_t mode;
        bool point;
    } cases[] = {{11, 1, true}, {11, 2, true}, {11, 3, false}, {4, 1, false}};
    for (const auto& k : cases) {
        object.kind = k.kind;
        object.mode = k.mode;
        PresentationRecord record;
        record.transform.position = {9, 9, 9, 1};
        C13::FillUseQuery(component, &object, &record);
        EXPECT_FLOAT_EQ(record.firstValue, 3.0f);
        EXPECT_FLOAT_EQ(record.secondValue, 15.0f);
        EXPECT_FLOAT_EQ(record.thirdValue, 30.0f);
        EXPECT_EQ(record.checkBytes[0], 1);
        // The use point (0, 0, 2) lies behind an object at (1, 0, 1) facing +x, on its side of -x.
        const Vec4 expected = k.point ? Vec4{-1, 0, -1, 0} : Vec4{9, 9, 9, 1};
        EXPECT_NEAR(record.transform.position.x, expected.x, 1e-5f) << int(k.kind) << " mode " << k.mode;
        EXPECT_NEAR(record.transform.position.z, expected.z, 1e-5f) << int(k.kind) << " mode " << k.mode;
    }
    object.kind = 11;
    object.mode = 3;
    component->actionPriority = 6;
    PresentationRecord prioritised;
    C13::FillUseQueryPriority(component, &object, &prioritised);
    EXPECT_EQ(prioritised.kind, 6);
    // The navigation height is the agent's own, raised by the offset; none without an agent.
    character.navAgent.position = {0, 2, 0, 1};
    EXPECT_FLOAT_EQ(C13::NavigationHeight(component), 2.0f + C13::kNavHeightOffset);
    character.navAgent.index = NavAgentRecord::kUnbound;
    EXPECT_FLOAT_EQ(C13::NavigationHeight(component), 0.0f);
}

// The copy driver: the component's block moves and its runner follows it.
TEST_F(UseTest, RelocationMovesTheRunnerWithTheComponent) {
    // A byte buffer has no alignment of its own, so it is given that of the component, whose bytes
    // are then used in place. No constructor or destructor runs for the copy.
    alignas(C13) uint8_t moved[sizeof(C13)];
    std::memcpy(moved, static_cast<void*>(component), sizeof(C13));
    auto* copy = reinterpret_cast<C13*>(moved);
    const ptrdiff_t delta = moved - reinterpret_cast<uint8_t*>(component);
    // Takes the distance from the old address to the new one and the bounds of the old block. The
    // byte copy still has a runner owned by the original, and this call makes it refer to the
    // copy.
    copy->Relocate(delta, component, reinterpret_cast<uint8_t*>(component) + sizeof(C13));
    EXPECT_EQ(copy->runner.owner, copy);
    EXPECT_EQ(C13::GetCurrentStateId(copy), C13::kIdleId);
    // Back again, so the original is the one registered and destroyed.
    component->Relocate(-delta, moved, moved + sizeof(C13));
    EXPECT_EQ(component->runner.owner, component);
}

// The sets follow a moved block too: without their relocation the copy's next bind would
// write the original's entries.
TEST_F(UseTest, RelocationMovesTheOverrideSetsWithTheComponent) {
    alignas(C13) uint8_t moved[sizeof(C13)];
    std::memcpy(moved, static_cast<void*>(component), sizeof(C13));
    auto* copy = reinterpret_cast<C13*>(moved);
    const ptrdiff_t delta = moved - reinterpret_cast<uint8_t*>(component);
    copy->Relocate(delta, component, reinterpret_cast<uint8_t*>(component) + sizeof(C13));
    // Each set keeps its entries inside the component and a pointer to them, so after the move the
    // pointer has to fall within the new block.
    for (const KeyedValueSet* set : {&copy->overrideSetA, &copy->overrideSetB}) {
        const auto* at = reinterpret_cast<const uint8_t*>(set->storage);
        EXPECT_TRUE(at >= moved && at < moved + sizeof(C13));
    }
    component->Relocate(-delta, moved, moved + sizeof(C13));
    EXPECT_EQ(component->overrideSetA.storage, component->overrideSetA.entries);
}

// Binding reads two values from the character's definition, reached through the task controller's
// reference, and makes each available to the animation under its own key. Binding again with a
// changed value replaces the entry: key A goes from 0xaaa to 0xccc and the set still counts one.
TEST_F(UseTest, TheDefinitionsOverrideValuesAreBoundUnderTheirKeysAndRebindReplacesThem) {
    CharacterDefinition definition{};
    definition.useOverrideValues[0] = 0xaaa;
    definition.useOverrideValues[1] = 0xbbb;
    constexpr uint64_t kDefinitionName = 0x5ca70000000000d1;
    NameRegistry::Register(kDefinitionName, &definition);
    auto* controller = static_cast<TaskController*>(character.taskController);
    ASSERT_NE(controller, nullptr);
    NamedRef::Init(&controller->definitionRef, kDefinitionName, 0);

    C13::BindOverrideSets(component);
    uint64_t value = 0;
    ASSERT_TRUE(AnimationComponent::GetOverrideValue(&animation, C13::kOverrideKeyA, &value));
    EXPECT_EQ(value, 0xaaau);
    ASSERT_TRUE(AnimationComponent::GetOverrideValue(&animation, C13::kOverrideKeyB, &value));
    EXPECT_EQ(value, 0xbbbu);

    definition.useOverrideValues[0] = 0xccc;
    C13::BindOverrideSets(component);
    ASSERT_TRUE(KeyedValueSet::GetWord(&component->overrideSetA, &value, C13::kOverrideKeyA));
    EXPECT_EQ(value, 0xcccu);
    EXPECT_EQ(component->overrideSetA.count, 1) << "one entry per set";
    EXPECT_EQ(component->overrideSetB.count, 1);
    ASSERT_TRUE(AnimationComponent::GetOverrideValue(&animation, C13::kOverrideKeyA, &value));
    EXPECT_EQ(value, 0xcccu);
    // The reference and the registration both lead to a local definition, so they are taken back
    // before it goes out of scope.
    NamedRef::InitEmpty(&controller->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

// The goal is the clip's start plus its root offset, (1, 0, 0) plus (1, 0, 3), which is (2, 0, 3).
// The end flag mirrors the sideways part, 1 - 1, giving (0, 0, 3). Without a root track the goal
// is the object's use point.
TEST_F(UseTest, WithoutAnEntryOffsetTheGoalIsWhereTheEnterClipsRootEndsElseTheUsePoint) {
    GraphInEnterAction();
    TargetParamsPair request = Request(C13::kSideABit);
    request.fit.position = {1, 0, 0, 1};  // the enter clip starts one to the side of the owner
    const struct {
        const char* what;
        int32_t tracks;
        uint8_t endFlag;
        Vec4 goal;
    } cases[] = {
        {"no root track: the object's use point", 0, 0, {0, 0, 2, 1}},
        {"the root's end from the fit block", 1, 0, {2, 0, 3, 1}},
        {"mirrored with the end flag", 1, 1, {0, 0, 3, 1}},
    };
    // The track stays in place for all rows; trackCount decides whether it is seen.
    enterClip.tracks[0] = AnimTrack{0x5fed8d7a1d8cf89, Vec4{1, 0, 3, 0}, Quat{}};
    for (const auto& k : cases) {
        enterClip.trackCount = k.tracks;
        request.endFlag = k.endFlag;
        // The former row's use is still entering, so it is cancelled to let each row start from
        // idle.
        C13::Cancel(component);
        C13::Start(component, &object, request);
        ASSERT_EQ(State(), C13::kEnteringId) << k.what;
        EXPECT_FLOAT_EQ(component->goalPoint.x, k.goal.x) << k.what;
        EXPECT_FLOAT_EQ(component->goalPoint.z, k.goal.z) << k.what;
    }
    enterClip.trackCount = 0;
}

// The path's time is read from the global clock at 42, not from the owner's clock, which the
// fixture holds at 100. The same time is written to the agent, which has none before.
TEST_F(UseTest, APlannedApproachPathStampsTheAgentWithItsTime) {
    const GameTime saved = GetEntityClock()->now;
    GetEntityClock()->now = GameTime{42} << 32;
    EXPECT_EQ(character.navAgent.pathTime, kNeverTime);
    GraphInEnterAction();
    C13::Start(component, &object, Request(C13::kSideABit));
    C13::Tick(component);
    ASSERT_EQ(component->replans, 1u);
    EXPECT_EQ(component->path.time, GameTime{42} << 32);
    EXPECT_EQ(character.navAgent.pathTime, GameTime{42} << 32);
    GetEntityClock()->now = saved;
}

// The link query is scripted here: it returns a placement and a stand as the test sets them.
// Planning succeeds when the query places the object, names the requested clip, passes the fill
// and finds a stand; each refusal row spoils exactly one of these.
TEST_F(UseTest, PlanningAUseTakesTheLinkQuerysPlacementOrRefusesWithAnEmptyObject) {
    LinkScript* script = LinkQuery::Script();
    LinkDefinition sided;
    sided.flags = 0x10;  // the placement's node is on the second side
    const auto planned = [&](ActionBlendRecord* blend, InteractiveEntity* target, TargetParamsPair* request) {
        TargetParamsPair::Init(request);
        request->resourceKey = kEnterClip;
        request->blendRecord = blend;
        // A recognisable starting value: a refused plan has to replace it with UINT32_MAX, so a
        // request that failed cannot be mistaken for one that names an object.
        request->objectId = 7;
        return C13::PlanUseRequest(component, target, request);
    };
    // Sets up a placement that succeeds. It runs before each refusal because the row before has
    // changed the script.
    const auto placeable = [&] {
        LinkQuery::Reset();
        script->evaluates = true;
        script->evaluated.resourceKey = kEnterClip;
        script->evaluated.transform.position = {1, 0, 1, 1};
        script->evaluated.localPoint = {0, 0, 0.5f, 1};
        script->evaluated.times[0] = 0.4f;
        script->evaluated.byte = 1;
        script->evaluated.definition = &sided;
        script->fits = true;
        script->fit.position = {0, 0, 1.5f, 1};
    };
    ActionBlendRecord blend;
    TargetParamsPair request;
    const struct {
        const char* what;
        void (*spoil)(LinkScript*);
    } refusals[] = {
        {"the query places nothing", [](LinkScript* s) { s->evaluates = false; }},
        {"the placement plays another clip", [](LinkScript* s) { s->evaluated.resourceKey = 0xbad; }},
        {"the fill fails the placement", [](LinkScript* s) { s->applyFailFlags = 0x4; }},
        {"no stand fits", [](LinkScript* s) { s->fits = false; }},
    };
    for (const auto& k : refusals) {
        placeable();
        k.spoil(script);
        EXPECT_FALSE(planned(&blend, &object, &request)) << k.what;
        EXPECT_EQ(request.objectId, UINT32_MAX) << k.what;
    }
    placeable();
    EXPECT_FALSE(planned(nullptr, &object, &request)) << "no blend record";
    EXPECT_FALSE(planned(&blend, nullptr, &request)) << "no target";

    // The placement's parts go to different fields: transform to the first block, local point to
    // the fit block, first time to the float value, byte to the end flag, second-side flag to the
    // side bit, and the fit to the stand block.
    ASSERT_TRUE(planned(&blend, &object, &request));
    EXPECT_FLOAT_EQ(request.first.position.x, 1.0f);
    EXPECT_FLOAT_EQ(request.fit.position.z, 0.5f);
    EXPECT_FLOAT_EQ(request.floatValue, 0.4f);
    EXPECT_EQ(request.endFlag, 1);
    EXPECT_EQ(request.sideBit, 1);
    EXPECT_FLOAT_EQ(request.standBlock.position.z, 1.5f);
    EXPECT_EQ(request.timeStamp, clock.now);
    EXPECT_EQ(InteractiveEntity::FromId(request.objectId), &object);
    EXPECT_EQ(request.requestMade, 0) << "placed, not the default request";

    // An aligned blend whose stand lies beyond the direct start limit takes the default request.
    blend.flags = 0x1;
    TargetParamsPair::Init(&request);
    request.resourceKey = kEnterClip;
    request.blendRecord = &blend;
    // One unit past the limit. The script would still place the object, so requestMade at 1 shows
    // that the query's placement was not used; half a unit inside the limit the query is used
    // again.
    request.standBlock.position = {0, 0, C13::kDirectStartLimit.x + 1.0f, 1};
    ASSERT_TRUE(C13::PlanUseRequest(component, &object, &request));
    EXPECT_EQ(request.requestMade, 1);
    TargetParamsPair::Init(&request);
    request.resourceKey = kEnterClip;
    request.blendRecord = &blend;
    request.standBlock.position = {0, 0, C13::kDirectStartLimit.x - 0.5f, 1};
    ASSERT_TRUE(C13::PlanUseRequest(component, &object, &request)) << "near enough: the query places it";
    EXPECT_EQ(request.requestMade, 0);
    LinkQuery::Reset();
}

// With the owner at z -2 and the use point at z 2 the direction is straight along +z, so the
// stand's rotation leaves the forward vector as it is. An object of kind 4 gets no request, and
// the caller's block is left unchanged.
TEST_F(UseTest, TheDefaultRequestStandsAtTheUsePointFacingItStampedNow) {
    character.transform.position = {0, 0, -2, 1};
    object.mode = 1;
    TargetParamsPair out;
    ASSERT_TRUE(C13::BuildDefaultRequest(component, &object, &out));
    EXPECT_FLOAT_EQ(out.standBlock.position.z, 2.0f);
    const Vec4 facing = Transform::Rotate(&out.standBlock, Vec4{0, 0, 1, 0});
    EXPECT_NEAR(facing.z, 1.0f, 1e-5f) << "facing from the owner toward the use point";
    EXPECT_EQ(out.timeStamp, clock.now);
    EXPECT_EQ(out.requestMade, 1);
    EXPECT_EQ(InteractiveEntity::FromId(out.objectId), &object);
    EXPECT_FLOAT_EQ(out.ownerVector.z, 1.0f);
    EXPECT_EQ(out.resourceKey, 0u) << "otherwise the defaults";
    object.kind = 4;
    TargetParamsPair untouched;
    TargetParamsPair::Init(&untouched);
    EXPECT_FALSE(C13::BuildDefaultRequest(component, &object, &untouched));
    EXPECT_EQ(untouched.requestMade, 0);
    object.kind = 11;
}

// The Enter calls record the wanted state, and Sync makes it the current one. The last row returns
// the component to idle.
TEST_F(UseTest, TheFourTransitionsSwitchAtTheNextSync) {
    const struct {
        void (*enter)(C13*);
        uint64_t id;
    } cases[] = {{&C13::EnterEntering, C13::kEnteringId},
                 {&C13::EnterActive, C13::kActiveId},
                 {&C13::EnterReacting, C13::kReactingId},
                 {&C13::EnterIdle, C13::kIdleId}};
    for (const auto& k : cases) {
        k.enter(component);
        StateRunner::Sync(&component->runner);
        EXPECT_EQ(State(), k.id);
    }
    EXPECT_EQ(C13::Of(nullptr), nullptr);
}

}  // namespace
