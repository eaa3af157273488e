/*
 * Drives the slot-7 character component through requests, selections, blocks and single frames,
 * then checks its fields and the animation, inventory and message state it leaves behind. The base
 * fixture builds a character with two items, and a derived one adds item definitions, a preset set
 * and message listeners. Tests usually write a starting state straight into the component's
 * fields, file the clips that should exist, call one method and then step frames. Whether a clip
 * is filed under a key decides much of the behaviour, since the same request plays a transition
 * when its clips exist and changes the mode at once when they do not. Clips, definitions,
 * listeners and the frame service are registered outside the fixtures, so teardown has to withdraw
 * them before the next test.
 */
#include "components/character_component7.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_records.h"
#include "character/class/item_records.h"
#include "character/class/tests/item_definition_text.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/actors/aux_controller.h"
#include "engine/actors/entity_action_locks.h"
#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/keyed_value_set.h"
#include "engine/animation/layer_stack.h"
#include "engine/animation/variant_channel.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/interaction/action_report.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world_build.h"
#include "gameplay/handle_record.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"

namespace {

using ItemMode = CharacterComponent7;

// The item definitions filed further down spell these two ids out as JSON text, "0xa1" and "0xb2",
// so a changed constant needs the same change there.
constexpr uint64_t kItemA = 0xa1;
constexpr uint64_t kItemB = 0xb2;
constexpr float kStep = 1.0f / 30.0f;

// A character that holds items in hand at the attach point its hand key names.
struct HandCharacter : Character {
    // The code is ignored, so one key answers for every hand. A hand key of 0, the default, means
    // the character has no hand preset, and mode 1 then has no preset for an item to be at.
    uint64_t* GetItemKeyFor(uint64_t* out, int32_t /*code*/) const override {
        *out = handKey;
        return out;
    }
    uint64_t handKey = 0;
};

// A character holding item A (selected, in hand) and item B, with both clip parameters on its
// animation, the clock service stepping 1/30 s, and the slot-7 component attached.
class ItemModeTest : public ::testing::Test {
protected:
    // Each step leans on an earlier one: the equipment and the component go into a table that must
    // exist, and Start runs last, when the clock, animation parameters, equipment and inventory
    // are all in place. Tests that change what Start reads, such as an asset table or an item's
    // kind, call Start again.
    void SetUp() override {
        frame_ = FrameState::Construct(frameBlock_);
        // GameTime is fixed point with 32 fractional bits, so the seconds are scaled by 2^32: 1/30
        // s becomes about 143 million. The float step is set separately two lines on, and a test
        // that changes one of them does not change the other.
        frame_->timeStep = static_cast<GameTime>(kStep * 4294967296.0);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        SetFrameDeltaTime(kStep);
        animation_ = Entity::CreateAnimationComponent(&character_);
        AnimationComponent::AddParameter(animation_, ItemMode::kFirstClipParameter);
        AnimationComponent::AddParameter(animation_, ItemMode::kSecondClipParameter);
        table_ = CharacterComponentTable::Create();
        character_.componentTable = table_;
        table_->equipment = ComponentBase::Create<EquipmentComponent>(&character_);
        // The first argument is the equipped state: the tests pass 1 for an item equipped and 0
        // for none.
        table_->equipment->SetState(1, true, false, 0.0f, 0);
        character_.inventory = new Inventory();
        // The true selects item A. The order of the two calls also fixes the positions, A at 0 and
        // B at 1, which later tests use to fetch them.
        Inventory::AddNewItem(character_.inventory, kItemA, true);
        Inventory::AddNewItem(character_.inventory, kItemB, false);
        item_ = ItemMode::Create(&character_);
        // A fatal check, because the lines below dereference the component. It returns from SetUp
        // on failure.
        ASSERT_NE(item_, nullptr);
        ComponentTable::Set(character_.componentTable, ItemMode::kSlot, item_);
        item_->Start(&character_, 0);
    }
    // Runs while the members still exist, since the calls take the character's address and the
    // clips' keys. Registering a null frame state at the end withdraws the pointer into
    // frameBlock_ before that storage goes away with the fixture.
    void TearDown() override {
        // Key 0 marks an entry that was not used, or one whose clip a test has removed by itself.
        for (const AnimClip& clip : clips_)
            if (clip.key != 0) AnimClips::Remove(clip.key);
        Entity::ForgetActionLocks(&character_);
        Entity::ForgetLayerStack(&character_);
        Entity::ForgetAuxControllers(&character_);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    // The index must lie in 0 to 3 and is not checked. Use a fresh index for each key within a
    // test: the entry remembers just the last key written to it, and TearDown removes clips by
    // that key.
    void FileClip(int32_t index, uint64_t key, float seconds) {
        clips_[index].key = key;
        clips_[index].duration = seconds;
        AnimClips::File(&clips_[index]);
    }
    // One frame as the table runs it, with the animation stepping its parameters.
    void Frame() {
        // The component runs before the animation, so it sees clip times and parameter values as
        // the previous frame's step left them. That is why effects of a finished clip show up a
        // frame later than the clip's length suggests.
        item_->Update();
        item_->LateUpdate();
        Entity::AdvanceAnimations(kStep);
    }
    void Frames(int32_t count) {
        for (int32_t i = 0; i < count; ++i) Frame();
    }
    // Looked up afresh on each call, so after a swap it gives the new item. Tests compare its id
    // instead of keeping the pointer.
    InventoryItem* Selected() const { return Inventory::GetSelectedItem(character_.inventory); }

    // Declared first, so it is constructed before the other members and destroyed after them,
    // which covers their whole lifetime.
    ScopedAssertThrow assertThrow_;
    // Aligned raw storage in which SetUp constructs the FrameState; frame_ points into it.
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
    HandCharacter character_;
    AnimationComponent* animation_ = nullptr;
    CharacterComponentTable* table_ = nullptr;
    ItemMode* item_ = nullptr;
    // Value-initialised, so the keys start at 0, and TearDown relies on that to tell used entries
    // from unused ones.
    AnimClip clips_[4]{};
};

// No clip is filed here, so a transition has nothing to play and a request has to resolve within
// the call. For example, row one asks for mode 1 with nothing equipped and lands on mode 0, while
// row two has an item but mode 1 is disallowed, and the mode stays kNoMode.
TEST_F(ItemModeTest, RequestsWithoutTransitionClipsChangeTheModeAtOnceOrNotAtAll) {
    struct Case {
        const char* name;
        bool equipped;
        uint64_t itemKey;
        uint8_t allowMode1;
        int32_t from;
        int32_t request;
        int32_t expected;
    };
    const Case cases[] = {
        {"mode 1 without an item settles on mode 0", false, kItemA, 1, ItemMode::kNoMode, 1, 0},
        {"mode 1 with an item while mode 1 is not allowed", true, kItemA, 0, ItemMode::kNoMode, 1,
         ItemMode::kNoMode},
        {"mode 1 with an item and no clips", true, kItemA, 1, 0, 1, 1},
        {"mode 0 with an item and no clips", true, kItemA, 1, 1, 0, 0},
        {"mode 0 for the item that never leaves mode 1", true, ItemMode::kNoMode0Item, 1, 1, 0, 1},
        {"a mode the component does not know", true, kItemA, 1, 0, 5, 0},
    };
    for (const Case& c : cases) {
        // Rewrites the id of the selected item in place instead of selecting another one, which
        // lets a row pose as the item that stays in mode 1.
        Selected()->id = c.itemKey;
        table_->equipment->SetState(c.equipped ? 1 : 0, true, false, 0.0f, 0);
        item_->mode = c.from;
        item_->allowMode1 = c.allowMode1;
        item_->RequestMode(c.request, false, nullptr);
        EXPECT_EQ(item_->mode, c.expected) << c.name;
        // Checked per row also because the loop does not reset it: a transition left open by one
        // row would leak into the next.
        EXPECT_EQ(item_->transitionMode, ItemMode::kNoMode) << c.name;
    }
}

// Follows stored requests through a countdown. While it runs, a request is written to the deferred
// fields; when it runs out, the request is carried out, unless the character is locked, in which
// case the countdown is set to kBusyRetry and tried again.
TEST_F(ItemModeTest, RequestsDuringTheCountdownKeepTheLastAndWaitWhileTheCharacterIsBusy) {
    item_->mode = 0;
    // Lasts two frames: 0.05 less one step of 0.033 leaves 0.017, and the second step takes it
    // below zero.
    item_->SetCountdown(0.05f);
    item_->RequestMode(1, false, nullptr);
    const TransitionParams params{0.4f, 1.0f, 3};
    item_->RequestMode(0, true, &params);
    // The mode alone decides whether two requests are equal. This one asks for normal speed
    // without parameters, yet the stored fast flag of 1 and the blend of 0.4 survive.
    item_->RequestMode(0, false, nullptr);  // equal to the stored one: kept as it was
    EXPECT_EQ(item_->deferredMode, 0);
    EXPECT_EQ(item_->deferredFast, 1);
    EXPECT_EQ(item_->deferredHasParams, 1);
    EXPECT_FLOAT_EQ(item_->deferredParams.blend, 0.4f);
    // A different mode does replace the stored request.
    item_->RequestMode(1, false, nullptr);
    EXPECT_EQ(item_->deferredMode, 1);
    EXPECT_EQ(item_->mode, 0) << "nothing runs before the countdown is over";

    Entity::SetActionLocked(&character_, true);
    Frames(2);
    EXPECT_FLOAT_EQ(item_->countdown, ItemMode::kBusyRetry) << "pushed back while locked";
    // The countdown reads exactly kBusyRetry after any number of locked frames, because one step
    // is enough to use the retry wait up and it is then set anew.
    Frames(3);
    EXPECT_FLOAT_EQ(item_->countdown, ItemMode::kBusyRetry);
    EXPECT_EQ(item_->mode, 0);
    // Set while the character is locked to show that the update stops at the pushed-back
    // countdown: the override's time is still the full span after the frame.
    item_->SetItemKeyOverride(0x42);
    Frame();
    EXPECT_EQ(item_->overrideTime, ItemMode::kItemKeyOverrideSpan) << "a pushed-back frame ends the update";

    Entity::SetActionLocked(&character_, false);
    Frame();
    EXPECT_EQ(item_->mode, 1) << "the stored request runs once the character is free";
    EXPECT_EQ(item_->deferredMode, ItemMode::kNoMode);
    EXPECT_EQ(item_->deferredHasParams, 0) << "the stored request is cleared with its parameters";
}

// A direct SetMode wins over whatever was waiting. Both a mode request and an item selection are
// deferred first, and both must be gone afterwards, or they would undo the mode once the countdown
// ended.
TEST_F(ItemModeTest, SetModeCancelsTheCountdownAndItsStoredRequests) {
    item_->SetCountdown(1.0f);
    item_->RequestMode(1, false, nullptr);
    item_->RequestSelectItem(kItemB);
    EXPECT_EQ(item_->deferredItemKey, kItemB);
    item_->SetMode(0, false, false, 0.0f, false);
    // A negative value means no countdown is running, which is also what makes ExtendCountdown
    // refuse below.
    EXPECT_LT(item_->countdown, 0.0f);
    EXPECT_EQ(item_->deferredMode, ItemMode::kNoMode);
    EXPECT_EQ(item_->deferredItemKey, 0u);
    EXPECT_FALSE(item_->ExtendCountdown(2.0f)) << "only a running countdown extends";
}

// Two clips of 0.1 s last three frames each at 1/30 s and play side by side on two parameters.
// While they run, the target sits in transitionMode and mode keeps its old value; GetEffectiveMode
// already gives the target, so callers that care about the outcome should ask that.
TEST_F(ItemModeTest, AModeTransitionPlaysBothClipsAndSetsTheModeWhenTheyAreDone) {
    FileClip(0, ItemMode::kDefaultAssets.mode1First, 0.1f);
    FileClip(1, ItemMode::kDefaultAssets.mode1Second, 0.1f);
    item_->mode = 0;
    item_->RequestMode(1, false, nullptr);
    EXPECT_EQ(item_->transitionMode, 1);
    EXPECT_EQ(item_->mode, 0);
    EXPECT_EQ(item_->GetEffectiveMode(), 1);
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->boundPlayerA));
    EXPECT_TRUE(item_->IsBusy());
    AnimParameter* first = AnimationComponent::FindParameter(animation_, ItemMode::kFirstClipParameter);
    // IsTransitioning returns the clip bound to the parameter, or null when there is none, so the
    // result serves as a test and as the source of the name.
    ASSERT_NE(AnimParameter::IsTransitioning(first), nullptr);
    EXPECT_EQ(AnimParameter::IsTransitioning(first)->name, ItemMode::kDefaultAssets.mode1First);
    // The parameter's value is where it is heading, and current is where the blend has got to; the
    // end of the test reads current.
    EXPECT_FLOAT_EQ(first->value, 1.0f);

