/*
 * Picks turn clips for an entity and starts them. One path measures the angle between the record's
 * current and target headings, maps it to one of three clips and lets the turn planner fill in the
 * request. The other tries each candidate clip against a point and takes the one that ends closest
 * to facing it. Both request the state switch as their last step, so a false result means that no
 * switch was asked for.
 */
#include <cfloat>
#include <cmath>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/turn_planner.h"
#include "engine/world/matrix4.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_math.h"
#include "families/entity/family_a_registry.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"

namespace {

// A key the component cannot find gives null, which the callers treat as no clip to play, not as
// an error.
const AnimClip* LoadedClip(const AnimationComponent* component, uint64_t key) {
    ClipHandle handle;
    if (AnimationComponent::FindClip(component, &handle, key) == nullptr) return nullptr;
    return ResourceHandle::Resolve(&handle);
}

uint64_t TurnClipFor(float angle) {
    // Within the small limit on either side no branch below answers: no turn.
    if (std::fabs(angle) > FamilyAMotionController::kAroundTurnLimit)
        return FamilyAMotionController::kTurnAroundClip;
    // Testing the size first keeps a large angle of either sign from being taken for a side turn.
    if (angle < FamilyAMotionController::kNegativeTurnLimit)
        return FamilyAMotionController::kTurnFirstSideClip;
    if (angle > FamilyAMotionController::kSmallTurnLimit) return FamilyAMotionController::kTurnSecondSideClip;
    return 0;
}

}  // namespace

bool FamilyAMotionController::TryTurnInPlace(FamilyAMotionController* controller) {
    FamilyAEntity* entity = controller->entity;
    if (entity == nullptr || GetFamilyARegistry()->turnSwitch != 0) return false;
    AnimationComponent* component = entity->animation;
    if (component == nullptr || AnimGraph::IsBlocked(&component->graph)) return false;
    const FamilyAMotionRecord& record = entity->motionRecord;
    if (record.currentSpeed < kStopSpeed || record.targetSpeed < kStopSpeed) return false;
    const Vec4 target = FamilyADirectionOf(record.targetHeading);
    const uint64_t clipName =
        TurnClipFor(FamilyASignedAngleDegrees(FamilyADirectionOf(record.currentHeading), target));
    if (clipName == 0) return false;
    const AnimClip* clip = LoadedClip(component, clipName);
    if (clip == nullptr) return false;
    FamilyATurnRequest request;
    request.clip = clip;
    request.clipName = clipName;
    TurnPlan plan;
    // A refused plan leaves the current state alone. On success its fields are copied over, while
    // kind and flag keep the request's defaults of 2 and 0.
    if (!PlanTurnInPlace(entity->transform, clip, Matrix4{}, target, &plan)) return false;
    request.start = plan.start;
    request.alignTarget = plan.alignTarget;
    request.window[0] = plan.window[0];
    request.window[1] = plan.window[1];
    request.variation = plan.variation;
    FamilyAMotionStates::SwitchToTurnInPlace(controller, request);
    return true;
}

bool FamilyAMotionController::TurnToPoint(FamilyAMotionController* controller, const Vec4& point,
                                          float minimumAngle) {
    FamilyAEntity* entity = controller->entity;
    if (entity == nullptr) return false;
    // A turn toward a point that is already under way is not restarted.
    if (controller->GetCurrentDescriptor() == FamilyAMotionStates::Get(FamilyAMotionStates::kTurnToPoint))
        return false;
    const Vec4 forward = FamilyAMath::FacingAxis(entity->transform.rotation);
    Vec4 d = point - entity->transform.position;
    d.y = 0.0f;
    d.w = 0.0f;
    const float lengthSquared = d.x * d.x + d.z * d.z;
    // A point straight above, below or at the entity gives no direction. Falling back to forward
    // avoids dividing by zero and yields an angle near zero, which a minimum of 10 degrees, say,
    // then refuses.
    d = lengthSquared > kFamilyAMinLengthSquared ? d * (1.0f / std::sqrt(lengthSquared)) : forward;
    if (minimumAngle > std::fabs(FamilyASignedAngleDegrees(forward, d))) return false;
    const AnimClip* best = nullptr;
    float bestRemaining = FLT_MAX;
    float bestCorrection = 0.0f;
    for (uint64_t key : kTurnToPointClips) {
        const AnimClip* clip = LoadedClip(entity->animation, key);
        const AnimTrack* root = clip != nullptr ? AnimClip::FindTrack(clip, kRootTrack) : nullptr;
        if (root == nullptr) continue;
        Vec4 displacement;
        Quat turn;
        AnimTrack::Sample(root, 1.0f, 1.0f, &displacement, &turn);
        const Vec4 after = FamilyAMath::FacingAxis(FamilyAMath::Multiply(turn, entity->transform.rotation));
        const float remaining = FamilyASignedAngleDegrees(after, d);
        // With 110 degrees to turn, a clip turning 90 leaves 20 and beats one turning 180, which
        // leaves 70 the other way. Ties keep the earlier clip. The sign survives in bestCorrection
        // because the target rotation is built from it.
        if (std::fabs(remaining) >= bestRemaining) continue;
        best = clip;
        bestRemaining = std::fabs(remaining);
        bestCorrection = remaining;
    }
    // Still null only if no candidate had a root track, as the first usable one beats FLT_MAX.
    if (best == nullptr) return false;
    FamilyATurnToPointRequest request;
    request.clip = best;
    request.target = entity->transform;
    request.target.rotation =
        FamilyAMath::Multiply(FamilyATurnAboutUp(bestCorrection), entity->transform.rotation);
    FamilyAMotionStates::SwitchToTurnToPoint(controller, request);
    return true;
}
