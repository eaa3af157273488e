// The carrier's engine parts: its perception (who may board it, whether it is shown), the
// physics pair with its front rider, the rider bones, its animation set-up and its presence.

#include <gtest/gtest.h>

#include <string>

#include "character/class/character_snapshot.h"
#include "character/variants/carrier_side_point_provider.h"
#include "character/variants/carrier_value_component.h"
#include "character/variants/character_variants.h"
#include "character/variants/tests/carrier_fixture.h"
#include "components/character_component16.h"
#include "engine/actors/perception_component.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_setup.h"
#include "engine/animation/character_pose.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/motion/facing_object.h"
#include "engine/navigation/movement_body.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/body_ignore_pairs.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_state.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "navigation/tuning_record.h"

namespace {

// The carrier's perception component, owned by the carrier as its spawn makes it.
void GivePerception(CharacterVariantB* carrier) {
    carrier->perceptionComponent = PerceptionComponent::Create();
    // A fatal gtest assertion returns from its function without a value, so this helper has to
    // stay void.
    ASSERT_NE(carrier->perceptionComponent, nullptr);
}

// The checks alternate: a free carrier is allowed, then one condition is set and refused, then
// lifted again. Each refusal is therefore tied to a single change.
TEST(CarrierSidePoints, APerceivedCarrierOrAUserInTheRefusedStanceCannotBeBoarded) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    GivePerception(&carrier);
    Character user;
    const CarrierSidePointProvider provider{carrier.GetHandle()};
    EXPECT_TRUE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
    // With firstState at 1 the same user is refused; putting it back to 0 below keeps the stance
    // checks from being refused for this reason.
    carrier.perceptionComponent->firstState = 1;
    EXPECT_FALSE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle())) << "something has it in view";
    carrier.perceptionComponent->firstState = 0;
    BodyRecord stance{};
    stance.stanceKey = 0x86fd8673791cc07e;
    user.bodyRecord = &stance;
    EXPECT_FALSE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle()));
    // Only the key changes and the record stays attached, so the refusal hangs on this key's value
    // and not on the user merely having a body record.
    stance.stanceKey = 0x1234;
    EXPECT_TRUE(CarrierSidePointProvider::CanUse(&provider, user.GetHandle())) << "another stance may board";
}

// Each row sets up a fresh carrier, calls ApplyVisibility once and checks the perception
// component, the flag word and the counters together. The 10 and 100 distances lie on either side
// of the sight limit. The last two rows differ only in the driver, who turns a shown carrier at
// distance 2 into a hidden one.
TEST(CarrierVisibility, ShownOnlyWhileTheWorldIsHeldAndThePlayerCouldSeeItOrStandsNear) {
    ScopedAssertThrow assertThrow;
    TypeRegistry::Build();
    const ClassDescriptor* savedTypeX = ControlledObjectClass;
    // The driver made in the loop gets the type record of this same descriptor, so the entity in
    // the front slot matches ControlledObjectClass. The variable is global, and the saved value
    // goes back after the loop.
    ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
    struct Case {
        const char* what;
        bool held;
        float playerDistance;
        bool driverAboard;
        bool nearSensed;
        bool shown;
    };
    const Case cases[] = {
        {"nobody rides: hidden", false, 10.0f, false, false, false},
        {"held, the player within sight", true, 10.0f, false, false, true},
        {"held, the player out of sight", true, 100.0f, false, false, false},
        {"held, a driver aboard: not asked", true, 10.0f, true, false, false},
        {"held, near the engine's sensing", true, 2.0f, false, true, true},
        {"near, but a driver keeps the distance long", true, 2.0f, true, true, false},
    };
    for (const Case& c : cases) {
        CharacterVariantB carrier;
        GivePerception(&carrier);
        carrier.perceptionComponent->nearSensed = c.nearSensed ? 1 : 0;
        // Starting from the opposite answer means a call that wrote nothing fails in both
        // directions: a row expected to be shown starts at 0 and must end at kShownBit, a hidden
        // row the reverse.
        carrier.visibilityFlags = c.shown ? 0 : Character::kShownBit;  // the last frame said otherwise
        // The motion counters are shared by all carriers and keep running from test to test, so
        // only the difference from these readings is checked.
        const uint64_t tellings = CharacterVariantB::GetMotionCounts().visibilityTellings.load();
        const uint64_t shown = CharacterVariantB::GetMotionCounts().shownTellings.load();
        Character player;
        CharacterVariantB ridden;
        player.transform.position = carrier.transform.position + Vec4{c.playerDistance, 0.0f, 0.0f, 0.0f};
        // The player's handle names a second carrier, not the one under test, so being held is a
        // matter of the player riding some carrier. In the first row the handle stays empty and
        // the carrier is hidden even at distance 10.
        if (c.held) player.carrierHandle = ridden.GetHandle();
        SetPlayerCharacter(&player);
        WorldEntity driver;
        driver.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
        // Slot 0 is the driver's place; the physics and facing tests below use it as the front
        // seat too.
        if (c.driverAboard) carrier.occupantSlots[0] = driver.GetHandle();
        CharacterVariantB::ApplyVisibility(&carrier);
        // The player character is a global pointer to a local of this loop pass, so it is cleared
        // before that local goes out of scope.
        SetPlayerCharacter(nullptr);
        EXPECT_EQ(carrier.perceptionComponent->shown, c.shown ? 1 : 0) << c.what;
        EXPECT_EQ(carrier.visibilityFlags, c.shown ? Character::kShownBit : 0) << c.what;
        EXPECT_EQ(CharacterVariantB::GetMotionCounts().visibilityTellings.load(), tellings + 1) << c.what;
        // Each call counts as a telling, but only a shown result adds to this second counter: a
        // hidden row leaves it where it was.
        EXPECT_EQ(CharacterVariantB::GetMotionCounts().shownTellings.load(), shown + (c.shown ? 1 : 0))
            << c.what;
        // The component is new in each pass, so its own totals start afresh and exactly one show
        // or one hide may have reached it.
        EXPECT_EQ(carrier.perceptionComponent->shows + carrier.perceptionComponent->hides, 1u)
            << c.what << ": told once";
        // The driver is declared after the carrier and so is destroyed first. Emptying the slot
        // keeps the carrier from outliving an occupant it still names.
        carrier.occupantSlots[0].Clear();
    }
    ControlledObjectClass = savedTypeX;
    CharacterVariantB bare;
    bare.visibilityFlags = Character::kShownBit;
    CharacterVariantB::ApplyVisibility(&bare);
    EXPECT_EQ(bare.visibilityFlags, Character::kShownBit) << "without perception nothing changes";
}