    item_->RequestMode(1, false, nullptr);  // the transition under way is not restarted
    EXPECT_EQ(item_->boundPlayerA.updates, 0u);

    // The clips run out, their parameters fade to 0, and only then is the mode taken.
    int32_t frames = 0;
    // The limit of 60 frames, two seconds, keeps a transition that does not end from hanging the
    // test. In that case the mode check below fails.
    while (item_->transitionMode != ItemMode::kNoMode && frames < 60) {
        Frame();
        ++frames;
    }
    // More than three frames, because the fade to 0 comes after the 0.1 s of the clips.
    EXPECT_GT(frames, 3);
    EXPECT_EQ(item_->mode, 1);
    EXPECT_EQ(first->current, 0.0f);
    EXPECT_EQ(item_->boundPlayerA.state, 0u);
    EXPECT_EQ(Selected()->animationKey, ItemMode::kItemKeyActive);
}

// The first clip decides whether a transition can start. With just the second one filed,
// BeginMode1Transition refuses and RequestMode changes the mode directly, leaving the second
// player idle too.
TEST_F(ItemModeTest, AMissingFirstClipFallsBackToTheDirectModeChange) {
    FileClip(1, ItemMode::kDefaultAssets.mode1Second, 0.1f);  // only the second one
    FileClip(2, ItemMode::kDefaultAssets.mode0First, 0.1f);   // a fast request falls back to it
    item_->mode = 0;
    EXPECT_FALSE(item_->BeginMode1Transition(false, nullptr));
    item_->RequestMode(1, false, nullptr);
    EXPECT_EQ(item_->mode, 1);
    EXPECT_EQ(item_->transitionMode, ItemMode::kNoMode);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->boundPlayerB));

    // Here the first clip is filed without its second, and the transition does start. The fast
    // asset's requested key is overwritten with the normal clip's key, which the next line checks.
    EXPECT_TRUE(item_->BeginMode0Transition(true, nullptr)) << "a missing fast clip takes the normal one";
    EXPECT_EQ(item_->fastMode0First.requestedKey, ItemMode::kDefaultAssets.mode0First);
}

// The override is timed by the frame state's fixed-point step and not by the float step. Each
// frame takes 5 of the 15 units, so the key holds in frames 0, 1 and 2 and the normal key is back
// in the fourth.
TEST_F(ItemModeTest, AKeyOverrideLastsFifteenClockUnitsOfFrameSteps) {
    // Shifting by 32 puts the 5 into the whole-number half of the fixed-point time.
    frame_->timeStep = GameTime{5} << 32;
    item_->mode = 1;
    item_->SetItemKeyOverride(0x77);
    for (int32_t i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(Selected()->animationKey, 0x77u) << "frame " << i;
    }
    Frame();
    EXPECT_EQ(Selected()->animationKey, ItemMode::kItemKeyActive);
    EXPECT_EQ(Selected()->resolvedAnimationKey, ItemMode::kItemKeyActive);
    // The block is applied after the override has run out, so the key seen next comes from the
    // blocked state alone.
    item_->Block();
    Frame();
    EXPECT_EQ(Selected()->animationKey, ItemMode::kItemKeyInactive) << "a blocked item is not active";
}

// Selecting what is selected already reports success even though a playing action makes the
// component busy, and neither the mode nor the item is touched.
TEST_F(ItemModeTest, SelectingTheSelectedItemWhileBusyChangesNothing) {
    item_->mode = 1;
    // Any playing action would do here; its key has no bearing on the checks.
    AnimActionPlayer::Play(&item_->playerA, animation_, 0x65901d10a23ccbf2, nullptr, 1);
    EXPECT_TRUE(item_->SelectItemNow(kItemA));
    EXPECT_EQ(item_->mode, 1);
    EXPECT_EQ(Selected()->id, kItemA);
}

// No frame runs in this test: the swap is complete when the call returns, with no pending
// selection left over. An item that is not in the inventory gives false.
TEST_F(ItemModeTest, SelectItemNowSwapsAtOnceAndKeepsTheMode) {
    item_->mode = 1;
    EXPECT_TRUE(item_->SelectItemNow(kItemB));
    EXPECT_EQ(Selected()->id, kItemB);
    EXPECT_EQ(item_->mode, 1);
    EXPECT_TRUE(item_->IsSelectionIdle());
    EXPECT_FALSE(item_->SelectItemNow(0x999)) << "an item the inventory lacks";
}

// The slow way to change items: the current mode is saved, the old item is taken to mode 0 by a
// transition, the selection is committed, and the saved mode is requested again. Clips are filed
// for the mode-0 half and not for the way back, so the return needs no transition.
TEST_F(ItemModeTest, ASelectionIsCommittedThroughAModeZeroTransitionAndTheModeComesBack) {
    FileClip(0, ItemMode::kDefaultAssets.mode0First, 0.1f);
    FileClip(1, ItemMode::kDefaultAssets.mode0Second, 0.1f);
    item_->mode = 1;
    EXPECT_TRUE(item_->RequestSelectItem(kItemB));
    // Saved at the request, since the transition to mode 0 overwrites mode before the new item is
    // in place.
    EXPECT_EQ(item_->pendingSavedMode, 1);
    EXPECT_FALSE(item_->IsSelectionIdle());
    Frame();
    EXPECT_EQ(item_->transitionMode, 0) << "the mode-0 transition starts first";
    EXPECT_EQ(Selected()->id, kItemA);

    // Two seconds, ample for two 0.1 s clips, their fade, the commit and the return to mode 1.
    Frames(60);
    EXPECT_EQ(Selected()->id, kItemB);
    EXPECT_EQ(item_->mode, 1) << "no mode-1 clips: the saved mode comes back at once";
    EXPECT_TRUE(item_->IsSelectionIdle());
    EXPECT_EQ(item_->pendingItemKey, 0u);
}

