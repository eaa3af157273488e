/*
 * Runs the per-frame animation pass on one entity and checks what it does to the entity's
 * transform, pose and clip nodes. The fixture ties an entity to a component and registers one
 * hooks object for both root motion and pose, so a test can compare what the hooks were shown with
 * where the entity ended up. Registrations and counts are shared by the whole process: they are
 * set up afresh before a test and taken back after it.
 */
#include "engine/animation/animation_update.h"

#include <gtest/gtest.h>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/node_callbacks.h"
#include "engine/animation/pose.h"
#include "engine/animation/root_motion.h"
#include "engine/world/entity_state.h"

namespace {

// Hooks that record what the pass hands them and turn nothing.
class WatchingHooks : public RootMotionHooks, public PoseHooks {
public:
    // Leaves out as it was handed in, so the entity's movement is the pass's own work. The heading
    // of -999 marks a node without data and lies far from the headings the tests expect.
    bool AdjustRootMotion(WorldEntity*, AnimNode* node, const Transform& in, Transform* out) override {
        heading = node->data != nullptr ? node->data->heading : -999.0f;
        // The step as the pass wrote it on the node, in world axes: an entity facing +x shows it
        // along x.
        offset = AnimNode::GetNamedVector(node, AnimationUpdate::kRootOffsetTrack);
        moved = out->position - in.position;
        return true;
    }
    bool AlignNode(WorldEntity*, AnimNode*) override { return true; }
    // Returning the pointer it was given means no change. The changed copy is a member and not a
    // local because the caller reads it after this returns.
    const Pose* AdjustPose(WorldEntity*, const Pose* pose) override {
        if (!adjustPose) return pose;
        adjusted = *pose;
        Pose::SetEffector(&adjusted, 0xf007, Vec4{1, 2, 3, 0}, Vec4{});
        return &adjusted;
    }
    float heading = 0.0f;
    Vec4 offset{};
    Vec4 moved{};
    bool adjustPose = false;
    Pose adjusted;
};

class AnimationUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity::SetAnimationComponent(&entity, &animation);
        RootMotion::RegisterHooks(&hooks);
        AnimationUpdate::RegisterPoseHooks(&hooks);
        // The counts run on between tests, so exact numbers can be expected only after zeroing
        // them.
        AnimationUpdate::ResetCounts();
    }
    void TearDown() override {
        // The hooks and the component are members of the fixture, so the pointers to them are
        // withdrawn before it is destroyed.
        RootMotion::RegisterHooks(nullptr);
        AnimationUpdate::RegisterPoseHooks(nullptr);
        NodeCallbacks::SetHost(&entity, nullptr);
        Entity::ForgetState(&entity);
        AnimClips::Reset();
    }

    // Adds to the position instead of setting it, so a callback that ran twice would show as a
    // doubled distance.
    static void MoveAhead(const AnimState*, NodeSubject* subject, const void* data) {
        subject->placement.position.z += *static_cast<const float*>(data);
    }

    WorldEntity entity;
    AnimationComponent animation{};
    WatchingHooks hooks;
};

}  // namespace

TEST_F(AnimationUpdateTest, TheFramesNodeCallbacksPlaceTheEntityOnceAndAreForgotten) {
    NodeCallbackHost host;
    NodeCallbacks::SetHost(&entity, &host);
    AnimState node{};
    const float ahead = 2.0f;
    ASSERT_TRUE(NodeCallbackHost::Register(&host, &node, &MoveAhead, &ahead, sizeof ahead));

    AnimationUpdate::PoseEntity(&entity, 0.1f);
    EXPECT_FLOAT_EQ(entity.transform.position.z, 2.0f);
    EXPECT_EQ(host.count, 0);
    // The first pass emptied the host, so this one has no callback to run. One left over would
    // have moved the entity on to z 4.
    AnimationUpdate::PoseEntity(&entity, 0.1f);
    EXPECT_FLOAT_EQ(entity.transform.position.z, 2.0f) << "registered for one frame only";
    const AnimationUpdateCounts counts = AnimationUpdate::GetCounts();
    EXPECT_EQ(counts.posed, 2u);
    EXPECT_EQ(counts.nodeCallbacks, 1u);
}