// The test walks one carrier through a change of rider, a front rider taking precedence, a rider
// without a body and an empty seat. PhysicsStep has to bring the ignore pair in line each time.
TEST(CarrierPhysics, TheFrontRiderAndTheCarrierIgnoreEachOtherWhileItSitsThere) {
    ScopedAssertThrow assertThrow;
    // The pair table is shared, and the counts below are absolute, so it has to start empty.
    BodyIgnorePairs::Reset();
    CharacterVariantB carrier;
    carrier.occupantLink = OccupantLink::Create(&carrier);
    // The second rider never gets a PhysicsBody::Place call; it stands for a rider without a body
    // further down.
    Character rider, unplaced;
    PhysicsBody::Place(&carrier.physicsBody, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    PhysicsBody::Place(&rider.physicsBody, Vec4{0.0f, 1.0f, 0.0f, 1.0f});
    carrier.occupantSlots[1] = rider.GetHandle();
    const uint64_t pairs = CharacterVariantB::GetMotionCounts().ignorePairs.load();
    carrier.PhysicsStep();
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&carrier.physicsBody, &rider.physicsBody))
        << "slot 1 when slot 0 is empty";
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&rider.physicsBody, &carrier.physicsBody));
    carrier.PhysicsStep();
    // Count takes each direction as an entry, so one carrier and rider pair reads as 2. A second
    // step with the same rider must neither add entries nor raise the ignorePairs counter.
    EXPECT_EQ(BodyIgnorePairs::Count(), 2) << "one pair, each way, however often it is asked";
    EXPECT_EQ(carrier.occupantLink->physicsSteps, 2u);
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().ignorePairs.load(), pairs + 1) << "one pair made";

    Character second;
    PhysicsBody::Place(&second.physicsBody, Vec4{0.0f, 1.0f, 1.0f, 1.0f});
    // The seat changes hands with no step in between where it is empty, so this one step has to
    // drop the old pair and make the new one. Count stays 2 while the running counter reaches
    // pairs + 2.
    carrier.occupantSlots[1] = second.GetHandle();
    carrier.PhysicsStep();
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&carrier.physicsBody, &rider.physicsBody))
        << "the first rider's pair went";
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&second.physicsBody, &carrier.physicsBody));
    EXPECT_EQ(BodyIgnorePairs::Count(), 2);
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().ignorePairs.load(), pairs + 2)
        << "a new pair for the new rider";
    // Both slots are now filled. Slot 0 wins, so the pair moves from the rider in slot 1 to the
    // one in front, and only one rider is paired at a time.
    carrier.occupantSlots[0] = rider.GetHandle();
    carrier.PhysicsStep();
    EXPECT_TRUE(BodyIgnorePairs::Ignores(&rider.physicsBody, &carrier.physicsBody))
        << "the front rider goes first";
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&second.physicsBody, &carrier.physicsBody));
    // With slot 0 empty again, slot 1 decides the pair in the steps that follow.
    carrier.occupantSlots[0].Clear();

    carrier.occupantSlots[1] = unplaced.GetHandle();
    carrier.PhysicsStep();
    EXPECT_EQ(BodyIgnorePairs::Count(), 0) << "a rider without a body takes the old pair away";
    // The previous step left no pair, so the rider is seated and stepped once to make one; only
    // then does emptying the slot show that a pair is removed when nobody sits there.
    carrier.occupantSlots[1] = rider.GetHandle();
    carrier.PhysicsStep();
    carrier.occupantSlots[1].Clear();
    carrier.PhysicsStep();
    EXPECT_FALSE(BodyIgnorePairs::Ignores(&rider.physicsBody, &carrier.physicsBody)) << "the rider left";
    OccupantLink::Destroy(carrier.occupantLink);
    carrier.occupantLink = nullptr;
    // The bodies are locals of this test, so the shared table is emptied before they go out of
    // scope and later tests start from no pairs.
    BodyIgnorePairs::Reset();
}