// Block and Unblock return whether they changed anything, so a second Unblock and a Block in mode
// 0 both give false. Whether Unblock brings mode 1 back depends on the effective mode at that
// moment, not on the mode held before the block.
TEST_F(ItemModeTest, BlockingDropsToModeZeroAndUnblockingRestoresModeOne) {
    item_->mode = 1;
    EXPECT_TRUE(item_->Block());
    EXPECT_EQ(item_->mode, 0);
    EXPECT_EQ(item_->GetActiveMode(), 0);
    EXPECT_TRUE(item_->IsDeferring());
    // Written by hand to stand for a transition to mode 1 under way, which makes the effective
    // mode 1 while mode itself is 0.
    item_->transitionMode = 1;  // the effective mode is still 1
    EXPECT_TRUE(item_->Unblock());
    EXPECT_EQ(item_->mode, 1);
    EXPECT_FALSE(item_->Unblock());
    item_->mode = 0;
    EXPECT_FALSE(item_->Block()) << "only mode 1 blocks";
    // The same sequence without a pending transition: the effective mode is 0 after the block, and
    // Unblock succeeds but leaves mode 0.
    item_->mode = 1;
    item_->Block();
    EXPECT_TRUE(item_->Unblock());
    EXPECT_EQ(item_->mode, 0) << "the effective mode was 0: mode 1 does not come back";
}

// Over four seconds of frames the weight must rise without ever falling back or passing 1, then
// return to 0 without going negative. A spring that rings would fail the comparison with the
// previous value.
TEST_F(ItemModeTest, TheAlternateSpringReachesItsTargetWithoutOvershoot) {
    item_->alternateOn = 1;
    // Fetched once and read after each frame, so the component has to keep writing to this same
    // record.
    const AnimPoseRecord* pose = AnimationComponent::GetPoseRecord(animation_);
    float last = 0.0f;
    for (int32_t i = 0; i < 120; ++i) {
        Frame();
        EXPECT_LE(pose->alternateWeight, 1.0f);
        EXPECT_GE(pose->alternateWeight, last);
        last = pose->alternateWeight;
    }
    EXPECT_NEAR(last, 1.0f, 1e-3f);
    item_->alternateOn = 0;
    Frames(120);
    EXPECT_NEAR(pose->alternateWeight, 0.0f, 1e-3f);
    EXPECT_GE(pose->alternateWeight, 0.0f);
}

// The second argument is an input compared with a threshold. At 1.0 the factor 0.25 is taken as it
// is; at 0.0 it is mirrored to 1 - 0.25 = 0.75. Setting a factor also clears blendPending.
TEST_F(ItemModeTest, TheBlendFactorFlipsBelowTheInputThreshold) {
    item_->blendPending = 1;
    item_->SetBlendFactor(0.25f, 1.0f);
    EXPECT_FLOAT_EQ(item_->blendTarget, 0.25f);
    EXPECT_EQ(item_->blendPending, 0);
    item_->SetBlendFactor(0.25f, 0.0f);
    EXPECT_FLOAT_EQ(item_->blendTarget, 0.75f);
    EXPECT_FLOAT_EQ(item_->blendInput, 0.0f);
}

// A null table gives a null component, so callers may pass a character's table without testing it
// first.
TEST_F(ItemModeTest, TheTableHandsOutTheItemModeComponent) {
    EXPECT_EQ(CharacterComponentTable::GetItemModeComponent(table_), item_);
    EXPECT_EQ(CharacterComponentTable::GetItemModeComponent(nullptr), nullptr);
}

// Player A has precedence: when both play, the signal goes to A and B keeps a last signal of 0. If
// neither plays, the release has no effect at all, so even the plain player C goes on and no
// action record is added.
TEST_F(ItemModeTest, ReleaseSignalsThePlayerThatPlaysAndOtherwiseDoesNothing) {
    struct Case {
        const char* name;
        bool a;
        bool b;
        int32_t signalled;  // 0: A, 1: B, -1: none
    };
    const Case cases[] = {{"B alone", false, true, 1},
                          {"A alone", true, false, 0},
                          {"both: A", true, true, 0},
                          {"neither", false, false, -1}};
    for (const Case& c : cases) {
        // Fresh players for each row, or the signal sent in the row before would still be found in
        // lastSignal.
        item_->playerA = AnimActionPlayer{};
        item_->playerB = AnimActionPlayer{};
        if (c.a) AnimActionPlayer::Play(&item_->playerA, animation_, ItemMode::kPlacedAction, nullptr, 1);
        if (c.b) AnimActionPlayer::Play(&item_->playerB, animation_, ItemMode::kPoseAction, nullptr, 1);
        AnimActionPlayer::Play(&item_->playerC, animation_, ItemMode::kSpecialAction, nullptr, 2);
        // Counted after the three Play calls, so that the comparison measures what the release
        // adds and nothing else.
        const uint32_t records = Entity::GetActionRecordCount(&character_);
        item_->SignalRelease();
        EXPECT_EQ(item_->playerA.lastSignal, c.signalled == 0 ? ItemMode::kReleaseSignal : 0u) << c.name;
        EXPECT_EQ(item_->playerB.lastSignal, c.signalled == 1 ? ItemMode::kReleaseSignal : 0u) << c.name;
        if (c.signalled < 0) {
            EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerC)) << "nothing is stopped";
            EXPECT_EQ(Entity::GetActionRecordCount(&character_), records);
            continue;
        }
        EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerC)) << c.name << ": the plain players stop";
        ActionReport record;
        ASSERT_TRUE(Entity::GetLastActionRecord(&character_, &record));
        // The record identifies the signalled player by its id, and its action is 0.
        EXPECT_EQ(record.playerId, c.signalled == 0 ? item_->playerA.id : item_->playerB.id) << c.name;
        EXPECT_EQ(record.action, 0u);
    }
    Entity::ForgetActionRecords(&character_);
}

// The toggle sets alternateOn even if no layer can be pushed. Then blendPending stays 1 and the
// old target of 0.3 is kept; with a layer filed, the target goes to 1 and nothing is left pending.
TEST_F(ItemModeTest, TheAlternateToggleStartsOnceAndKeepsItsBlendWhenNothingCanStart) {
    item_->blendTarget = 0.3f;
    item_->ToggleAlternateOn();
    EXPECT_EQ(item_->alternateOn, 1);
    EXPECT_EQ(item_->blendPending, 1) << "no layer to push";
    EXPECT_FLOAT_EQ(item_->blendTarget, 0.3f);

    FileClip(0, ItemMode::kAlternateOnLayer, 1.0f);
    item_->ToggleAlternateOn();  // already on: nothing changes
    EXPECT_EQ(item_->blendPending, 1);
    // Cleared by hand, because a toggle that is already on returns without trying again, even now
    // that the layer exists.
    item_->alternateOn = 0;
    item_->ToggleAlternateOn();
    EXPECT_FLOAT_EQ(item_->blendTarget, 1.0f);
    EXPECT_EQ(item_->blendPending, 0);
    EXPECT_TRUE(ContactState::IsOnStack(&item_->toggleRequest, Entity::GetLayerStack(&character_)));

    // Just the clip of the on layer is filed, and switching off still sends the target to 0.
    item_->ToggleAlternateOff();
    EXPECT_EQ(item_->alternateOn, 0);
    EXPECT_FLOAT_EQ(item_->blendTarget, 0.0f);
}

// A carried request needs three things: a carrier, a carrier that is not blocked, and a clip filed
// under the key. The test lifts these obstacles one by one, then tries a key without a clip.
TEST_F(ItemModeTest, ARiddenCarrierTakesTheCarriedRequestUnlessItIsBlocked) {
    CharacterVariantB carrier;
    FileClip(0, ItemMode::kAlternateOnCarried, 1.0f);
    EXPECT_FALSE(item_->QueryCarriedRequest(ItemMode::kAlternateOnCarried)) << "no carrier";
    EntityHandle::FromEntity(&character_.carrierHandle, &carrier);
    carrier.actionBlocked = 1;
    EXPECT_FALSE(item_->QueryCarriedRequest(ItemMode::kAlternateOnCarried));
    carrier.actionBlocked = 0;
    EXPECT_TRUE(item_->QueryCarriedRequest(ItemMode::kAlternateOnCarried));
    // The layer goes onto the rider's own stack, not the carrier's.
    EXPECT_NE(LayerStack::FindLayer(Entity::GetLayerStack(&character_), ItemMode::kAlternateOnCarried),
              nullptr);
    EXPECT_FALSE(item_->QueryCarriedRequest(0x4444)) << "a key that names no layer";
    item_->ToggleAlternateOn();
    // The count is 2: one for the accepted query above and one for the toggle. The refused queries
    // are not counted. Since no clip is filed for the character's own on layer, the target of 1
    // can come just from the carrier's route.
    EXPECT_EQ(item_->carriedRequests, 2u) << "the toggle goes through the carrier first";
    EXPECT_FLOAT_EQ(item_->blendTarget, 1.0f);
}

