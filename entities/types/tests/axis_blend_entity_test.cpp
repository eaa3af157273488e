/*
 * Drives an AxisBlendEntity through spawn parameters, named messages and logic ticks, then reads
 * back its fields and the animation layers it steers. The fixture resets the world, layer and
 * counter state for a test and lends the prop a two-bone pose that the fixture owns. Follow and
 * SetTrigger supply the two inputs, an entity to follow and an event in the player's clip, and the
 * next Tick turns them into flags, sprung values and layer weights. Input must therefore come
 * before the Tick that should see it, and a spring needs many ticks of 0.1 s to settle.
 */
#include "entities/types/axis_blend_entity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/app_state_base.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

// These four are only compared as keys; kEventClip alone gets a clip record filed for it.
constexpr uint64_t kClipA = 0xa1, kClipB = 0xb1, kClipC = 0xc1, kClipD = 0xd1;
constexpr uint64_t kEventClip = 0xe7e7;

class OnePlayerApp : public AppInterface {
public:
    int32_t GetPlayerCount(int32_t kind) override { return kind == 0 ? 1 : 0; }
};

// The prop's bones run from its place 4 m up: an axis along +y.
class AxisBlendTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetAxisBlendCounts();
        AnimLayers::Reset();
        // app_ is a member of the fixture, so TearDown has to clear this slot before the fixture
        // goes.
        ServiceLocator::Register(0, static_cast<AppInterface*>(&app_), sizeof(app_));
        bones_[0] = Transform{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
        bones_[1] = Transform{Vec4{0.0f, 4.0f, 0.0f, 1.0f}, Quat{}};
        skeleton_.boneCount = 2;
        skeleton_.boneNames = names_;
        skeleton_.boneTransforms = bones_;
        pose_.skeleton = &skeleton_;
        eventClip_.key = kEventClip;
        eventClip_.duration = 1.0f;
        // The event sits at time 0 of a one-second clip, so it is met at the clip's very start.
        eventClip_.events[0] = {AxisBlendEntity::kTriggerEvent, 0.0f};
        eventClip_.eventCount = 1;
        AnimClips::File(&eventClip_);
        // Read the step before replacing it, since TearDown puts this value back for later tests.
        savedStep_ = GetFrameDeltaTime();
        SetFrameDeltaTime(0.1f);
    }
    void TearDown() override {
        // The fixture's pose goes with the fixture: no entity keeps pointing at it.
        for (WorldEntity* entity : made_) {
            Entity::SetPoseComponent(entity, nullptr);
            Entity::Destroy(entity);
        }
        AnimClips::Remove(kEventClip);
        AnimLayers::Reset();
        ServiceLocator::Register(0, nullptr, 0);
        SetFrameDeltaTime(savedStep_);
        ResetWorldState();
    }

    // Returns null when the spawn or the cast fails, so callers assert on the result. The pose is
    // attached only after SpawnEntity returns, which means the prop spawns without bones and first
    // meets them in a later call.
    AxisBlendEntity* Spawn() {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, AxisBlendEntity::kTypeHash, nullptr, Transform{});
        SpawnParams::Init(&params);
        params.parameters.animationComponent = 1;
        const std::pair<uint64_t, uint64_t> clips[] = {{AxisBlendEntity::kClipAKey, kClipA},
                                                       {AxisBlendEntity::kClipBKey, kClipB},
                                                       {AxisBlendEntity::kClipCKey, kClipC},
                                                       {AxisBlendEntity::kClipDKey, kClipD}};
        for (const auto& [key, clip] : clips)
            SpawnParameterSet::Set(&params.parameters, key, TypedValue::MakeKey(clip));
        auto* prop = AxisBlendEntity::Cast(SpawnEntity(&params));
        if (prop == nullptr) return nullptr;
        made_.push_back(prop);
        Entity::SetPoseComponent(prop, &pose_);
        return prop;
    }
    // Pass animated when the test will write to the entity's animation component, as SetTrigger
    // does for the player.
    WorldEntity* SpawnPlain(const Vec4& at, bool animated = false) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        params.parameters.animationComponent = animated ? 1 : 0;
        WorldEntity* made = SpawnEntity(&params);
        if (made != nullptr) made_.push_back(made);
        return made;
    }
    // A null target still sends two arguments, the first being an unset handle, which the prop
    // takes as following nothing.
    static void Follow(AxisBlendEntity* prop, const WorldEntity* target, const TypedValue& limit) {
        NamedMessage message;
        message.id = AxisBlendEntity::kStartFollowing;
        message.argCount = 2;
        message.args[0] = TypedValue::MakeHandle(target != nullptr ? target->GetHandle() : EntityHandle{});
        message.args[1] = limit;
        prop->HandleMessage(&message);
    }
    // The player character plays the clip that carries the trigger event, or nothing.
    void SetTrigger(bool on) {
        // The player is made on first use and kept; later calls only switch its clip. TearDown
        // destroys it through made_.
        if (player_ == nullptr) {
            player_ = SpawnPlain(Vec4{}, true);
            SetPlayerCharacter(player_);
        }
        Entity::GetAnimationComponent(player_)->graph.player.state = on ? kEventClip : 0;
    }
    static uint64_t BaseClip(AxisBlendEntity* prop) {
        return AnimLayers::At(Entity::GetAnimationComponent(prop), 0)->currentClip;
    }

    float savedStep_ = 0.0f;
    OnePlayerApp app_;
    uint64_t names_[2] = {1, 2};
    // The pose reaches these through skeleton_ by pointer, so a test that edits bones_ changes
    // what the prop sees at its next Tick.
    Transform bones_[2];
    Skeleton skeleton_{};
    PoseComponent pose_;
    AnimClip eventClip_{};
    WorldEntity* player_ = nullptr;
    std::vector<WorldEntity*> made_;
};