// A carrier posed with the saddle bone and the two rider bones, hung from the root.
class CarrierBonesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SkeletonSetup setup{};
        const uint64_t names[4] = {0x1, CharacterVariantB::kRiderSaddleBone, CharacterVariantB::kRiderBoneA,
                                   CharacterVariantB::kRiderBoneB};
        // By index: the root at the origin, the saddle at (0, 2), the first rider bone at (1, 1)
        // and the second at (-1, 1). The expected values in the bone tests are worked out from
        // these offsets.
        const Vec4 offsets[4] = {{0, 0, 0, 0}, {0, 2, 0, 0}, {1, 1, 0, 0}, {-1, 1, 0, 0}};
        setup.boneCount = 4;
        for (int32_t i = 0; i < 4; ++i) {
            setup.names[i] = names[i];
            // A parent of -1 hangs the bone from the entity itself; the other three hang from bone
            // 0.
            setup.parents[i] = static_cast<int8_t>(i == 0 ? -1 : 0);
            // Rotation and scale start neutral, and the position is set afterwards so that the
            // identity does not overwrite it.
            Transform::InitIdentity(&setup.rest[i]);
            setup.rest[i].position = offsets[i];
        }
        Transform::InitIdentity(&carrier_.transform);
        carrier_.pose = CharacterPose::CreateFromSetup(&carrier_, &setup);
        ASSERT_NE(carrier_.pose, nullptr);
        Entity::CreateAnimationComponent(&carrier_);
    }
    // gtest runs this before the fixture's members are destroyed, so the carrier is still alive
    // when the pose is taken down with it.
    void TearDown() override {
        CharacterPose::Destroy(carrier_.pose, &carrier_);
        carrier_.pose = nullptr;
    }
    // The channel plays the channel clip at the value.
    void PlayChannel(float value) {
        AnimParameter* channel = AnimationComponent::AddParameter(Entity::GetAnimationComponent(&carrier_),
                                                                  CharacterVariantB::kChannelParameter);
        ASSERT_NE(channel, nullptr);
        // The value is the weight of the blend: at 0.5 the rider bones go halfway to the saddle,
        // at 1 the whole way.
        channel->value = value;
        channel->transition.name = CharacterVariantB::kChannelClip;
    }
    // Reads the rest record, which PoseStep itself changes. The position is relative to the bone's
    // parent, not to the entity.
    Vec4 Rest(int32_t bone) const { return carrier_.pose->setup.rest[bone].position; }
    CharacterVariantB carrier_;
};

TEST_F(CarrierBonesTest, TheChannelValueBlendsTheRiderBonesTowardTheSaddleWithoutAddingUp) {
    carrier_.PoseStep();
    EXPECT_EQ(Rest(2).x, 1.0f) << "no channel: nothing moves";
    PlayChannel(0.5f);
    // Three steps must give the same result as one. If each step started from the last result
    // instead of the kept rest, x would run 1, 0.5, 0.25, 0.125 and miss the expected 0.5.
    for (int32_t frame = 0; frame < 3; ++frame) carrier_.PoseStep();
    // Halfway from (1, 1) to the saddle's (0, 2) lifted 0.25, and from (-1, 1) to it lowered 0.25.
    EXPECT_NEAR(Rest(2).x, 0.5f, 1e-5f);
    // The first bone's target is y = 2 + 0.25 = 2.25, and halfway from 1 that is 1.625. The second
    // aims at 2 - 0.25 = 1.75, which gives 1.375.
    EXPECT_NEAR(Rest(2).y, 1.625f, 1e-5f);
    EXPECT_NEAR(Rest(3).x, -0.5f, 1e-5f);
    EXPECT_NEAR(Rest(3).y, 1.375f, 1e-5f);
    EXPECT_EQ(Rest(1).y, 2.0f) << "the saddle bone stays";
    Transform placed;
    // The rest record and the posed bone have to agree, which holds only if the blend is written
    // before the same step places the bones.
    ASSERT_TRUE(CharacterPose::GetBoneModelTransform(carrier_.pose, 2, &placed));
    EXPECT_NEAR(carrier_.pose->bones[2].position.x, placed.position.x, 1e-5f)
        << "the pose step placed it there";
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().boneBlends.load() > 0, true);
}