// The two bound players fall back separately, each to its own fixed clip, when no clip is filed
// for the item's key.
TEST_F(ItemModeTest, ItemClipsFallBackToTheFixedClipsWhenTheItemHasNone) {
    FileClip(0, ItemMode::kItemClipFallbackA, 1.0f);
    FileClip(1, ItemMode::kItemClipFallbackB, 1.0f);
    item_->PlayItemClips(animation_, kItemA);
    EXPECT_EQ(item_->boundPlayerA.action, ItemMode::kItemClipFallbackA);
    EXPECT_EQ(item_->boundPlayerB.action, ItemMode::kItemClipFallbackB);
    EXPECT_TRUE(item_->IsBusy());
}

// The method returns the item it acts on, or null when the selected item's type does not fit; in
// that case neither player C nor the helper is started.
TEST_F(ItemModeTest, TheSpecialActionNeedsAnItemOfTheSpecialType) {
    EXPECT_EQ(item_->PlaySpecialAction(0, 0), nullptr);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerC));
    EXPECT_EQ(item_->itemHelper.active, 0);
    Selected()->typeName = ItemMode::kSpecialItemType;
    EXPECT_EQ(item_->PlaySpecialAction(4, 5), Selected());
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerC));
    EXPECT_EQ(item_->playerC.action, ItemMode::kSpecialAction);

    // The helper follows the special action while it plays and lets the item go after.
    EXPECT_EQ(item_->itemHelper.item, Selected());
    // The second argument, 5, is handed on to the helper.
    EXPECT_EQ(item_->itemHelper.words[1], 5);
    EXPECT_EQ(item_->itemHelper.active, 1);
    // Called directly, to look at a single step of the helper without running a frame.
    ItemActionHelper::Update(&item_->itemHelper, &item_->playerC);
    EXPECT_EQ(item_->itemHelper.steps, 1u) << "stepped while the action plays";
    AnimActionPlayer::Abort(&item_->playerC);
    // The helper lets go in LateUpdate, once it finds player C no longer playing. The item pointer
    // is cleared together with the active flag, so nothing keeps pointing at the item.
    item_->LateUpdate();
    EXPECT_EQ(item_->itemHelper.active, 0);
    EXPECT_EQ(item_->itemHelper.item, nullptr);
}

// Unlike a mode transition, a named one starts with either of its two clips. Clip keys are made by
// continuing the name's hash with a suffix, "_bound_a" for the first player and "_bound_b" for the
// second.
TEST_F(ItemModeTest, ANamedTransitionPlaysTheClipsItFindsAndCountsAsModeOne) {
    EXPECT_FALSE(item_->PlayNamedTransition(0x5150)) << "no clip of the name";
    FileClip(0, ContinueNameHash(0x5150, "_bound_b"), 0.1f);
    EXPECT_TRUE(item_->PlayNamedTransition(0x5150));
    EXPECT_EQ(item_->transitionMode, 1);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->boundPlayerA));
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->boundPlayerB));
    // The first parameter stays at 0, because it has no clip to blend towards.
    EXPECT_FLOAT_EQ(AnimationComponent::FindParameter(animation_, ItemMode::kFirstClipParameter)->value,
                    0.0f);
}

// Covers the small queries that other code polls. Fields are written by hand to reach combinations
// directly, and transitionMode has to be put back to kNoMode before the later checks, since it
// overrides mode in the effective mode.
TEST_F(ItemModeTest, TheSmallTestsReadTheModeTheCountdownAndTheItemAction) {
    // A mode is settled once it is the effective mode but not the active one.
    item_->mode = 0;
    item_->transitionMode = 1;
    EXPECT_TRUE(item_->IsModeSettled(1));
    EXPECT_FALSE(item_->IsModeSettled(0));
    item_->mode = 1;
    item_->transitionMode = 0;  // on the way back to mode 0
    EXPECT_TRUE(item_->IsModeSettled(0));
    item_->transitionMode = ItemMode::kNoMode;
    EXPECT_FALSE(item_->IsModeSettled(1)) << "mode 1 is the active mode";
    EXPECT_FALSE(item_->IsModeSettled(2));
    item_->mode = 0;

    item_->SetCountdown(0.5f);
    // Extending takes the larger of the two times and reports success whenever a countdown runs:
    // 0.5 against 0.2 stays 0.5, and 0.5 against 0.8 becomes 0.8.
    EXPECT_TRUE(item_->ExtendCountdown(0.2f));
    EXPECT_FLOAT_EQ(item_->countdown, 0.5f) << "never shortened";
    EXPECT_TRUE(item_->ExtendCountdown(0.8f));
    EXPECT_FLOAT_EQ(item_->countdown, 0.8f);
    item_->RequestMode(1, false, nullptr);
    EXPECT_EQ(item_->deferredFast, 0);

    EXPECT_FALSE(item_->IsItemActionRunning());
    item_->itemActionActive = 1;
    EXPECT_TRUE(item_->IsItemActionRunning());
    EXPECT_TRUE(item_->IsBusy());
    item_->itemActionActive = 0;
    // Either flag alone counts as a running item action, so itemActionActive is cleared before the
    // second one is set.
    item_->boundAPositive = 1;
    EXPECT_TRUE(item_->IsItemActionRunning());
}

// Start picks the eight transition clips from a filed asset table when an entry covers the
// selected item's kind, and from kDefaultAssets otherwise. The choice is made at Start, so a
// changed kind takes effect with the next one.
TEST_F(ItemModeTest, AttachTakesTheDefaultTransitionClipsWithoutAnAssetTable) {
    const ItemMode::ItemAssetEntry& d = ItemMode::kDefaultAssets;
    const uint64_t keys[8] = {item_->mode0First.requestedKey,      item_->mode1First.requestedKey,
                              item_->mode0Second.requestedKey,     item_->mode1Second.requestedKey,
                              item_->fastMode0First.requestedKey,  item_->fastMode1First.requestedKey,
                              item_->fastMode0Second.requestedKey, item_->fastMode1Second.requestedKey};
    const uint64_t expected[8] = {d.mode0First,     d.mode1First,     d.mode0Second,     d.mode1Second,
                                  d.fastMode0First, d.fastMode1First, d.fastMode0Second, d.fastMode1Second};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(keys[i], expected[i]) << i;

    // A filed table entry for the item's kind replaces them.
    ItemMode::ItemAssetEntry entry{uint32_t{1} << 4, 1, 2, 3, 4, 5, 6, 7, 8};
    const ItemMode::ItemAssetTable table{&entry, 1};
    ItemMode::FileItemAssetTable(ItemMode::kAssetTableKey, &table);
    Selected()->kind = 4;
    item_->Start(&character_, 0);
    EXPECT_EQ(item_->mode0Second.requestedKey, 1u);
    EXPECT_EQ(item_->fastMode1First.requestedKey, 8u);
    Selected()->kind = 5;
    item_->Start(&character_, 0);
    EXPECT_EQ(item_->mode0Second.requestedKey, d.mode0Second) << "a kind the entry does not list";
    // Takes the table out again, since it and its entry are locals of this test.
    ItemMode::FileItemAssetTable(ItemMode::kAssetTableKey, nullptr);
}

// Binding is tried again every frame, so a clip may arrive after the component has started and may
// go away later. The parameter's value follows: 0 without the clip, 1 with it, 0 after its
// removal.
TEST_F(ItemModeTest, TheGraphAssetsAreBoundOnceTheirClipsExistAndDroppedWhenTheyGo) {
    AnimParameter* parameter = AnimationComponent::AddParameter(animation_, ItemMode::kGraphAssetParameterA);
    Frame();
    EXPECT_EQ(AnimParameter::IsTransitioning(parameter), nullptr) << "no clip of the key yet";
    EXPECT_FLOAT_EQ(parameter->value, 0.0f);
    FileClip(0, 0xeed0be9177357068, 1.0f);
    Frame();
    ASSERT_NE(AnimParameter::IsTransitioning(parameter), nullptr);
    EXPECT_FLOAT_EQ(parameter->value, 1.0f);
    // The count of sets shows whether a frame wrote the parameter at all, which the value alone
    // could not tell.
    const uint32_t sets = parameter->setCount;
    Frame();
    EXPECT_EQ(parameter->setCount, sets) << "bound and unchanged: nothing to do";
    AnimClips::Remove(0xeed0be9177357068);
    // Tells TearDown that this clip has been removed already.
    clips_[0].key = 0;
    Frame();
    EXPECT_FLOAT_EQ(parameter->value, 0.0f);
}

