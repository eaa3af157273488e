#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "components/character_component5.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "options/frame_state.h"

namespace {

using C5 = CharacterComponent5;

class HeldItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&owner, &animation);
        overlay = AnimationComponent::AddParameter(&animation, C5::kOverlayParameter);
        pose = AnimationComponent::AddParameter(&animation, C5::kPoseParameter);
        component = C5::Create(&owner);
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
    AnimParameter* overlay = nullptr;
    AnimParameter* pose = nullptr;
    C5* component = nullptr;
};

TEST_F(HeldItemTest, AnItemWithoutAPoseKeyDisablesThePoseAndResetsItsKey) {
    Character item;
    component->poseStateKey = 0x1234;
    C5::SetHeldItem(component, &item, 0);
    EXPECT_EQ(component->poseEnabled, 0);
    EXPECT_EQ(component->poseStateKey, C5::kDefaultPoseKey);
    EXPECT_TRUE(component->IsHolding());
    C5::SetHeldItem(component, &item, 0x77);
    EXPECT_EQ(component->poseEnabled, 1);
    EXPECT_EQ(component->pendingPoseKey, 0x77u);
    EXPECT_EQ(component->releases, 1u);  // the item held before was let go
}

TEST_F(HeldItemTest, TheOverlayIsChosenAgainOnlyWhenTheItemStateKeyChanges) {
    ItemStates::Set(owner.typeKey, 0x125083191daf6f61);
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 1.0f);
    const uint32_t sets = overlay->setCount;
    C5::Update(component);
    EXPECT_EQ(overlay->setCount, sets);                // the same key: nothing chosen again
    ItemStates::Set(owner.typeKey, C5::kNoItemState);  // counts as none
    C5::Update(component);
    EXPECT_FLOAT_EQ(overlay->value, 0.0f);
    EXPECT_EQ(component->overlayKey, 0u);
    C5::Update(component);
    EXPECT_EQ(overlay->setCount, sets + 1);
}

TEST_F(HeldItemTest, ASnapshotIsReadOnlyInTheFrameOfItsStore) {
    alignas(16) static unsigned char block[sizeof(FrameState)];
    FrameState* state = FrameState::Construct(block);
    ServiceLocator::Register(kFrameStateServiceId, state, sizeof(FrameState));
    uint64_t out[3] = {};
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    C5::TakeSnapshot(component, 1, 2, 3);
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    EXPECT_TRUE(C5::ReadSnapshot(component, out));
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 2u);
    EXPECT_EQ(out[2], 3u);
    ++state->frameCounter;
    EXPECT_FALSE(C5::ReadSnapshot(component, out));
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    state->~FrameState();
}

TEST_F(HeldItemTest, TheRequestWordFollowsItemEventsAndStartsOverWithNoItemHeld) {
    C5::OnItemEventA(component);
    EXPECT_EQ(component->requestState, 0);  // no request: events change nothing
    C5::OnItemRequest(component, 9);
    EXPECT_EQ(component->requestState, 2);
    EXPECT_FALSE(C5::RequestDone(component));
    C5::OnItemEventB(component);
    EXPECT_EQ(component->requestState, 2);  // only from a ready state
    component->requestState = 16;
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
    delete item;
    EXPECT_FALSE(C5::HoldsAny(component));
    pose->value = 1.0f;
    C5::DropAll(component);
    EXPECT_FLOAT_EQ(pose->value, 0.0f);
    C5::AddToCounter(component, -3);
    EXPECT_EQ(component->counter, 0);
}

TEST_F(HeldItemTest, TheRequestIsDoneOutsideItsBusyStatesUnlessAGestureJustStarted) {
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
    AnimActionPlayer::Play(&component->gesturePlayer, &animation, 0x9e, nullptr, 2);
    component->requestState = 6;
    EXPECT_FALSE(C5::RequestDone(component));
    component->requestState = 15;
    EXPECT_TRUE(C5::RequestDone(component)) << "state 15 is done whatever plays";
    component->requestState = 6;
    component->gesturePlayer.elapsed = 0.1f;
    EXPECT_TRUE(C5::RequestDone(component));
}

TEST_F(HeldItemTest, AMarkHoldsForItsValueUntilItAgesOrIsCleared) {
    EntityClock clock{};
    clock.now = GameTime{10} << 32;
    owner.clock = &clock;
    C5::Mark(component, 0x44, Vec4{}, Vec4{});
    const GameTime age = GameTime{2} << 32;
    EXPECT_TRUE(C5::IsMarked(component, 0x44, age));
    EXPECT_FALSE(C5::IsMarked(component, 0x45, age));
    clock.now += age - 1;
    EXPECT_TRUE(C5::IsMarked(component, 0x44, age));
    clock.now += 1;
    EXPECT_FALSE(C5::IsMarked(component, 0x44, age)) << "exactly the age is too old";
    clock.now -= age;
    C5::ClearMark(component);
    EXPECT_FALSE(C5::IsMarked(component, 0x44, age));
    owner.clock = nullptr;
}

// The senders of the hold messages sent with no target.
std::vector<const WorldEntity*> g_holdSenders;
void NoteHoldSender(void*, NamedMessage* message) {
    g_holdSenders.push_back(message->sender.Resolve());
}

TEST_F(HeldItemTest, TheFramesUpdateTellsTheSecondItemAndTheLinkTheyAreHeldAndPlaysTheOverlay) {
    constexpr uint64_t kHold = 0xbda71a94118a1124;
    RegisterNamedMessageListener(kHold, &NoteHoldSender, nullptr);
    g_holdSenders.clear();
    WorldEntity second;
    WorldEntity link;
    component->secondItem = second.GetHandle();
    component->linkC = link.GetHandle();
    C5::Update(component);
    EXPECT_EQ(g_holdSenders, (std::vector<const WorldEntity*>{&second, &link}));
    component->secondItem = EntityHandle{};
    component->linkC = EntityHandle{};
    C5::Update(component);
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
    ItemStates::Set(owner.typeKey, 0x1111);  // a key with no overlay
    C5::Update(component);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&component->overlayPlayer));
    EXPECT_EQ(overlay->mode, 0);
}

TEST_F(HeldItemTest, RequestsAreRefusedWhileEventsAreOffOrInStateFive) {
    HeldItemSwitches::gItemEventsOff = 1;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 0);
    HeldItemSwitches::gItemEventsOff = 0;
    component->requestState = 5;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 5);
    component->requestState = 3;
    C5::OnItemRequest(component, 4);
    EXPECT_EQ(component->requestState, 2);
    EXPECT_EQ(component->requestValue, 4);
}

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
        component->resolvedPoseKey = 0;
        animation.graph.activeState = k.node;
        C5::SetHeldItem(component, &item, 0x1);
        component->pendingPoseKey = k.poseKey;
        C5::UpdatePose(component);
        EXPECT_EQ(AnimActionPlayer::IsPlaying(&component->posePlayer), k.plays) << k.what;
        EXPECT_FLOAT_EQ(pose->value, k.plays ? C5::kParamFullValue : 0.0f) << k.what;
        if (k.plays) {
            EXPECT_EQ(component->posePlayer.action, k.poseKey);
        }
    }
    animation.graph.activeState = nullptr;
}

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
    component->stateKey = 0x55;
    C5::SetHeldItem(component, &item, 0x77);
    EXPECT_EQ(component->stateKey, 0u);
    const uint32_t releases = component->releases;
    C5::DropItems(component, false, true);
    EXPECT_EQ(component->releases, releases + 1);
    C5::DropItems(component, false, true);
    EXPECT_EQ(component->releases, releases + 1) << "nothing left to let go";
}

}  // namespace
