/*
 * Drives a player instance controller through choosing a variant, starting, syncing, updating and
 * stopping the one instance it controls. A test subclass answers the controller's virtual
 * questions from plain fields, so each test decides the variant, the start time and whether to
 * refresh. PlayVariant or a direct write sets the variant, Start or Update makes an instance from
 * it in the player's context, and Stop posts a request to that context. Contexts, clock, clips and
 * frame time are global state, so the fixture sets them before each test.
 */
#include "entities/types/player_instance_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/render/effect_service.h"
#include "engine/world/entity_state.h"

namespace {

// Supplies fixed answers for the overridable steps and leaves the controller's own logic in place.
// ChooseVariant answers next whatever clip it is given, and startedCalls counts how often a start
// went through.
class TestController : public PlayerInstanceController {
public:
    using PlayerInstanceController::PlayerInstanceController;
    bool ShouldRefresh() override { return refresh; }
    int32_t ChooseVariant(const AnimClip*, Transform, float, float, bool) override { return next; }
    void GetStartTiming(GameTime* time, int32_t* mode) override {
        *time = startTime;
        *mode = 1;
    }
    void OnStarted() override { ++startedCalls; }
    uint64_t GetValueA() override { return 7; }
    uint64_t GetValueB() override { return 8; }
    // Marks the start request with a value that GetValueB does not give, so a test can tell what
    // came with the start from what a later sync wrote.
    void FillRequest(InstanceRequest* request) override { request->values[1] = 0x99; }

    bool refresh = false;
    int32_t next = 0;
    GameTime startTime = 0;
    int32_t startedCalls = 0;
};

class PlayerInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlayerContexts();
        Clock::ResetForTests();
        AnimClips::Reset();
        // Must be above 0, since a refresh is ignored when no frame time has passed.
        SetFrameDeltaTime(0.1f);
        // Held by pointer so that a test can destroy the owner midway and see how the controller
        // copes with a handle that no longer resolves.
        owner_ = std::make_unique<WorldEntity>();
        Entity::SetAnimationComponent(owner_.get(), &animation_);
        controller_ = std::make_unique<TestController>(owner_.get(), 0);
    }
    void TearDown() override {
        // The component is declared after owner_ and so is destroyed before it; the owner lets go
        // of it first.
        Entity::SetAnimationComponent(owner_.get(), nullptr);
        AnimClips::Reset();
        ResetPlayerContexts();
        Clock::ResetForTests();
    }
    // A filed clip with the named tracks, numbered as given.
    const AnimClip* FileClip(uint64_t key, uint64_t track, const std::vector<uint32_t>& numbers,
                             float value = 1.0f) {
        auto clip = std::make_unique<AnimClip>();
        clip->key = key;
        for (const uint32_t n : numbers) {
            AnimTrack& t = clip->tracks[clip->trackCount++];
            t.name = NameHashWithNumber(track, n);
            t.value = value;
        }
        // Filed by raw address before ownership moves into clips_. The clip itself stays where it
        // is when the vector grows, so the filed and the returned pointers remain valid until the
        // fixture ends.
        AnimClips::File(clip.get());
        clips_.push_back(std::move(clip));
        return clips_.back().get();
    }
    PlayerContext* Context() { return GetPlayerContext(0); }
    // Null when there is no instance or when the handle is stale, which the tests use as the sign
    // that it was stopped.
    InstanceEntity* Instance() { return static_cast<InstanceEntity*>(controller_->instance.Resolve()); }

    std::unique_ptr<WorldEntity> owner_;
    AnimationComponent animation_{};
    std::vector<std::unique_ptr<AnimClip>> clips_;
    std::unique_ptr<TestController> controller_;
};