// The set's value is kept as a word in the component's own keyed value set. A record holding 0 and
// a null record have the same effect: the entry is removed, not stored as 0.
TEST_F(ItemModeTest, AnItemSetChangeKeepsTheSetsValueAndTheValueSetMovesWithTheComponent) {
    ASSERT_EQ(item_->valueSet.capacity, ItemMode::kValueSetCapacity) << "made at attach";
    ASSERT_TRUE(item_->PlayPoseAction());
    ASSERT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerB));
    const ItemMode::ItemSetRecord record{0x1234};
    item_->OnItemSetChanged(&record);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerB)) << "the plain players stop";
    uint64_t value = 0;
    ASSERT_TRUE(KeyedValueSet::GetWord(&item_->valueSet, &value, ItemMode::kItemSetValueKey));
    EXPECT_EQ(value, 0x1234u);
    const ItemMode::ItemSetRecord empty{0};
    item_->OnItemSetChanged(&empty);
    EXPECT_FALSE(KeyedValueSet::GetWord(&item_->valueSet, &value, ItemMode::kItemSetValueKey));
    // Stored again first, so that the null record below has something to remove.
    item_->OnItemSetChanged(&record);
    item_->OnItemSetChanged(nullptr);
    EXPECT_FALSE(KeyedValueSet::GetWord(&item_->valueSet, &value, ItemMode::kItemSetValueKey));

    // A copied block keeps writing its own entries once relocated.
    alignas(ItemMode) unsigned char block[sizeof(ItemMode)];
    // The value set's storage pointer points at entries inside the component itself. After a plain
    // byte copy it still points into the old block, and Relocate shifts such pointers by the
    // distance between the blocks. The last check makes sure the original is left as it was.
    std::memcpy(block, static_cast<void*>(item_), sizeof(ItemMode));
    auto* moved = reinterpret_cast<ItemMode*>(block);
    const auto* from = reinterpret_cast<const unsigned char*>(item_);
    moved->Relocate(block - from, from, from + sizeof(ItemMode));
    EXPECT_EQ(moved->valueSet.storage, moved->valueSet.entries);
    EXPECT_EQ(item_->valueSet.storage, item_->valueSet.entries);
}

// The expected hash is built with the component's own format constant, so the test follows a
// change of the format but catches a wrong name or argument order.
TEST_F(ItemModeTest, TheBodyVariantIsNamedAfterTheOwner) {
    item_->SetBodyFlagForItem();
    char text[128];
    std::snprintf(text, sizeof(text), ItemMode::kBodyFlagFormat, character_.GetNameText(), "");
    EXPECT_EQ(VariantChannel::GetVariant(&character_), HashName64(text));
    EXPECT_NE(VariantChannel::GetVariant(&character_), 0u);
    // Dropped here because the fixture's TearDown does not forget variants.
    VariantChannel::Forget(&character_);
}

// A carried request looks up the character's primary knowledge entry and hands that entry's
// subject to the layer as the thing to turn towards. With no primary entry the request still
// succeeds, but the layer has no target.
TEST_F(ItemModeTest, ACarriedRequestTurnsTheRiderTowardsWhatItKnowsBest) {
    struct Knowing : ActorKnowledge {
        Knowing() : ActorKnowledge(0) {}
        KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
        KnowledgeEntryBase* primary = nullptr;
    };
    struct Subject : KnowledgeEntryBase {
        WorldEntity* GetSubjectEntity() const override { return entity; }
        WorldEntity* entity = nullptr;
    };
    CharacterVariantB carrier;
    FileClip(0, ItemMode::kAlternateOnCarried, 1.0f);
    EntityHandle::FromEntity(&character_.carrierHandle, &carrier);
    WorldEntity watched;
    Subject subject;
    subject.entity = &watched;
    Knowing knowing;
    knowing.primary = &subject;
    character_.knowledge = &knowing;
    ASSERT_TRUE(item_->QueryCarriedRequest(ItemMode::kAlternateOnCarried));
    const AnimLayer* layer =
        LayerStack::FindLayer(Entity::GetLayerStack(&character_), ItemMode::kAlternateOnCarried);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->towards.Resolve(), &watched);

    knowing.primary = nullptr;
    ASSERT_TRUE(item_->QueryCarriedRequest(ItemMode::kAlternateOnCarried));
    // The layer pointer fetched earlier is still used here, so pushing the same key again updates
    // the existing layer, and the old target must not linger in it.
    EXPECT_EQ(layer->towards.Resolve(), nullptr) << "pushed again with nothing known: a plain push";
    // The knowledge object is a local, so the character lets go of it before it is destroyed.
    character_.knowledge = nullptr;
}

// LateUpdate sends the refresh when the character rides, the alternate pose is on and the refresh
// layer is not on the stack yet. Without that last condition the count would go up with each
// frame.
TEST_F(ItemModeTest, ARidingCharacterAsksForTheCarriedRefreshWhileTheAlternatePoseIsOn) {
    CharacterVariantB carrier;
    EntityHandle::FromEntity(&character_.carrierHandle, &carrier);
    FileClip(0, ItemMode::kAlternateRefresh, 1.0f);
    item_->LateUpdate();
    EXPECT_EQ(item_->carriedRequests, 0u) << "the alternate pose is off";
    item_->alternateOn = 1;
    item_->LateUpdate();
    EXPECT_EQ(item_->carriedRequests, 1u);
    item_->LateUpdate();
    EXPECT_EQ(item_->carriedRequests, 1u) << "the refresh layer is on the stack now";
}

// The two actions exclude each other: starting the pose on player B stops A and C, and starting
// the placed action on A stops B. Each also clears its own fired flag, so that its clip event can
// be reported again for the new action.
TEST_F(ItemModeTest, ThePoseAndPlacedActionsPlayOnTheirOwnPlayers) {
    item_->eventAFired = 1;
    item_->eventBFired = 1;
    AnimActionPlayer::Play(&item_->playerC, animation_, ItemMode::kSpecialAction, nullptr, 2);
    AnimActionPlayer::Play(&item_->playerA, animation_, ItemMode::kPlacedAction, nullptr, 1);
    EXPECT_TRUE(item_->PlayPoseAction());
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerA));
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerB));
    EXPECT_EQ(item_->playerB.action, ItemMode::kPoseAction);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerC)) << "the other plain players stop";
    EXPECT_EQ(item_->eventBFired, 0);

    Transform at;
    at.position = {1.0f, 0.0f, 2.0f, 1.0f};
    EXPECT_TRUE(item_->PlayPlacedAction(at, false));
    EXPECT_TRUE(item_->IsPlacedActionPlaying());
    // A playing placed action is reported as a single flag, bit 34.
    EXPECT_EQ(item_->ActionFlags(), 0x400000000u);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerB));
    EXPECT_EQ(item_->eventAFired, 0);
}

// No equip clip is filed for the item itself, so the fixed fallback plays on the second bound
// player. The parameter's target and its current value are both 1 straight away, without a frame
// having run.
TEST_F(ItemModeTest, TheEquipClipPlaysOnTheSecondParameterWithItsFallback) {
    FileClip(0, ItemMode::kEquipClipFallback, 0.2f);
    EXPECT_TRUE(item_->BeginEquipClip());
    EXPECT_EQ(item_->boundPlayerB.action, ItemMode::kEquipClipFallback);
    EXPECT_EQ(item_->boundPlayerB.kind, 3);
    const AnimParameter* second =
        AnimationComponent::FindParameter(animation_, ItemMode::kSecondClipParameter);
    EXPECT_FLOAT_EQ(second->value, 1.0f);
    EXPECT_FLOAT_EQ(second->current, 1.0f) << "set without a blend";
    table_->equipment->SetState(0, true, false, 0.0f, 0);
    EXPECT_FALSE(item_->BeginEquipClip()) << "nothing equipped";
}

// Walks through a hold: it begins with the equip clip if the item has the hold flag and no trigger
// is available, lasts while that clip plays, and gives way to the auxiliary action on the Update
// after the clip has stopped.
TEST_F(ItemModeTest, AHeldItemHoldsAfterItsEquipClipAndThenStartsTheAuxiliaryAction) {
    FileClip(0, ItemMode::kAuxLayer, 1.0f);
    // The auxiliary action takes its clip from the item's id continued with "_aux", and the last
    // step of the hold writes that key into the item's use clip.
    FileClip(1, ContinueNameHash(kItemA, "_aux"), 1.0f);
    item_->Update();
    EXPECT_FALSE(ContactState::IsActive(&item_->auxRequest)) << "nothing held: no auxiliary action";
    Selected()->use.holdFlag = 1;
    HandleRecord trigger;
    character_.handleRecord = &trigger;  // a trigger naming nothing is not available
    ASSERT_TRUE(item_->BeginEquipClip());
    EXPECT_EQ(item_->holdActive, 1);
    // Forces the state so that the next Update meets a clip that is still playing, whatever its
    // length.
    item_->boundPlayerB.state = AnimActionPlayer::kPlaying;  // the equip clip still young
    item_->Update();
    EXPECT_EQ(item_->holdActive, 1);
    AnimActionPlayer::Abort(&item_->boundPlayerB);
    item_->Update();  // no equip clip plays and no equip layer: the hold ends
    EXPECT_EQ(item_->holdActive, 0);
    EXPECT_TRUE(ContactState::IsActive(&item_->auxRequest));
    EXPECT_EQ(Selected()->use.useClip, ContinueNameHash(kItemA, "_aux"));

    // An available trigger lets the item go, and an item without the hold flag never holds.
    WorldEntity aimed;
    trigger.handle = aimed.GetHandle();
    // Both parts are needed for an available trigger: a handle to a living entity and the active
    // flag. The trigger without a handle above did not count as one.
    trigger.targetActive = 1;
    ASSERT_TRUE(HandleRecord::IsAvailable(&trigger));
    item_->BeginEquipClip();
    EXPECT_EQ(item_->holdActive, 0);
    // Clears the pointer to the local trigger and also leaves the missing hold flag as the sole
    // reason for the next result.
    character_.handleRecord = nullptr;
    Selected()->use.holdFlag = 0;
    item_->BeginEquipClip();
    EXPECT_EQ(item_->holdActive, 0);
}