TEST_F(CarrierBonesTest, BonesOnTheEntityItselfBlendInItsFrame) {
    // The saddle as the first bone, and the first rider bone hung from the entity itself.
    carrier_.pose->setup.names[0] = CharacterVariantB::kRiderSaddleBone;
    // Names 0x1 and 0x5 match none of the rider bones, so this layout has a saddle and a second
    // rider bone but no first one.
    carrier_.pose->setup.names[1] = 0x1;
    carrier_.pose->setup.names[2] = 0x5;
    carrier_.pose->setup.names[3] = CharacterVariantB::kRiderBoneB;
    PlayChannel(1.0f);
    carrier_.PoseStep();
    EXPECT_NEAR(Rest(3).x, 0.0f, 1e-5f) << "to the saddle at the entity's own place";
    // The saddle now lies at the origin, so at full weight the second bone goes from (-1, 1) to
    // (0, -0.25), the saddle's place lowered by 0.25.
    EXPECT_NEAR(Rest(3).y, -0.25f, 1e-5f);
    carrier_.pose->setup.names[0] = CharacterVariantB::kRiderBoneA;
    carrier_.pose->setup.names[1] = CharacterVariantB::kRiderSaddleBone;
    const uint64_t blends = CharacterVariantB::GetMotionCounts().boneBlends.load();
    carrier_.PoseStep();
    // The counter rises once for the step, although this layout names both rider bones.
    EXPECT_EQ(CharacterVariantB::GetMotionCounts().boneBlends.load(), blends + 1);
    // The saddle is bone 1 here, at (0, 2) under a root at the origin, so the first rider bone
    // ends at 2 + 0.25.
    EXPECT_NEAR(Rest(0).y, 2.25f, 1e-5f) << "the first rider bone, on the entity, lifted above the saddle";
}

TEST_F(CarrierBonesTest, UnderATurnedRootTheBonesReachTheSaddleInTheEntitysFrame) {
    // A root turned a quarter about the up axis: the bones' records are in its frame.
    Transform& root = carrier_.pose->setup.rest[0];
    root.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // The raised root shows up a missing change of frame. The saddle stands at y = 2.5 in the
    // entity's frame and the target at 2.25; writing 2.25 straight into the child's rest record
    // would place the bone at 2.75.
    root.position = Vec4{0.0f, 0.5f, 0.0f, 0.0f};
    PlayChannel(1.0f);
    carrier_.PoseStep();
    Transform saddle, second;
    ASSERT_TRUE(CharacterPose::GetBoneModelTransform(carrier_.pose, 1, &saddle));
    ASSERT_TRUE(CharacterPose::GetBoneModelTransform(carrier_.pose, 3, &second));
    // The offset is turned with the saddle before it is added, so the lowering follows the
    // saddle's own down direction.
    const Vec4 expected = saddle.position + Transform::Rotate(&saddle, Vec4{0.0f, -0.25f, 0.0f, 0.0f});
    EXPECT_NEAR(second.position.x, expected.x, 1e-4f);
    EXPECT_NEAR(second.position.y, expected.y, 1e-4f);
    EXPECT_NEAR(second.position.z, expected.z, 1e-4f);
}

// The saddle and the second rider bone are both required: without either, even the first rider
// bone stays at x = 1. Lacking only the first bone still lets the second one blend.
TEST_F(CarrierBonesTest, WithoutTheSaddleOrTheSecondBoneNothingMoves) {
    PlayChannel(1.0f);
    carrier_.pose->setup.names[1] = 0x2;  // no saddle bone
    carrier_.PoseStep();
    EXPECT_EQ(Rest(2).x, 1.0f);
    carrier_.pose->setup.names[1] = CharacterVariantB::kRiderSaddleBone;
    carrier_.pose->setup.names[3] = 0x3;  // no second rider bone
    carrier_.PoseStep();
    EXPECT_EQ(Rest(2).x, 1.0f);
    carrier_.pose->setup.names[3] = CharacterVariantB::kRiderBoneB;
    carrier_.pose->setup.names[2] = 0x4;  // the first is optional
    carrier_.PoseStep();
    EXPECT_EQ(Rest(2).x, 1.0f);
    EXPECT_NEAR(Rest(3).x, 0.0f, 1e-5f) << "fully blended to the saddle";
    EXPECT_EQ(carrier_.riderBoneRests[0].kept, 0) << "nothing kept for a bone it lacks";
}

