/*
 * Drives CharacterComponent3 through its static calls and checks how a hit reaction starts, ends,
 * blocks and is interrupted, and how a hit direction becomes sector bits. The fixture wires a
 * character, a clock and an animation component together. Tests then write request progress and
 * definition fields directly and run Update or LateUpdate to see what follows. Update judges the
 * progress it finds, while LateUpdate advances playback by the global frame step first. The
 * direction tests at the end use no fixture and build their own owner where they need one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "components/character_component3.h"
#include "engine/animation/animation.h"
#include "engine/animation/rig_config.h"
#include "engine/core/time.h"
#include "engine/render/effect_component.h"
#include "engine/world/entity_state.h"

namespace {

// A state key the component does not track: requests playing it count as playing, but their
// progress does not end a full reaction.
constexpr uint64_t kClip = 0x1111;

// Owns a fresh character and component for each test. The clock and animation are plain members,
// so they outlive both heap objects, which TearDown deletes first.
class HitReactionTest : public ::testing::Test {
protected:
    void SetUp() override {
        character = new Character;
        clock.now = GameTime{1000} << 32;
        // The clock and the animation component are attached before Create and Start, so the
        // component finds a complete owner.
        character->clock = &clock;
        Entity::SetAnimationComponent(character, &animation);
        component = CharacterComponent3::Create(character);
        // A fatal failure here returns from SetUp, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(component, nullptr);
        CharacterComponent3::Start(component, character, 0);
        // The frame step is global state, so the old value is kept and put back in TearDown;
        // otherwise 0.05 would leak into other tests.
        savedStep = GetFrameDeltaTime();
        SetFrameDeltaTime(0.05f);
    }
    void TearDown() override {
        delete component;
        // Takes the character pointer, so it has to run before the character is deleted.
        Entity::ForgetState(character);
        delete character;
        // The rig configuration is shared by the whole process; clearing it keeps values written
        // by one test from changing the defaults another expects.
        RigConfig::Clear(RigConfig::Get());
        SetFrameDeltaTime(savedStep);
    }

    // A full-body reaction of `def` playing on the main channel, one second long, at progress p.
    void PlayFull(const HitReactionDef* def, float p, uint64_t state = CharacterComponent3::kTrackedStateA) {
        // A failed ASSERT_TRUE leaves only this helper, not the calling test, so the checks after
        // it still run.
        ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, state, 0, 0.2f, 0.2f, 0, 1.0f, true));
        component->main.state.normalisedTime = p;
        component->fullDef = def;
        component->currentDef = def;
        // Bits 0x1 and 0x4 are set and 0x2 is clear, which the flag mask test relies on.
        component->fullHitFlags = 0x5;
        // Copied at this moment, so a test must set def->exitPoint before calling PlayFull. Other
        // fields are read through the stored pointer, so the definition must stay alive and later
        // changes to it are seen.
        component->exitPoint = def->exitPoint;
        component->obstacleComputed = 1;
    }
    // Moves the progress of the request already playing and leaves the definition, flags and
    // release point as they were.
    void At(float p) { component->main.state.normalisedTime = p; }

    float savedStep = 0.0f;
    EntityClock clock{};
    AnimationComponent animation{};
    Character* character = nullptr;
    CharacterComponent3* component = nullptr;
};

// Without rig values Start falls back to config -1 and a blend of 0.1. With them, the integer
// under kPartialConfigKey names the record to read: 7 leads to record 7, whose 0.25 becomes both
// the blend and the fade.
TEST_F(HitReactionTest, StartsWithAnEmptyHitRingAndItsRigValues) {
    for (GameTime stamp : component->hitTimes) EXPECT_EQ(stamp, NeverStamp);
    EXPECT_EQ(component->holdUntil, NeverExpires);
    EXPECT_EQ(component->partialConfig, -1);
    EXPECT_FLOAT_EQ(component->partialBlend, 0.1f);
    EXPECT_EQ(component->partialScale, 0.0f);

    RigConfig::SetInt(RigConfig::Get(), CharacterComponent3::kPartialConfigKey, 7);
    RigConfig::SetInt(RigConfig::Get(), CharacterComponent3::kPartialEndModeKey, 3);
    RigConfig::SetRecord(RigConfig::Get(), 7, 0.25f);
    // Dirties one slot so that the reset done by the second Start can be seen.
    component->hitTimes[0] = 5;
    CharacterComponent3::Start(component, character, 0);
    EXPECT_EQ(component->hitTimes[0], NeverStamp);
    EXPECT_EQ(component->partialEndMode, 3);
    EXPECT_FLOAT_EQ(component->partialBlend, 0.25f);
    EXPECT_FLOAT_EQ(component->partialFade, 0.25f);
}

// The exit point is compared with the progress as it stands: 0.79 keeps the reaction, although one
// more 0.05 step would pass 0.8.
TEST_F(HitReactionTest, TheFullReactionEndsOnceAtItsExitPoint) {
    HitReactionDef def{};
    def.exitPoint = 0.8f;
    PlayFull(&def, 0.79f);
    CharacterComponent3::Update(component);
    EXPECT_EQ(component->fullDef, &def);

    // Reaching the exit point exactly is enough; the comparison includes equality.
    At(0.8f);
    CharacterComponent3::Update(component);
    EXPECT_EQ(component->fullDef, nullptr);
    EXPECT_EQ(component->fullHitFlags, 0u);
    // The main request itself goes on; nothing else ends with a later update.
    CharacterComponent3::Update(component);
    EXPECT_EQ(component->main.status, AnimRequest::kPlaying);

    // An untracked state's progress never ends the reaction.
    PlayFull(&def, 0.9f, kClip);
    CharacterComponent3::Update(component);
    EXPECT_EQ(component->fullDef, &def);
}

// Progress 0.6 is past the exit point 0.5, so the reaction ends as usual, but the blocked graph
// also makes the update stop the recovery request.
TEST_F(HitReactionTest, ABlockedGraphAtTheExitPointStopsTheRecoveryInstead) {
    HitReactionDef def{};
    def.exitPoint = 0.5f;
    PlayFull(&def, 0.6f);
    // The recovery must be playing beforehand, or the idle check at the end would hold without the
    // update doing anything.
    AnimRequest::Play(&component->recovery, &animation, CharacterComponent3::kRecoveryState, 4, 0.5f, 0.2f, 0,
                      0.0f, false);
    animation.graph.blocked = 1;
    CharacterComponent3::Update(component);
    EXPECT_EQ(component->fullDef, nullptr);
    EXPECT_EQ(component->recovery.status, AnimRequest::kIdle);
}

// Cancelling needs both a movement request and a progress inside the window, whose upper end
// counts: 0.6 cancels and 0.7 does not. Unlike the normal exit, a cancel also stops the main
// request and starts the recovery.
TEST_F(HitReactionTest, AMovementRequestCancelsOnlyInsideTheCancelWindow) {
    const FloatRange window{0.3f, 0.6f};
    HitReactionDef def{};
    // Lies above every progress in the table, so a reaction that ends here can only have been
    // cancelled.
    def.exitPoint = 0.9f;
    def.cancelWindow = &window;
    struct Case {
        float progress;
        bool moving;
        bool cancelled;
    };
    for (const Case& c : {Case{0.4f, true, true}, Case{0.7f, true, false}, Case{0.4f, false, false},
                          Case{0.6f, true, true}}) {
        SCOPED_TRACE(c.progress);
        // A cancelled row leaves the recovery playing; without this stop the next row would read
        // that leftover as its own result.
        AnimRequest::Stop(&component->recovery, &animation);
        character->controlFlags = c.moving ? CharacterComponent3::kMovementRequestBit : 0;
        PlayFull(&def, c.progress);
        CharacterComponent3::Update(component);
        EXPECT_EQ(component->fullDef == nullptr, c.cancelled);
        EXPECT_EQ(component->main.status == AnimRequest::kIdle, c.cancelled);
        EXPECT_EQ(component->recovery.status == AnimRequest::kPlaying, c.cancelled);
        if (c.cancelled) {
            EXPECT_EQ(component->recovery.key, CharacterComponent3::kRecoveryState);
        }
    }
}

// The mark needs a heavy type and a playing main channel together. The clip is an untracked state,
// so being tracked is not a condition.
TEST_F(HitReactionTest, AHeavyHitTypeOnThePlayingMainChannelMarksTheOwner) {
    struct Case {
        int32_t hitType;
        bool playing;
        bool marked;
    };
    for (const Case& c : {Case{0x200, true, true}, Case{0x100000, true, true}, Case{0x100, true, false},
                          Case{0x200, false, false}}) {
        SCOPED_TRACE(c.hitType);
        // Both the flag and the main request are reset for each row, since a mark or a playing
        // clip from the row before would hide a wrong answer.
        character->reactionFlags = 0;
        AnimRequest::Stop(&component->main, &animation);
        if (c.playing) {
            ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, kClip, 0, 0.2f, 0.2f, 0, 1.0f, true));
        }
        component->currentHitType = c.hitType;
        CharacterComponent3::Update(component);
        EXPECT_EQ((character->reactionFlags & CharacterComponent3::kHeavyReactionFlag) != 0, c.marked);
    }
}

// The engine reaches the component only through the virtual frame calls its table makes: they
// must run the update and the late update, not just count the tick.
TEST_F(HitReactionTest, TheTablesFrameCallsRunTheUpdateAndTheLateUpdate) {
    // Calling through the base pointer goes through virtual dispatch, which the static calls used
    // by the other tests bypass.
    LogicComponent* ticked = component;
    character->reactionFlags = 0;
    ASSERT_TRUE(AnimRequest::Play(&component->main, &animation, kClip, 0, 0.2f, 0.2f, 0, 1.0f, true));
    component->currentHitType = 0x200;
    ticked->FrameWork();
    EXPECT_NE(character->reactionFlags & CharacterComponent3::kHeavyReactionFlag, 0);

    // Within a frame step of its release point, the late update releases the reaction.
    component->currentHitType = 0;
    HitReactionDef def{};
    def.exitPoint = 0.9f;
    // The late update has to advance for this to pass: 0.44 is 0.06 short of the release point,
    // more than one step, while 0.49 is within one.
    PlayFull(&def, 0.44f);
    component->releasePoint = 0.5f;
    component->started = 1;
    component->interruptFlag = 1;
    ticked->LateFrameWork();
    EXPECT_EQ(component->started, 0);
    EXPECT_EQ(component->interruptFlag, 0);
}

TEST_F(HitReactionTest, TheReleasePointClearsStartedAFrameStepEarly) {
    HitReactionDef def{};
    def.exitPoint = 0.9f;
    // One second of clip at 0.05 s a frame: a step is 0.05 of progress.
    PlayFull(&def, 0.44f);
    component->releasePoint = 0.5f;
    component->started = 1;
    component->interruptFlag = 1;
    CharacterComponent3::LateUpdate(component);  // advances to 0.49: within a step of 0.5
    EXPECT_EQ(component->started, 0);
    EXPECT_EQ(component->interruptFlag, 0);

    // The release point stays 0.5, since PlayFull does not touch it. After the advance 0.35 is
    // still 0.15 away, so the reaction is not released.
    PlayFull(&def, 0.30f);
    component->started = 1;
    component->interruptFlag = 1;
    CharacterComponent3::LateUpdate(component);  // 0.35
    EXPECT_EQ(component->started, 1);

    // Request flags byte 8 holds the reaction past its release point.
    component->main.flags = 8;
    // Progress 0.6 is already beyond 0.5 and would release the reaction if the request flags did
    // not hold it.
    At(0.6f);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(component->started, 1);
}

// With only the main request playing, blocking lasts while progress is below the release point and
// stops at 0.5 itself. A playing paired request blocks whatever the main progress is.
TEST_F(HitReactionTest, WithoutAFullReactionTheReleasePointDecidesBlocking) {
    HitReactionDef def{};
    PlayFull(&def, 0.3f);
    // Dropping the definition after PlayFull leaves the tracked state playing on the main channel
    // with no full reaction behind it.
    component->fullDef = nullptr;
    component->releasePoint = 0.5f;
    EXPECT_TRUE(CharacterComponent3::IsBlocking(component));
    At(0.5f);
    EXPECT_FALSE(CharacterComponent3::IsBlocking(component));
    AnimRequest::Play(&component->paired, &animation, kClip, 0, 0, 0, 0, 1.0f, false);
    EXPECT_TRUE(CharacterComponent3::IsBlocking(component));
}

// A full reaction whose exit point is known never blocks; one whose flags are asked for must
// carry every asked bit.
TEST_F(HitReactionTest, AFullReactionWithAnExitPointDoesNotBlockAndAnswersItsFlags) {
    HitReactionDef def{};
    // Progress 0.3 is below the release point 0.5, which blocks when there is no full reaction, so
    // the definition alone makes the answer false. An exit point of 0 gives the same answer.
    for (const float exit : {0.9f, 0.0f}) {
        def.exitPoint = exit;
        PlayFull(&def, 0.3f);
        component->releasePoint = 0.5f;
        EXPECT_FALSE(CharacterComponent3::IsBlocking(component)) << exit;
    }
    // The flags are 0x5. Mask 0x6 shares bit 0x4 but lacks 0x2, so a partial overlap is not
    // enough; an empty mask asks for nothing and is met.
    const struct {
        uint64_t mask;
        bool answer;
    } cases[] = {{0x0, true}, {0x4, true}, {0x5, true}, {0x2, false}, {0x6, false}};
    for (const auto& k : cases)
        EXPECT_EQ(CharacterComponent3::IsFullReactionWithFlags(component, k.mask), k.answer) << k.mask;
}

// A reaction that targets an object keeps the character occupied while it has its object, even
// once nothing plays.
TEST_F(HitReactionTest, AnObjectTargetingReactionOccupiesWhileItHasItsObject) {
    HitReactionDef def{};
    def.targetMode = 3;
    // Set directly instead of through PlayFull, so no request is playing and only the target can
    // make the character occupied.
    component->fullDef = &def;
    EXPECT_FALSE(CharacterComponent3::IsOccupied(component)) << "no object";
    component->targetObjectId = 5;
    EXPECT_TRUE(CharacterComponent3::IsOccupied(component));
}

// The last event whose threshold the progress has passed is set on the owner's effects; none
// passed sets nothing.
TEST_F(HitReactionTest, ProgressSetsTheLastPassedEventOnTheOwnersEffects) {
    EffectComponent effects{};
    character->effectComponent = &effects;
    // At 0.1 neither threshold is passed. At 0.6 both are, yet the effects are set once, with
    // 0xe2, because only the last passed entry is used.
    const ProgressEvent entries[] = {{0.2f, 0xe1}, {0.5f, 0xe2}};
    const ProgressEventTable table{entries, 2};
    CharacterComponent3::FireProgressEvents(component, 0.1f, &table);
    EXPECT_EQ(effects.setCount, 0u);
    CharacterComponent3::FireProgressEvents(component, 0.6f, &table);
    EXPECT_EQ(effects.setCount, 1u);
    EXPECT_EQ(effects.eventName, 0xe2u);
    // The effects are local to this test while the character lives until TearDown, so the pointer
    // must not outlast them.
    character->effectComponent = nullptr;
}

// Each step changes one input so that the answer can be traced to it: first the hit type, then the
// definition's flag, then whether the main channel plays.
TEST_F(HitReactionTest, InterruptionFollowsTheHitTypeAndTheDefinition) {
    HitReactionDef def{};
    def.exitPoint = 0.9f;
    PlayFull(&def, 0.2f);
    component->currentHitType = 0x100;
    EXPECT_FALSE(CharacterComponent3::CanBeInterrupted(component));
    component->currentHitType = CharacterComponent3::kUnblockingHitType;
    EXPECT_TRUE(CharacterComponent3::CanBeInterrupted(component));
    component->currentHitType = CharacterComponent3::kTurnHitType;
    EXPECT_FALSE(CharacterComponent3::CanBeInterrupted(component));  // not a variant E
    // The hit type that was just refused stays in place, so the flag alone turns the answer to
    // true. The component sees the change through its stored pointer.
    def.flags = HitReactionDef::kFlagAlwaysInterruptible;
    EXPECT_TRUE(CharacterComponent3::CanBeInterrupted(component));
    AnimRequest::Stop(&component->main, &animation);
    // Clearing the flag again leaves the stopped main request as the only reason for interruption.
    def.flags = 0;
    EXPECT_TRUE(CharacterComponent3::CanBeInterrupted(component));
}

// Up to and including the first threshold, 0.3, the first entry's key is returned. At 0.5 the
// second entry is next, yet the answer is the component's reactionKey, as it is at 0.8 beyond the
// last threshold. With the main request stopped the answer is 0.
TEST_F(HitReactionTest, FollowUpKeysGoByProgress) {
    const FollowUp followUps[] = {{0.3f, 0xaaa1}, {0.7f, 0x3c0d17bad169557b}};
    HitReactionDef def{};
    def.exitPoint = 0.9f;
    def.followUps = followUps;
    def.followUpCount = 2;
    PlayFull(&def, 0.1f);
    component->reactionKey = 0xbbb2;
    uint64_t key = 0;
    for (auto [p, expected] :
         {std::pair{0.1f, 0xaaa1ull}, {0.3f, 0xaaa1ull}, {0.5f, 0xbbb2ull}, {0.8f, 0xbbb2ull}}) {
        At(p);
        EXPECT_EQ(*CharacterComponent3::GetFollowUpKey(component, &key), expected) << p;
    }
    AnimRequest::Stop(&component->main, &animation);
    EXPECT_EQ(*CharacterComponent3::GetFollowUpKey(component, &key), 0u);
}

// The clip lasts 0.06 s and each late update adds 0.05 s. After the first the weight is untouched;
// the second passes the end, sets the weight to 0 with the definition's blend-out time, stops the
// request and stamps the last active time.
TEST_F(HitReactionTest, AnEndedAdditiveReactionFadesItsWeightAndStops) {
    AnimParameter* weight =
        AnimationComponent::AddParameter(&animation, CharacterComponent3::kAdditiveAWeight);
    weight->value = 1.0f;
    HitReactionDef def{};
    def.blendOutTime = 0.3f;
    // The fade takes its time from currentDef; no full reaction is set, so the additive request
    // alone makes the component count as reacting.
    component->currentDef = &def;
    AnimRequest::Play(&component->additiveA, &animation, kClip, 0, 0, 0, 0, 0.06f, false);
    EXPECT_TRUE(CharacterComponent3::IsReacting(component));
    CharacterComponent3::LateUpdate(component);  // 0.05 of 0.06 s
    EXPECT_EQ(weight->value, 1.0f);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(weight->value, 0.0f);
    EXPECT_FLOAT_EQ(weight->blendTime, 0.3f);
    EXPECT_EQ(component->additiveA.status, AnimRequest::kIdle);
    EXPECT_FALSE(CharacterComponent3::IsReacting(component));
    EXPECT_EQ(component->lastActiveTime, clock.now);
}

// Stands in for a module that denies every action, which is what makes ActiveModuleBlocksReaction
// answer true; with no active module the answer is false.
class RefusingModule : public BehaviourModule {
public:
    bool PermitsAction() override { return false; }
};

TEST_F(HitReactionTest, TheActiveModuleAndTheOwnerKindGateTheAnswers) {
    EXPECT_FALSE(CharacterComponent3::ActiveModuleBlocksReaction(component));
    RefusingModule module;
    character->activeModule = &module;
    EXPECT_TRUE(CharacterComponent3::ActiveModuleBlocksReaction(component));
    // The module is a local object, so the character must let go of it before the test ends.
    character->activeModule = nullptr;

    // A component whose owner is no character answers false and changes nothing.
    WorldEntity other;
    component->entity = &other;
    EXPECT_FALSE(CharacterComponent3::ActiveModuleBlocksReaction(component));
    EXPECT_FALSE(CharacterComponent3::IsOccupied(component));
    HitReactionDef def{};
    component->fullDef = &def;
    CharacterComponent3::Update(component);
    CharacterComponent3::LateUpdate(component);
    EXPECT_EQ(component->fullDef, nullptr);  // no animation: the request is gone
}

}  // namespace

namespace {

// A direction at `degrees` from an owner facing +z (positive toward +x), seen from an owner
// turned a quarter about the vertical axis: the sectors follow the owner's frame.
TEST(HitDirectionSectors, ClassifiesQuadrantHalfAndSideInTheOwnersFrame) {
    struct Case {
        float degrees;
        uint16_t sectors;
    };
    // Each value joins one quadrant bit, one half bit and one side bit. The quadrant changes
    // between 30 and 60 degrees and again between 100 and 140, the half between 60 and 100. So 100
    // degrees keeps quadrant 0x80 but already has the rear half 0x01. Straight ahead, 0 degrees,
    // takes side 0x08.
    const Case cases[] = {
        {0.0f, 0x20 | 0x02 | 0x08},    {30.0f, 0x20 | 0x02 | 0x08},  {-30.0f, 0x20 | 0x02 | 0x04},
        {60.0f, 0x80 | 0x02 | 0x08},   {100.0f, 0x80 | 0x01 | 0x08}, {-60.0f, 0x40 | 0x02 | 0x04},
        {-100.0f, 0x40 | 0x01 | 0x04}, {140.0f, 0x10 | 0x01 | 0x08}, {-140.0f, 0x10 | 0x01 | 0x04},
    };
    Transform turned;
    Transform::InitIdentity(&turned);
    turned.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        const float r = c.degrees / 57.29578f;
        const Vec4 local{std::sin(r), 0.0f, std::cos(r), 0.0f};
        // The direction is turned into world space and then given a large vertical part, which
        // must not affect the sectors.
        const Vec4 world = Transform::Rotate(&turned, local) + Vec4{0.0f, 3.0f, 0.0f, 0.0f};
        EXPECT_EQ(CharacterComponent3::ClassifyDirectionIn(turned, world), c.sectors) << c.degrees;
    }
    HitInfo hit{};
    hit.direction = Vec4{-2.0f, 0.0f, 0.0f, 0.0f};
    // A null component yields 0, meaning no sector at all, rather than a default direction.
    EXPECT_EQ(CharacterComponent3::ClassifyDirection(nullptr, hit), 0);
    Character owner;
    owner.transform.rotation = turned.rotation;  // facing +x: a hit along -x comes from behind
    CharacterComponent3* component = CharacterComponent3::Create(&owner);
    ASSERT_NE(component, nullptr);
    // The fixture's Start is not used here, so the owner link is set by hand.
    component->entity = &owner;
    EXPECT_EQ(CharacterComponent3::ClassifyDirection(component, hit), 0x10 | 0x01 | 0x08);
    component->entity = nullptr;
    EXPECT_EQ(CharacterComponent3::ClassifyDirection(component, hit), 0) << "no owner";
    // The horizontal part is too small to give an angle, so the result is the same as for 0
    // degrees.
    hit.direction = Vec4{1.0e-4f, 5.0f, 0.0f, 0.0f};  // straight up: no horizontal direction
    component->entity = &owner;
    EXPECT_EQ(CharacterComponent3::ClassifyDirection(component, hit), 0x20 | 0x02 | 0x08);
    // Deleted while the owner on the stack is still alive.
    delete component;
}

// Matching is not a plain bit test: behind contains 0x08, yet mask 0x08 alone does not match. Only
// the quadrant bit 0x10 and its half bit 0x01 count, and an empty mask accepts any direction.
TEST(HitDirectionSectors, AQuadrantMatchesItsOwnAndItsPairedBit) {
    const uint16_t behind = 0x10 | 0x01 | 0x08;
    struct Case {
        uint16_t mask;
        bool matches;
    };
    const Case cases[] = {{0x00, true},  {behind, true}, {0x10, true},  {0x01, true},
                          {0x20, false}, {0x02, false},  {0x08, false}, {0x40 | 0x04, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CharacterComponent3::SectorMatches(behind, c.mask), c.matches) << c.mask;
}

}  // namespace
