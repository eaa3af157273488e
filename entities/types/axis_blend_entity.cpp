/*
 * Each frame the prop refreshes two flags, one from the player characters' animation graphs and
 * one from a followed entity's handle, and springs the value behind each set flag toward a point's
 * fraction along its bone line. Flags and values then choose, time and weigh the clip layers.
 * Plays go out as messages to the prop itself, and layers are found again by clip id afterwards,
 * so no layer pointer is kept between frames. The component's tick runs this update before the
 * engine step. Counters shared by all props are atomic and feed the run summary.
 */
#include "entities/types/axis_blend_entity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/actors/parameter_set.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/anim_play_request.h"
#include "engine/animation/anim_source.h"
#include "engine/animation/animation.h"
#include "engine/animation/graph_events.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/app_state_base.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/players/player_index.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"
#include "options/spring_damper.h"

ClassDescriptor AxisBlendEntity::descriptor{};

namespace {

// Exists for its side effect: initialising the constant registers the class under the prop type.
const bool kRegistered = RegisterClass<AxisBlendEntity>(AxisBlendEntity::kTypeHash, kPropEntityType, 0x10000,
                                                        ClassFactoryOf<AxisBlendEntity>);

struct AtomicAxisBlendCounts {
    std::atomic<int32_t> spawned, triggeredFrames, followingFrames, clipPlays, faults;
};
AtomicAxisBlendCounts g_counts;

// Gives an empty string while no prop has spawned since the last reset, even if other counters
// have moved.
std::string DescribeAxisBlends() {
    const AxisBlendCounts c = GetAxisBlendCounts();
    if (c.spawned == 0) return {};
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.triggeredFrames) +
           " triggered frames, " + std::to_string(c.followingFrames) + " following frames, " +
           std::to_string(c.clipPlays) + " clip plays, " + std::to_string(c.faults) + " faults";
}

const RunSummary::Registration kAxisBlendSummary{"axis blends", &DescribeAxisBlends};

// The prop's frame is its update; then the engine's step.
class AxisBlendComponent : public ComponentBase {
public:
    void Tick() override {
        // Another class's entity skips the frame update but still gets the engine step below.
        if (AxisBlendEntity* prop = AxisBlendEntity::Cast(entity)) prop->FrameUpdate();
        EntityTicker::Step(this);
    }
};

int32_t PlayerCount() {
    // Without an app there are no players, so the trigger loop in UpdateOwn does not run.
    AppInterface* app = GetAppInterface();
    return app != nullptr ? app->GetPlayerCount(0) : 0;
}

// A key the set does not hold leaves the zero vector, so the caller cannot tell a missing point
// from one at the origin.
Vec4 PointOf(const WorldEntity* entity, uint64_t key) {
    const ParameterSet* set = Entity::GetPointParameterSet(entity);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2] = {};
    if (ParameterSet::TryGet(set, key, &index)) ParameterSet::GetVector(set, index, values);
    return values[0];
}

}  // namespace

// The counters are loaded one after another, so a snapshot taken during an update can mix values
// from before and after it.
AxisBlendCounts GetAxisBlendCounts() {
    const AtomicAxisBlendCounts& c = g_counts;
    return {c.spawned.load(), c.triggeredFrames.load(), c.followingFrames.load(), c.clipPlays.load(),
            c.faults.load()};
}

void ResetAxisBlendCounts() {
    for (std::atomic<int32_t>* count : {&g_counts.spawned, &g_counts.triggeredFrames,
                                        &g_counts.followingFrames, &g_counts.clipPlays, &g_counts.faults})
        *count = 0;
}

AxisBlendEntity::AxisBlendEntity() {
    typeRecord = ClassRecord<AxisBlendEntity>();
    updateGroup = 8;
}

LogicComponent* AxisBlendEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<AxisBlendComponent>(argument);
}

void* AxisBlendEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

// Rises from 0 at x = 0 to 1 at x = 0.5 and falls back to 0 at x = 1. For example 0.25 gives 2 *
// 0.25 = 0.5, while 1.5 gives 2 * -0.5 = -1, which the clamp turns into 0.
float AxisBlendEntity::Tent(float x) {
    return std::clamp(2.0f * std::min(x, 1.0f - x), 0.0f, 1.0f);
}