TEST(CarrierAnimationSetup, TheSetUpIsNamedForTheScriptIdAndDefinesItsNodesParametersAndBinding) {
    ScopedAssertThrow assertThrow;
    AnimationSetups::Reset();
    CharacterVariantB carrier;
    carrier.scriptId = 77;
    TuningRecord tuning{};
    TuningRecord::Construct(&tuning);
    tuning.defaultFlags[0] = 0xf1a9;
    tuning.defaultFlagCount = 1;
    carrier.tuningRecord = &tuning;
    AnimationComponent* setup = Entity::CreateAnimationComponent(&carrier);
    ASSERT_NE(setup, nullptr);
    // The code starts at 1 so that the 0 checked below must have been written by the call.
    SpawnResult out{1, nullptr};
    carrier.BindAnimationParameters(&out, setup, 0);
    // The tuning record is declared after the carrier and is destroyed first, so the carrier lets
    // go of it here.
    carrier.tuningRecord = nullptr;
    EXPECT_EQ(out.code, 0);
    uint64_t named = 0;
    EXPECT_TRUE(AnimationComponent::GetOverrideValue(setup, HashName64(".carrier_setup"), &named));
    EXPECT_EQ(named, 77u) << "registered under the script id";
    const AnimParameter* flag = AnimationComponent::FindParameter(setup, 0xf1a9);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->value, 1.0f) << "the tuning's default flag is on";
    const AnimationSetupRecord* record = AnimationSetups::Find(setup);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->nodeCount, 2);
    EXPECT_EQ(record->nodes[0].kind, 0x9a7ce19baa54c278u);
    EXPECT_EQ(record->nodes[0].active, 0);
    EXPECT_EQ(record->nodes[1].kind, 0xafc72554d0f6393du);
    EXPECT_EQ(record->nodes[1].active, 1) << "the layer node is activated";
    EXPECT_EQ(record->poseBinding, 54);
    EXPECT_EQ(record->poseBindingFinished, 1);
    // A fatal check, because the loop below indexes seven entries.
    ASSERT_EQ(record->parameterCount, 7);
    struct Row {
        uint64_t name;
        int32_t firstValue, index, kind, group;
    };
    // Rows are compared by position, so the order of definition counts as well. The third and
    // fourth rows share index 16 under different names, so the index alone does not identify a
    // parameter.
    const Row rows[] = {{CharacterVariantB::kChannelParameter, 1, 129, 1, 1},
                        {0x1f3ff22703056a1f, 1, 15, 2, 1},
                        {0x392897a6ff0f2e78, 2, 16, 2, 1},
                        {0x90ecf02e93e65dca, 1, 16, 2, 1},
                        {0xcfa272c0a6fb2a81, 2, 17, 2, 1},
                        {0x764e07dbc79175ba, 1, 40, 2, 2},
                        {0x953b9b5b3bf4ed65, 2, 42, 2, 2}};
    for (int32_t i = 0; i < 7; ++i) {
        const AnimationSetupRecord::Parameter& p = record->parameters[i];
        EXPECT_EQ(p.name, rows[i].name) << i;
        EXPECT_EQ(p.firstValue, rows[i].firstValue) << i;
        EXPECT_EQ(p.index, rows[i].index) << i;
        EXPECT_EQ(p.kind, rows[i].kind) << i;
        EXPECT_EQ(p.group, rows[i].group) << i;
    }
    const AnimationSetupRecord::Parameter* channel =
        AnimationSetups::FindParameter(record, CharacterVariantB::kChannelParameter);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->index, 129);
    EXPECT_EQ(channel->kind, 1);
    const AnimParameter* second = AnimationComponent::FindParameter(setup, 0x953b9b5b3bf4ed65);
    ASSERT_NE(second, nullptr) << "the second group's parameters are made";
    EXPECT_EQ(second->kind, 2);
    // Being in the record does not mean existing on the component: this parameter was matched in
    // the rows above, yet the component has none by that name.
    EXPECT_EQ(AnimationComponent::FindParameter(setup, 0x392897a6ff0f2e78), nullptr)
        << "the first group's only defined";

    // A set-up that already holds a result keeps it and defines nothing more.
    AnimationSetups::Release(setup);
    // The record was released just before, so finding none after the next call shows that nothing
    // was defined again. The held 5 comes back as the result code.
    AnimationComponent::SetOverrideValue(setup, CharacterVariantB::kSetupHeldValue, 5);
    carrier.BindAnimationParameters(&out, setup, 0);
    EXPECT_EQ(out.code, 5);
    EXPECT_EQ(AnimationSetups::Find(setup), nullptr);
    carrier.BindAnimationParameters(&out, nullptr, 0);
    EXPECT_EQ(out.code, CharacterVariantB::kNoParameterTable);
    AnimationSetups::Reset();
}

