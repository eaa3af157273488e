#include <gtest/gtest.h>

#include <cmath>

#include "character/core/direction_math.h"
#include "components/tests/movement_fixture.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation_update.h"
#include "engine/animation/root_motion.h"
#include "engine/world/vector_math.h"

namespace {

using C0 = CharacterComponent0;
using namespace Movement;

constexpr uint64_t kRootOffset = 0x509903bb65ac341e;
constexpr uint64_t kExtraOffset = 0x9efb3d2a17a23eeb;

// An owner in an explicit mode, outside a move, whose node moves it one unit along +z while
// its data asks it to face +x.
class RootMotionTest : public MovementFixture {
protected:
    void SetUp() override {
        MovementFixture::SetUp();
        table = CharacterComponentTable::Create();
        ComponentTable::Set(table, 0, component);
        character->componentTable = table;
        savedRate = gSteerTurnRate;
        gSteerTurnRate = 1000.0f;  // the whole turn in one frame
        component->activeMode.isExplicit = 1;
        data.heading = 90.0f;
        node.data = &data;
        AnimNode::SetNamedVector(&node, kRootOffset, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        in.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        out.position = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
    }
    void TearDown() override {
        gSteerTurnRate = savedRate;
        RootMotion::SetTravelContext(character, nullptr);
        character->componentTable = nullptr;
        delete table;  // with the component it holds
        component = nullptr;
        MovementFixture::TearDown();
    }
    CharacterComponentTable* table = nullptr;
    float savedRate = 0.0f;
    AnimNodeData data;
    AnimNode node;
    Transform in{};
    Transform out{};
};

TEST_F(RootMotionTest, TheRootMotionTurnsTowardsTheHeadingAboutTheInputPosition) {
    // Through the hooks the animation update calls, from a place off the origin.
    const Vec4 shift{2.0f, 0.0f, 3.0f, 0.0f};
    Transform from = in;
    from.position = in.position + shift;
    Transform turned = out;
    turned.position = out.position + shift + Vec4{0.0f, 0.5f, 0.0f, 0.0f};  // and a step up
    ASSERT_TRUE(RootMotion::Adjust(character, &node, from, &turned));
    EXPECT_NEAR(turned.position.x, 3.0f, 1e-4f);
    EXPECT_NEAR(turned.position.y, 0.5f, 1e-4f) << "a turn about the up axis keeps the height";
    EXPECT_NEAR(turned.position.z, 3.0f, 1e-4f);
    EXPECT_NEAR(ForwardAxis(turned.rotation).x, 1.0f, 1e-4f);
    WorldEntity stranger;
    EXPECT_FALSE(RootMotion::Adjust(&stranger, &node, from, &turned)) << "no movement component";

    // At no steering rate nothing turns; at a small one the turn is a share of the way.
    gSteerTurnRate = 0.0f;
    turned = out;
    ASSERT_TRUE(C0::AdjustRootMotion(component, &node, in, &turned));
    EXPECT_NEAR(turned.position.z, 1.0f, 1e-5f);
    gSteerTurnRate = 15.0f;  // half of a 1/30 s frame's turn
    turned = out;
    ASSERT_TRUE(C0::AdjustRootMotion(component, &node, in, &turned));
    EXPECT_NEAR(turned.position.x, std::sin(kHalfTurn / 4.0f), 1e-4f);
}

TEST_F(RootMotionTest, TheExtraOffsetCountsWithTheRootOffset) {
    // Root plus extra moves along +x already: nothing is left to turn.
    AnimNode::SetNamedVector(&node, kExtraOffset, Vec4{1.0f, 0.0f, -1.0f, 0.0f});
    Transform turned = out;
    ASSERT_TRUE(C0::AdjustRootMotion(component, &node, in, &turned));
    EXPECT_NEAR(turned.position.z, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.position.x, 0.0f, 1e-5f);
}

TEST_F(RootMotionTest, NodesThatPlaceTheOwnerThemselvesAndUnsteeredOwnersAreLeftAlone) {
    const struct {
        const char* what;
        uint32_t flags;
        uint8_t secondFlags;
        bool steering;
        bool withData;
    } cases[] = {
        {"warped", 0x4000, 0, true, true},   {"flag 8", 0x8, 0, true, true},
        {"flag 0x10", 0x10, 0, true, true},  {"flag 0x20", 0x20, 0, true, true},
        {"second flag", 0, 0x2, true, true}, {"no steering", 0, 0, false, true},
        {"no data", 0, 0, true, false},
    };
    for (const auto& k : cases) {
        node.flags = k.flags;
        node.secondFlags = k.secondFlags;
        node.data = k.withData ? &data : nullptr;
        component->activeMode.isExplicit = k.steering ? 1 : 0;
        Transform turned = out;
        EXPECT_FALSE(C0::AdjustRootMotion(component, &node, in, &turned)) << k.what;
        EXPECT_FLOAT_EQ(turned.position.z, 1.0f) << k.what;
    }
    node.flags = 0x1;  // other flags do not matter
    node.secondFlags = 0x1;
    node.data = &data;
    component->activeMode.isExplicit = 1;
    Transform turned = out;
    EXPECT_TRUE(C0::AdjustRootMotion(component, &node, in, &turned));
}

TEST_F(RootMotionTest, AMoveStateKeepsItsRootMotion) {
    StartMove({{0, 0, 0, 1}, {0, 0, 6, 1}});
    ASSERT_TRUE(component->IsInState(MovementStates::kMove.nameHash));
    component->activeMode.isExplicit = 1;
    Transform turned = out;
    EXPECT_FALSE(C0::AdjustRootMotion(component, &node, in, &turned));
}

TEST_F(RootMotionTest, AligningTurnsTheNodeAndCarriesTheAttachedRootNodesWithIt) {
    node.output.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    AnimNode carried;
    carried.rootFlag = 1;
    carried.output.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    AnimNode loose;
    loose.output.position = Vec4{0.0f, 0.0f, 2.0f, 1.0f};
    TravelContext travel;
    TravelContext::Attach(&travel, &carried);
    TravelContext::Attach(&travel, &loose);
    RootMotion::SetTravelContext(character, &travel);

    ASSERT_TRUE(RootMotion::Align(character, &node)) << "through the hooks";
    EXPECT_NEAR(ForwardAxis(node.output.rotation).x, 1.0f, 1e-4f);
    EXPECT_NEAR(carried.output.position.x, 2.0f, 1e-4f) << "turned about the owner's place";
    EXPECT_NEAR(carried.output.position.z, 0.0f, 1e-4f);
    EXPECT_NEAR(ForwardAxis(carried.output.rotation).x, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(loose.output.position.z, 2.0f) << "a node without the root flag stays";

    // Orienting only, a node the standing owner may turn in place runs but is not turned.
    node.output.rotation = Quat{};
    node.flags = 0x80000000u;
    component->orientOnly = 1;
    EXPECT_TRUE(C0::AlignNodeToSteer(component, &node));
    EXPECT_NEAR(ForwardAxis(node.output.rotation).z, 1.0f, 1e-5f);
    // Without a frame step the node is not turned either.
    component->orientOnly = 0;
    const float savedStep = GetFrameDeltaTime();
    SetFrameDeltaTime(0.0f);
    EXPECT_TRUE(C0::AlignNodeToSteer(component, &node));
    EXPECT_NEAR(ForwardAxis(node.output.rotation).z, 1.0f, 1e-5f);
    SetFrameDeltaTime(savedStep);
    WorldEntity* owner = component->entity;
    component->entity = nullptr;
    EXPECT_FALSE(C0::AlignNodeToSteer(component, &node)) << "no owner";
    component->entity = owner;
    node.data = nullptr;
    EXPECT_FALSE(C0::AlignNodeToSteer(component, &node));
}

}  // namespace

// The engine's pose pass steps a moving clip's root motion through the movement component:
// the step ahead of the owner turns towards the heading its locomotion record asks for.
TEST_F(RootMotionTest, ThePosePassTurnsTheOwnersRootMotionTowardsItsSteeringHeading) {
    AnimClip clip;
    clip.key = 0xc10c;
    clip.duration = 1.0f;
    clip.tracks[0] = AnimTrack{kRootOffset, Vec4{0, 0, 1, 0}, Quat{}};
    clip.trackCount = 1;
    AnimClips::File(&clip);
    AnimState walking{};
    walking.clipKey = clip.key;
    walking.clipDuration = clip.duration;
    walking.moving = 1;
    animation.graph.activeState = &walking;
    animation.motion.heading = 90.0f;  // +x, while the owner faces +z
    character->transform.position = Vec4{0, 0, 0, 1};
    const AnimationUpdateCounts before = AnimationUpdate::GetCounts();

    AnimationUpdate::PoseEntity(character, 1.0f);
    EXPECT_NEAR(character->transform.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(character->transform.position.z, 0.0f, 1e-4f);
    const AnimationUpdateCounts after = AnimationUpdate::GetCounts();
    EXPECT_EQ(after.rootMotionTurns, before.rootMotionTurns + 1);
    EXPECT_EQ(after.nodesAligned, before.nodesAligned + 1);
    animation.graph.activeState = nullptr;
    AnimClips::Reset();
}