// The clips must be read before the plays at the end, which use them. Clip A goes first without
// the layered flag; B and D are then added as layers.
void AxisBlendEntity::ReadParameters(SpawnResult* /*out*/, const SpawnParameterSet* params) {
    clipA = SpawnParameterSet::GetU64(params, kClipAKey, kDefaultClip);
    clipB = SpawnParameterSet::GetU64(params, kClipBKey, kDefaultClip);
    clipC = SpawnParameterSet::GetU64(params, kClipCKey, kDefaultClip);
    clipD = SpawnParameterSet::GetU64(params, kClipDKey, kDefaultClip);
    triggered = 0;
    following = 0;
    // 0.5 is the peak of Tent, so the trigger side starts with its full share in BlendWeight.
    triggerValue = 0.5f;
    followValue = 0.0f;
    reactionValue = 0.5f;
    reactionDelta = 0.0f;
    followLimit = 0.0f;
    spareShort = 0;
    spareWord = 0;
    PlayClip(clipA, 0, 0.0f, 0.0f);
    EnsureLayerB();
    EnsureLayerD();
    ++g_counts.spawned;
}

bool AxisBlendEntity::HandleOwnMessage(NamedMessage* message) {
    switch (message->id) {
        case kStopFollowing:
            followed.Clear();
            return true;
        case kStartFollowing: {
            EntityHandle given;
            EventArg::GetHandle(message->Arg(0), &given);
            WorldEntity* entity = given.ResolveAndTouch();
            // The root of the given entity is followed, not the part that was named. The handle is
            // resolved again each frame in UpdateOwn.
            followed = EntityHandle::FromEntity(entity != nullptr ? entity->GetRootEntity() : nullptr);
            // This is the follow side's share while both flags are set: 0 leaves everything to the
            // trigger side, 1 gives it all to the follow side.
            followLimit = std::clamp(EventArg::GetFloat(message->Arg(1), 0.0f), 0.0f, 1.0f);
            return true;
        }
        default:
            // False tells the caller that the message was not one of this class's own.
            return false;
    }
}

// The request lives on the stack and the message carries only its address, so the receiver must be
// done with it when the send returns. EnsureLayerB relies on the same thing when it looks for the
// layer straight after a play.
void AxisBlendEntity::PlayClip(uint64_t clip, uint32_t flags, float blendTime, float startPosition) {
    AnimPlayRequest request;
    AnimPlayRequest::Init(&request, clip, flags);
    request.timing[0] = blendTime;
    request.timing[1] = blendTime;
    request.values[1] = startPosition;
    TypedValue result;
    SendNamedMessage(&result, GetHandle(), kAnimPlayMessage, GetHandle(),
                     TypedValue::MakePointer(&request, ValueTag::MessageRecord));
    ++g_counts.clipPlays;
}

// A clip id of 0 never matches, because layers without a clip are passed over.
AnimLayerNode* AxisBlendEntity::FindLayer(uint64_t clip, int32_t firstIndex) const {
    const AnimationComponent* animation = Entity::GetAnimationComponent(this);
    const int32_t count = AnimLayers::Count(animation);
    for (int32_t i = std::max(firstIndex, 0); i < count; ++i) {
        AnimLayerNode* layer = AnimLayers::At(animation, i);
        if (layer != nullptr && layer->kind == AnimLayerNode::kClipNode && layer->currentClip != 0 &&
            layer->currentClip == clip)
            return layer;
    }
    return nullptr;
}

AnimLayerNode* AxisBlendEntity::EnsureLayerB() {
    // The search starts at layer 1, so clip B playing in layer 0 does not count as its layer.
    if (AnimLayerNode* layer = FindLayer(clipB, 1)) return layer;
    PlayClip(clipB, AnimLayers::kLayeredPlay, kBlendTime, 0.0f);
    AnimLayerNode* layer = FindLayer(clipB, 1);
    // A new layer starts at weight 0 with no blend, so it adds nothing until UpdateOwn gives it
    // the BlendWeight result.
    if (layer != nullptr) AnimLayerNode::SetFloat(layer, 0.0f, 0.0f, 1);
    return layer;
}