TEST_F(AxisBlendTest, SpawnPlaysClipAOnTheBaseAndEnsuresTheLayersOfBAndD) {
    AxisBlendEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->updateGroup, 8u);
    EXPECT_EQ(prop->clipC, kClipC);
    const AnimationComponent* animation = Entity::GetAnimationComponent(prop);
    // Fatal on a mismatch, because the lines below index layers 1 and 2.
    ASSERT_EQ(AnimLayers::Count(animation), 3);
    EXPECT_EQ(BaseClip(prop), kClipA);
    EXPECT_EQ(prop->FindLayer(kClipB, 1), AnimLayers::At(animation, 1));
    EXPECT_EQ(AnimLayerNode::GetWeight(prop->FindLayer(kClipB, 1)), 0.0f);
    EXPECT_EQ(prop->FindLayer(kClipD, -1), AnimLayers::At(animation, 2));
    // Clip A plays on the base, so asking for it with 1 finds no layer.
    EXPECT_EQ(prop->FindLayer(kClipA, 1), nullptr);
    // The layers are there: ensuring them again sends nothing.
    const int32_t plays = GetAxisBlendCounts().clipPlays;
    prop->EnsureLayerB();
    prop->EnsureLayerD();
    EXPECT_EQ(GetAxisBlendCounts().clipPlays, plays);
    EXPECT_EQ(plays, 3);
}

TEST_F(AxisBlendTest, StartFollowingStoresTheRootAndTheClampedLimit) {
    AxisBlendEntity* prop = Spawn();
    WorldEntity* target = SpawnPlain(Vec4{0.0f, 2.0f, 0.0f, 1.0f});
    ASSERT_NE(prop, nullptr);
    struct Case {
        TypedValue limit;
        float stored;
    };
    // The limit is held to 0..1: 1.5 is stored as 1 and -0.5 as 0, while 0.25 passes unchanged. A
    // value without a type counts as 0 rather than keeping the previous limit, which is 0.25 at
    // that point.
    const Case cases[] = {{TypedValue::MakeFloat(1.5f), 1.0f},
                          {TypedValue::MakeFloat(-0.5f), 0.0f},
                          {TypedValue::MakeFloat(0.25f), 0.25f},
                          {TypedValue{}, 0.0f}};
    for (const Case& c : cases) {
        Follow(prop, target, c.limit);
        EXPECT_EQ(prop->followLimit, c.stored);
        EXPECT_EQ(prop->followed, target->GetHandle());
    }
    Follow(prop, nullptr, TypedValue::MakeFloat(0.5f));
    EXPECT_FALSE(prop->followed.IsSet());
    // Follow again first, so that the stop message has a set handle to clear.
    Follow(prop, target, TypedValue::MakeFloat(0.5f));
    NamedMessage stop;
    stop.id = AxisBlendEntity::kStopFollowing;
    prop->HandleMessage(&stop);
    EXPECT_FALSE(prop->followed.IsSet());
}

