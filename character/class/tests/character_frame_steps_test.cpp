/*
 * Drives a character through the steps of a frame one at a time: the frame step with its phase
 * two, the world step, the post-world, physics, pose and snapshot steps, and the update of its
 * owned objects. Each step writes stamps, countdowns and flags on the character or passes work to
 * a component it points at, and the tests read those back. Time stands still unless a test moves
 * the fixture's clock, so a stamp equal to now means it was written. Many of the components are
 * locals of a test, so the character's pointers to them are cleared before they go. Move states,
 * team relations, the stimulus ring and the run totals are shared by the whole program, so tests
 * restore them, clear them or compare differences.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/limb_ik.h"
#include "behaviour/module37.h"
#include "behaviour/modules/behaviour_module42.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/actors/component_table.h"
#include "engine/actors/selected_record.h"
#include "engine/animation/animation.h"
#include "engine/animation/character_pose.h"
#include "engine/core/assert.h"
#include "engine/core/game_time.h"
#include "engine/data/named_records.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/state_block.h"
#include "engine/world/world.h"
#include "entities/types/limb_controller_set.h"
#include "events/event_run_counts.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/variant_selector.h"
#include "navigation/timed_status.h"
#include "options/target_eval_record.h"
#include "tasks/data_record_registry.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

constexpr uint64_t kHandleReplacedMessage = 0x3699ada164a15705;

// Records which of its phase-two steps ran, in order.
class StepCharacter : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    void OnBlockedStepA() override { steps += "A"; }
    void OnBlockedStepB() override { steps += "B"; }
    void PhaseTwoWork() override { steps += "M"; }
    WorldEntity* GetFallbackTrackedEntity() const override { return tracked; }
    SelectedRecord* GetSelectedRecord() const override { return selected; }
    bool ActionGate() const override { return gated; }

    SelectedRecord* selected = nullptr;
    bool blocked = false;
    bool gated = false;
    std::string steps;
    WorldEntity* tracked = nullptr;
};

class FrameStepsTest : public ::testing::Test {
protected:
    // A time well away from zero, so that a stamp just written cannot be mistaken for one left at
    // zero.
    void SetUp() override {
        clock_.now = GameTime{1000} << 32;
        c_.clock = &clock_;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    StepCharacter c_;
};

TEST_F(FrameStepsTest, PhaseTwoRunsTheBlockedStepsOrTheMovementStepOnlyForAnActiveCharacter) {
    const struct {
        const char* name;
        bool active;
        bool blocked;
        const char* steps;
    } cases[] = {
        {"inactive", false, false, ""},
        {"inactive blocked", false, true, ""},
        {"active", true, false, "M"},
        {"active blocked", true, true, "AB"},
    };
    // The active flag decides whether phase two does anything, and being blocked then picks
    // between the two blocked steps, A before B, and the movement step.
    for (const auto& k : cases) {
        c_.steps.clear();
        c_.flags = k.active ? Character::kFrameActiveFlag : 0;
        c_.blocked = k.blocked;
        // Starting at 1, the first frame step takes the countdown to 0 and the second must not
        // take it to -1.
        c_.HoldOffFrames = 1;
        c_.frameFlags = 0;
        Character::FrameStep(&c_);
        EXPECT_EQ(c_.steps, k.steps) << k.name;
        EXPECT_EQ(c_.HoldOffFrames, 0) << k.name << ": the countdown runs for every character";
        EXPECT_EQ(c_.frameFlags & Character::kFrameStepRan, Character::kFrameStepRan) << k.name;
        // This call adds to the recorded steps again, which is why they were compared before it
        // and are cleared at the start of each row.
        Character::FrameStep(&c_);
        EXPECT_EQ(c_.HoldOffFrames, 0) << k.name << ": the countdown stops at 0";
    }
}

TEST_F(FrameStepsTest, AnEngineHeldCharacterOnlyClearsItsKeyFilterAndCountsItsFirstCountdown) {
    Character tracked;  // a still character the physics step would stamp
    c_.tracked = &tracked;
    // The held state comes first and the free state second, with the same starting values, so the
    // two rows differ only in the engine state.
    for (const uint8_t state : {uint8_t{WorldEntity::kEngineStateHeld}, uint8_t{0}}) {
        const bool held = state == WorldEntity::kEngineStateHeld;
        c_.engineState = state;
        c_.excludedRecordCount = 3;
        c_.exclusiveRecord = 7;
        c_.stepCountdown = 2;
        c_.holdSteps = 2;
        c_.idleStamp = kNeverTime;
        c_.trackedStillStamp = kNeverTime;
        c_.PostWorldStep();
        c_.PhysicsStep();
        // Clearing the key filter and counting down stepCountdown happen in both rows. The hold
        // steps, the idle stamp and the tracked character's still stamp move only when the
        // character is not held.
        EXPECT_EQ(c_.excludedRecordCount, 0);
        EXPECT_EQ(c_.exclusiveRecord, 0u);
        EXPECT_EQ(c_.stepCountdown, 1);
        EXPECT_EQ(c_.holdSteps, held ? 2 : 1) << int(state);
        EXPECT_EQ(c_.idleStamp, held ? kNeverTime : clock_.now)
            << int(state) << ": a standing character is idle";
        EXPECT_EQ(c_.trackedStillStamp, held ? kNeverTime : clock_.now) << int(state);
    }
}

TEST_F(FrameStepsTest, HoldStepsAndTheStepCountdownFallToZeroAndStay) {
    // Arming sets the count to 2, as the first physics step leaves 1. Each further step takes one
    // off until 0, where it stays.
    Character::ArmHoldSteps(&c_);
    // This countdown reaches 0 on the first step and has to hold there through the other three.
    c_.stepCountdown = 1;
    const int32_t expected[] = {1, 0, 0, 0};
    for (const int32_t holdSteps : expected) {
        c_.PhysicsStep();
        EXPECT_EQ(c_.holdSteps, holdSteps);
        EXPECT_EQ(c_.stepCountdown, 0);
    }
}

TEST_F(FrameStepsTest, TheLimbSolverTakesTheCharactersTargetsInThePoseStepAndSettlesThemLate) {
    const Vec4 target{1.0f, 2.0f, 3.0f, 1.0f};
    const struct {
        const char* name;
        uint8_t flags;
        bool gated;
        bool taken;
        bool settled;
    } cases[] = {
        {"free", 0, false, true, true},
        {"bit 7 alone does not reduce", 0x80, false, true, true},
        {"reduced", 0x40, false, false, false},
        {"pose held by an action", 0, true, false, false},
    };
    // Bit 6 of the flags or an action that holds the pose keeps the targets from the solver, both
    // in the pose step and later in the physics step. Bit 7 alone changes nothing.
    for (const auto& k : cases) {
        // A new solver for each row, so that an expected 0 cannot be hidden or faked by targets of
        // the row before.
        LimbIKSolver solver;
        c_.limbIk = &solver;
        c_.flags = k.flags;
        c_.gated = k.gated;
        c_.limbTarget = target;
        c_.limbTargetMask = 5;
        // All bits start set. When the targets are handed over bit 2 is cleared, so 0xff becomes
        // 0xfb; when they are held back the byte is unchanged.
        c_.poseFlags = 0xff;
        c_.PoseStep();
        // Only targets handed over end the limbs' wait; the byte's other bits stay.
        EXPECT_EQ(c_.poseFlags, k.taken ? 0xfb : 0xff) << k.name;
        EXPECT_EQ(solver.targets.mask, k.taken ? 5 : 0) << k.name;
        EXPECT_EQ(solver.targets.target.y, k.taken ? 2.0f : 0.0f) << k.name;
        // The physics step runs after the pose step and copies the targets to the settled ones, so
        // the order of the two calls matters here.
        c_.PhysicsStep();
        EXPECT_EQ(solver.settled.mask, k.settled ? 5 : 0) << k.name;
        EXPECT_EQ(solver.settled.target.z, k.settled ? 3.0f : 0.0f) << k.name;
        // The solver ends with this turn of the loop, so the character must not keep its address.
        c_.limbIk = nullptr;
    }
    // Both steps must also run for a character that has no solver.
    c_.PoseStep();
    c_.PhysicsStep();
}

// Two arms of three bones, one on each side, each bone 0.2 m below the last.
SkeletonSetup TwoArmedSetup() {
    SkeletonSetup setup;
    setup.boneCount = 6;
    for (int8_t i = 0; i < 6; ++i) {
        setup.names[i] = 0xa0 + i;
        // Bones 0 and 3 start a chain and have no parent; each other bone hangs from the one
        // before it.
        const bool first = i % 3 == 0;
        setup.parents[i] = first ? -1 : static_cast<int8_t>(i - 1);
        const float side = i < 3 ? 0.3f : -0.3f;
        // A root's rest position is relative to the character, while the bones below it are
        // relative to their parent. The heights are therefore 1.4, 1.2 and 1.0.
        setup.rest[i].position = first ? Vec4{side, 1.4f, 0.0f, 1.0f} : Vec4{0.0f, -0.2f, 0.0f, 1.0f};
    }
    setup.limbCount = 2;
    for (int8_t chain = 0; chain < 2; ++chain) {
        // The first chain is made of bones 0, 1 and 2, the second of bones 3, 4 and 5.
        setup.limbRoots[chain] = static_cast<int8_t>(3 * chain);
        setup.limbMiddles[chain] = static_cast<int8_t>(3 * chain + 1);
        setup.limbEnds[chain] = static_cast<int8_t>(3 * chain + 2);
    }
    return setup;
}

TEST_F(FrameStepsTest, ThePoseStepPlacesTheSkeletonWhereTheCharacterIsAndUpdatesItsLimbControllers) {
    const SkeletonSetup setup = TwoArmedSetup();
    CharacterPose* pose = CharacterPose::CreateFromSetup(&c_, &setup);
    ASSERT_NE(pose, nullptr);
    c_.pose = pose;
    LimbControllerSet* limbs = LimbControllerSet::Create(&c_);
    ASSERT_NE(limbs, nullptr);
    c_.limbControllers = limbs;
    // The limb counts cover the whole run, so they start from zero here and the single pose step
    // below gives exactly one update.
    ResetLimbCounts();

    c_.transform.position = Vec4{5.0f, 0.0f, -2.0f, 1.0f};
    c_.PoseStep();
    const Vec4 hand = pose->bones[2].position;  // the hand follows the character
    // The first hand rests at x = 0.3 and at height 1.4 - 0.2 - 0.2 = 1.0. Adding the character's
    // position (5, 0, -2) gives (5.3, 1.0, -2).
    EXPECT_NEAR(hand.x, 5.3f, 1e-5f);
    EXPECT_NEAR(hand.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hand.z, -2.0f, 1e-5f);
    EXPECT_EQ(GetLimbCounts().updates, 1u);

    // Both objects were made by this test, so each is taken off the character before it is
    // destroyed. The limb controllers go first and the pose after them.
    c_.limbControllers = nullptr;
    LimbControllerSet::Destroy(limbs);
    c_.pose = nullptr;
    CharacterPose::Destroy(pose, &c_);
    ResetLimbCounts();
}

TEST_F(FrameStepsTest, TheWorldStepRecordsBlockedOrSelectedAndStampsAnUnselectedCharacter) {
    c_.blocked = true;
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.blockedOrSelected, 1);
    // A blocked character without a selected record still gets the stamp: being blocked sets
    // blockedOrSelected but does not make it selected.
    EXPECT_EQ(c_.unselectedStamp, clock_.now);

    c_.blocked = false;
    // The frame number has not changed, yet blockedOrSelected is written again. Only the
    // world-step record and the unselected stamp are limited to once a frame.
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.blockedOrSelected, 0);
}

// The world-step record is taken once a frame: a second world step in the same frame leaves
// the record and the unselected stamp alone, and a selected character's refresh keeps its stamp.
TEST_F(FrameStepsTest, TheWorldStepRecordIsTakenOnceAFrameAndRestampsOnlyAnUnselectedCharacter) {
    clock_.frame = 5;
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.worldStepRecord.frame, 5u);
    EXPECT_EQ(c_.worldStepRecord.taken, 1);
    const GameTime first = clock_.now;
    EXPECT_EQ(c_.unselectedStamp, first);

    // Time moves on but the frame number does not, so a stamp written a second time would show.
    clock_.now += GameTime{1} << 32;
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.unselectedStamp, first) << "the same frame";
    clock_.frame = 6;
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.unselectedStamp, clock_.now);
    EXPECT_EQ(c_.worldStepRecord.frame, 6u);

    SelectedRecord selected;
    // The record of frame 7 is taken as usual, but the stamp must keep the time of frame 6,
    // because the character now has a selected record.
    c_.selected = &selected;
    clock_.frame = 7;
    clock_.now += GameTime{1} << 32;
    Character::WorldStep(&c_);
    EXPECT_EQ(c_.worldStepRecord.frame, 7u) << "refreshed";
    EXPECT_NE(c_.unselectedStamp, clock_.now) << "but a selected character keeps its stamp";
    EXPECT_EQ(c_.blockedOrSelected, 1);
    c_.selected = nullptr;
}

// The owned objects' update runs the engine's own step and fills one state block for the
// engine each call, and steps the module object the character's type reference drives; a
// character without one has none to step.
TEST_F(FrameStepsTest, TheOwnedObjectsUpdateStepsTheTypesModuleObject) {
    // The count of fills belongs to the whole run, so only its difference means anything, while
    // ownedObjectSteps starts at zero with the character.
    const uint64_t fills = StateBlocks::Fills();
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(c_.ownedObjectSteps, 1u);
    EXPECT_EQ(StateBlocks::Fills(), fills + 1);
    Module37 module;
    c_.typeRef.drivenModule = &module;
    c_.UpdateOwnedObjects(0, 0, 0);
    // The module is stepped once per call from the moment it is set. The first update ran before
    // that, so the count is 2 and not 3.
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(module.steps, 2u);
    // Copying a type reference copies the pointer only, so the copy does not get a module object
    // of its own.
    CharacterTypeRef copied = c_.typeRef;
    EXPECT_EQ(copied.drivenModule, &module) << "a copy drives the same object";
    c_.typeRef.drivenModule = nullptr;
}

TEST_F(FrameStepsTest,
       ACharacterIsIdleUnlessItsLocomotionPreparesOrMakesAMoveAndThePostWorldStepStampsWhich) {
    const struct {
        int32_t state;
        bool idle;
    } cases[] = {
        {Locomotion::kIdle, true},    {Locomotion::kPreparing, false}, {Locomotion::kMoving, false},
        {Locomotion::kStopped, true}, {Locomotion::kFailed, true},
    };
    // A character that Locomotion has no move for counts as idle.
    EXPECT_TRUE(c_.IsIdle()) << "never asked to move";
    for (const auto& k : cases) {
        Locomotion::SetMoveState(&c_, k.state);
        // Both stamps are wiped for each row, so exactly one of them may hold the current time
        // afterwards: the idle one or the activity one.
        c_.idleStamp = c_.activityStamp = kNeverTime;
        c_.PostWorldStep();
        EXPECT_EQ(c_.IsIdle(), k.idle) << "state " << k.state;
        EXPECT_EQ(c_.idleStamp, k.idle ? clock_.now : kNeverTime) << "state " << k.state;
        EXPECT_EQ(c_.activityStamp, k.idle ? kNeverTime : clock_.now) << "state " << k.state;
    }
    // Move states are kept by Locomotion and not by the character, so the entry is dropped before
    // the character is destroyed.
    Locomotion::Forget(&c_);
}

// An idle character sees through the open request of the character it tracks when the request
// names an ally of it: the request reports back. Held, done, naming no one or naming a
// character of another side, it stays as it was.
TEST_F(FrameStepsTest, AnIdleCharacterCompletesTheTrackedCharactersOpenRequestNamingItsAlly) {
    Character tracked;
    Character ally;
    ally.team = 6;
    c_.team = 5;
    // Teams 5 and 6 become allies for this test only; the relation is taken back at the end
    // because the table is shared. Team 7 in the rows below has no such relation.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 6, true);
    tracked.requestSlot = CreateRequestHolder<ActionRequestHolder>(tracked.GetHandle());
    ASSERT_NE(tracked.requestSlot, nullptr);
    c_.tracked = &tracked;
    const struct {
        const char* name;
        bool names;
        bool done;
        uint8_t allyTeam;
        bool moving;
        bool completed;
        bool raised;
    } cases[] = {
        {"open, naming an ally", true, false, 6, false, true, true},
        {"already done", true, true, 6, false, true, false},
        {"naming no one", false, false, 6, false, false, false},
        {"naming another side", true, false, 7, false, false, false},
        {"the character moves", true, false, 6, true, false, false},
    };
    // A request counts as seen through when it is open, names an ally and the watching character
    // stands idle. The row that is already done stays done but raises no event, which shows that
    // the report is sent only on the change.
    for (const auto& k : cases) {
        TypedPayload3419 request;
        TypedPayload3419::Construct(&request, k.names ? ally.GetHandle() : EntityHandle{}, nullptr, 0, 0, 0);
        RequestHolder::Assign(tracked.requestSlot, &request);
        *tracked.requestSlot->Done() = k.done ? 1 : 0;
        ally.team = k.allyTeam;
        Locomotion::SetMoveState(&c_, k.moving ? Locomotion::kMoving : Locomotion::kIdle);
        // The totals add up over the whole run, so each row compares its own difference.
        const uint64_t raisedBefore = GetEventRunTotals().raised;
        c_.PostWorldStep();
        EXPECT_EQ(RequestHolder::IsDone(tracked.requestSlot), k.completed) << k.name;
        EXPECT_EQ(GetEventRunTotals().raised - raisedBefore, k.raised ? 1u : 0u) << k.name;
    }
    RequestHolder::Clear(tracked.requestSlot);
    *tracked.requestSlot->Done() = 0;
    c_.PostWorldStep();
    EXPECT_FALSE(RequestHolder::IsDone(tracked.requestSlot)) << "an empty holder";
    Locomotion::Forget(&c_);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 5, 6, false);
    // The holder was created for this test and is destroyed by it, after which the tracked
    // character must no longer point at it.
    DestroyRequestHolder(tracked.requestSlot);
    tracked.requestSlot = nullptr;
}

// Every post-world step sounds the character's presence; only a moving character adds the
// stimulus of how it moves: gait 0 stepping, 1 and 2 striding, mode 3 (no gait) its own, any
// other mode none. A character that stopped is not moving.
TEST_F(FrameStepsTest, ACharacterSoundsItsPresenceAndWhileItMovesItsGait) {
    constexpr uint64_t kPresence = 0x77e7756cd557b406;
    constexpr uint64_t kStepping = 0x8b00800e662a0942;
    constexpr uint64_t kStriding = 0x88be5f88a9a76320;
    constexpr uint64_t kGaitless = 0xbbbb167d6c2b5cd;
    struct Walking : StepCharacter {
        int32_t GetLocomotionMode() const override { return gait; }
        int32_t gait = 0;
    } c;
    c.clock = &clock_;
    const struct {
        int32_t state;
        int32_t gait;
        uint64_t movement;  // 0: none
    } cases[] = {
        {Locomotion::kIdle, 0, 0},           {Locomotion::kPreparing, 0, 0},
        {Locomotion::kStopped, 3, 0},        {Locomotion::kFailed, 1, 0},
        {Locomotion::kMoving, 0, kStepping}, {Locomotion::kMoving, 1, kStriding},
        {Locomotion::kMoving, 2, kStriding}, {Locomotion::kMoving, 3, kGaitless},
        {Locomotion::kMoving, 4, 0},
    };
    StimulusRing* ring = GetStimulusRing();
    // The idle, preparing, stopped and failed rows give only the presence, whatever their gait.
    // Among the moving rows, gaits 1 and 2 share a stimulus and mode 4 has none.
    for (const auto& k : cases) {
        // The ring is shared, so it is emptied before each row to leave only what this one step
        // posts.
        StimulusRing::Clear(ring);
        Locomotion::SetMoveState(&c, k.state);
        c.gait = k.gait;
        c.PostWorldStep();
        std::vector<uint64_t> posted;
        // The oldest record is at ReadIndex and the index wraps at the capacity. With a capacity
        // of 8 and a ReadIndex of 7, the second record would be at (7 + 1) % 8 = 0.
        for (int32_t i = 0; i < ring->Count; ++i)
            posted.push_back(ring->records[(ring->ReadIndex + i) % ring->Capacity].type);
        // The order counts as well: the presence is posted first and the movement after it.
        std::vector<uint64_t> expected{kPresence};
        if (k.movement != 0) expected.push_back(k.movement);
        EXPECT_EQ(posted, expected) << "state " << k.state << " gait " << k.gait;
    }
    Locomotion::Forget(&c);
    StimulusRing::Clear(ring);
}

TEST_F(FrameStepsTest, ACharacterBelowTheFallLimitIsNamedAndLeavesTheWorld) {
    // Requests left by earlier tests are cleared away, so that the counts below start from zero.
    Entity::FlushRemovalRequests();
    {
        // The character lives only in this block, so that it is gone when the removal requests are
        // carried out.
        StepCharacter c;
        c.clock = &clock_;
        // Exactly at the limit the character stays; only a height below it asks for removal.
        c.transform.position = {0.0f, CharacterBase::kFallLimit, 0.0f, 1.0f};
        c.PostWorldStep();
        EXPECT_EQ(Entity::PendingRemovalCount(), 0u) << "at the limit it is still in the level";
        c.transform.position.y = CharacterBase::kFallLimit - 1.0f;
        c.PostWorldStep();
        c.PostWorldStep();
        EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "one request, however many frames it falls";
    }
    // The character was destroyed before the removal: the request finds nothing to destroy.
    EXPECT_EQ(Entity::FlushRemovalRequests(), 0);
}

TEST_F(FrameStepsTest, ThePostWorldStepWritesTheCharactersSpeedIntoTheFirstPoseRecord) {
    struct Moving : StepCharacter {
        Vec4* GetVelocity(Vec4* out) const override {
            *out = {3.0f, 0.0f, 4.0f, 0.0f};
            return out;
        }
    } c;
    c.clock = &clock_;
    // The step must pass over the missing component; it is created only afterwards.
    c.PostWorldStep();  // without an animation component there is no record to write
    Entity::CreateAnimationComponent(&c);
    c.PostWorldStep();
    EXPECT_FLOAT_EQ(AnimationComponent::GetPoseRecord(Entity::GetAnimationComponent(&c), 0)->speed, 5.0f);
}

// The group numbers themselves are not checked, only that the three choices lead to three
// different groups. Both characters start from 5, so that an update which did nothing would show
// for the primary one.
TEST_F(FrameStepsTest, TheWorldGroupFollowsTheCharactersChoice) {
    struct Primary : StepCharacter {
        bool UsesPrimaryWorldGroup() const override { return true; }
    } primary;
    primary.updateGroup = 5;
    primary.UpdateWorldGroup();
    const uint32_t primaryGroup = primary.updateGroup;

    c_.updateGroup = 5;
    c_.UpdateWorldGroup();
    const uint32_t secondGroup = c_.updateGroup;
    // The flag is read only for a character that does not use the primary group; set on such a
    // character, it moves it from the second group to the third.
    c_.stepFlags |= Character::kThirdWorldGroup;
    c_.UpdateWorldGroup();
    const uint32_t thirdGroup = c_.updateGroup;

    EXPECT_NE(primaryGroup, 5u);
    EXPECT_NE(primaryGroup, secondGroup);
    EXPECT_NE(secondGroup, thirdGroup);
    EXPECT_NE(primaryGroup, thirdGroup);
}

// Keeps a copy of each message in the vector passed as context, so the test can look at its
// arguments after the call has returned.
void CountReplacement(void* context, NamedMessage* message) {
    auto* seen = static_cast<std::vector<NamedMessage>*>(context);
    seen->push_back(*message);
}

TEST_F(FrameStepsTest, AHandleReplacementMovesMatchingReferencesAndIsAlwaysAnnounced) {
    std::vector<NamedMessage> seen;
    RegisterNamedMessageListener(kHandleReplacedMessage, &CountReplacement, &seen);
    WorldEntity oldEntity;
    WorldEntity newEntity;
    WorldEntity other;
    const EntityHandle oldHandle = oldEntity.GetHandle();
    const EntityHandle newHandle = newEntity.GetHandle();

    // The first call finds no match and leaves the handle alone, but it still sends a message.
    // That is why two messages are expected for two calls and only one replaced handle.
    c_.referencedHandle = other.GetHandle();
    Character::ReplaceHandleReferences(&c_, oldHandle, newHandle);
    EXPECT_EQ(c_.referencedHandle, other.GetHandle()) << "a handle naming another entity stays";

    c_.referencedHandle = oldHandle;
    Character::ReplaceHandleReferences(&c_, oldHandle, newHandle);
    EXPECT_EQ(c_.referencedHandle, newHandle);
    // The listener holds the address of a local vector, so it is removed before the checks that
    // could leave the test early.
    UnregisterNamedMessageListener(kHandleReplacedMessage, &CountReplacement, &seen);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].sender, c_.GetHandle());
    EntityHandle first;
    EntityHandle second;
    // The message carries the old handle first and the new one second.
    EXPECT_EQ(*EventArg::GetHandle(seen[1].Arg(0), &first), oldHandle);
    EXPECT_EQ(*EventArg::GetHandle(seen[1].Arg(1), &second), newHandle);
}

TEST_F(FrameStepsTest, TheEvaluationRecordDescribesTheCharacter) {
    struct Selectable : StepCharacter {
        bool IsSelectable() const override { return true; }
    } c;
    WorldEntity linked;
    // The record stores the linked entity's engine key, not its address.
    linked.engineKey = 0x1234;
    CharacterBase::SetLinkedEntity(&c, &linked);
    CharacterTypeRecord type;
    // The type code, the type key and the variant code are given different values, so that a
    // mix-up between them would show in the record.
    type.typeCode = 17;
    c.typeRef.typeRecord = &type;
    c.kindId = 0xabc;
    c.kindParamA = 5;
    c.kindParamB = 6;
    c.typeKey = 0xdef;
    c.team = 4;
    c.variantCode = 9;
    // The position has 0 in its fourth part, and the record is expected to hold 1 there: the fill
    // writes a proper point instead of copying all four parts.
    c.transform.position = {1.0f, 2.0f, 3.0f, 0.0f};
    c.transform.rotation = {0.0f, 1.0f, 0.0f, 0.0f};
    TargetEvalRecord record;
    TargetEvalRecord::Init(&record);
    Character::FillTargetEvalRecord(&c, &record);
    // The kind and its instance words are the engine's kind of the entity, and the type code
    // is the character type's, not its type key or variant.
    EXPECT_EQ(record.kindId, 0xabcu);
    EXPECT_EQ(record.kindParamA, 5u);
    EXPECT_EQ(record.kindParamB, 6u);
    EXPECT_EQ(record.classWord, TypeRecord::Word(c.typeRecord, 0));
    EXPECT_EQ(record.typeValue, 17u);
    EXPECT_EQ(record.position, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(record.rotation.y, 1.0f);
    EXPECT_EQ(record.selectable, 1);
    EXPECT_EQ(record.filled, 1);
    EXPECT_EQ(record.team, 4);
    EXPECT_EQ(record.linkedKey, 0x1234u);

    // The same record is filled again, so the zeros expected below must be written by the fill;
    // values left from the first one would show.
    c.typeRef.typeRecord = nullptr;
    CharacterBase::SetLinkedEntity(&c, nullptr);
    const TypeRecord* classRecord = c.typeRecord;
    c.typeRecord = nullptr;
    Character::FillTargetEvalRecord(&c, &record);
    // The class record is put back before the character is destroyed, because it was removed only
    // for this one fill.
    c.typeRecord = classRecord;
    EXPECT_EQ(record.classWord, 0u);
    EXPECT_EQ(record.typeValue, 0u);
    EXPECT_EQ(record.linkedKey, 0u);
    Character::FillTargetEvalRecord(&c_, &record);
    EXPECT_EQ(record.selectable, 0) << "a plain character cannot be selected";
}

}  // namespace

namespace {

// The phase-two step of a plain character is the engine's movement step: it carries the
// character toward the goal of its locomotion for its clock's frame step (a jog, 3 m a second),
// and the run's totals count the distance and the character, under its team, once it has gone
// past a metre.
TEST(PhaseTwoMovementTest, TheStepCarriesTheCharacterTowardItsGoalForItsClocksFrameStep) {
    Character c;
    EntityClock clock{};
    clock.now = GameTime{1000} << 32;
    // At 3 metres a second, a quarter of a second moves the character 0.75 m. One step stays below
    // a metre, and the second brings it to 1.5 m.
    clock.elapsed = SecondsToTime(0.25);
    c.clock = &clock;
    c.flags = Character::kFrameActiveFlag;
    c.team = 4;
    MoveSettings jog;
    Locomotion::MoveTowards(&c, Vec4{10.0f, 0.0f, 0.0f, 1.0f}, jog);
    // The totals run on for the whole program, so they are read before and compared afterwards.
    // They are read after the move was asked for, which is why the number of requests must not
    // change.
    const Locomotion::LocomotionRunTotals before = Locomotion::GetRunTotals();
    const uint64_t teamBefore = Locomotion::FarMoversOfTeam(4);
    const uint64_t otherTeamBefore = Locomotion::FarMoversOfTeam(3);

    Character::FrameStep(&c);
    EXPECT_NEAR(c.transform.position.x, 0.75f, 1e-5f);
    EXPECT_EQ(Locomotion::GetRunTotals().farMovers, before.farMovers) << "not yet a metre";
    Character::FrameStep(&c);
    EXPECT_NEAR(c.transform.position.x, 1.5f, 1e-5f);
    const Locomotion::LocomotionRunTotals after = Locomotion::GetRunTotals();
    EXPECT_NEAR(after.metres - before.metres, 1.5, 1e-5);
    EXPECT_EQ(after.farMovers, before.farMovers + 1);
    EXPECT_EQ(Locomotion::FarMoversOfTeam(4), teamBefore + 1) << "counted under its own team";
    EXPECT_EQ(Locomotion::FarMoversOfTeam(3), otherTeamBefore);
    EXPECT_EQ(after.requests, before.requests);

    // A paused clock gives no step; an inactive character takes none.
    clock.elapsed = 0;
    // With an elapsed time of 0 the step has no length. The next call has time again but lacks the
    // active flag, so the character stays at 1.5 m.
    Character::FrameStep(&c);
    clock.elapsed = SecondsToTime(0.25);
    c.flags = 0;
    Character::FrameStep(&c);
    EXPECT_NEAR(c.transform.position.x, 1.5f, 1e-5f);
    Locomotion::Forget(&c);
}

// A character that arrives after exactly a metre has not gone past one; its next walk takes it
// past.
TEST(PhaseTwoMovementTest, OnlyAWalkBeyondAMetreCountsAmongTheFarMovers) {
    Character c;
    EntityClock clock{};
    clock.now = GameTime{1000} << 32;
    // Half a second at 3 metres a second allows 1.5 m, more than the metre to the first goal.
    clock.elapsed = SecondsToTime(0.5);
    c.clock = &clock;
    c.flags = Character::kFrameActiveFlag;
    MoveSettings jog;
    // Read before the moves are asked for, so both requests count here.
    const Locomotion::LocomotionRunTotals before = Locomotion::GetRunTotals();
    Locomotion::MoveTowards(&c, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, jog);
    Character::FrameStep(&c);
    EXPECT_FLOAT_EQ(c.transform.position.x, 1.0f) << "the goal is within the step: it arrives";
    EXPECT_EQ(Locomotion::GetRunTotals().farMovers, before.farMovers);
    // The second goal is 2 m away and the step covers 1.5 m of it. Together with the first metre
    // that makes 2.5 m, and the character now counts as a far mover, once.
    Locomotion::MoveTowards(&c, Vec4{1.0f, 0.0f, 2.0f, 1.0f}, jog);
    Character::FrameStep(&c);
    const Locomotion::LocomotionRunTotals after = Locomotion::GetRunTotals();
    EXPECT_NEAR(after.metres - before.metres, 2.5, 1e-5);
    EXPECT_EQ(after.farMovers, before.farMovers + 1);
    EXPECT_EQ(after.requests, before.requests + 2);
    Locomotion::Forget(&c);
}

// Slots 27 to 31, the table's last, hold the paired components: the post-world step runs their
// engine step and the snapshot step refreshes them, and the slot before is not touched.
TEST_F(FrameStepsTest, OnlyThePairedSlotsAreSteppedAfterTheWorldAndRefreshedForTheSnapshot) {
    // The counters live outside the component, so they can be read without going back through the
    // table.
    struct Counted : LogicComponent {
        Counted(int32_t* t, int32_t* r) : ticks(t), refreshes(r) {}
        void Tick() override { ++*ticks; }
        void Refresh() override { ++*refreshes; }
        int32_t* ticks;
        int32_t* refreshes;
    };
    // Slot 26 is the neighbour just below the range, 27 is its first slot and 31 its last.
    const int32_t slots[] = {26, 27, 31};
    int32_t ticks[3] = {};
    int32_t refreshes[3] = {};
    c_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(c_.componentTable, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        ComponentTable::Set(c_.componentTable, slots[i], new Counted(&ticks[i], &refreshes[i]));
    c_.PostWorldStep();
    c_.SnapshotStep(0, 0, 0);
    // One post-world step and one snapshot step give a tick and a refresh to each slot inside the
    // range and nothing to slot 26.
    const int32_t expected[] = {0, 1, 1};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ticks[i], expected[i]) << slots[i];
        EXPECT_EQ(refreshes[i], expected[i]) << slots[i];
    }
}

TEST_F(FrameStepsTest, TheOwnedObjectsUpdateEndsATimedStatusModeWhoseTimeHasCome) {
    TimedStatus status{};
    status.mode = 3;
    // An expiry equal to the current time already counts as reached. The time is read from
    // GetEntityClock and not from the fixture's clock.
    status.modeExpiry = GetEntityClock()->now;
    c_.timedStatus = &status;
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(status.mode, 0);
    // Ending the mode also puts the expiry back to never, so that it cannot run out a second time.
    EXPECT_EQ(status.modeExpiry, kNeverTime);
    c_.timedStatus = nullptr;
}

TEST_F(FrameStepsTest, TheOwnedObjectsUpdateEndsAHeadTaskThatHasFinished) {
    MoveToTaskParams move;
    MoveToTaskParams::Init(&move);
    ASSERT_TRUE(
        TaskControllerBase::Push(c_.taskController, 2, MoveToTaskParams::kTypeId, &move, sizeof(move)));
    // The first update must leave a running task alone. Only after Finish does the next update
    // take it off the controller.
    c_.UpdateOwnedObjects(0, 0, 0);
    ASSERT_NE(TaskControllerBase::GetCurrentState(c_.taskController), nullptr) << "still running";
    TaskNode::Finish(TaskControllerBase::GetCurrentState(c_.taskController), 0);
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(c_.taskController), nullptr);
}

TEST_F(FrameStepsTest, TheOwnedObjectsUpdatePicksUpASightGridFiledSinceTheLastFrame) {
    VariantRecord grid{};
    void* gridRecord = &grid;
    // A table with a single entry, filed under the default sight key, which is the key the
    // selector's default record is looked up by.
    DataRecordTable grids{1, &kDefaultSightKey, &gridRecord};
    DataRecordRegistry registry{nullptr};
    registry.sightGridTable = &grids;
    // No registry is filed yet, so the default record stays null. The update looks again on each
    // call, and so it finds the registry once it is registered.
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(c_.variantSelector.defaultRecord, nullptr);
    NameRegistry::RegisterNamed(kNamedRecordNamespace, kDataRecordRegistryName, &registry);
    c_.UpdateOwnedObjects(0, 0, 0);
    NameRegistry::UnregisterNamed(kNamedRecordNamespace, kDataRecordRegistryName);
    EXPECT_EQ(c_.variantSelector.defaultRecord, &grid);
    // The grid is a local of this test, and the selector belongs to a character that lives longer.
    c_.variantSelector.defaultRecord = nullptr;
}

// The route module's settings follow the character's behaviour data while it holds a target
// object, and only while the route module is the active one.
TEST_F(FrameStepsTest, TheOwnedObjectsUpdateKeepsTheRouteModulesSettingsOnTheCharactersData) {
    c_.behaviourState = BehaviourStateRecord::Create();
    c_.behaviourState->behaviourDataKey = 0x6161;
    WorldEntity held;
    BehaviourModule42 route;
    // The module's id is what marks it as the route module, so the test can turn the same object
    // into another module by changing that id.
    route.nameId = BehaviourModule42::kModuleId;
    c_.activeModule = &route;
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(route.settings.id, 0u) << "no target object";
    // The target object and the module's id are set one at a time. With either one missing the
    // settings keep id 0, and only with both do they take the behaviour data key 0x6161.
    c_.behaviourState->targetObject = &held;
    route.nameId = 0x1234;  // another module's id
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(route.settings.id, 0u) << "another module is left alone";
    route.nameId = BehaviourModule42::kModuleId;
    c_.UpdateOwnedObjects(0, 0, 0);
    EXPECT_EQ(route.settings.id, 0x6161u);
    // The module and the target are locals, so both pointers are cleared first. The behaviour
    // state was created here and is released last.
    c_.activeModule = nullptr;
    c_.behaviourState->targetObject = nullptr;
    BehaviourStateRecord::Release(c_.behaviourState);
    c_.behaviourState = nullptr;
}

}  // namespace