TEST(CarrierAnimationSetup, AFlagTheFullComponentCannotTakeIsLogged) {
    ScopedAssertThrow assertThrow;
    CharacterVariantB carrier;
    AnimationComponent* setup = Entity::CreateAnimationComponent(&carrier);
    ASSERT_NE(setup, nullptr);
    // Each name is different, so each takes a place of its own and the component is full before
    // the tuning's flag is tried.
    for (uint32_t i = 0; i < AnimationComponent::kMaxParameters; ++i)
        ASSERT_NE(AnimationComponent::AddParameter(setup, 0x100 + i), nullptr);
    TuningRecord tuning{};
    TuningRecord::Construct(&tuning);
    tuning.defaultFlags[0] = 0xf1a9;
    tuning.defaultFlagCount = 1;
    carrier.tuningRecord = &tuning;
    // Capture starts after the component is filled, so only what the binding logs is collected.
    ScopedLogCapture capture;
    SpawnResult out;
    carrier.BindAnimationParameters(&out, setup, 0);
    carrier.tuningRecord = nullptr;
    int32_t errors = 0;
    for (const LogLine& line : capture.Lines())
        errors += line.text.find("cannot set the flag") != std::string::npos;
    EXPECT_EQ(errors, 1);
    AnimationSetups::Release(setup);
}

TEST(CarrierPresence, ThePresenceRecordFollowsTheCarrierAndGoesBackWithIt) {
    ScopedAssertThrow assertThrow;
    // The pool is shared, so the test compares with the number taken beforehand. The inner block
    // ends the carrier's life early, and the last check sees its record returned.
    const int32_t taken = PresencePool::TakenCount();
    {
        CharacterVariantB carrier;
        carrier.scriptId = 9;
        PhaseResult made;
        carrier.CreateCollisionObject(&made);
        SpawnResult out;
        carrier.AcquirePresenceRecord(&out);
        ASSERT_NE(carrier.ownPresence, nullptr);
        EXPECT_EQ(carrier.presenceRecord[1], 9u);
        carrier.transform.position = Vec4{4.0f, 0.0f, -2.0f, 1.0f};
        const uint32_t footprints = carrier.footprintUpdates;
        carrier.UpdatePresenceRecord();
        EXPECT_EQ(carrier.ownPresence->vector.x, 4.0f);
        EXPECT_EQ(carrier.ownPresence->vector.z, -2.0f);
        EXPECT_EQ(carrier.footprintUpdates, footprints + 1) << "its footprint first";
        carrier.ownPresence->words[1] = 0;  // the engine emptied it
        carrier.transform.position.x = 6.0f;
        carrier.UpdatePresenceRecord();
        EXPECT_EQ(carrier.ownPresence->vector.x, 4.0f) << "an empty record is not written";
        // The word held the script id 9 before; now it is 1 and writing resumes. What counts is
        // that it is not 0, not that it matches the id.
        carrier.ownPresence->words[1] = 1;
        carrier.UpdatePresenceRecord();
        EXPECT_EQ(carrier.ownPresence->vector.x, 6.0f);
        // Clearing this pointer stops the writes while ownPresence still points at the record. The
        // pool still counts it as taken, and it goes back when the carrier is destroyed.
        carrier.presenceRecord = nullptr;
        carrier.transform.position.x = 8.0f;
        carrier.UpdatePresenceRecord();
        EXPECT_EQ(carrier.ownPresence->vector.x, 6.0f) << "a record the engine took away is not written";
        EXPECT_EQ(PresencePool::TakenCount(), taken + 1);
    }
    EXPECT_EQ(PresencePool::TakenCount(), taken);
}