// The inputs are written straight into the fields, so BlendWeight is tested without a Tick or any
// spring. Not following gives 0 even when triggered, and following alone gives 1 even with a limit
// of 0; the limit and both values count only when both flags are set.
TEST_F(AxisBlendTest, TheClipBWeightFollowsTheFlagsAndBothValues) {
    AxisBlendEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    struct Case {
        uint8_t following, triggered;
        float limit, trigger, follow;
        float weight;
    };
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f, 0.5f, 0.0f},         {1, 0, 0.0f, 0.5f, 0.5f, 1.0f},
        {1, 1, 0.0f, 0.5f, 0.5f, 0.0f},  // limit 0: f = 0
        {1, 1, 0.0f, 1.0f, 0.5f, 1.0f},  // ... unless c = 0 too
        {1, 1, 0.5f, 0.5f, 0.25f, 1.0f / 3.0f}, {1, 1, 1.0f, 0.5f, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        prop->following = c.following;
        prop->triggered = c.triggered;
        prop->followLimit = c.limit;
        prop->triggerValue = c.trigger;
        prop->followValue = c.follow;
        EXPECT_NEAR(prop->BlendWeight(), c.weight, 1.0e-6f) << c.limit << " " << c.follow;
    }
    EXPECT_EQ(AxisBlendEntity::Tent(0.25f), 0.5f);
    // Input below the range gives 0, not a negative weight.
    EXPECT_EQ(AxisBlendEntity::Tent(-1.0f), 0.0f);
}

TEST_F(AxisBlendTest, FollowingSpringsTowardTheFollowedEntitysPlaceAlongTheBoneAxis) {
    AxisBlendEntity* prop = Spawn();
    WorldEntity* target = SpawnPlain(Vec4{3.0f, 3.0f, 0.0f, 1.0f});  // three quarters up the axis
    ASSERT_NE(prop, nullptr);
    // The axis is 4 long and the target's height is 3, so its place along the axis is 3 / 4 =
    // 0.75. The 3 m it stands off to the side along x does not count.
    Follow(prop, target, TypedValue::MakeFloat(1.0f));
    // Sixty steps of 0.1 s let the spring come to rest within the tolerance below.
    for (int32_t i = 0; i < 60; ++i) prop->logicComponent->Tick();
    EXPECT_EQ(prop->following, 1);
    EXPECT_NEAR(prop->followValue, 0.75f, 1.0e-3f);
    AnimLayerNode* layerB = prop->FindLayer(kClipB, 1);
    // Clip B is not played freely: its time is set from the sprung value, so the pose tracks the
    // followed entity.
    EXPECT_NEAR(layerB->clipTime, prop->followValue, 1.0e-6f);
    EXPECT_EQ(layerB->targetWeight, 1.0f);
    // The followed entity goes: following ends without a message and clip B fades out.
    Entity::Destroy(target);
    // The target was spawned last, so it is the back entry; left in, TearDown would touch a
    // destroyed entity.
    made_.pop_back();
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->following, 0);
    EXPECT_EQ(layerB->targetWeight, 0.0f);
}

TEST_F(AxisBlendTest, ATriggerEdgePlaysClipBRisingAndClipAFalling) {
    AxisBlendEntity* prop = Spawn();
    ASSERT_NE(prop, nullptr);
    SetTrigger(true);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->triggered, 1);
    EXPECT_EQ(BaseClip(prop), kClipB);
    EXPECT_NE(prop->FindLayer(kClipC, 0), nullptr) << "a message went out, so clip C plays";
    // Triggered, the value springs toward the prop's own place on its axis, the axis's start.
    EXPECT_LT(prop->triggerValue, 0.5f);
    // The trigger is still on, so this Tick has no new edge and the base keeps clip B. It does
    // count as the second triggered frame.
    prop->logicComponent->Tick();
    EXPECT_EQ(BaseClip(prop), kClipB);
    SetTrigger(false);
    prop->logicComponent->Tick();
    EXPECT_EQ(prop->triggered, 0);
    EXPECT_EQ(BaseClip(prop), kClipA);
    EXPECT_EQ(GetAxisBlendCounts().triggeredFrames, 2);
}