// Three outcomes of an item's use: no clip filed or an unsuitable kind gives false; a filed "_use"
// clip is set as the item's use clip; and a filed use layer is pushed in its place. The set
// counter tells the last two apart, as both return true.
TEST_F(ItemModeTest, TheItemsUseSetsItsUseClipOnlyThroughItsUseInterface) {
    EXPECT_FALSE(item_->BeginItemAction(0, 0, 0)) << "no use clip filed: the use does not take";
    EXPECT_EQ(Selected()->use.useClip, 0u);
    // Reset by hand, so that the check after the next call speaks for the unsuitable kind alone.
    item_->itemActionActive = 0;
    FileClip(0, ContinueNameHash(kItemA, "_use"), 1.0f);
    Selected()->kind = 0;  // not an item carried to use
    EXPECT_FALSE(item_->BeginItemAction(0, 0, 0));
    EXPECT_EQ(item_->itemActionActive, 0);
    Selected()->kind = 4;
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0));
    EXPECT_EQ(item_->itemActionActive, 1);
    EXPECT_EQ(Selected()->use.useClip, ContinueNameHash(kItemA, "_use"));
    EXPECT_EQ(Selected()->use.useClipSets, 1u);

    // With the use layer up, the layer is the use: the clip is not set again.
    FileClip(1, ItemMode::kUseLayer, 1.0f);
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0));
    EXPECT_EQ(Selected()->use.useClipSets, 1u);
    EXPECT_FALSE(item_->BeginAuxAction(0, 0, 0)) << "no auxiliary layer to push";
}

// The component asks the slot-0 selection component to fill a request, evaluates it against its
// value set and offers the result. Just an accepted result replaces the item's own use; with no
// choice, a refusal or a declined request, the use clip is set as usual, so useClipSets goes 1, 1,
// 2, 3.
TEST_F(ItemModeTest, AnAcceptedChoiceOfTheItemSetTakesThePlaceOfTheItemsUse) {
    // The selection component of slot 0 fills and accepts what slot 7 evaluates.
    struct Recording : SelectionComponent {
        // Notes the result and passes it on, because the base class does the counting and the
        // refusing that the test depends on.
        bool AcceptResult(const SelectionResult& result) override {
            accepted = result.selectedAction;
            blend = result.triples[4].value;
            return SelectionComponent::AcceptResult(result);
        }
        uint64_t accepted = 0;
        float blend = 0.0f;
    };
    auto* selection = new Recording;
    ComponentTable::Set(table_, 0, selection);  // the table owns it
    FileClip(0, ContinueNameHash(kItemA, "_use"), 1.0f);
    Selected()->kind = 4;

    // A set that holds something, but no word, to show that the choice goes by the kind of value
    // and not by the set being filled.
    KeyedValueSet::Set(&item_->valueSet, 0xf10a7, 1.0f);  // a float value is no choice
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0)) << "a set without words chooses nothing: the item's own use";
    EXPECT_EQ(selection->requestsFilled, 1u);
    EXPECT_EQ(selection->accepted, 0u);
    EXPECT_EQ(Selected()->use.useClipSets, 1u);

    const CharacterComponent7::ItemSetRecord record{0x5e1ec7};
    item_->OnItemSetChanged(&record);
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0));
    EXPECT_EQ(selection->accepted, 0x5e1ec7u) << "the item set's value is the choice";
    EXPECT_FLOAT_EQ(selection->blend, ItemMode::kDefaultBlendTime);
    EXPECT_EQ(Selected()->use.useClipSets, 1u) << "the choice took the use's place";

    selection->refuses = 1;
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0)) << "a refused choice leaves the item's own use";
    EXPECT_EQ(Selected()->use.useClipSets, 2u);
    selection->refuses = 0;
    selection->declines = 1;
    EXPECT_TRUE(item_->BeginItemAction(0, 0, 0));
    EXPECT_EQ(Selected()->use.useClipSets, 3u) << "a declined request evaluates nothing";
    // One result in all: the refused one is not counted, and the declined request did not get as
    // far as a result.
    EXPECT_EQ(selection->resultsAccepted, 1u);
}

// Two separate controls act on one controller. Update enables or disables it with the equipment
// and leaves it prepared, whereas SetAuxEnabled(false) stops it, which also undoes its
// preparation, so switching on has to prepare it again.
TEST_F(ItemModeTest, TheAuxiliaryControllerFollowsTheEquippedItemAndTheSwitch) {
    AuxController* controller = AuxControllerHost::Get(Entity::GetAuxControllerHost(&character_), 2);
    ASSERT_NE(controller, nullptr);
    item_->Update();
    EXPECT_TRUE(AuxController::IsEnabled(controller));
    EXPECT_EQ(controller->prepared, 1);
    table_->equipment->SetState(0, true, false, 0.0f, 0);
    item_->Update();
    EXPECT_FALSE(AuxController::IsEnabled(controller)) << "nothing equipped";
    EXPECT_EQ(controller->stops, 0u) << "disabled, not stopped";

    ASSERT_TRUE(item_->PlayPoseAction());
    item_->SetAuxEnabled(true);
    // The equipment is still off here: the switch itself does not look at it. Update is what does.
    EXPECT_TRUE(AuxController::IsEnabled(controller));
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->playerB)) << "the plain players stop";
    item_->SetAuxEnabled(false);
    EXPECT_FALSE(AuxController::IsEnabled(controller));
    EXPECT_EQ(controller->stops, 1u);
    EXPECT_EQ(controller->prepared, 0) << "a stop unprepares it";
    item_->SetAuxEnabled(true);
    EXPECT_EQ(controller->prepared, 1) << "switched on again, it is prepared afresh";
    item_->SetAuxEnabled(false);
    // With the wanted flag off, a later switch-on has no effect.
    item_->SetAuxEnabledFlag(false);
    item_->SetAuxEnabled(true);
    EXPECT_FALSE(AuxController::IsEnabled(controller)) << "not while it is not wanted";
    Entity::ForgetAuxControllers(&character_);
}

// An event's time comes from the clip if the clip lists the event, and from a default otherwise.
// LateUpdate compares it with the play time of the graph's active state and reports the event once
// for each action started.
TEST_F(ItemModeTest, TheClipEventsReachTheOwnerOncePerActionAtTheirTime) {
    // The pose clip names event B at 0.1 s; the placed clip names none (the default time).
    AnimClip& pose = clips_[0];
    pose.key = ItemMode::kPoseAction;
    pose.duration = 1.0f;
    pose.events[0] = {ItemMode::kEventBKey, 0.1f};
    pose.eventCount = 1;
    AnimClips::File(&pose);
    AnimGraph* graph = AnimationComponent::GetGraph(animation_);
    graph->blocked = 1;  // the graph holds the actions, so the players keep playing
    AnimState node{ItemMode::kPoseAction, 0.0f, 0, 1.0f};
    node.clipKey = ItemMode::kPoseAction;
    // Stands in for the graph's own state, so that the test can choose the play time exactly.
    graph->activeState = &node;
    ASSERT_TRUE(item_->PlayPoseAction());
    node.playTime = 0.05f;
    item_->LateUpdate();
    EXPECT_EQ(character_.itemEventsB, 0u) << "before its time";
    // Reaching the time is enough: 0.05 is too early, and exactly 0.1 fires.
    node.playTime = 0.1f;
    item_->LateUpdate();
    EXPECT_EQ(character_.itemEventsB, 1u);
    // Index 1 belongs to event B and index 0 to event A; the value is 1 when the default time was
    // used.
    EXPECT_EQ(character_.itemEventDefault[1], 0) << "the clip named its time";
    item_->LateUpdate();
    EXPECT_EQ(character_.itemEventsB, 1u) << "once per action";

    Transform at;
    ASSERT_TRUE(item_->PlayPlacedAction(at, false));
    // The state has to name the placed action now, as its play time is read for the action the
    // graph is in.
    node.nameHash = node.clipKey = ItemMode::kPlacedAction;
    node.playTime = ItemMode::kEventADefaultTime - 0.01f;
    item_->LateUpdate();
    EXPECT_EQ(character_.itemEventsA, 0u);
    node.playTime = ItemMode::kEventADefaultTime;
    item_->LateUpdate();
    EXPECT_EQ(character_.itemEventsA, 1u);
    EXPECT_EQ(character_.itemEventDefault[0], 1) << "a clip without the event: the default time";
    EXPECT_EQ(character_.itemEventsB, 1u) << "the pose action was stopped by the placed one";
    // The node is a local, so the graph drops it before the test ends.
    graph->activeState = nullptr;
}

// The keyed form differs from PlayPoseAction in two ways: it leaves the placed action on player A
// running, and it writes the owner's pose key into the attach record. A pose key of 0 is refused
// and leaves the record unchanged.
TEST_F(ItemModeTest, TheKeyedPoseActionAppliesTheOwnersPoseKeyAndKeepsTheOtherPlayers) {
    AnimationComponent::GetGraph(animation_)->blocked = 1;  // the players keep playing
    Transform at;
    ASSERT_TRUE(item_->PlayPlacedAction(at, false));
    EXPECT_TRUE(item_->PlayPoseActionKeyed());
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerA)) << "the placed action goes on";
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->playerB));
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, ItemMode::kPoseActionKey);
    EXPECT_FALSE(Character::ApplyPoseKey(&character_, 0, 0)) << "key 0 plays nothing";
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, ItemMode::kPoseActionKey);
}