TEST(CarrierFacing, AHeldPointKeepsTheCarrierFacingWhileADriverSitsInFront) {
    ScopedAssertThrow assertThrow;
    TypeRegistry::Build();
    const ClassDescriptor* savedTypeX = ControlledObjectClass;
    ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
    CharacterVariantB carrier;
    carrier.facingObject = FacingObject::Create();
    CharacterComponent16 component;
    CharacterComponent16::Bind(&component, &carrier);
    component.pointHeld = 1;
    // With an identity transform the carrier's forward is +z, which gives the facing of z = 1
    // expected below.
    Transform::InitIdentity(&carrier.transform);
    CharacterComponent16::ApplyHeldFacing(&component);
    EXPECT_EQ(carrier.facingObject->sets, 0u) << "no driver";
    WorldEntity driver;
    driver.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
    carrier.occupantSlots[0] = driver.GetHandle();
    CharacterComponent16::ApplyHeldFacing(&component);
    EXPECT_EQ(carrier.facingObject->sets, 1u);
    EXPECT_EQ(carrier.facingObject->facing.z, 1.0f) << "its forward, flattened";
    // The driver stays seated, so the unchanged count shows that a held point is needed as well as
    // a driver.
    component.pointHeld = 0;
    CharacterComponent16::ApplyHeldFacing(&component);
    EXPECT_EQ(carrier.facingObject->sets, 1u) << "nothing held";
    carrier.occupantSlots[0].Clear();
    FacingObject::Destroy(carrier.facingObject);
    carrier.facingObject = nullptr;
    ControlledObjectClass = savedTypeX;
}

TEST(CarrierFixedAnswers, TheClassAnswersItsKeysCodeTuningAndLabel) {
    const CharacterVariantB carrier;
    // Asked through the base type, as code that handles characters in general would; the carrier's
    // own answers have to come back all the same.
    const Character& character = carrier;
    uint64_t key = 0;
    EXPECT_EQ(*character.GetScriptNameKey(&key), CharacterVariantB::kPlayerCarrierName);
    EXPECT_EQ(*character.GetControlNameKey(&key), CharacterVariantB::kPlayerCarrierName);
    EXPECT_EQ(*character.GetClassNameKey(&key), 0xb8e6e7609b5a6f84u);
    EXPECT_EQ(*character.GetEngineObjectKind(&key), 0x5cf7675e20416be9u);
    EXPECT_EQ(*character.GetClassGroupKey(&key), 0x9fda179eed370a34u);
    EXPECT_EQ(character.GetClassCode(), 2);
    // Only the sign is checked, so the tuning values can be changed without touching this test.
    EXPECT_GT(character.GetFirstTuningValue(), 0.0f);
    EXPECT_GT(character.GetSecondTuningValue(), 0.0f);
    EXPECT_STREQ(character.GetClassLabel(), "carrier");
    const Character plain;
    EXPECT_EQ(*plain.GetEngineObjectKind(&key), 0u) << "a plain character has none";
}

// The carrier's side points, on the clock service's frame counter.
class CarrierSidePointTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames_.Set(10);
        Transform::InitIdentity(&carrier_.transform);
        SpawnResult out{1, nullptr};
        carrier_.CreatePointProvider(&out, 3);
        // The cast gives null if the carrier made another kind of provider, and the assertion then
        // stops the test before provider_ is used.
        provider_ = dynamic_cast<CarrierSidePointProvider*>(carrier_.pointProvider);
        ASSERT_NE(provider_, nullptr);
        EXPECT_EQ(out.code, 0);
        EXPECT_EQ(out.detail, provider_) << "the initialiser's result";
    }
    // Declared first and so destroyed last: the frame counter stays in place while the carrier is
    // taken down.
    FrameScope frames_;
    CharacterVariantB carrier_;
    CarrierSidePointProvider* provider_ = nullptr;
};