TEST_F(AxisBlendTest, ADegenerateBoneAxisSkipsTheSpringStepsWithOneReport) {
    AxisBlendEntity* prop = Spawn();
    WorldEntity* target = SpawnPlain(Vec4{0.0f, 3.0f, 0.0f, 1.0f});
    ASSERT_NE(prop, nullptr);
    // Both bones in one place give an axis of length 0, on which no place along the axis can be
    // computed.
    bones_[1] = bones_[0];
    Follow(prop, target, TypedValue::MakeFloat(1.0f));
    // Counted after Follow, so the difference covers only the three ticks. The fault counter goes
    // up in each of them, but the log gets a single line.
    const int64_t lines = LogChannelLineCount(1);
    for (int32_t i = 0; i < 3; ++i) prop->logicComponent->Tick();
    EXPECT_EQ(prop->followValue, 0.0f);
    EXPECT_EQ(prop->followVelocity, 0.0f);
    EXPECT_EQ(GetAxisBlendCounts().faults, 3);
    EXPECT_EQ(LogChannelLineCount(1), lines + 1);
    // The rest of the frame still runs: clip B is weighted for following.
    EXPECT_EQ(prop->FindLayer(kClipB, 1)->targetWeight, 1.0f);
}

TEST_F(AxisBlendTest, TheReactionSpringsTowardTheAngleOfTheOthersReach) {
    AxisBlendEntity* prop = Spawn();
    WorldEntity* other = SpawnPlain(Vec4{});
    ASSERT_NE(prop, nullptr);
    ParameterSet points;
    ParameterSet::Set(&points, AxisBlendEntity::kReactionPoint1, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{});
    ParameterSet::Set(&points, AxisBlendEntity::kReactionPoint2, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{});
    Entity::SetPointParameterSet(other, &points);
    // The reach (1, 0, 0) is a quarter turn from the reference axis: a = 0.5, target 0.75.
    for (int32_t i = 0; i < 100; ++i) prop->React(other, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(prop->reactionValue, 0.75f, 1.0e-3f);
    EXPECT_NEAR(prop->reactionDelta, 0.0f, 1.0e-3f);
    // The set is a local of this test, while the entity lives until TearDown, so the pointer must
    // be taken back here.
    Entity::SetPointParameterSet(other, nullptr);
}

TEST_F(AxisBlendTest, ClipCIsWeightedByTheTriggerTentOnlyWhileItIsUp) {
    AxisBlendEntity* prop = Spawn();
    WorldEntity* target = SpawnPlain(Vec4{0.0f, 2.0f, 0.0f, 1.0f});
    ASSERT_NE(prop, nullptr);
    Follow(prop, target, TypedValue::MakeFloat(0.5f));
    prop->logicComponent->Tick();  // following starts: clip C plays, fading in to full weight
    AnimLayerNode* layerC = prop->FindLayer(kClipC, 0);
    ASSERT_NE(layerC, nullptr);
    // Lets the fade-in run. Clip C is weighted only while its layer has weight, so the check needs
    // it up first.
    AnimLayers::AdvanceAll(1.0f);
    prop->triggerValue = 0.25f;
    prop->logicComponent->Tick();
    EXPECT_EQ(layerC->targetWeight, 0.5f);  // tent(0.25)
    // A layer faded to nothing stays there.
    AnimLayerNode::SetFloat(layerC, 0.0f, 0.0f, 1);
    prop->logicComponent->Tick();
    EXPECT_EQ(layerC->targetWeight, 0.0f);
    EXPECT_EQ(prop->FindLayer(kClipD, 0)->targetWeight, 0.0f);
}

}  // namespace