// Without a carrier the request falls through to the character's own layer, and the carried count
// stays 0. The result is false when neither route can start.
TEST_F(ItemModeTest, TheAlternateRequestsTryTheCarrierThenTheirOwnLayer) {
    EXPECT_FALSE(item_->RequestAlternateOn()) << "neither can start";
    FileClip(0, ItemMode::kAlternateOnLayer, 1.0f);
    EXPECT_TRUE(item_->RequestAlternateOn());
    EXPECT_TRUE(ContactState::IsActive(&item_->toggleRequest));
    EXPECT_EQ(item_->carriedRequests, 0u);
    EXPECT_FALSE(item_->RequestAlternateOff());
    // The off request shares toggleRequest with the on request, so after its failed push the
    // earlier on state is gone as well.
    EXPECT_FALSE(ContactState::IsActive(&item_->toggleRequest)) << "a failed push leaves the state empty";
}

// The clip is filed from the start, so the missing parameters are the sole reason for the first
// refusal, and transitionMode must not have been touched by it.
TEST_F(ItemModeTest, ANamedTransitionNeedsOneOfTheClipParameters) {
    FileClip(0, ContinueNameHash(0x5150, "_bound_a"), 0.1f);
    WorldEntity bare;
    AnimationComponent* none = Entity::CreateAnimationComponent(&bare);
    ASSERT_NE(none, nullptr);
    // Borrowed for one call and put back below, before the entity it belongs to is destroyed.
    item_->animation = none;
    EXPECT_FALSE(item_->PlayNamedTransition(0x5150));
    EXPECT_EQ(item_->transitionMode, ItemMode::kNoMode);
    item_->animation = animation_;
    EXPECT_TRUE(item_->PlayNamedTransition(0x5150));
    EXPECT_EQ(item_->boundPlayerA.kind, 3);
    // The animation component was created for a local entity, whose state is dropped while the
    // entity still exists.
    Entity::ForgetState(&bare);
}

// The same selection as with clips, in fewer frames. The first frame drops the mode to 0 and keeps
// the selection pending; the following ones commit it and bring the saved mode 1 back.
TEST_F(ItemModeTest, WithoutTransitionClipsASelectionStillCommitsAndTheModeComesBack) {
    item_->mode = 1;
    EXPECT_TRUE(item_->RequestSelectItem(kItemB));
    Frame();
    EXPECT_EQ(item_->mode, 0) << "no mode-0 clips: the mode drops at once";
    EXPECT_EQ(item_->pendingItemKey, kItemB) << "and the selection waits for it";
    Frames(3);
    EXPECT_EQ(Selected()->id, kItemB);
    EXPECT_EQ(item_->mode, 1);
    EXPECT_TRUE(item_->IsSelectionIdle());
}

// A filed mode layer is enough to start a transition and to keep the component busy, even with no
// clip for either bound player. With neither a layer nor clips, as for mode 0 here, the Begin
// method returns false.
TEST_F(ItemModeTest, AFiledModeLayerCarriesTheTransitionWithoutClips) {
    FileClip(0, ItemMode::kMode1Layer, 0.5f);
    item_->mode = 0;
    EXPECT_TRUE(item_->BeginMode1Transition(false, nullptr));
    EXPECT_EQ(item_->modeRequest.key, ItemMode::kMode1Layer);
    EXPECT_FALSE(AnimActionPlayer::IsPlaying(&item_->boundPlayerA)) << "the layer plays instead of the clips";
    EXPECT_TRUE(item_->IsBusy());
    EXPECT_FALSE(item_->BeginMode0Transition(false, nullptr)) << "mode 0 has neither layer nor clips";
}

// Files the item definition the JSON text gives under the key "def" + n.
void FileDefinition(int32_t n, const char* json) {
    // Starts as a valid string, since it is streamed into the failure message.
    const char* why = "";
    // The key is the hash of "def" and the number, and a test that refers to a definition by key
    // must build the same text, as "def2" is used for the character's kind.
    EXPECT_TRUE(FileItemDefinition(HashName64("def" + std::to_string(n)), json, &why)) << why;
}

// Globals, because the listeners are plain functions registered with a null context. SetUp zeroes
// the two counts; the flag holds what the latest in-hand message said, so read it after checking
// that one arrived.
int g_inHandNotices = 0;
bool g_inHandAtOnce = false;
int g_modeKeyNotices = 0;
void HearInHand(void*, NamedMessage* message) {
    ++g_inHandNotices;
    // The first argument tells whether the item got into the hand at once, as opposed to blending
    // there.
    g_inHandAtOnce = EventArg::GetBool(message->Arg(0), false);
}
void HearModeKey(void*, NamedMessage*) {
    ++g_modeKeyNotices;
}

constexpr uint64_t kPutAwayPreset = 0x5334ec1c906cc4ba;  // the preset of item types 2 and 3
constexpr uint64_t kHandPreset = 0x4a4e;

// Item A is of type 2 and follows the modes' keys; the character's preset set holds the
// put-away point (entry 0) and the hand point (entry 1).
class ItemPresetTest : public ItemModeTest {
protected:
    // The base SetUp comes first, as the character's parts must exist before its preset set and
    // hand key are given.
    void SetUp() override {
        ItemModeTest::SetUp();
        FileDefinition(0, R"({"itemId": "0xa1", "type": 2, "modeKey": true, "name": "lamp"})");
        // The order of these two calls fixes the entry numbers, and the tests compare presetIndex
        // with them: 0 for put away, 1 for in hand.
        ParameterSet::Set(&presets_, kPutAwayPreset, Vec4{}, Vec4{});
        ParameterSet::Set(&presets_, kHandPreset, Vec4{}, Vec4{});
        Entity::SetPointParameterSet(&character_, &presets_);
        character_.handKey = kHandPreset;
        RegisterNamedMessageListener(ItemMode::kItemInHandMessage, &HearInHand, nullptr);
        RegisterNamedMessageListener(ItemMode::kItemModeKeyMessage, &HearModeKey, nullptr);
        g_inHandNotices = g_modeKeyNotices = 0;
    }
    // The listeners and definitions are registered globally and would reach into later tests if
    // left. The preset set is a member of this fixture, so the character is detached from it
    // before the base teardown.
    void TearDown() override {
        UnregisterNamedMessageListener(ItemMode::kItemInHandMessage, &HearInHand, nullptr);
        UnregisterNamedMessageListener(ItemMode::kItemModeKeyMessage, &HearModeKey, nullptr);
        Entity::SetPointParameterSet(&character_, nullptr);
        ItemRecords::Reset();
        ItemModeTest::TearDown();
    }
    // Fetched by position and not by selection, so it stays item A after another item is selected.
    InventoryItem* ItemA() const { return Inventory::GetItem(character_.inventory, 0); }

    ParameterSet presets_{};
};

// Follows the item through both modes. A preset is applied when the item is not at it yet or when
// force, the last argument, is true; reaching the hand sends a message, and being put away does
// not. The blend time passes through to the item: 0.5 given, 0.5 stored.
TEST_F(ItemPresetTest, EachModeMovesTheItemToItsPresetOnceAndModeOneTellsOfIt) {
    item_->SetMode(1, false, false, 0.0f, true);
    EXPECT_EQ(ItemA()->presetIndex, 1) << "in hand";
    EXPECT_EQ(ItemA()->presetKey, kHandPreset);
    EXPECT_FLOAT_EQ(ItemA()->presetBlend, 0.0f);
    EXPECT_EQ(g_inHandNotices, 1);
    EXPECT_TRUE(g_inHandAtOnce) << "kept and not blended";
    EXPECT_EQ(g_modeKeyNotices, 1);

    item_->SetMode(0, false, false, 0.5f, false);
    EXPECT_EQ(ItemA()->presetIndex, 0) << "put away by its type's preset";
    EXPECT_FLOAT_EQ(ItemA()->presetBlend, 0.5f);
    EXPECT_EQ(ItemA()->animationKey, ItemMode::kItemKeyInactive);
    // Counting applications tells a skipped preset from one applied again with the same values.
    const uint32_t applied = ItemA()->presetApplications;
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, false);
    EXPECT_EQ(ItemA()->presetApplications, applied) << "the preset is current already";
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, true);
    EXPECT_EQ(ItemA()->presetApplications, applied + 1) << "force applies it again";

    item_->NotifyItemChange(ItemA(), 1, false, 0.5f, false);
    EXPECT_FLOAT_EQ(ItemA()->presetBlend, 0.5f) << "a blend above the threshold blends in";
    EXPECT_FALSE(g_inHandAtOnce);
    EXPECT_EQ(g_inHandNotices, 2);

    // A hand point the set does not hold leaves the item put away and tells nobody.
    character_.handKey = 0x777;
    // Puts the item away first, since it was left in the hand above and the failed move could not
    // be seen otherwise.
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, false);
    item_->NotifyItemChange(ItemA(), 1, false, 0.0f, false);
    EXPECT_EQ(ItemA()->presetIndex, 0);
    EXPECT_EQ(g_inHandNotices, 2);
}