// The frame counter stands at 10 throughout, so no two queries fall on consecutive frames and the
// points come back unsmoothed. The carrier is at the origin, which makes x the side offset itself:
// 1.2 with sideChoice 1, -1.2 with sideChoice 0.
TEST_F(CarrierSidePointTest, AUserIsSentToTheSideNearerThePlayerOrItsFallback) {
    EXPECT_EQ(provider_->key.key, CharacterVariantB::kSidePointKey);
    EXPECT_EQ(provider_->argument, 3);
    EXPECT_EQ(provider_->owner.Resolve(), &carrier_);
    Transform out;
    // Without a player the fallback decides: right of the carrier is the first side.
    PointProvider::QueryPoint(&out, provider_, EntityHandle{}, Vec4{5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(out.position.x, 1.2f);
    EXPECT_EQ(provider_->sideChoice, 1);
    PointProvider::QueryPoint(&out, provider_, EntityHandle{}, Vec4{-5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(out.position.x, -1.2f);
    EXPECT_EQ(provider_->sideChoice, 0);
    PointProvider::QueryPoint(&out, provider_, EntityHandle{}, kNoPosition);
    EXPECT_FLOAT_EQ(out.position.x, -1.2f) << "no fallback: the second side";
    // A live player with a valid controller decides over the fallback.
    TypeRegistry::Build();
    const ClassDescriptor* savedPlayer = PlayerEntityClass;
    PlayerEntityClass = CharacterBaseSnapshot::Descriptor();
    WorldEntity player;
    player.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
    // The player is on the +x side and the fallback on the -x side, so the sign of the result
    // tells which of the two decided.
    player.transform.position = Vec4{4.0f, 0.0f, 1.0f, 1.0f};
    PlayerController controller;
    controller.valid = 1;
    PlayerEntities::SetController(&player, &controller);
    PointProvider::QueryPoint(&out, provider_, player.GetHandle(), Vec4{-5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(out.position.x, 1.2f);
    controller.valid = 0;
    PointProvider::QueryPoint(&out, provider_, player.GetHandle(), Vec4{-5.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(out.position.x, -1.2f) << "an invalid controller: the fallback";
    // The controller is a local registered for this player, so the entry is removed before both go
    // out of scope.
    PlayerEntities::Forget(&player);
    PlayerEntityClass = savedPlayer;
}

TEST_F(CarrierSidePointTest, ThePointIsSmoothedOnlyBetweenConsecutiveFramesOnOneSide) {
    const float savedStep = GetFrameDeltaTime();
    // The step length is global and the expected numbers depend on it; the old value is put back
    // at the end.
    SetFrameDeltaTime(1.0f / 30.0f);
    Transform out;
    const Vec4 forward{0.0f, 0.0f, 1.0f, 0.0f};
    CarrierSidePointProvider::ComputePoint(provider_, &out, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, forward);
    EXPECT_EQ(out.position.x, 0.0f) << "the first frame takes the point as it is";
    frames_.Set(11);
    CarrierSidePointProvider::ComputePoint(provider_, &out, Vec4{1.0f, 0.0f, 0.0f, 1.0f}, forward);
    // One spring step from 0 toward 1 at rate 8 over a thirtieth of a second.
    EXPECT_NEAR(out.position.x, 0.0296f, 1e-3f) << "the next frame trails the new point";
    // These numbers agree with a critically damped spring: 8/30 is about 0.267, so the position is
    // 1 - 1.267 * e^-0.267, about 0.030, and the velocity 64/30 * e^-0.267, about 1.634.
    EXPECT_NEAR(provider_->smoothVelocity.x, 1.634f, 1e-2f);
    EXPECT_NE(provider_->smoothVelocity.x, 0.0f);
    frames_.Set(12);
    provider_->sideChoice = 1;  // the side changed
    // Frame 12 does follow 11, so the side change alone makes the point jump to 2, and the
    // velocity is cleared with it.
    CarrierSidePointProvider::ComputePoint(provider_, &out, Vec4{2.0f, 0.0f, 0.0f, 1.0f}, forward);
    EXPECT_EQ(out.position.x, 2.0f);
    EXPECT_EQ(provider_->smoothVelocity.x, 0.0f);
    frames_.Set(14);  // a frame was missed
    // The side is the same as at frame 12, so only the gap in frames explains the jump to 3.
    CarrierSidePointProvider::ComputePoint(provider_, &out, Vec4{3.0f, 0.0f, 0.0f, 1.0f}, forward);
    EXPECT_EQ(out.position.x, 3.0f);
    SpawnResult restarted;
    provider_->Restart(&restarted, 0, 0, 0);
    // A last frame of -1000 is not the one before any frame used here, so the next point would be
    // taken as it is, like the first.
    EXPECT_EQ(provider_->lastFrame, -1000);
    EXPECT_EQ(provider_->sideChoice, 0);
    EXPECT_EQ(provider_->restarts, 1u);
    SetFrameDeltaTime(savedStep);
}

TEST(CarrierValueComponent, HoldsItsValue) {
    CarrierValueComponent* component = CharacterVariantB::CreateValueComponent(0x5eed);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->value, 0x5eedu);
    CharacterVariantB::DestroyValueComponent(component);
}

TEST(CarrierMovementBody, IsToldWhoseItIs) {
    CharacterVariantB carrier;
    // Without a movement body the call has to return quietly.
    CharacterVariantB::TellMovementBodyOwner(&carrier);  // none: nothing
    MovementBody body;
    carrier.movementBody = &body;
    CharacterVariantB::TellMovementBodyOwner(&carrier);
    EXPECT_EQ(body.owner.Resolve(), &carrier);
    // The body is declared after the carrier and is destroyed first, so the carrier's pointer is
    // cleared before that.
    carrier.movementBody = nullptr;
}

}  // namespace
