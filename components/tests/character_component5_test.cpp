/*
 * Exercises one held-item component attached to a character: what it holds, the pose and overlay
 * it plays, the request word it steps through, and the questions others ask of it. Two fixtures
 * build the owner, attach an animation component with its parameters, and only then create the
 * component. Tests write fields such as the request state or an item handle directly to reach a
 * case, call one static method, and read back fields, parameters or the item's release record.
 * Item states, name tables, nav areas, clips, services, listeners and the event switch are shared
 * by the whole program, so whatever a test puts there is undone by the test or its TearDown.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/bodies/sub_graph_binding.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/data/name_key_table.h"
#include "engine/interaction/item_entity.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "knowledge/entries/actor_knowledge.h"
#include "options/frame_state.h"
#include "tasks/controller_slots.h"

namespace {

using C5 = CharacterComponent5;

// Fixture with a plain Character as owner and both animation parameters present. The component is
// the one object deleted by hand. That happens in TearDown, while the owner and animation members
// it was created against still exist.
class HeldItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&owner, &animation);
        overlay = AnimationComponent::AddParameter(&animation, C5::kOverlayParameter);
        pose = AnimationComponent::AddParameter(&animation, C5::kPoseParameter);
        component = C5::Create(&owner);
        // A fatal failure in SetUp skips the test body, so tests may use the component without
        // checking it. TearDown still runs then, and deleting a null pointer does nothing.
        ASSERT_NE(component, nullptr);
    }
    void TearDown() override {
        delete component;
        ItemStates::Reset();
        Entity::ForgetState(&owner);
    }
    ScopedAssertThrow assertThrow;
    Character owner;
    AnimationComponent animation{};
    // Both pointers are what AddParameter handed out for the animation member. The tests read
    // values, modes and set counts through them and do not delete them.
    AnimParameter* overlay = nullptr;
    AnimParameter* pose = nullptr;
    C5* component = nullptr;
};

TEST_F(HeldItemTest, AnItemWithoutAPoseKeyDisablesThePoseAndResetsItsKey) {
    Character item;
    // Any key other than the default would do here. Without it, the check for kDefaultPoseKey
    // could pass on a component that never reset its key.
    component->poseStateKey = 0x1234;
    C5::SetHeldItem(component, &item, 0);
    EXPECT_EQ(component->poseEnabled, 0);
    EXPECT_EQ(component->poseStateKey, C5::kDefaultPoseKey);
    EXPECT_TRUE(component->IsHolding());
    // The same item is given again, and that still counts as letting go of the one held. The first
    // call found an empty hand and counted nothing, so the total is 1 and not 2.
    C5::SetHeldItem(component, &item, 0x77);
    EXPECT_EQ(component->poseEnabled, 1);
    EXPECT_EQ(component->pendingPoseKey, 0x77u);
    EXPECT_EQ(component->releases, 1u);  // the item held before was let go
}

TEST_F(HeldItemTest, TheOverlayIsChosenAgainOnlyWhenTheItemStateKeyChanges) {
    // The item state is filed under the owner's type key, not on the component. Update looks it up
    // there, which is how a test changes the state without calling the component.
    ItemStates::Set(owner.typeKey, 0x125083191daf6f61);
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 1.0f);
    // The set count tells a skipped choice from one that wrote the same value again; the value
    // alone would read 1.0 in both cases.
    const uint32_t sets = overlay->setCount;
    C5::Update(component);
    EXPECT_EQ(overlay->setCount, sets);                // the same key: nothing chosen again
    ItemStates::Set(owner.typeKey, C5::kNoItemState);  // counts as none
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 0.0f);
    EXPECT_EQ(component->overlayKey, 0u);
    C5::Update(component);
    // Four updates give two writes in all: one for the first key, none for its repeat, one for the
    // change to no state, and none for that repeat.
    EXPECT_EQ(overlay->setCount, sets + 1);
}

TEST_F(HeldItemTest, ASnapshotIsReadOnlyInTheFrameOfItsStore) {
    // Raw storage with the alignment set by hand, since the state is built in place. The
    // destructor therefore has to be called explicitly at the end, and nothing is freed.
    alignas(16) static unsigned char block[sizeof(FrameState)];
    FrameState* state = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, state, sizeof(FrameState));
    uint64_t out[3] = {};
    // Nothing has been stored yet, so the read fails even though the frame counter has not moved.
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    C5::TakeSnapshot(component, 1, 2, 3);
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    // The second read succeeds too: reading does not use the snapshot up, only a change of frame
    // does.
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 3u);
    // One step of the counter is enough to make the stored values stale.
    ++state->frameCounter;
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    // Unregister before the destructor runs, or the locator would go on handing out a pointer to a
    // destroyed state.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    state->~FrameState();
}

// Follows one request word through 0, 2, 16, 10 and back to 0. The 16 is written by hand, because
// the events used here do not lead from 2 to a ready state.
TEST_F(HeldItemTest, TheRequestWordFollowsItemEventsAndStartsOverWithNoItemHeld) {
    C5::OnItemEventA(component);
    EXPECT_EQ(component->requestState, 0);  // no request: events change nothing
    // The 9 is the request's value, not its state. An accepted request puts the word in state 2
    // whatever value it carries.
    C5::OnItemRequest(component, 9);
    EXPECT_EQ(component->requestState, 2);
    EXPECT_FALSE(C5::RequestDone(component));
    C5::OnItemEventB(component);
    EXPECT_EQ(component->requestState, 2);  // only from a ready state
    component->requestState = 16;
    // The flag picks the state that follows: true gives 10 and false gives 9. The vector is kept
    // with the request, which the y of 2 confirms.
    C5::OnItemEventVector(component, true, {1, 2, 3, 0});
    EXPECT_EQ(component->requestState, 10);
    EXPECT_FLOAT_EQ(component->requestVector.y, 2.0f);
    C5::Update(component);  // nothing held
    EXPECT_EQ(component->requestState, 0);
    EXPECT_TRUE(C5::RequestDone(component));
}

TEST_F(HeldItemTest, AGoneItemReadsAsNoneAndDroppingResetsThePose) {
    auto* item = new Character;
    C5::SetHeldItem(component, item, 0x77);
    EXPECT_TRUE(C5::HoldsAny(component));
    // The component refers to the item by handle, so the item may be destroyed while held. The
    // handle then no longer resolves, and the hand counts as empty without being told.
    delete item;
    EXPECT_FALSE(C5::HoldsAny(component));
    // Set to full by hand so that the 0 after the drop has to come from DropAll, which must work
    // even though the item is already gone.
    pose->value = 1.0f;
    C5::DropAll(component);
    EXPECT_FLOAT_EQ(pose->value, 0.0f);
    // Lowering the counter by 3 ends at 0 and not below it.
    C5::AddToCounter(component, -3);
    EXPECT_EQ(component->counter, 0);
}

TEST_F(HeldItemTest, TheRequestIsDoneOutsideItsBusyStatesUnlessAGestureJustStarted) {
    // The samples set busy states beside their free neighbours: 0 is done and 1 is not, 4 is not
    // and 5 is, 7 and 14 are not while 6 and 15 are, and 17 is busy between 16 and 18.
    const struct {
        int32_t state;
        bool done;
    } cases[] = {{0, true},   {1, false}, {4, false}, {5, true},   {6, true}, {7, false},
                 {14, false}, {15, true}, {16, true}, {17, false}, {18, true}};
    for (const auto& k : cases) {
        component->requestState = k.state;
        EXPECT_EQ(C5::RequestDone(component), k.done) << k.state;
    }
    // A gesture that plays but has not advanced yet holds states outside the busy ones.
    animation.graph.blocked = 1;
    // Just started means playing with no elapsed time. State 6 was done in the table above, so the
    // gesture alone makes it wait now.
    AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
    component->requestState = 6;
    EXPECT_FALSE(C5::RequestDone(component));
    component->requestState = 15;
    EXPECT_TRUE(C5::RequestDone(component)) << "state 15 is done whatever plays";
    component->requestState = 6;
    // The gesture still plays, but some time has passed on it, so it no longer holds the request
    // open.
    component->gesturePlayer.elapsed = 0.1f;
    EXPECT_TRUE(C5::RequestDone(component));
}

TEST_F(HeldItemTest, AMarkHoldsForItsValueUntilItAgesOrIsCleared) {
    EntityClock clock{};
    // Times are shifted up by 32 bits, so adding or taking 1 is the smallest possible step. That
    // lets the test stand right on either side of the age limit.
    clock.now = GameTime{10} << 32;
    owner.clock = &clock;
    C5::Mark(component, 0x44, Vec4{}, Vec4{});
    const GameTime age = GameTime{2} << 32;
    EXPECT_TRUE(C5::IsMarked(component, 0x44, age));
    EXPECT_FALSE(C5::IsMarked(component, 0x45, age));
    // The mark was set at 10 << 32 and the limit is 2 << 32. One unit short of 12 << 32 the mark
    // is still valid; at 12 << 32 it is not, so the comparison is strict.
    clock.now += age - 1;
    EXPECT_TRUE(C5::IsMarked(component, 0x44, age));
    clock.now += 1;
    EXPECT_FALSE(C5::IsMarked(component, 0x44, age)) << "exactly the age is too old";
    // Winds the clock back to the moment of the mark, where its age is 0 and it would count again.
    // The false that follows is thus due to ClearMark and not to age.
    clock.now -= age;
    C5::ClearMark(component);
    EXPECT_FALSE(C5::IsMarked(component, 0x44, age));
    // The clock is a local and the owner lives on into TearDown, so the pointer must not outlast
    // this body.
    owner.clock = nullptr;
}

// The senders of the hold messages sent with no target.
std::vector<const WorldEntity*> g_holdSenders;
// Listeners are plain functions, and this one ignores its context argument, so the senders go into
// a global list. Resolving the handle at once allows comparison by address.
void NoteHoldSender(void*, NamedMessage* message) {
    g_holdSenders.push_back(message->sender.Resolve());
}

TEST_F(HeldItemTest, TheFramesUpdateTellsTheSecondItemAndTheLinkTheyAreHeldAndPlaysTheOverlay) {
    constexpr uint64_t kHold = 0xbda71a94118a1124;
    RegisterNamedMessageListener(kHold, &NoteHoldSender, nullptr);
    // The list is global and keeps what an earlier run of this test left in it.
    g_holdSenders.clear();
    WorldEntity second;
    WorldEntity link;
    // Written straight into the fields so that the main hand stays empty and the messages can come
    // only from these two.
    component->secondItem = second.GetHandle();
    component->linkC = link.GetHandle();
    C5::Update(component);
    // Comparing whole vectors also fixes the order, second item first and then the link, and rules
    // out a message from anyone else.
    EXPECT_EQ(g_holdSenders, (std::vector<const WorldEntity*>{&second, &link}));
    component->secondItem = EntityHandle{};
    component->linkC = EntityHandle{};
    C5::Update(component);
    // With both handles empty another update sends nothing, so the count stays at 2.
    EXPECT_EQ(g_holdSenders.size(), 2u);
    UnregisterNamedMessageListener(kHold, &NoteHoldSender, nullptr);

    // The overlay plays as kind 2 and its parameter goes full in the engine's default mode.
    ItemStates::Set(owner.typeKey, 0x7360eecc9b38343d);
    animation.graph.blocked = 1;
    C5::Update(component);
    EXPECT_EQ(component->overlayPlayer.action, 0xb90ef7503848e274u);
    EXPECT_EQ(component->overlayPlayer.kind, 2);
    EXPECT_EQ(overlay->mode, 0);
    EXPECT_FLOAT_EQ(overlay->blendTime, C5::kOverlayBlendTime);
    // Changing to a key that has no overlay must stop the one playing, not just leave it to run
    // out.
    ItemStates::Set(owner.typeKey, 0x1111);  // a key with no overlay
    C5::Update(component);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component->overlayPlayer));
    EXPECT_EQ(overlay->mode, 0);
}

// An accepted request sets state 2 and stores its value, even over an earlier one in state 3.
// State 5 turns it down and stays as it is.
TEST_F(HeldItemTest, RequestsAreRefusedWhileEventsAreOffOrInStateFive) {
    HeldItemSwitches::gItemEventsOff = 1;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 0);
    // The switch is static and shared by all components, so leaving it on would make requests fail
    // in later tests.
    HeldItemSwitches::gItemEventsOff = 0;
    component->requestState = 5;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 5);
    component->requestState = 3;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 2);
    EXPECT_EQ(component->requestValue, 4);
}

// The pose needs both an item-pose state in the graph and a key other than the default. Each
// failing case breaks one of the two, and the parameter must then read 0.
TEST_F(HeldItemTest, ThePosePlaysOnlyInAnItemPoseStateAndOnlyForAKeyOfItsOwn) {
    Character item;
    AnimState itemPose{};
    itemPose.nameHash = 0x1024e0e2a79e3e56;  // one of the graph's item-pose states
    AnimState other{};
    other.nameHash = 0x1234;
    animation.graph.blocked = 1;
    const struct {
        const char* what;
        AnimState* node;
        uint64_t poseKey;
        bool plays;
    } cases[] = {
        {"an item pose with a key", &itemPose, 0x77, true},
        {"another state", &other, 0x78, false},
        {"no state", nullptr, 0x79, false},
        {"the item's default key", &itemPose, C5::kDefaultPoseKey, false},
    };
    for (const auto& k : cases) {
        AnimActionPlayer::Abort(&component->posePlayer);
        // Forgets the key resolved in the previous case, so that each key is looked at as new.
        component->resolvedPoseKey = 0;
        animation.graph.activeState = k.node;
        // Holding with a nonzero key turns the pose on first, and the case's own key then takes
        // its place. The last case is therefore refused for its key and not because the pose is
        // off.
        C5::SetHeldItem(component, &item, 0x1);
        component->pendingPoseKey = k.poseKey;
        C5::UpdatePose(component);
        EXPECT_EQ(AnimActionPlayer::IsPlaying(&component->posePlayer), k.plays) << k.what;
        // The first case leaves the parameter at full, so the 0 expected in the second shows that
        // it was brought down again.
        EXPECT_FLOAT_EQ(pose->value, k.plays ? C5::kParamFullValue : 0.0f) << k.what;
        if (k.plays) {
            EXPECT_EQ(component->posePlayer.action, k.poseKey);
        }
    }
    animation.graph.activeState = nullptr;
}

// Two state names block the pose; any other name tried, or no current state, leaves it free. A
// release copies that answer into poseAllowed, so it is kept after the graph moves on.
TEST_F(HeldItemTest, ThePoseIsBlockedInTheIdleAndReleaseStatesAndAReleaseRemembersIt) {
    const struct {
        uint64_t state;  // 0: no current state
        bool notBlocked;
    } cases[] = {{0x28874edbe610815, false}, {0xfc71d484cf33fc6, false}, {0x1234, true}, {0, true}};
    AnimState node{};
    Character item;
    for (const auto& k : cases) {
        node.nameHash = k.state;
        animation.graph.activeState = k.state != 0 ? &node : nullptr;
        EXPECT_EQ(C5::PoseNotBlocked(component), k.notBlocked) << std::hex << k.state;
        // Each release empties the hand, so the item is held anew for every state.
        C5::SetHeldItem(component, &item, 0x77);
        C5::ReleaseMainItem(component, false);
        EXPECT_EQ(component->poseAllowed, k.notBlocked ? 1 : 0) << std::hex << k.state;
    }
    node.nameHash = 0x1024e0e2a79e3e56;
    animation.graph.activeState = &node;
    EXPECT_TRUE(C5::IsInItemPoseState(component));
    animation.graph.activeState = nullptr;
    EXPECT_FALSE(C5::IsInItemPoseState(component));
}

// Besides the current state, the topmost record of the graph can block the pose, provided it is of
// kind 4. The last case puts a blocking kind-4 record underneath a kind-3 one, and the pose stays
// free because just the top is consulted.
TEST_F(HeldItemTest, ABlockingStateOnTheTopRecordBlocksThePoseOnlyForRecordsOfKindFour) {
    const struct {
        int32_t kind;
        uint64_t topState;  // 5: the record plays no state
        bool underneath;    // a kind-4 record with a blocking state below the top one
        bool notBlocked;
    } cases[] = {
        {4, 0x28874edbe610815, false, false},
        {4, 0xfc71d484cf33fc6, false, false},
        {3, 0x28874edbe610815, false, true},
        {4, 0x1234, false, true},
        {4, 0x5, false, true},
        {4, 0, false, true},  // a state without a name blocks nothing
        {3, 0x1234, true, true},
    };
    AnimState current{};
    // A name that does not block, so that the outcome of each case depends on the records alone.
    current.nameHash = 0x1234;
    animation.graph.activeState = &current;
    AnimState top{};
    AnimState below{};
    below.nameHash = 0x28874edbe610815;
    for (const auto& k : cases) {
        // Empties the stack for each case; otherwise the record of the case before would still lie
        // underneath.
        animation.graph.recordCount = 0;
        if (k.underneath) {
            ASSERT_TRUE(AnimGraph::PushRecord(&animation.graph, {4, &below}));
        }
        top.nameHash = k.topState;
        ASSERT_TRUE(AnimGraph::PushRecord(&animation.graph, {k.kind, k.topState != 0x5 ? &top : nullptr}));
        EXPECT_EQ(C5::PoseNotBlocked(component), k.notBlocked) << k.kind << " " << std::hex << k.topState;
    }
    // The records point at the local states declared above, so they are dropped before those go
    // out of scope.
    animation.graph.recordCount = 0;
    EXPECT_TRUE(C5::PoseNotBlocked(component));
    animation.graph.activeState = nullptr;
}

class BusyCharacter : public Character {
public:
    bool IsBusy() const override { return busy; }
    bool busy = false;
};

TEST_F(HeldItemTest, BusyWhileAGesturePlaysOrTheOwnerIsBusy) {
    EXPECT_FALSE(C5::BusyOrPlaying(component));
    animation.graph.blocked = 1;
    AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
    EXPECT_TRUE(C5::BusyOrPlaying(component));
    AnimActionPlayer::Abort(&component->gesturePlayer);
    BusyCharacter busy;
    // Points the component at another owner whose busy answer the test controls. The check with
    // busy still false shows that the change of owner by itself does not count as busy.
    component->entity = &busy;
    EXPECT_FALSE(C5::BusyOrPlaying(component));
    busy.busy = true;
    EXPECT_TRUE(C5::BusyOrPlaying(component));
    component->entity = &owner;
    C5::SetFlag(component);
    EXPECT_EQ(component->flagSet, 1);
}

TEST_F(HeldItemTest, ItemEventsMoveTheRequestWordOnlyFromTheStatesTheyAnswer) {
    enum Event { kA, kB, kVector, kSecondVector };
    // Event A moves 2 to 8. Event B and the vector events answer from 5 and 16, going to 7, or to
    // 9 or 10 by the flag. From the other states tried, the word stays where it was.
    const struct {
        int32_t from;
        Event event;
        int32_t to;
    } cases[] = {
        {2, kA, 8},      {0, kA, 0},
        {5, kB, 7},      {16, kB, 7},
        {2, kB, 2},      {6, kB, 6},
        {5, kVector, 9}, {16, kSecondVector, 10},
        {2, kVector, 2}, {6, kSecondVector, 6},
    };
    for (const auto& k : cases) {
        component->requestState = k.from;
        switch (k.event) {
            case kA:
                C5::OnItemEventA(component);
                break;
            case kB:
                C5::OnItemEventB(component);
                break;
            case kVector:
                C5::OnItemEventVector(component, false, {});
                break;
            case kSecondVector:
                C5::OnItemEventVector(component, true, {});
                break;
        }
        EXPECT_EQ(component->requestState, k.to) << "from " << k.from << " event " << k.event;
    }
}

TEST_F(HeldItemTest, AHeldItemIsLetGoOnceWhenDroppedAndANewItemStartsWithoutAState) {
    Character item;
    // A leftover key from an earlier item; taking a new one must clear it to 0 rather than carry
    // it over.
    component->stateKey = 0x55;
    C5::SetHeldItem(component, &item, 0x77);
    EXPECT_EQ(component->stateKey, 0u);
    const uint32_t releases = component->releases;
    C5::DropItems(component, false, true);
    EXPECT_EQ(component->releases, releases + 1);
    // Dropping with an empty hand is allowed and does not add to the release count.
    C5::DropItems(component, false, true);
    EXPECT_EQ(component->releases, releases + 1) << "nothing left to let go";
}

// An owner whose item gates the tests set: its action block, held item record, item action,
// readiness, name, pose permission, controller slot 3 and busy bit.
class ItemOwner : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    // Handed back as an untyped pointer, so the caller has to know that it is a HeldItem record.
    // Null means the owner has none, which is the state before Hold.
    void* GetHeldItem() const override { return held; }
    bool IsInAction() const override { return inAction; }
    bool IsReadyToAct() const override { return ready; }
    // This text goes into the name of the sub-graph table. The tests that register a table format
    // its name from the same word, and the two must stay equal for the lookup to succeed.
    const char* GetNameText() const override { return "guard"; }
    bool AllowsItemPose() const override { return allowsPose; }
    bool CanUseControllerSlot(int32_t slot, const ControllerRequest& request) const override {
        (void)request;
        // Slots other than 3 are granted whatever the flag says, and the request itself is not
        // looked at.
        return slot != 3 || !refusesSlot3;
    }
    bool IsBusy() const override { return busy; }
    bool blocked = false;
    HeldItem* held = nullptr;
    bool inAction = false;
    bool ready = true;
    bool allowsPose = true;
    bool refusesSlot3 = false;
    bool busy = false;
};

// Fixture with an owner whose gates can be set and an ItemEntity as the item, so that releases and
// sub-graph bindings can be read back. Holding is known in two places, the component's main item
// and the owner's record, and tests may change either one alone.
class ItemGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&owner, &animation);
        AnimationComponent::AddParameter(&animation, C5::kPoseParameter);
        component = C5::Create(&owner);
        ASSERT_NE(component, nullptr);
        // The id under which the sub-graph tables below list this item.
        item.component.itemId = 42;
        // The item's own holder and the record's holder are separate fields. A release clears the
        // first, so tests that release and hold again set it anew.
        item.object.holder = owner.GetHandle();
        record.holder = owner.GetHandle();
    }
    void TearDown() override {
        delete component;
        // The tables registered by the tests would otherwise stay visible to later tests that look
        // up the same name.
        NameRegistry::ResetTables();
        Entity::ForgetState(&owner);
    }
    // Sets up both sides of holding. On the first call the owner has no record yet while
    // SetHeldItem runs; it gets one only afterwards.
    void Hold() {
        C5::SetHeldItem(component, &item, 0x77);
        owner.held = &record;
    }
    ScopedAssertThrow assertThrow;
    ItemOwner owner;
    AnimationComponent animation{};
    ItemEntity item;
    HeldItem record{};
    C5* component = nullptr;
};

TEST_F(ItemGateTest, ReadinessAsksTheThresholdOnlyOfAReadyItemOfAnOwnerThatMayAct) {
    EXPECT_TRUE(C5::IsReady(component, 0.0f));  // nothing held
    Hold();
    EXPECT_TRUE(C5::IsReady(component, 0.0f));  // the item is not drawn
    record.active = 1;
    // The threshold itself passes and a value just 0.01 below it fails. An empty hand, an inactive
    // record or a blocked owner skips the comparison, which is why 0.0 is ready in those cases.
    EXPECT_FALSE(C5::IsReady(component, C5::kReadinessThreshold - 0.01f));
    EXPECT_TRUE(C5::IsReady(component, C5::kReadinessThreshold));
    owner.blocked = true;
    EXPECT_TRUE(C5::IsReady(component, 0.0f));
}

// Putting away and drawing mostly agree. They part when only the link, a playing gesture or
// request state 17 is there: each of these allows a holster but gives nothing to draw.
TEST_F(ItemGateTest, HolsterAndDrawFollowTheUseStateTheHandsAndThePose) {
    ItemEntity link;
    AnimState itemPose{};
    itemPose.nameHash = 0x1024e0e2a79e3e56;
    AnimState other{};
    other.nameHash = 0x1234;
    // Use states 17 and 20 refuse both, while 3 allows both. With poseAllowed set, the graph must
    // also be in an item-pose state; empty hands then pass as long as the owner is not blocked.
    const struct {
        const char* what;
        bool main, link, second, gesture, poseAllowed, blocked;
        AnimState* state;
        int32_t useState, requestState;
        bool holster, draw;
    } cases[] = {
        {"a main item", true, false, false, false, false, false, nullptr, 0, 0, true, true},
        {"nothing held", false, false, false, false, false, false, nullptr, 0, 0, false, false},
        {"a use that may not be put away", true, false, false, false, false, false, nullptr, 17, 0, false,
         false},
        {"the other locked use", true, false, false, false, false, false, nullptr, 20, 0, false, false},
        {"another use", true, false, false, false, false, false, nullptr, 3, 0, true, true},
        {"a second item", false, false, true, false, false, false, nullptr, 0, 0, true, true},
        {"only the link", false, true, false, false, false, false, nullptr, 0, 0, true, false},
        {"a gesture plays", false, false, false, true, false, false, nullptr, 0, 0, true, false},
        {"request seventeen", false, false, false, false, false, false, nullptr, 0, 17, true, false},
        {"pose outside an item state", true, false, false, false, true, false, &other, 0, 0, false, false},
        {"pose in an item state", true, false, false, false, true, false, &itemPose, 0, 0, true, true},
        {"pose, empty hands, free owner", false, false, false, false, true, false, &itemPose, 0, 0, true,
         true},
        {"pose, empty hands, blocked owner", false, false, false, false, true, true, &itemPose, 0, 0, false,
         false},
    };
    animation.graph.blocked = 1;
    for (const auto& k : cases) {
        // Handles are written directly, so no release or pose change from SetHeldItem carries over
        // between cases.
        component->mainItem = k.main ? item.GetHandle() : EntityHandle{};
        component->linkC = k.link ? link.GetHandle() : EntityHandle{};
        // Shares one entity with the link field; no case sets both, so the two cannot be confused.
        component->secondItem = k.second ? link.GetHandle() : EntityHandle{};
        AnimActionPlayer::Abort(&component->gesturePlayer);
        if (k.gesture) AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
        component->poseAllowed = k.poseAllowed ? 1 : 0;
        component->requestState = k.requestState;
        animation.graph.activeState = k.state;
        owner.blocked = k.blocked;
        record.user = owner.GetHandle();
        // A use state of 0 in the table stands for no use at all, so the flag is cleared rather
        // than phase 0 being tested.
        record.hasUseState = k.useState != 0 ? 1 : 0;
        record.useState.phase = static_cast<uint8_t>(k.useState);
        owner.held = &record;
        EXPECT_EQ(C5::CanHolster(component), k.holster) << k.what;
        EXPECT_EQ(C5::CanDraw(component), k.draw) << k.what;
    }
    animation.graph.activeState = nullptr;
}

TEST_F(ItemGateTest, ActingNeedsAFreeUnmarkedOwnerOutsideTheTwoModulesThatIsNotTheItemsUser) {
    // The second case is busy, is the item's user and has module 16 pending, yet it may act: an
    // action that is ready decides before the other checks. Pending modules 16 and 34 refuse,
    // while 3 and -1 do not.
    const struct {
        const char* what;
        bool inAction, ready, busy, user;
        int32_t pending;
        bool acts;
    } cases[] = {
        {"free", false, true, false, false, -1, true},
        {"in a ready action", true, true, true, true, 16, true},
        {"in an action, not ready", true, false, true, false, -1, false},
        {"busy", false, true, true, false, -1, false},
        {"module sixteen pending", false, true, false, false, 16, false},
        {"module thirty-four pending", false, true, false, false, 34, false},
        {"another module pending", false, true, false, false, 3, true},
        {"the item's user", false, true, false, true, -1, false},
    };
    for (const auto& k : cases) {
        owner.inAction = k.inAction;
        owner.ready = k.ready;
        owner.busy = k.busy;
        owner.pendingModuleIndex = k.pending;
        // The record's holder stays the owner throughout, also in the cases that may act. Being
        // the holder is no obstacle; being the user is.
        record.user = k.user ? owner.GetHandle() : EntityHandle{};
        owner.held = &record;
        EXPECT_EQ(C5::CanAct(component), k.acts) << k.what;
    }
    // An entity that is not a character cannot act at all. The real owner is put back before
    // TearDown.
    component->entity = &item;  // not a character
    EXPECT_FALSE(C5::CanAct(component));
    component->entity = &owner;
}

// Holding an item takes controller slot 3 in both banks, and a release gives it back unless the
// item is kept. The item itself records a code for how it left the hand and a reason.
TEST_F(ItemGateTest, ReleasesTellTheItemItsHandCodeAndReasonAndSlotThreeFollowsTheItem) {
    ControllerSlots* slots = owner.controllerSlots;
    ASSERT_NE(slots, nullptr);
    Hold();
    EXPECT_EQ(slots->bankA[3].type, C5::kItemController);
    EXPECT_EQ(slots->bankB[3].type, C5::kItemController);
    EXPECT_EQ(component->controllerSet, 1);
    C5::ReleaseMainItem(component, true);  // kept: slot 3 stays
    EXPECT_EQ(item.releaseCode, 2);
    EXPECT_EQ(item.releaseReason, C5::kKeepReleaseReason);
    EXPECT_EQ(slots->bankA[3].type, C5::kItemController);
    EXPECT_EQ(component->controllerSet, 1);
    // The release above ended the holding, so the item is tied to the owner again before the
    // second round.
    item.object.holder = owner.GetHandle();
    Hold();
    C5::ReleaseMainItem(component, false);
    EXPECT_EQ(item.releaseCode, 1);
    EXPECT_EQ(slots->bankA[3].type, kDefaultControllerType);
    EXPECT_EQ(component->controllerSet, 0);
    EXPECT_EQ(ItemObject::GetHolder(&item.object), nullptr);

    // From the hand the code is 2 whatever keepPose says. Otherwise keepPose decides: 1 without it
    // and 0 with it.
    const struct {
        bool fromHand, keepPose;
        int32_t code;
    } drops[] = {{true, false, 2}, {true, true, 2}, {false, false, 1}, {false, true, 0}};
    for (const auto& k : drops) {
        item.object.holder = owner.GetHandle();
        C5::SetHeldItem(component, &item, 0x77);
        C5::DropItems(component, k.fromHand, k.keepPose);
        EXPECT_EQ(item.releaseCode, k.code) << k.fromHand << k.keepPose;
        EXPECT_EQ(item.releaseReason, C5::kReleaseReason);
    }
    ItemEntity replaced;
    replaced.object.holder = owner.GetHandle();
    C5::SetHeldItem(component, &replaced, 0x77);
    // An item pushed out by a new one gets code 0, the same as a drop that keeps the pose and is
    // not from the hand.
    C5::SetHeldItem(component, &item, 0x77);  // the held one leaves the main hand
    EXPECT_EQ(replaced.releaseCode, 0);

    owner.refusesSlot3 = true;
    // Lets go first, so that slot 3 returns to its default type and the next Hold has to ask for
    // it again. The owner now refuses, and the item is held without a controller.
    C5::ReleaseMainItem(component, false);
    Hold();
    EXPECT_EQ(component->controllerSet, 0);
    EXPECT_EQ(slots->bankA[3].type, kDefaultControllerType);
}

TEST_F(ItemGateTest, TheItemSubGraphComesFromTheTableNamedForTheOwner) {
    FixedString256 name;
    C5::FormatSubGraphTableName(&name, "guard");
    // Keys and records run in parallel: item 7 has sub-graph 0x5150 and item 42 has 0x5151. They
    // are static because the registry is not reset until TearDown, after this body has ended.
    static const uint64_t keys[] = {7, 42};
    static const uint64_t subGraphs[] = {0x5150, 0x5151};
    static const void* const records[] = {&subGraphs[0], &subGraphs[1]};
    static const NameKeyTable table{2, keys, records};
    NameRegistry::RegisterTable(C5::HashSubGraphTableName(name.Text()), &table);
    Hold();
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0x5151u);

    AnimState itemPose{};
    itemPose.nameHash = 0x1024e0e2a79e3e56;
    animation.graph.activeState = &itemPose;
    owner.allowsPose = false;  // the owner refuses the pose: unbound
    C5::UpdatePose(component);
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0u);
    owner.allowsPose = true;
    C5::UpdatePose(component);
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0x5151u);

    // The id changes on the item already held, and BindItemSubGraph reads it afresh. Id 8 has no
    // entry, so the old binding is removed rather than left in place.
    item.component.itemId = 8;  // no record for the item
    C5::BindItemSubGraph(component);
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0u);
    item.component.itemId = 7;
    C5::BindItemSubGraph(component);
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0x5150u);
    animation.graph.activeState = nullptr;
    C5::UpdatePose(component);  // out of the item pose: unbound
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0u);
    // Two names that differ in one letter must hash apart, or one owner would be given another's
    // table.
    EXPECT_NE(C5::HashSubGraphTableName("guard item poses"), C5::HashSubGraphTableName("guarf item poses"));
}

TEST_F(ItemGateTest, WithoutControllerSlotsOrAPoseParameterNothingIsTakenOrBound) {
    FixedString256 name;
    C5::FormatSubGraphTableName(&name, "guard");
    static const uint64_t keys[] = {42};
    static const uint64_t subGraph = 0x5151;
    static const void* const records[] = {&subGraph};
    static const NameKeyTable table{1, keys, records};
    NameRegistry::RegisterTable(C5::HashSubGraphTableName(name.Text()), &table);
    ControllerSlots* slots = owner.controllerSlots;
    owner.controllerSlots = nullptr;
    Hold();
    // Without slots no controller is taken, yet the sub-graph is still bound below: the two steps
    // of holding do not depend on each other.
    EXPECT_EQ(component->controllerSet, 0);
    owner.controllerSlots = slots;
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0x5151u);
    Entity::SetAnimationComponent(&owner, nullptr);  // no graph parameter to bind to
    // With no animation component to bind to, the call also removes the binding made earlier, so
    // it reads 0 and not 0x5151.
    C5::BindItemSubGraph(component);
    EXPECT_EQ(Entity::GetBoundSubGraph(&owner, C5::kPoseParameter), 0u);
    // A second component on the same owner. The fixture deletes just its own, so this one is
    // deleted at the end of the test.
    C5* itemOwned = C5::Create(&owner);
    itemOwned->entity = &item;  // an owner that is no character takes no controller
    C5::SetHeldItem(itemOwned, &owner, 0x77);
    EXPECT_EQ(itemOwned->controllerSet, 0);
    delete itemOwned;
}

TEST(ItemActionIndex, EachHandMapsItsFourActionsOntoItsHalfOfTheEntries) {
    // Within a hand's four entries the action moves on by two and wraps round: entry = hand * 4 +
    // (action + 2) % 4. Hand 1 with action 3 gives 4 + 1 = 5. A hand or action out of range gives
    // -1.
    const struct {
        int32_t hand, action, entry;
    } cases[] = {{0, 0, 2}, {0, 1, 3}, {0, 2, 0},  {0, 3, 1},   {1, 0, 6},  {1, 1, 7},
                 {1, 2, 4}, {1, 3, 5}, {2, 0, -1}, {-1, 0, -1}, {0, 4, -1}, {1, -1, -1}};
    for (const auto& k : cases)
        EXPECT_EQ(C5::ItemActionIndex(k.hand, k.action), k.entry) << k.hand << k.action;
}

// An owner whose motion gate the test closes, and an activity component it sets.
class GatedItemOwner : public ItemOwner {
public:
    bool TestMotionGate(uint32_t word, int32_t mode) const override {
        // Closed just for this word and mode 1; asked about any other word or mode, the gate
        // answers open.
        return gateClosed && word == C5::kItemActionGateWord && mode == 1;
    }
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = transform.position + probeOffset;
        return out;
    }
    bool gateClosed = false;
    Vec4 probeOffset{};
};
class SetActivity : public ActivityComponent {
public:
    bool IsActive() const override { return active; }
    // Answers for argument 0 alone, so a call with another argument would read as inactive and
    // show up in the test.
    bool IsActiveAlt(int32_t zero) const override { return zero == 0 && activeAlt; }
    bool active = false;
    bool activeAlt = false;
};
class KnownEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return true; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    WorldEntity* subject = nullptr;
};
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The action is tried as a move from where the owner stands. The strip covers x from -1 to 1 and z
// from -1 to 5, so three units ahead of the origin ends at z = 3, still on it.
TEST(ItemActionTest, AnItemActionPlaysWhenListedFreeAndItsClipStaysOnTheSurface) {
    ScopedAssertThrow assertThrow;
    GatedItemOwner owner;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&owner, &animation);
    owner.transform = Transform{Vec4{0, 0, 0, 1}, Quat{}};
    AnimClip clip;
    clip.key = 0xc1;
    clip.duration = 1.0f;
    clip.tracks[0].name = 0x5fed8d7a1d8cf89;  // three units ahead
    clip.tracks[0].displacement = Vec4{0, 0, 3, 0};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    NavMesh::Reset();
    ASSERT_NE(NavMesh::AddArea({-1, -1, -1, 1}, {1, 1, 5, 1}), nullptr);  // a strip along +z
    const ItemActionDefinition listed{0xc1};
    const ItemActionDefinition unfiled{0xdead};
    CharacterTypeRecord type;
    // Entry 2 belongs to hand 0 with action 0, and entry 6 to hand 1 with action 0. Entry 3, asked
    // for by the case that is not listed, is left without a definition.
    type.itemActions[2].definition = &listed;   // hand 0, action 0
    type.itemActions[6].definition = &unfiled;  // hand 1, action 0
    owner.typeRef.typeRecord = &type;
    owner.componentTable = CharacterComponentTable::Create();
    auto* activity = new SetActivity;
    ComponentTable::Set(owner.componentTable, CharacterComponentTable::kActivitySlot, activity);
    PrimaryKnowledge knowledge;
    KnownEntry entry;
    Character faced;
    // Off to the side along +x. Turned towards this point, the same three units end at x = 3,
    // beyond the strip's edge at 1, so the action is refused.
    faced.transform.position = Vec4{5, 0, 0, 1};
    entry.subject = &faced;
    C5* component = C5::Create(&owner);
    // An object use stops the action only when both activity answers are true; with just the first
    // one true the action still plays.
    const struct {
        const char* what;
        int32_t hand, action;
        bool inAction, active, activeAlt, gateClosed, facesKnown, plays;
    } cases[] = {
        {"listed and free", 0, 0, false, false, false, false, false, true},
        {"in an action", 0, 0, true, false, false, false, false, false},
        {"not listed", 0, 1, false, false, false, false, false, false},
        {"its clip is not filed", 1, 0, false, false, false, false, false, false},
        {"an object use under way", 0, 0, false, true, true, false, false, false},
        {"an object use only starting", 0, 0, false, true, false, false, false, true},
        {"the motion gate", 0, 0, false, false, false, true, false, false},
        {"facing what it knows, off the strip", 0, 0, false, false, false, false, true, false},
        {"probed off the strip", 0, 0, false, false, false, false, false, false},
    };
    for (const auto& k : cases) {
        owner.inAction = k.inAction;
        activity->active = k.active;
        activity->activeAlt = k.activeAlt;
        owner.gateClosed = k.gateClosed;
        knowledge.primary = k.facesKnown ? &entry : nullptr;
        owner.knowledge = k.facesKnown ? &knowledge : nullptr;
        // This case is recognised by its label, so the text here and in the table must stay the
        // same. The probe then stands at x = 4, already off the strip before any move.
        owner.probeOffset = std::string(k.what) == "probed off the strip" ? Vec4{4, 0, 0, 0} : Vec4{};
        EXPECT_EQ(C5::CanPlayItemAction(component, k.hand, k.action), k.plays) << k.what;
    }
    // The knowledge, type record and entry were declared after the owner and are destroyed before
    // it, so the owner's pointers to them are cleared first.
    owner.knowledge = nullptr;
    owner.typeRef.typeRecord = nullptr;
    delete component;
    delete owner.componentTable;
    owner.componentTable = nullptr;
    NavMesh::Reset();
    // The clip was filed by address and is a local, so the registry must let go of it before this
    // body ends.
    AnimClips::Reset();
    Entity::ForgetState(&owner);
}

TEST_F(ItemGateTest, HoldingForTheOwnerNeedsAGestureAndTheOwnerAsUserOrHolder) {
    Hold();
    animation.graph.blocked = 1;
    EXPECT_FALSE(C5::IsHoldingFor(component));  // no gesture
    AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
    EXPECT_TRUE(C5::IsHoldingFor(component));  // the owner holds it
    EXPECT_TRUE(component->IsEngaged()) << "engaged while it holds for the owner";
    // With the gesture still playing, the record now names neither holder nor user, and that alone
    // ends the holding. Naming the owner as user brings it back, so either role is enough.
    record.holder = EntityHandle{};
    EXPECT_FALSE(C5::IsHoldingFor(component));
    EXPECT_FALSE(component->IsEngaged());
    record.user = owner.GetHandle();
    EXPECT_TRUE(C5::IsHoldingFor(component));
}

TEST_F(ItemGateTest, AKindSixteenOwnerKeepsItsGestureForAnEngineLinkedItem) {
    CharacterTypeRecord type;
    type.typeCode = 16;
    owner.typeRef.typeRecord = &type;
    animation.graph.blocked = 1;
    // Only its address is used: any non-null link record makes the item count as linked here.
    int linkTarget = 0;
    const struct {
        int32_t typeCode;
        bool linked, keeps;
    } cases[] = {{16, true, true}, {16, false, false}, {3, true, false}};
    for (const auto& k : cases) {
        type.typeCode = k.typeCode;
        item.linkRecord = k.linked ? &linkTarget : nullptr;
        // Set for each case, as taking an item normally clears it. Type code 16 with a linked item
        // keeps both this key and the gesture; lacking either one, the gesture stops and the key
        // becomes 0.
        component->stateKey = 0x55;
        AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
        C5::SetHeldItem(component, &item, 0x77);
        EXPECT_EQ(AnimActionPlayer::IsPlaying(&component->gesturePlayer), k.keeps) << k.typeCode << k.linked;
        EXPECT_EQ(component->stateKey, k.keeps ? 0x55u : 0u);
    }
    // The type record and link target are locals, while the owner and item belong to the fixture
    // and outlive them.
    owner.typeRef.typeRecord = nullptr;
    item.linkRecord = nullptr;
}

}  // namespace
