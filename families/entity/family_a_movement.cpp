// The per-frame tick of a family-A entity and its movement step: the placement its animation
// layers want is pulled onto its route by a critically damped spring, moved out of obstacles,
// blended toward the anchor correction, guarded against falling through the ground, and the
// end of its route is raised once per arrival.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_layers.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/navigation/route_follower.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "families/entity/desired_transform_evaluator.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_interceptor.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_profile.h"
#include "families/entity/family_a_registry.h"
#include "families/entity/layered_value.h"
#include "families/motion/family_a_motion_controller.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

namespace {

using FamilyAMath::FacingAxis;

constexpr uint64_t kFallEvent = 0x44aaf2ff1f4147c3;
constexpr uint64_t kRouteEndEvent = 0xc8e08bbe7c1d987e;
constexpr uint64_t kRouteEndMessage = 0xeb99895c1331787d;
constexpr uint64_t kPlayerTargetEntry = 0xf9817fff570a64a4;
// A queued command matching this mask keeps GuardFall from putting the entity back.
constexpr uint32_t kSuspendKindMask = 0x80;
// A move this long in one frame is a jump, not a step.
constexpr float kStepLimit = 2.0f;
// Falling this far below the trail point puts the entity back on it.
constexpr float kFallTolerance = -1.0f;
// World height, not a distance from the trail point; UpdateMovement requests removal of an entity
// that ends its step below it.
constexpr float kKillHeight = -1000.0f;
// ReportMove is called only while the gap between the final and the wanted position is shorter
// than this.
constexpr float kMoveNotifyLimit = 5.0f;
// Distance from the end of a route node, or from its start when travelling in reverse, that
// already counts as arrival.
constexpr float kRouteEndTolerance = 0.25f;
constexpr float kAvoidanceRadius = 0.4f;
constexpr float kPushRate = 2.0f;
constexpr float kContainmentTolerance = 0.1f;
constexpr float kProbeTolerance = 0.5f;
constexpr float kFallAcceleration = 9.81f;
constexpr float kRampTime = 2.0f;  // seconds from a route change to the end rate
// Compared with a squared length, so it stands for a length of 0.0001.
constexpr float kNormaliseEpsilon = 1e-8f;
constexpr Vec4 kUp = {0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kLabelOffset = {0.0f, 2.0f, 0.0f, 0.0f};
constexpr size_t kLabelCapacity = 256;
// This is 2^-32: a difference of 4294967296 game time ticks is one second, and 2147483648 ticks
// are 0.5.
constexpr float kTicksToSeconds = 1.0f / 4294967296.0f;
constexpr int32_t kSuspendedMode = 7;

// An entity without a motion controller counts as standing still, so UpdateMovement leaves the
// spring's result unused for it.
bool IsMoving(const FamilyAEntity* entity) {
    return entity->motionController != nullptr && FamilyAMotionController::IsMoving(entity->motionController);
}

// False without a motion controller, which lets avoidance run and lets TracksRegion answer true in
// modes 2, 3, 4 and 6.
bool IsInUseState(const FamilyAEntity* entity) {
    return entity->motionController != nullptr &&
           FamilyAMotionController::IsInUseState(entity->motionController);
}

const AnimGraph* LayerStackOf(const FamilyAEntity* entity) {
    return entity->animation != nullptr ? AnimationComponent::GetGraph(entity->animation) : nullptr;
}

// The share of the pose that states moving the entity by their own root motion hold: each such
// entry contributes 1, folded in by its weights. A limit of 1 lets only the first one count.
class MovingShareEvaluator : public LayerEvaluator<float> {
public:
    // A limit of 0 or less means that every moving entry counts.
    explicit MovingShareEvaluator(int32_t limit) : limit_(limit) {}

    bool Accept(const AnimState* entry, float* scratch) override {
        // Refused entries are not counted, so states that don't move the entity never use up the
        // limit.
        if (entry->moving == 0 || (limit_ > 0 && accepted_ >= limit_)) return false;
        ++accepted_;
        *scratch = 1.0f;
        return true;
    }
    float Combine(const float& running, const float& contribution, float weight, float /*weightB*/,
                  float /*weightC*/) override {
        // Moves the running share toward the contribution by the first weight alone: from 0, two
        // entries of weight 0.5 give 0.5 and then 0.75.
        return running + (contribution - running) * weight;
    }

private:
    int32_t limit_;
    // Never reset, so an evaluator serves one evaluation; LayeredWeight builds a fresh one for
    // each call.
    int32_t accepted_ = 0;
};

// The weight of the family's layers that place the entity themselves (0 without a graph).
float LayeredWeight(const FamilyAEntity* entity, int32_t limit) {
    MovingShareEvaluator evaluator(limit);
    return EvaluateLayeredValue(&evaluator, LayerStackOf(entity), 0.0f);
}

// The debug entity filter: with no selection every entity is allowed, else only selected ones.
bool DebugFilterAllows(const FamilyAEntity* entity) {
    const DebugContext* context = GetDebugContext();
    return context->selectionCount == 0 || DebugContext::IsSelected(context, entity->scriptId);
}

// UpdateMovement calls this before and after AlignToGround, so both orientations of the frame can
// be seen. Each axis is drawn one unit long.
void DrawAxes(const FamilyAEntity* entity) {
    if (GetFamilyARegistry()->debugAxesSwitch == 0 || !DebugFilterAllows(entity)) return;
    const Vec4 at = entity->transform.position;
    const Quat& q = entity->transform.rotation;
    DebugDraw::Line(at, at + FamilyAMath::Rotate(q, {1.0f, 0.0f, 0.0f, 0.0f}), kDebugColourRed);
    DebugDraw::Line(at, at + FamilyAMath::Rotate(q, kUp), kDebugColourGreen);
    DebugDraw::Line(at, at + FacingAxis(q), kDebugColourBlue);
}

// Works in two stages: the agent's avoidance step is blended in by `weight`, then any overlap left
// at the resulting point is pushed out regardless of that weight.
Vec4 AvoidObstacles(FamilyAEntity* entity, const Vec4& p, float weight, float dt) {
    FamilyAProfileScope profile(FamilyAProfileId::kAvoidance);
    Vec4 result = p;
    Vec4 stepped;
    if (NavigationAgent::Step(entity->navAgent, entity->transform, result, kAvoidanceRadius, dt,
                              &entity->regionWord, entity->avoidanceMask, &stepped)) {
        // TracksRegion reads this flag later in the same frame, and UpdateRegion clears it once it
        // has chosen a region.
        entity->flagsC |= FamilyAEntity::kAvoidanceMoved;
        // With weight 0.25 and a stepped point 1 unit away, the position moves 0.25 toward it.
        result = result + (stepped - result) * weight;
    }
    Vec4 contact;
    // Tested at the blended point rather than at p, because a partial step may still end inside an
    // obstacle.
    const NavObstacle* overlap = NavigationAgent::FindOverlap(entity->navAgent, result, kAvoidanceRadius);
    if (overlap != nullptr && NavigationAgent::Contact(overlap, result, &contact)) {
        // The height difference is dropped so that the offset handed to the push is purely
        // horizontal.
        const Vec4 offset = {contact.x - result.x, 0.0f, contact.z - result.z, 0.0f};
        result = result + NavigationAgent::ResolvePush(offset, Vec4{}, dt * kPushRate);
    }
    return result;
}

// Returns p plus a share of the settled height correction and keeps that share in anchorAux.
// Holding the anchor, or kNoAnchorCorrection, zeroes anchorAux and leaves p as it is.
Vec4 BlendAnchor(FamilyAEntity* entity, const Vec4& p, bool holdAnchor, float dt) {
    if (holdAnchor || (entity->flagsE & FamilyAEntity::kNoAnchorCorrection) != 0) {
        entity->anchorAux = Vec4{};
        return p;
    }
    // Grows by 9.81 per second while the spring is off, so a 0.1 s frame adds 0.981; an enabled
    // spring holds it at zero.
    entity->fallRate = entity->springEnabled != 0 ? 0.0f : entity->fallRate + dt * kFallAcceleration;
    const bool whole = (entity->flagsA & FamilyAEntity::kAnchorWhole) != 0;
    // The more the pose is driven by root motion, the less correction is applied: a share of 0.7
    // leaves a blend of 0.3. The limit of 1 makes only the first moving state count.
    const float blend = whole ? 1.0f : 1.0f - LayeredWeight(entity, 1);
    // Root motion owns the whole pose here, so the stored spring point and velocity restart at the
    // current position, and p passes through because SettleHeight is skipped.
    if (blend <= 0.0f) {
        entity->springPoint = entity->transform.position;
        entity->springVelocity = Vec4{};
    }
    Vec4 target = p;
    if (blend > 0.0f) FamilyAEntity::SettleHeight(entity, &target, entity->transform.position, p);
    if (whole) {
        entity->anchorAux = target - p;
        // The request for a whole correction lasts one frame; later frames go back to the blended
        // share.
        entity->flagsA &= static_cast<uint8_t>(~FamilyAEntity::kAnchorWhole);
        return target;
    }
    // A target 0.4 away with a blend of 0.25 gives a correction of 0.1.
    entity->anchorAux = (target - p) * blend;
    return p + entity->anchorAux;
}

// True when the guard put the entity back on its trail point.
bool GuardFall(FamilyAEntity* entity, Vec4* p, int32_t mode) {
    // With the trail point at height 10, a position at 9 is still accepted and one at 8.9 is put
    // back. Mode 7 is exempt at any height.
    if (p->y - entity->trailPoint.y >= kFallTolerance || mode == kSuspendedMode) return false;
    if (FamilyAEntity::FindQueuedCommand(entity, kSuspendKindMask) != nullptr) return false;
    *p = entity->trailPoint;
    // Names longer than 255 characters are cut to fit, with the terminator kept.
    char label[kLabelCapacity];
    std::snprintf(label, sizeof(label), "%s", entity->GetNameText());
    DebugDraw::Text(entity->trailPoint + kLabelOffset, label, kDebugColourRed);
    EventQueue::PostNamed(GetGlobalMessageQueue(), kFallEvent,
                          TypedValue::MakeKey(entity->scriptId, ValueTag::Key));
    return true;
}

// Decides whether UpdateMovement looks up the navigation region again this frame. The registry
// switch can force it only in modes 0 and 1.
bool TracksRegion(const FamilyAEntity* entity, int32_t mode) {
    const bool alwaysTrack = GetFamilyARegistry()->alwaysTrackRegion != 0;
    const bool avoidanceMoved = (entity->flagsC & FamilyAEntity::kAvoidanceMoved) != 0;
    switch (mode) {
        case 0:
            return alwaysTrack || avoidanceMoved;
        case 1:
            // Tracking is the rule in this mode; kSkipRegionInModeOne turns it off unless the
            // registry switch is set.
            return (entity->flagsB & FamilyAEntity::kSkipRegionInModeOne) == 0 || alwaysTrack;
        case 2:
        case 3:
        case 4:
        case 6:
            return !IsInUseState(entity);
        default:
            // Covers the remaining modes, including the suspended one: only a move made by
            // avoidance calls for a new lookup.
            return avoidanceMoved;
    }
}

// Reports arrival at the end of a route that doesn't continue, in modes 1 and 2 only. It needs a
// current node with a non-zero owner, whose id is sent with the event.
void RaiseRouteEnd(FamilyAEntity* entity, int32_t mode) {
    RouteFollower* follower = entity->routeFollower;
    if (follower == nullptr || (mode != 1 && mode != 2)) return;
    const RouteNode* node = RouteFollower::CurrentNode(follower);
    if (node == nullptr || node->ownerId == 0) return;
    // In mode 2 the follower's progress is refreshed from the position written this frame, so this
    // must come before Progress is read.
    if (mode == 2) RouteFollower::UpdateProgress(follower, entity->transform.position);
    const float progress = RouteFollower::Progress(follower, node, 1);
    const float length = RouteNode::Length(node);
    // On a node of length 10, forward travel arrives at progress 9.75 or more and reverse travel
    // below 0.25.
    const bool atEnd =
        entity->routeReverse == 0 ? progress >= length - kRouteEndTolerance : progress < kRouteEndTolerance;
    if (RouteNode::Continues(node) || !atEnd) return;
    if ((entity->flagsC & FamilyAEntity::kRouteEndReported) != 0) return;
    // While this stays set, later frames return at the check above, so the event, the message and
    // the halt go out once. Nothing in this function clears it.
    entity->flagsC |= FamilyAEntity::kRouteEndReported;
    EventQueue::PostNamed(GetGlobalMessageQueue(), kRouteEndEvent,
                          TypedValue::MakeKey(entity->scriptId, ValueTag::Key),
                          TypedValue::MakeKey(node->ownerId, ValueTag::Key));
    const EntityHandle self = entity->GetHandle();
    PostNamedMessage(self, GetGlobalMessageQueue(), kRouteEndMessage, self);
    // The stop is queued as a command; the motion mode isn't changed here.
    FamilyACommand halt;
    FamilyACommand::Init(&halt);
    halt.kind = FamilyACommand::kHalt;
    entity->QueueCommand(halt);
}

}  // namespace

// Measures either the full length of the step or only its part along the facing axis, where
// backward motion counts as 0. A step of (3, 0, 4) scaled by 0.2 while facing +z gives 1.0 or 0.8.
Vec4 FamilyAEntity::MeasureForwardStep(const Vec4& current, const Vec4& desired, const Quat& rotation,
                                       bool wholeLength) {
    const Vec4 step = desired - current;
    float length = wholeLength ? Length3(step) : std::max(0.0f, Dot3(step, FacingAxis(rotation)));
    // A jump yields 0 so that it isn't taken for a very long stride.
    if (length >= kStepLimit) length = 0.0f;
    return {length, length, length, length};
}

// Runs the frame in a fixed order: components, controller pre-update, movement, far state,
// controller post-update, then the interceptor and the base tick. The controller updates run even
// when no time has passed; movement and the far state don't.
void FamilyAEntity::Tick(FamilyAEntity* entity) {
    StepComponents(entity);
    if (FamilyAComponent* component = entity->familyComponent) {
        // Cleared on every tick, even for an inactive component, and before the pose tags are
        // stamped.
        if (component->layerSet != nullptr) component->layerSet->record.tagged = 0;
        if (component->active != 0) FamilyAComponent::StampPoseTags(component);
        FamilyAComponent::FinishFrame(component);
    }
    if (entity->motionController != nullptr) FamilyAMotionController::PreUpdate(entity->motionController);
    if (GetFrameDeltaTime() > 0.0f) {
        UpdateMovement(entity);
        entity->UpdateFarState();
    }
    if (entity->motionController != nullptr) FamilyAMotionController::PostUpdate(entity->motionController);
    if (entity->componentTable != nullptr) PostStepComponents(entity);
    if (entity->messageInterceptor != nullptr) entity->messageInterceptor->FrameStep();
    const bool entryKept = entity->animation != nullptr &&
                           AnimationComponent::FindBinding(entity->animation, kPlayerTargetEntry) != nullptr;
    if (entity->playerTarget.Resolve() != nullptr && !entryKept) {
        const EntityHandle copy = entity->playerTarget;
        Handle16::Release(&copy);
    }
    BaseTick(entity);
}

// Compares the world distance to the player character with a squared threshold: 400 means farther
// than 20 units. Without a player, or with a threshold of 0 or less, the entity counts as near.
void FamilyAEntity::UpdateFarState() {
    const WorldEntity* reference = GetPlayerCharacter();
    bool far = false;
    if (reference != nullptr && farDistanceSquared.x > 0.0f) {
        Transform own;
        Transform other;
        Transform::GetWorld(&transform, &own);
        Transform::GetWorld(&reference->transform, &other);
        far = DistanceSquared3(own.position, other.position) > farDistanceSquared.x;
    }
    // Stops unless the state changed, so UpdateLevel is called once per crossing and not every
    // frame.
    if (far == ((flagsC & kFar) != 0)) return;
    flagsC = static_cast<uint8_t>(far ? (flagsC | kFar) : (flagsC & ~kFar));
    UpdateLevel(far ? 0 : 2, 0.0f);
}

// A lighter step than UpdateMovement: it takes the animation's placement directly, with no route
// spring, avoidance, fall guard or region update.
void FamilyAEntity::TickPlacement() {
    if (GetFrameDeltaTime() > 0.0f) ApplyDesiredTransform();
    if (messageInterceptor != nullptr) messageInterceptor->FrameStep();
}

void FamilyAEntity::ApplyDesiredTransform() {
    // Must be saved before the transform is overwritten below.
    previousPosition = transform.position;
    previousRotation = transform.rotation;
    Transform desired;
    EvaluateDesiredTransform(this, &desired, transform, nullptr, 0);
    transform = desired;
}

// `base` is the placement that each clip's motion is added to. `list` may be null; otherwise it
// collects the accepted states and has to outlive the evaluator.
DesiredTransformEvaluator::DesiredTransformEvaluator(const FamilyAEntity* entity, const Transform& base,
                                                     FamilyALayerList* list, int32_t flag)
    : base_(base),
      list_(list),
      entity_(entity),
      scale_(entity->GetPoseScale()),
      flag_(flag),
      handle_(EntityHandle::FromEntity(entity)) {
    Transform::GetWorld(&entity->transform, &world_);
}

// Turns one moving state into a candidate placement: the base advanced by the root motion its clip
// covers during this frame.
bool DesiredTransformEvaluator::Accept(const AnimState* entry, LayeredTransformValue* scratch) {
    // The duration check also protects the division by clipDuration below.
    if (entry->moving == 0 || entry->clipDuration <= 0.0f) return false;
    ClipHandle handle;
    if (AnimationComponent::FindClip(entity_->animation, &handle, entry->clipKey) == nullptr) return false;
    const AnimClip* clip = ResourceHandle::Resolve(&handle);
    if (clip == nullptr) return false;
    const float now = entry->normalisedTime;
    // Goes back one frame in normalised time: 0.05 s of a 2 s clip is 0.025, so 0.5 gives 0.475.
    // Clamping at 0 counts only the motion since the clip's start.
    const float before = std::max(0.0f, now - GetFrameDeltaTime() / entry->clipDuration);
    const Transform from = AnimClip::SampleRootMotionEnd(clip, before, base_);
    const Transform to = AnimClip::SampleRootMotionEnd(clip, now, base_);
    // The turn made between the two samples. Multiplying it onto the right of the base rotation
    // applies it in the entity's own frame, and the normalisation removes rounding drift.
    const Quat turn = FamilyAMath::Multiply(FamilyAMath::Inverse(from.rotation), to.rotation);
    *scratch = {base_.position + (to.position - from.position) * scale_,
                FamilyAMath::Normalised(FamilyAMath::Multiply(base_.rotation, turn)), 1, 0};
    // Once the list is full, further states still contribute to the placement but are no longer
    // recorded.
    if (list_ != nullptr && list_->count < FamilyALayerList::kCapacity)
        list_->entries[list_->count++] = entry;
    return true;
}

// Position and rotation are blended by separate weights, so a layer may move the entity without
// turning it equally.
LayeredTransformValue DesiredTransformEvaluator::Combine(const LayeredTransformValue& running,
                                                         const LayeredTransformValue& contribution,
                                                         float weight, float weightB, float /*weightC*/) {
    LayeredTransformValue result = running;
    result.position = running.position + (contribution.position - running.position) * weight;
    result.rotation = Quat::Slerp(running.rotation, contribution.rotation, weightB);
    result.valid = running.valid | contribution.valid;
    return result;
}

// Folds the moving states of the layer stack into one placement, starting from `base`. If no state
// is accepted, that starting value has nothing blended into it.
Transform* FamilyAEntity::EvaluateDesiredTransform(const FamilyAEntity* entity, Transform* out,
                                                   const Transform& base, FamilyALayerList* layers,
                                                   int32_t flag) {
    DesiredTransformEvaluator evaluator(entity, base, layers, flag);
    const LayeredTransformValue start = {base.position, base.rotation, 1, 0};
    LayeredTransformValue result;
    EvaluateLayeredTransform(&evaluator, &result, LayerStackOf(entity), start);
    out->position = result.position;
    out->rotation = result.rotation;
    return out;
}

void FamilyAEntity::AlignToGround(FamilyAEntity* /*entity*/, FamilyAComponent* /*component*/,
                                  bool /*useProbe*/) {
    // The ground probe and the upright modes come with the family's placement helpers.
}

Vec4* FamilyAEntity::SettleHeight(FamilyAEntity* /*entity*/, Vec4* out, const Vec4& /*from*/,
                                  const Vec4& to) {
    // Until the anchor spring and the settling exist, the wanted position stands.
    *out = to;
    return out;
}

// Builds the placement in stages, each working on the result of the one before. `d` stays the
// wanted position and `p` takes the corrections, so their difference at the end is what avoidance
// and the anchor changed.
void FamilyAEntity::UpdateMovement(FamilyAEntity* entity) {
    FamilyAProfileScope profile(FamilyAProfileId::kMovement);
    const FamilyADefinition* definition = entity->Definition();
    // Leaves before the previous placement is saved, so that keeps its old value while movement is
    // disabled.
    if (definition != nullptr && definition->movementDisabled != 0) return;
    const float dt = GetFrameDeltaTime();
    const int32_t mode = entity->motionMode;
    entity->previousPosition = entity->transform.position;
    entity->previousRotation = entity->transform.rotation;

    FamilyAComponent* component = entity->familyComponent;
    const AnimationLayer* layer =
        component != nullptr ? AnimationLayerSet::Current(component->layerSet) : nullptr;
    // This layer flag skips the anchor correction in BlendAnchor and passes false for
    // AlignToGround's probe argument.
    const bool holdAnchor = layer != nullptr && (layer->flags & AnimationLayer::kHoldAnchor) != 0;
    FamilyALayerList layers;
    Transform desired;
    EvaluateDesiredTransform(entity, &desired, entity->transform, &layers, 0);
    Vec4 d = desired.position;
    Quat r = desired.rotation;

    // Taken from the animation's own placement, before the route spring can alter `d`.
    entity->forwardStep = MeasureForwardStep(entity->transform.position, d, entity->transform.rotation,
                                             GetFamilyARegistry()->stepLengthSwitch != 0);
    // The reference frame of an entity's transform is the world, so the desired transform is
    // already a world one.
    if (SmoothTowardRoute(entity, desired, dt, &entity->smoothedPosition, &entity->smoothedDirection) &&
        IsMoving(entity)) {
        // The smoothing call comes first in the condition, so the spring state advances even while
        // the entity stands still; only a moving one takes over its result.
        r = FamilyAMath::FromDirection(entity->smoothedDirection, kUp);
        d = entity->smoothedPosition;
        // Passes the current target speed back in, so only the heading changes.
        FamilyAMotionController::SetTargetHeadingSpeed(
            entity->motionController, entity->smoothedDirection,
            FamilyAMotionController::GetTargetSpeed(entity->motionController));
    }

    Vec4 p = d;
    // The share of the pose not held by moving states. Limit 0 counts all of them, unlike the
    // single one in BlendAnchor.
    const float weight = 1.0f - LayeredWeight(entity, 0);
    if ((entity->flagsB & kAvoidance) != 0 && weight > 0.0f && !IsInUseState(entity) &&
        entity->navAgent != nullptr)
        p = AvoidObstacles(entity, p, weight, dt);
    p = BlendAnchor(entity, p, holdAnchor, dt);
    // `d` follows to the trail point too, which makes the reported offset zero instead of the
    // length of the fall.
    if (GuardFall(entity, &p, mode)) d = entity->trailPoint;
    // Has to run before the new position is stored, since the transform still supplies the old
    // one.
    if (TracksRegion(entity, mode)) UpdateRegion(entity, entity->transform.position, p);

    entity->transform.position = p;
    entity->transform.rotation = r;
    DrawAxes(entity);
    AlignToGround(entity, component, !holdAnchor);
    entity->transform.rotation = FamilyAMath::Normalised(entity->transform.rotation);
    DrawAxes(entity);
    // Comes after the position is stored, because in mode 2 the route progress is measured from
    // it.
    RaiseRouteEnd(entity, mode);

    const Vec4 offset = p - d;
    if (Length3(offset) < kMoveNotifyLimit) ReportMove(entity, p, offset, layers.entries, layers.count);
    entity->AfterMove();
    if (p.y < kKillHeight) Entity::RequestRemoval(entity);
}

// Pulls the wanted placement toward the route and returns true when it applies. A false return
// leaves the outputs and the spring velocities untouched.
bool FamilyAEntity::SmoothTowardRoute(FamilyAEntity* entity, const Transform& desired, float dt,
                                      Vec4* outPosition, Vec4* outDirection) {
    const FamilyADefinition* definition = entity->Definition();
    if (definition == nullptr || definition->springOn == 0 || entity->routeFollower == nullptr) return false;
    if (RouteFollower::CurrentNode(entity->routeFollower) == nullptr) return false;

    const Vec4 q = RouteFollower::RoutePoint(entity->routeFollower);
    const Vec4 direction = RouteFollower::Direction(entity->routeFollower);
    Vec4 m = {direction.x, 0.0f, direction.z, 0.0f};
    const float flat = Length3(m);
    // Scales the flattened direction to unit length and flips it for reverse travel. A vertical or
    // zero direction has no flat part and gives the zero vector instead of a division by zero.
    m = flat > 0.0f ? m * ((entity->routeReverse != 0 ? -1.0f : 1.0f) / flat) : Vec4{};
    const Vec4 change = desired.position - q;

    float rate;
    // The spring rate depends either on the distance from the route point or on the time since the
    // route changed, which reaches its end rate after kRampTime.
    if (definition->timeRamp == 0) {
        rate = RemapClamped(definition->rampDistances[0], definition->rampDistances[1],
                            definition->rampRates[0], definition->rampRates[1], Length3(change));
    } else {
        const float seconds = static_cast<float>(NowOf(entity) - entity->routeChangeTime) * kTicksToSeconds;
        rate = RemapClamped(0.0f, kRampTime, definition->rampRates[0], definition->rampRates[1], seconds);
    }
    *outPosition = CubicSpringStep(&entity->springVelocityA, change, q, rate, dt);
    outPosition->w = 1.0f;
    // With a distance ramp the route's direction is used as it is, and the second spring isn't
    // advanced.
    if (definition->timeRamp == 0) {
        *outDirection = m;
        return true;
    }
    // Springs the facing axis toward the route direction in the same way as the position: the
    // offset from the goal goes in together with the goal.
    const Vec4 c = FacingAxis(desired.rotation) - m;
    const Vec4 v = CubicSpringStep(&entity->springVelocityB, c, m, rate, dt);
    // The sprung vector can shrink to nearly zero, for instance while passing between opposite
    // directions; the route direction then stands in.
    const float squared = Dot3(v, v);
    *outDirection = squared > kNormaliseEpsilon ? v * (1.0f / std::sqrt(squared)) : m;
    outDirection->w = 0.0f;
    return true;
}

// Finds the region for the new position, trying the narrowest search first: the current region,
// the path out of it, the same body, then the whole world.
void FamilyAEntity::UpdateRegion(FamilyAEntity* entity, const Vec4& oldPosition, const Vec4& newPosition) {
    FamilyAProfileScope profile(FamilyAProfileId::kRegion);
    const NavRegion* region = entity->navAgent != nullptr ? entity->navAgent->region : nullptr;
    const NavRegionBody* body = region != nullptr ? region->body : nullptr;
    const Vec4 oldLocal = NavRegions::ToBodyFrame(body, oldPosition);
    const Vec4 newLocal = NavRegions::ToBodyFrame(body, newPosition);
    const NavRegion* found = nullptr;
    bool searched = false;
    if (region != nullptr) {
        // Still inside the current region: this returns early, leaving the region and
        // kAvoidanceMoved as they are.
        if (NavRegions::Contains(region, newLocal, kContainmentTolerance)) return;
        // The entity left the region during this step, so the segment it travelled is followed to
        // find what it entered. If the old position was outside too, the body is searched around
        // the new point instead.
        if (NavRegions::Contains(region, oldLocal, kContainmentTolerance)) {
            NavRegions::QuerySegment(body, oldLocal, newLocal, NavRegions::kAllObjects, 1, &found);
            searched = true;
        }
    }
    if (!searched && body != nullptr)
        found = NavRegions::FindInBody(body, newLocal, kProbeTolerance, NavRegions::kAllObjects);
    // The last resort takes the world position, not the body-local one used above. If it finds
    // nothing either, SetRegion receives null.
    if (found == nullptr) found = NavRegions::QueryPoint(newPosition, NavRegions::kAllObjects, 1);
    SetRegion(entity, found);
    entity->flagsC &= static_cast<uint8_t>(~kAvoidanceMoved);
}