// The numbered variant tracks count in a row from 1, at most 10: the draw is below that count.
TEST_F(PlayerInstanceTest, TheVariantCountsTheNumberedTracksInARow) {
    struct Case {
        std::vector<uint32_t> numbers;
        uint32_t count;
    };
    // In the first case the gap at 3 ends the count at 2, although a track 4 exists. Twelve tracks
    // are cut to 10. Without a track 1 the count is 0, even with 2 and 3 present.
    const std::vector<Case> cases = {
        {{1, 2, 4}, 2},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10},
        {{2, 3}, 0},
        {{}, 0},
    };
    uint64_t key = 0x100;
    for (const Case& c : cases) {
        FileClip(++key, PlayerInstanceController::kVariantTrack, c.numbers);
        std::set<int32_t> drawn;
        // The fixed seed makes the 200 draws the same in each run, and that many draws leave ample
        // room for up to ten values to turn up.
        SeedRandom(7);
        for (int32_t i = 0; i < 200; ++i) drawn.insert(controller_->RandomVariant(key));
        if (c.count == 0) {
            EXPECT_EQ(drawn, std::set<int32_t>{PlayerInstanceController::kNoVariant}) << key;
            continue;
        }
        // The number of different values, the smallest and the largest together pin the draw to 0
        // through count - 1, with no value left out.
        EXPECT_EQ(static_cast<uint32_t>(drawn.size()), c.count) << key;
        EXPECT_EQ(*drawn.begin(), 0) << key;
        EXPECT_EQ(static_cast<uint32_t>(*drawn.rbegin()), c.count - 1) << key;
    }
    EXPECT_EQ(controller_->RandomVariant(0x999), PlayerInstanceController::kNoVariant) << "no such clip";
    owner_.reset();
    EXPECT_EQ(controller_->RandomVariant(key), PlayerInstanceController::kNoVariant) << "the owner is gone";
}

TEST_F(PlayerInstanceTest, PlayVariantAsksTheClipsTrackOnlyForANewClipOrARefresh) {
    // Variant 1 is asked for by its number, 2.
    const AnimClip* strong = FileClip(0x201, PlayerInstanceController::kWeightTrack, {2}, 0.8f);
    // Has tracks for three variants, so when it is refused the cause is the low value of 0.2 and
    // not a missing track.
    const AnimClip* weak = FileClip(0x202, PlayerInstanceController::kWeightTrack, {1, 2, 3}, 0.2f);
    controller_->next = 1;
    // The clip is new, track 2 reports 0.8 and no instance is running, so the variant is taken and
    // the answer is true.
    EXPECT_TRUE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f)) << "variant 1 and no instance";
    EXPECT_EQ(controller_->variant, 1);
    EXPECT_EQ(g_playerInstanceLastPlay, 1);
    // Counts the track lookups so far, which shows whether a later call looked at the clip again
    // or returned early.
    const uint32_t asked = animation_.trackQueries;
    // This false means that nothing was evaluated, not that the clip was turned down: the global
    // last answer keeps its 1.
    EXPECT_FALSE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f));
    EXPECT_EQ(animation_.trackQueries, asked) << "the same clip without a refresh asks nothing";
    EXPECT_EQ(g_playerInstanceLastPlay, 1) << "the last answer stays";
    controller_->refresh = true;
    EXPECT_TRUE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f));
    EXPECT_EQ(animation_.trackQueries, asked + 1);
    // The refresh switch is still on here, so the missing frame time is what holds the evaluation
    // back.
    SetFrameDeltaTime(0.0f);
    EXPECT_FALSE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f)) << "no frame time: no refresh";
    SetFrameDeltaTime(0.1f);
    EXPECT_FALSE(controller_->PlayVariant(weak, Transform{}, 0.0f, 0.0f)) << "its track reports too little";
    EXPECT_EQ(g_playerInstanceLastPlay, 0);

    // Makes an instance with variant 1. The strong clip, which would otherwise be accepted, now
    // answers false because what it asks for is already running.
    controller_->Start(nullptr);
    ASSERT_NE(Instance(), nullptr);
    EXPECT_FALSE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f)) << "the instance has the variant";
    controller_->next = PlayerInstanceController::kNoVariant;
    EXPECT_FALSE(controller_->PlayVariant(weak, Transform{}, 0.0f, 0.0f));
    EXPECT_EQ(controller_->variant, PlayerInstanceController::kNoVariant);

    controller_->next = 1;
    owner_.reset();
    // The controller is offered variant 1 again, but without an owner it does not take it and
    // stays at no variant.
    EXPECT_FALSE(controller_->PlayVariant(strong, Transform{}, 0.0f, 0.0f)) << "the owner is gone";
    EXPECT_EQ(controller_->variant, PlayerInstanceController::kNoVariant);
}