// Force skips the test for being at the preset already, but not the need for an item, a preset set
// and a preset for the mode. The calls take these away in turn, and the application count must
// stand still.
TEST_F(ItemPresetTest, ForcingNeedsAnItemAPresetSetAndAPresetOfTheMode) {
    item_->NotifyItemChange(nullptr, 1, false, 0.0f, true);  // nothing to move
    ItemA()->animationKey = ItemMode::kItemKeyActive;
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, false);
    EXPECT_EQ(ItemA()->animationKey, ItemMode::kItemKeyInactive) << "a mode-key item takes the mode-0 key";

    const uint32_t applied = ItemA()->presetApplications;
    Entity::SetPointParameterSet(&character_, nullptr);
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, true);
    EXPECT_EQ(ItemA()->presetApplications, applied) << "no preset set";
    Entity::SetPointParameterSet(&character_, &presets_);
    ItemRecords::Reset();
    FileDefinition(3, R"({"itemId": "0xa1", "type": 4})");
    item_->NotifyItemChange(ItemA(), 0, false, 0.0f, true);
    EXPECT_EQ(ItemA()->presetApplications, applied) << "type 4 has no preset";

    // Mode 1 takes its preset from the hand key and not from the item's type, so an item of type 4
    // can be put in hand though it has no put-away preset.
    item_->NotifyItemChange(ItemA(), 1, false, 0.0f, true);
    EXPECT_EQ(ItemA()->presetApplications, applied + 1);
    EXPECT_EQ(ItemA()->presetRecord.a, 0u);
    EXPECT_FLOAT_EQ(ItemA()->presetRecord.offset[3], ItemMode::kPresetVector.w);
}

// Compares the item's presetIndex with the entry the mode would use. A mode without a preset
// counts as current, so that callers do not keep trying to move the item: a hand key of 0 makes
// mode 1 true even for an item at entry 0.
TEST_F(ItemPresetTest, APresetIsCurrentWhenTheItemSitsByItOrTheModeHasNone) {
    const struct {
        uint8_t sitsAt;
        uint64_t handKey;
        bool mode0;
        bool mode1;
    } cases[] = {
        {0, kHandPreset, true, false},
        {1, kHandPreset, false, true},
        {InventoryItem::kNoPreset, kHandPreset, false, false},
        {0, 0, true, true},  // no hand preset: mode 1 has none to be at
    };
    for (const auto& k : cases) {
        ItemA()->presetIndex = k.sitsAt;
        character_.handKey = k.handKey;
        // The cast prints the index as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(item_->IsItemPresetCurrent(ItemA(), 0), k.mode0) << int(k.sitsAt) << " " << k.handKey;
        EXPECT_EQ(item_->IsItemPresetCurrent(ItemA(), 1), k.mode1) << int(k.sitsAt) << " " << k.handKey;
        EXPECT_TRUE(item_->IsItemPresetCurrent(ItemA(), 2));
    }
    Entity::SetPointParameterSet(&character_, nullptr);
    EXPECT_TRUE(item_->IsItemPresetCurrent(ItemA(), 1)) << "no preset set: nothing to be at";
}

// Two routes to the same rule, that a selection ending in mode 1 leaves the new item in hand:
// first a whole request from start to end, then just the last step.
TEST_F(ItemPresetTest, ACommittedSelectionPutsTheNewItemInHandWhenItIsNotThereYet) {
    FileDefinition(1, R"({"itemId": "0xb2", "type": 2})");
    item_->mode = 1;
    ASSERT_TRUE(item_->RequestSelectItem(kItemB));
    Frames(3);
    EXPECT_EQ(Selected()->id, kItemB);
    ASSERT_EQ(item_->mode, 1);
    EXPECT_EQ(Selected()->presetIndex, 1) << "the mode comes back with the item in hand";

    // A mode-1 selection committed while the item sits elsewhere forces it into the hand.
    Selected()->presetIndex = 0;
    // These four fields together describe a committed selection awaiting its final step, with the
    // item selected already and mode 1 to return to. One frame must finish it and move the item
    // from entry 0 to entry 1.
    item_->pendingItemKey = kItemB;
    item_->pendingSlotId = Inventory::GetSelectedId(character_.inventory);
    item_->pendingSavedMode = 1;
    item_->committed = 1;
    Frame();
    EXPECT_EQ(Selected()->presetIndex, 1);
    EXPECT_TRUE(item_->IsSelectionIdle());
}

// For an item with a definition, the hash of its name takes the place of its id as the base of the
// clip key. The id is passed in, and the clip filed under "lamp" continued with "_bound_b" is
// found. The name also goes into the body variant's text.
TEST_F(ItemPresetTest, ANamedItemsTransitionsAndBodyVariantGoByItsName) {
    FileClip(0, ContinueNameHash(HashName64("lamp"), "_bound_b"), 0.1f);
    EXPECT_TRUE(item_->PlayNamedTransition(kItemA)) << "filed under the item's name";
    EXPECT_TRUE(AnimActionPlayer::IsPlaying(&item_->boundPlayerB));

    item_->SetBodyFlagForItem();
    char text[128];
    std::snprintf(text, sizeof(text), ItemMode::kBodyFlagFormat, character_.GetNameText(), "lamp");
    EXPECT_EQ(VariantChannel::GetVariant(&character_), HashName64(text));
    VariantChannel::Forget(&character_);
}

// The pose is applied when three things hold: notify is set, the character's kind has a
// definition, and the character has no pose override. Each of the first three calls lacks one of
// them and still plays the placed action; the last has them all and stores the definition's item
// id, 0x5e5e, as the pose key.
TEST_F(ItemPresetTest, ANotifyingPlacedActionPlaysThePoseTheCharactersKindDefinitionNames) {
    FileDefinition(2, R"({"itemId": "0x5e5e"})");
    Entity::GetAttachRecord(&character_)->poseKey = 0;
    Transform at;
    ASSERT_TRUE(item_->PlayPlacedAction(at, true));
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, 0u) << "no definition for the kind: no pose";
    character_.typeRef.key = HashName64("def2");
    ASSERT_TRUE(item_->PlayPlacedAction(at, false));
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, 0u) << "without notify";
    character_.poseOverride = 1;
    ASSERT_TRUE(item_->PlayPlacedAction(at, true));
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, 0u) << "the character's own pose stays";
    character_.poseOverride = 0;
    ASSERT_TRUE(item_->PlayPlacedAction(at, true));
    EXPECT_EQ(Entity::GetAttachRecord(&character_)->poseKey, 0x5e5eu);
    EXPECT_TRUE(item_->IsPlacedActionPlaying());
}

// An item being swapped in, named by swapSlotId, goes before the alternative; the alternative is
// asked for just when the first argument is not 0. The base component has none to offer and
// returns null.
TEST_F(ItemModeTest, TheSwapItemIsTheOneBeingSwappedInElseTheAlternativeWhenAskedFor) {
    struct Alternative : ItemMode {
        InventoryItem* GetAlternativeItem(int32_t, int32_t, int32_t) const override { return item; }
        InventoryItem* item = nullptr;
    };
    Alternative alternative;
    alternative.item = Selected();
    alternative.Start(&character_, 0);
    EXPECT_EQ(alternative.GetSwapItemOr(0, 0, 0), nullptr);
    EXPECT_EQ(alternative.GetSwapItemOr(1, 0, 0), Selected());
    // Position 1 is item B, so a result of B here cannot come from the alternative, which is item
    // A.
    alternative.swapSlotId = Inventory::GetSlotId(character_.inventory, 1);
    EXPECT_EQ(alternative.GetSwapItemOr(1, 0, 0)->id, kItemB);
    EXPECT_EQ(item_->GetSwapItemOr(1, 0, 0), nullptr) << "the component itself offers no alternative";
}

// Two rounds with the same clip filed. In the first the definition gives "rope" as the second
// name, the clip is not found, and the item goes by way of mode 0. In the second it is the first
// name, and one named transition covers the swap.
TEST_F(ItemPresetTest, FromModeOneASelectionSwapsThroughTheNewItemsNamedTransition) {
    FileDefinition(1, R"({"itemId": "0xb2", "secondName": "rope"})");
    FileClip(1, ContinueNameHash(HashName64("rope"), "_bound_a"), 0.1f);
    item_->mode = 1;
    ASSERT_TRUE(item_->RequestSelectItem(kItemB));
    Frame();
    EXPECT_EQ(item_->mode, 0) << "only the first name names transitions: none for rope, so mode 0 at once";
    EXPECT_EQ(item_->swapItemKey, 0u);

    // Clears all definitions, item A's included, before the same key is filed with the name in the
    // other field.
    ItemRecords::Reset();
    FileDefinition(1, R"({"itemId": "0xb2", "name": "rope"})");
    // Clears what the first round left of its transition, and mode 1 is set by hand again, so that
    // both rounds start alike.
    item_->ResetTransition(true);
    item_->mode = 1;
    ASSERT_TRUE(item_->RequestSelectItem(kItemB));
    Frame();
    EXPECT_EQ(item_->transitionMode, 1) << "the named transition plays";
    EXPECT_EQ(item_->swapItemKey, kItemB);
    EXPECT_TRUE(item_->IsCommitted());
    // One second, against a clip of 0.1 s. The swap key is set for as long as the transition lasts
    // and is back to 0 once item B is selected.
    Frames(30);
    EXPECT_EQ(Selected()->id, kItemB) << "swapped once the transition is done";
    EXPECT_EQ(item_->swapItemKey, 0u);
}

}  // namespace