TEST_F(AnimationUpdateTest, AMovingStateMovesTheEntityByItsClipsRootAndTheHooksSeeTheStep) {
    AnimClip clip;
    clip.key = 0xc1;
    clip.duration = 2.0f;
    // The root travels 4 units along its own z in the clip's 2 seconds, so a frame of 0.5 seconds
    // covers 4 * 0.5 / 2 = 1 unit. The entity faces +x, which turns that into one unit of world x.
    clip.tracks[0] = AnimTrack{AnimationUpdate::kRootOffsetTrack, Vec4{0, 0, 4, 0}, Quat{}};
    clip.trackCount = 1;
    // The clip is filed by address: taking its track away further down changes what the next pass
    // finds.
    AnimClips::File(&clip);
    AnimState state{};
    state.clipKey = clip.key;
    state.clipDuration = clip.duration;
    animation.graph.activeState = &state;
    // The entity faces +x; the locomotion asks for heading 0 (+z), a quarter turn left of it.
    entity.transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    animation.motion.heading = 0.0f;

    const struct {
        const char* what;
        uint8_t moving;
        float expectedX;
    } cases[] = {{"a state that does not move", 0, 0.0f},
                 {"a moving state: half a second of 4 per 2 s", 1, 1.0f}};
    for (const auto& k : cases) {
        state.moving = k.moving;
        // Back to the start for each case, so the position shows a single step and not a sum.
        entity.transform.position = Vec4{0, 0, 0, 1};
        AnimationUpdate::PoseEntity(&entity, 0.5f);
        EXPECT_NEAR(entity.transform.position.x, k.expectedX, 1e-5f) << k.what;
        EXPECT_NEAR(entity.transform.position.z, 0.0f, 1e-5f) << k.what;
        EXPECT_NEAR(hooks.offset.x, k.expectedX, 1e-5f) << k.what;
        EXPECT_NEAR(hooks.moved.x, k.expectedX, 1e-5f) << k.what;
        // Heading 0 less the 90 degrees the entity faces. The hook sees this whether or not the
        // state moves.
        EXPECT_NEAR(hooks.heading, -90.0f, 1e-3f) << k.what;
    }
    const AnimationUpdateCounts counts = AnimationUpdate::GetCounts();
    EXPECT_EQ(counts.rootMotionTurns, 2u);
    EXPECT_EQ(counts.nodesAligned, 2u);
    // A moving state whose clip has no root track moves nothing.
    clip.trackCount = 0;
    entity.transform.position = Vec4{0, 0, 0, 1};
    AnimationUpdate::PoseEntity(&entity, 0.5f);
    EXPECT_FLOAT_EQ(entity.transform.position.x, 0.0f);
    // The state is a local of this test while the component lives on into TearDown, so the graph
    // must not keep its address.
    animation.graph.activeState = nullptr;
}

TEST_F(AnimationUpdateTest, TheMotionNodesHeadingIsTheShorterTurnFromWhereTheEntityFaces) {
    const float s = 0.70710678f;
    const struct {
        Quat facing;
        float heading;
        float relative;
    } cases[] = {
        {Quat{}, 30.0f, 30.0f},
        {Quat{0.0f, -s, 0.0f, s}, 170.0f, -100.0f},  // facing -x: 260 degrees left is 100 right
        {Quat{0.0f, s, 0.0f, s}, -170.0f, 100.0f},   // facing +x: 260 degrees right is 100 left
    };
    for (const auto& k : cases) {
        entity.transform.rotation = k.facing;
        animation.motion.heading = k.heading;
        AnimationUpdate::PoseEntity(&entity, 0.1f);
        // The turn is kept in the component's motion data, and the root motion hook reads the same
        // value through its node.
        EXPECT_NEAR(animation.motionData.heading, k.relative, 1e-3f) << k.heading;
        EXPECT_NEAR(hooks.heading, k.relative, 1e-3f) << k.heading;
    }
}