// Start makes the instance from the descriptor with the timing {time, -300 s, mode} and the
// controller's variant; Stop hands the game clock to it and posts its stop; a stop without an
// instance clears the binding and the started flag; a negative start time starts nothing.
TEST_F(PlayerInstanceTest, StartAndStopAnInstance) {
    // The origin belongs to the player's context; the controller reads it from there once it has
    // started.
    Context()->origin.position = {1, 2, 3, 1};
    controller_->variant = 3;
    controller_->startTime = SecondsToWorldTime(2);
    controller_->Start(nullptr);
    InstanceEntity* instance = Instance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(controller_->startedCalls, 1);
    EXPECT_EQ(controller_->started, 1);
    EXPECT_EQ(instance->typeKey, PlayerInstanceController::kTypeKey);
    EXPECT_EQ(instance->variant, 3);
    EXPECT_EQ(instance->timing.time, SecondsToWorldTime(2));
    // A second is 2^32 time units and 300 is 0x12c, so 300 seconds are 0x12c00000000.
    EXPECT_EQ(instance->timing.span, -0x12c00000000);
    EXPECT_EQ(instance->timing.mode, 1);
    Transform origin;
    ASSERT_TRUE(controller_->GetOriginIfStarted(&origin));
    EXPECT_EQ(origin.position.y, 2.0f);
    instance->value = 42;
    int32_t value = 0;
    EXPECT_TRUE(controller_->GetInstanceValue(&value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(instance->ownerValues[1], 0x99u) << "the request as the controller filled it";
    instance->frame[0] = {1, 0, 0, 0};
    instance->frame[1] = {0, 2, 0, 0};
    Vec4 frame[2];
    ASSERT_TRUE(controller_->GetInstanceFrame(frame));
    EXPECT_EQ(frame[0].x, 1.0f);
    EXPECT_EQ(frame[1].y, 2.0f);

    // The owner's transforms for the instance type and its two values flow into the instance.
    const Transform keyed[3] = {{{1, 0, 0, 1}, Quat{}}, {{2, 0, 0, 1}, Quat{}}, {{3, 0, 0, 1}, Quat{}}};
    // The transforms are filed under the instance's type key; the sync looks them up by that key
    // and passes all three on.
    Entity::SetKeyedTransforms(owner_.get(), PlayerInstanceController::kTypeKey, keyed);
    controller_->SyncOwner();
    EXPECT_EQ(instance->syncs, 1u);
    EXPECT_EQ(instance->ownerTransforms[2].position.x, 3.0f);
    EXPECT_EQ(instance->ownerValues[0], 7u);
    // The sync replaces the 0x99 that came with the start request by the controller's second
    // value.
    EXPECT_EQ(instance->ownerValues[1], 8u);
    EXPECT_EQ(instance->owner.Resolve(), owner_.get());

    // Kept before the stop, since the clock is compared with this handle after the instance is
    // gone.
    const EntityHandle handle = controller_->instance;
    controller_->Stop();
    EXPECT_EQ(Clock::GetBoundSource(GetEntityClock()).slot, handle.slot)
        << "the clock goes to the stopping instance";
    EXPECT_EQ(Context()->lastPostedKey, PlayerInstanceController::kTypeKey);
    // The stop request mirrors the start's span: time 300 s and span -300 s, with mode 3 in place
    // of the start's 1.
    EXPECT_EQ(Context()->lastPostedTiming.time, 0x12c00000000);
    EXPECT_EQ(Context()->lastPostedTiming.span, -0x12c00000000);
    EXPECT_EQ(Context()->lastPostedTiming.mode, 3);
    EXPECT_FALSE(controller_->IsInstanceAlive());
    EXPECT_EQ(controller_->started, 1) << "a stop that found an instance keeps the flag";
    EXPECT_FALSE(controller_->GetInstanceValue(&value));
    // A failed read writes 0, so the 42 from the earlier read does not linger in the caller's
    // variable.
    EXPECT_EQ(value, 0);

    // This second stop finds no instance, and so it is the one that unbinds the clock and clears
    // the started flag.
    controller_->Stop();
    EXPECT_FALSE(Clock::GetBoundSource(GetEntityClock()).IsSet());
    EXPECT_EQ(controller_->started, 0);
    EXPECT_FALSE(controller_->GetOriginIfStarted(&origin));
    // The answer is false, yet the frame is still written: the 1 and the 2 read earlier are
    // replaced by the default.
    EXPECT_FALSE(controller_->GetInstanceFrame(frame));
    EXPECT_EQ(frame[0].x, 0.0f);
    EXPECT_EQ(frame[1].z, 1.0f) << "the default frame";

    controller_->startTime = -1;
    controller_->Start(nullptr);
    // Still the one instance from the first start, and OnStarted was not called again either.
    EXPECT_EQ(Context()->created, 1u) << "a negative start time starts nothing";
    EXPECT_EQ(controller_->startedCalls, 1);
}

// Update starts an instance for a chosen variant, restarts it when the variant changes, stops
// it while suspended, and resets the player's context once the owner is gone.
TEST_F(PlayerInstanceTest, UpdateFollowsTheVariantAndTheOwner) {
    controller_->Update(nullptr);
    EXPECT_EQ(Context()->created, 0u) << "no variant: nothing wanted";
    // Written directly, without PlayVariant, so that Update is tested apart from the choice of a
    // clip.
    controller_->variant = 2;
    controller_->Update(nullptr);
    ASSERT_NE(Instance(), nullptr);
    controller_->Update(nullptr);
    EXPECT_EQ(Context()->created, 1u) << "the same variant keeps its instance";
    // A change from 2 to 4 cannot be applied to the running instance: it is stopped and a new one
    // is made, so two were created but one is alive.
    controller_->variant = 4;
    controller_->Update(nullptr);
    EXPECT_EQ(Context()->created, 2u);
    ASSERT_NE(Instance(), nullptr);
    EXPECT_EQ(Instance()->variant, 4);
    EXPECT_EQ(PlayerContext::LiveInstances(Context()), 1) << "the old one was stopped";

    // A clock value away from 1 is told to the effect service.
    EffectService effects{};
    void* const held = ServiceLocator::Get(11);
    const size_t heldSize = ServiceLocator::GetSize(11);
    ServiceLocator::Register(11, &effects, sizeof(effects));
    Clock::SetNamedValue(GetEntityClock(), PlayerInstanceController::kClockValue, 10, 0.5f);
    controller_->Update(nullptr);
    ServiceLocator::Register(11, held, heldSize);
    EXPECT_EQ(effects.notices, 1u);
    EXPECT_EQ(effects.lastNotice[0], 59);
    EXPECT_EQ(effects.lastNotice[1], 1);

    g_playerInstanceSuspended = 1;
    controller_->Update(nullptr);
    // Cleared at once, because the flag is global and would otherwise still hold in the Update
    // below and in later tests.
    g_playerInstanceSuspended = 0;
    EXPECT_EQ(Instance(), nullptr);

    owner_.reset();
    // With no owner left, Update does not look at the variant any more, though it is still 4; it
    // posts a reset with a time of 0.
    controller_->Update(nullptr);
    EXPECT_EQ(Context()->lastPostedKey, PlayerContext::kResetRequest);
    EXPECT_EQ(Context()->lastPostedTiming.time, 0);
}

// Neither the test nor the fixture registers the descriptor, so it has to be in place before the
// tests run. The size, flags and kind are fixed numbers here, so a change to the descriptor has to
// be repeated in this test.
TEST_F(PlayerInstanceTest, TheDescriptorIsRegisteredAtStartUp) {
    const InstanceDescriptor* descriptor = GetPlayerInstanceDescriptor();
    EXPECT_TRUE(InstanceDescriptor::IsRegistered(descriptor));
    EXPECT_EQ(descriptor->size, 368);
    EXPECT_EQ(descriptor->flags, 0x30000000u);
    EXPECT_EQ(descriptor->kind, 2);
    EXPECT_NE(descriptor->operations, nullptr);
}

}  // namespace