void AxisBlendEntity::EnsureLayerD() {
    if (FindLayer(clipD, 0) != nullptr) return;
    PlayClip(clipD, AnimLayers::kLayeredPlay, kBlendTime, reactionValue);
    FindLayer(clipD, 0);
}

float AxisBlendEntity::BlendWeight() const {
    if (following == 0) return 0.0f;
    if (triggered == 0) return 1.0f;
    const float c = (1.0f - followLimit) * Tent(triggerValue);
    const float f = followLimit * Tent(followValue);
    return c == 0.0f ? 1.0f : f / (c + f);
}

// Each fault is counted, but only a prop's first one is logged, whatever its cause.
void AxisBlendEntity::ReportFault(const char* what) {
    ++g_counts.faults;
    if (reportedFault != 0) return;
    reportedFault = 1;
    LogToChannel(1, "axis blend %d: %s; its springs skip such frames", id, what);
}

// The target is the point's projection onto the line from first to last bone: 0 at the first, 1 at
// the last, and not clamped beyond them. With bones at (0,0,0) and (0,2,0), the point (1,0.5,0)
// gives 1 / 4 = 0.25.
bool AxisBlendEntity::StepTowardAxisFraction(float* value, float* velocity, const Vec4& point) {
    const PoseComponent* pose = Entity::GetPoseComponent(this);
    const Skeleton* skeleton = pose != nullptr ? pose->skeleton : nullptr;
    Transform first;
    Transform last;
    if (skeleton == nullptr || skeleton->boneCount < 1 || !Skeleton::GetBoneTransform(skeleton, 0, &first) ||
        !Skeleton::GetBoneTransform(skeleton, skeleton->boneCount - 1, &last)) {
        ReportFault("it has no bones to take an axis from");
        return false;
    }
    Vec4 axis = last.position - first.position;
    axis.w = 0.0f;
    // The negated test that follows also catches a NaN length, which a plain comparison with zero
    // would let through.
    const float lengthSquared = Dot3(axis, axis);
    // A degenerate axis would stop the program; the frame's spring steps are skipped instead.
    if (!(lengthSquared > 0.0f)) {
        ReportFault("its first and last bones coincide");
        return false;
    }
    const float target = Dot3(point - first.position, axis) / lengthSquared;
    // The step works on a copy of the velocity, and both results are stored only once they prove
    // finite, so one bad frame cannot poison later ones.
    float stepVelocity = *velocity;
    const float next = SpringDamperStep(&stepVelocity, value, &target, GetFrameDeltaTime(), kSpringRate);
    if (!std::isfinite(next) || !std::isfinite(stepVelocity)) {
        ReportFault("a spring step was not finite");
        return false;
    }
    *value = next;
    *velocity = stepVelocity;
    Log::Begin(2);
    Log::Printf("axis blend %d: value %.3f", id, static_cast<double>(next));
    return true;
}

