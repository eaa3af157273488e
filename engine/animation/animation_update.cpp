/*
 * Poses one entity for a frame and counts what was done. PoseEntity advances the clip nodes, lets
 * node callbacks move the entity, steps root motion from the placement they left, and last offers
 * the output pose to the pose hook. The entity's transform carries the result from one stage to
 * the next, so their order matters. The counters are shared by all entities and feed both
 * GetCounts and the run summary line.
 */
#include "engine/animation/animation_update.h"

#include <atomic>
#include <cmath>
#include <string>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/node_callbacks.h"
#include "engine/animation/pose.h"
#include "engine/animation/root_motion.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity.h"
#include "engine/world/entity_state.h"

namespace {

constexpr float kDegreesPerRadian = 57.2957795f;

// Null until RegisterPoseHooks is called; poses then stay as they are.
std::atomic<PoseHooks*> g_poseHooks{nullptr};

struct Counters {
    std::atomic<uint64_t> posed{0};
    std::atomic<uint64_t> nodeCallbacks{0};
    std::atomic<uint64_t> rootMotionTurns{0};
    std::atomic<uint64_t> nodesAligned{0};
    std::atomic<uint64_t> posesAdjusted{0};
};
Counters g_counts;

// Nothing to say in a run that posed nothing.
std::string DescribePoses() {
    if (g_counts.posed.load() == 0) return {};
    return std::to_string(g_counts.posed.load()) + " entities posed; " +
           std::to_string(g_counts.nodeCallbacks.load()) + " node callbacks, " +
           std::to_string(g_counts.rootMotionTurns.load()) + " root-motion turns, " +
           std::to_string(g_counts.nodesAligned.load()) + " nodes aligned, " +
           std::to_string(g_counts.posesAdjusted.load()) + " poses adjusted, " +
           std::to_string(RootMotion::FollowedCount()) + " travel nodes followed";
}

const RunSummary::Registration kPoseSummary{"animation update", &DescribePoses};

// Relaxed order is enough because the counters are plain totals and no other data is published
// through them.
void Count(std::atomic<uint64_t>& counter, uint64_t amount = 1) {
    counter.fetch_add(amount, std::memory_order_relaxed);
}

// The running node places its subject: the frame's callbacks move the entity's placement.
void RunNodeCallbacks(WorldEntity* entity) {
    NodeCallbackHost* host = NodeCallbacks::GetHost(entity);
    if (host == nullptr || host->count == 0) return;
    const uint64_t classBits = entity->typeRecord != nullptr ? TypeRecord::Word(entity->typeRecord, 0) : 0;
    // The subject works on a copy of the transform, so the entity itself moves only when the
    // placement is written back below.
    NodeSubject subject{classBits, entity->transform, AnimationUpdate::kAlignmentTrack, entity->transform};
    // The first entry's node is taken as the running one.
    const int32_t ran = NodeCallbackHost::Run(host, host->entries[0].node, &subject);
    // When no callback ran, the entity keeps its transform and nothing is counted.
    if (ran <= 0) return;
    Count(g_counts.nodeCallbacks, static_cast<uint64_t>(ran));
    entity->transform = subject.placement;
}

// The heading the locomotion record asks for, relative to where the entity faces (degrees).
float RelativeHeading(const WorldEntity* entity, float worldHeading) {
    const Vec4 forward = Transform::Rotate(&entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    // The angle is measured from +z towards +x, then wrapped into -180 to 180 so the turn is the
    // short way round. Facing 170 with -170 asked gives -340, which wraps to 20.
    float relative = worldHeading - std::atan2(forward.x, forward.z) * kDegreesPerRadian;
    while (relative > 180.0f) relative -= 360.0f;
    while (relative < -180.0f) relative += 360.0f;
    return relative;
}

// How far the active state's clip moves the entity in the step, in the world.
Vec4 RootOffset(const WorldEntity* entity, const AnimState* state, float step) {
    // Writing the test as a negated comparison turns away a NaN duration as well as zero or less,
    // so the division below is sound.
    if (state == nullptr || state->moving == 0 || !(state->clipDuration > 0.0f)) return Vec4{};
    const AnimTrack* track =
        AnimClip::FindTrack(AnimClips::Find(state->clipKey), AnimationUpdate::kRootOffsetTrack);
    if (track == nullptr) return Vec4{};
    // The track's displacement covers the whole clip, so the step takes its share: 0.1 seconds of
    // a 2 second clip moves a twentieth of it. The rotation turns it from the entity's axes to the
    // world's.
    return Transform::Rotate(&entity->transform, track->displacement * (step / state->clipDuration));
}

// Fills the motion node first, since both hook calls read the heading, flags and offset from it.
void StepRootMotion(WorldEntity* entity, AnimationComponent* animation, float step) {
    AnimNode* node = &animation->motionNode;
    animation->motionData.heading = RelativeHeading(entity, animation->motion.heading);
    node->data = &animation->motionData;
    const AnimState* state = AnimGraph::GetActiveState(&animation->graph);
    node->flags = state != nullptr ? state->flags : 0;
    // Vectors left from the frame before are dropped, so the node carries just this step's offset.
    node->vectorCount = 0;
    const Vec4 offset = RootOffset(entity, state, step);
    AnimNode::SetNamedVector(node, AnimationUpdate::kRootOffsetTrack, offset);
    const Transform in = entity->transform;
    Transform out = in;
    out.position = in.position + offset;
    // Only x, y and z may move; w is put back whatever the addition made of it.
    out.position.w = in.position.w;
    // The plain step is already in the output, so it stands when the hooks leave it alone. It is
    // stored on the entity whether or not a turn is counted.
    if (RootMotion::Adjust(entity, node, in, &out)) Count(g_counts.rootMotionTurns);
    entity->transform = out;
    // Aligning comes after the transform is stored, so the hooks find the entity at its new
    // placement.
    if (RootMotion::Align(entity, node)) Count(g_counts.nodesAligned);
}

void AdjustPose(WorldEntity* entity, AnimationComponent* animation) {
    // Loaded once, so the pointer that is checked is the one that is called, even if hooks are
    // registered meanwhile.
    PoseHooks* hooks = g_poseHooks.load();
    if (hooks == nullptr) return;
    const Pose* adjusted = hooks->AdjustPose(entity, &animation->pose);
    if (adjusted == nullptr || adjusted == &animation->pose) return;
    // The adjusted pose is copied by value because the hook's own copy lasts only until the frame
    // memory is reset.
    animation->pose = *adjusted;
    Count(g_counts.posesAdjusted);
}

}  // namespace

namespace AnimationUpdate {

void RegisterPoseHooks(PoseHooks* hooks) {
    g_poseHooks.store(hooks);
}

void PoseEntity(WorldEntity* entity, float step) {
    AnimationComponent* animation = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    if (animation == nullptr) return;
    Count(g_counts.posed);
    AnimGraph::AdvanceClipNodes(&animation->graph, step);
    if (animation->graphBPresent != 0) AnimGraph::AdvanceClipNodes(&animation->graphB, step);
    RunNodeCallbacks(entity);
    StepRootMotion(entity, animation, step);
    AdjustPose(entity, animation);
}

AnimationUpdateCounts GetCounts() {
    AnimationUpdateCounts out;
    out.posed = g_counts.posed.load();
    out.nodeCallbacks = g_counts.nodeCallbacks.load();
    out.rootMotionTurns = g_counts.rootMotionTurns.load();
    out.nodesAligned = g_counts.nodesAligned.load();
    out.posesAdjusted = g_counts.posesAdjusted.load();
    return out;
}

void ResetCounts() {
    g_counts.posed = 0;
    g_counts.nodeCallbacks = 0;
    g_counts.rootMotionTurns = 0;
    g_counts.nodesAligned = 0;
    g_counts.posesAdjusted = 0;
    // The followed count lives with RootMotion but appears in the same summary, so it is cleared
    // with the others.
    RootMotion::ResetFollowedCount();
}

}  // namespace AnimationUpdate