TEST_F(AnimationUpdateTest, ThePoseHooksCopyBecomesTheEntitysPoseAndAnUnposedEntityIsSkipped) {
    AnimationUpdate::PoseEntity(&entity, 0.1f);
    // The hook returned the pose it was given, so nothing is copied and the pass does not count as
    // an adjustment.
    EXPECT_EQ(animation.pose.count, 0);
    hooks.adjustPose = true;
    AnimationUpdate::PoseEntity(&entity, 0.1f);
    ASSERT_NE(Pose::GetEffector(&animation.pose, 0xf007), nullptr);
    EXPECT_EQ(AnimationUpdate::GetCounts().posesAdjusted, 1u);

    // Without pose hooks the pose stays as it is.
    AnimationUpdate::RegisterPoseHooks(nullptr);
    // The effector from the earlier pass is cleared, or it would still be there and hide whether
    // this pass added one.
    animation.pose = Pose{};
    AnimationUpdate::PoseEntity(&entity, 0.1f);
    EXPECT_EQ(animation.pose.count, 0);
    EXPECT_EQ(AnimationUpdate::GetCounts().posesAdjusted, 1u);

    // An entity without an animation component is skipped like a null one. The count of 3 comes
    // from the three passes made on the fixture's entity.
    WorldEntity bare;
    AnimationUpdate::PoseEntity(&bare, 0.1f);
    AnimationUpdate::PoseEntity(nullptr, 0.1f);
    EXPECT_EQ(AnimationUpdate::GetCounts().posed, 3u);
}

// The pass moves the clip nodes of both graphs on by the frame, holding each at its end; the
// second graph's only while the component has one.
TEST_F(AnimationUpdateTest, ClipNodesPlayOnByTheFrameAndHoldAtTheirEnd) {
    AnimGraph::ClipNode* first = AnimGraph::StartClipNode(&animation.graph, 0xc1);
    ASSERT_NE(first, nullptr);
    first->rate = 2.0f;
    // Started while the component is not yet marked as having a second graph, so it must stand
    // still at first.
    AnimGraph::ClipNode* second = AnimGraph::StartClipNode(&animation.graphB, 0xc2);
    AnimationUpdate::PoseEntity(&entity, 0.25f);
    EXPECT_FLOAT_EQ(first->phase, 0.5f) << "at its own rate";
    EXPECT_FLOAT_EQ(first->value, 0.5f);
    EXPECT_EQ(second->phase, 0.0f) << "no second graph";
    animation.graphBPresent = 1;
    // Two more steps would take the first node from 0.5 to 1.5 at its rate of 2, so it is held at
    // 1. The second node starts moving here and reaches 2 * 0.25 = 0.5.
    AnimationUpdate::PoseEntity(&entity, 0.25f);
    AnimationUpdate::PoseEntity(&entity, 0.25f);
    EXPECT_EQ(first->phase, 1.0f) << "held at its end";
    EXPECT_FLOAT_EQ(second->phase, 0.5f);
    EXPECT_EQ(AnimGraph::StartClipNode(&animation.graph, 0xc1), first) << "the clip's node restarts";
    EXPECT_EQ(first->phase, 0.0f);
    EXPECT_EQ(AnimGraph::FindClipNode(&animation.graph, 0xc3), nullptr);
    // The node of 0xc1 already takes one place, so one fewer than the maximum fills the graph.
    for (uint64_t clip = 0xd0; clip < 0xd0 + AnimGraph::kMaxClipNodes - 1; ++clip)
        ASSERT_NE(AnimGraph::StartClipNode(&animation.graph, clip), nullptr);
    EXPECT_EQ(AnimGraph::StartClipNode(&animation.graph, 0xe0), nullptr) << "full";
    EXPECT_EQ(AnimGraph::FindClipNode(nullptr, 0xc1), nullptr);
}