void AxisBlendEntity::UpdateOwn() {
    // Last frame's flags are kept before both are cleared, since the plays further down depend on
    // changes, not on the flags themselves.
    const uint8_t wasTriggered = triggered;
    const uint8_t wasFollowing = following;
    triggered = 0;
    // The class leaves the trigger open: a player character's graph reporting the trigger event
    // while the prop asks marks it triggered.
    for (int32_t i = 0; i < PlayerCount(); ++i) {
        const WorldEntity* character = GetPlayerCharacterByIndex(i, 0);
        if (character == nullptr) continue;
        if (AnimGraphEvents::QueryEvent(
                AnimationComponent::GetGraph(Entity::GetAnimationComponent(character)), kTriggerEvent, 0))
            triggered = 1;
    }
    following = 0;
    Vec4 followedAt{};
    // Once the handle stops resolving, following drops to 0 without any stop message.
    if (const WorldEntity* target = followed.ResolveAndTouch()) {
        Transform world;
        Transform::GetWorld(&target->transform, &world);
        followedAt = world.position;
        following = 1;
    }
    // A value moves only while its flag is set; otherwise it and its velocity stay where they were
    // and the spring resumes from there.
    if (triggered != 0) {
        ++g_counts.triggeredFrames;
        // The bone space's origin is the prop's own place: our bones are held in world space.
        StepTowardAxisFraction(&triggerValue, &triggerVelocity, transform.position);
    }
    if (following != 0) {
        ++g_counts.followingFrames;
        StepTowardAxisFraction(&followValue, &followVelocity, followedAt);
    }
    bool sent = false;
    // On a rising trigger clip B starts at the value just stepped above; on a falling one clip A
    // restarts from 0.
    if (triggered != wasTriggered) {
        if (triggered != 0) {
            PlayClip(clipB, 0, 0.0f, triggerValue);
        } else {
            PlayClip(clipA, 0, 0.0f, 0.0f);
        }
        sent = true;
    }
    // Comes after the plays above, so a clip B layer those plays have removed is put back before
    // it is timed and weighed.
    AnimLayerNode* layerB = EnsureLayerB();
    // The clip time is overwritten each frame, so the follow value picks the pose and the layer
    // does not run on its own.
    if (layerB != nullptr && layerB->currentClip != 0) layerB->clipTime = followValue;
    if (layerB != nullptr) AnimLayerNode::SetFloat(layerB, BlendWeight(), kBlendTime, 1);
    // One test covers both flags, so two changes in the same frame play clip C once.
    if (following != wasFollowing || sent) PlayClip(clipC, AnimLayers::kLayeredPlay, kBlendTime, 0.0f);
    if (triggered != 0 || following != 0) {
        AnimSource* source = GetAnimSource(
            AnimationComponent::FindParameter(Entity::GetAnimationComponent(this), kTriggerParameter));
        if (source != nullptr && source->clip != 0) AnimSource::SetTime(source, triggerValue);
    }
    if (AnimLayerNode* layerD = FindLayer(clipD, 0)) AnimLayerNode::SetFloat(layerD, 0.0f, 0.0f, 1);
    AnimLayerNode* layerC = FindLayer(clipC, 0);
    // A layer that has reached weight 0 is left there; only a new play of clip C brings it back.
    if (layerC != nullptr && AnimLayerNode::GetWeight(layerC) != 0.0f)
        AnimLayerNode::SetFloat(layerC, std::min(Tent(triggerValue), 1.0f), kBlendTime, 1);
}

void AxisBlendEntity::React(const WorldEntity* other, const Vec4& direction) {
    if (other == nullptr) return;
    const Vec4 p1 = PointOf(other, kReactionPoint1);
    const Vec4 p2 = PointOf(other, kReactionPoint2);
    const Vec4 p3 = PointOf(other, kReactionPoint3);
    // Runs from the third point to the midpoint of the first two, as the interpolation constant is
    // 0.5.
    Vec4 reach = p1 + (p2 - p1) * kInterpolation - p3;
    reach.w = 0.0f;
    const float lengthSquared = Dot3(reach, reach);
    // A reach too short to normalise falls back to the reference axis, which makes the angle 0 and
    // the target 0.5.
    const Vec4 n =
        lengthSquared > kNormalisingThreshold ? reach * (1.0f / std::sqrt(lengthSquared)) : kReferenceAxis;
    // Dividing by pi maps the angle to 0..1. The clamp keeps rounding from pushing the dot product
    // outside the range acos accepts.
    float angle = std::acos(std::clamp(Dot3(n, kReferenceAxis), -1.0f, 1.0f)) / 3.14159265f;
    const Vec4 third = Transform::Rotate(&other->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    if (Dot3(n, third) < 0.0f) angle = -angle;
    if (Cross3(third, direction).y > 0.0f) angle = -angle;
    // Damps the reaction as the trigger value leaves 0.5. With triggerValue 0.25 the spread is
    // 0.5, so an angle of 0.5 gives (0.25 * 0.5 + 1) * 0.5 = 0.5625, where the full spread would
    // give 0.75.
    const float spread = 1.0f - 2.0f * std::fabs(triggerValue - 0.5f);
    const float target = std::clamp((spread * spread * angle + 1.0f) * 0.5f, 0.0f, 1.0f);
    // Kept so that reactionDelta can hold this call's change after the value is overwritten.
    const float before = reactionValue;
    reactionValue =
        SpringDamperStep(&reactionVelocity, &before, &target, GetFrameDeltaTime(), kReactionSpringRate);
    reactionDelta = reactionValue - before;
    Log::Begin(2);
    Log::Printf("axis blend %d: reaction %.3f", id, static_cast<double>(reactionValue));
}
