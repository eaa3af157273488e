/*
 * Works out where a character should be heading and which way it should face, as a world transform
 * plus the mesh and polygon it lies on. ComputeGoalPointAndFacing scales the look-ahead, reads the
 * character's state once into Inputs, then walks a fixed ladder of situations in which an earlier
 * match hides the later ones. A rung reports that it found nothing by leaving kNoGoalPosition in
 * the output, and GoalAhead then supplies a short probe forward. The References pair starts as the
 * polygon under the character, serves as the start of each navigation probe, and is overwritten
 * with the polygon the goal ended on.
 */
#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "character/core/interactive_entity.h"
#include "character/core/navigation_probe.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/sequence_component.h"
#include "engine/core/assert.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/point_sequence.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_state.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/static_type_record_a.h"
#include "tasks/task_controller.h"

namespace {

// While module 20 runs this state the look-ahead is shortened by kModuleStateFactor.
constexpr int32_t kShortLookModule = 20;
constexpr uint64_t kShortLookState = 0xc025963016083120;
// Also used by GoalAtTaskEntity, where it decides whether the remaining path is nearly used up, so
// changing it affects more than the module state.
constexpr float kModuleStateFactor = 0.5f;
// The velocity factor rises linearly from 1 to its ceiling at kCeilingVelocity.
constexpr float kDefaultModuleVelocityCeiling = 2.0f;
// Doubles as a fixed probe length in GoalBySequenceMotion, so changing the ceiling also moves
// those goals.
constexpr float kOtherModuleVelocityCeiling = 1.5f;
constexpr float kCeilingVelocity = 5.0f;
// Equals 0.2, and is also compared with squared distances in the root-motion and movement-goal
// tests, where it stands for a distance of about 0.45.
constexpr float kVelocitySlope = 1.0f / kCeilingVelocity;
// An upcoming link is taken when the path left is within the look-ahead times this.
constexpr float kLinkLookAheadFactor = 1.5f;
// Blend weights from the character's own forward toward its look forward.
constexpr Vec4 kEngagedItemSlerp{0.5f, 0.5f, 0.5f, 0.5f};
// A quarter of the way toward the look direction, so an occupied character's goal stays closer to
// its own forward than the half-way blends do.
constexpr Vec4 kOccupiedSlerp{0.25f, 0.25f, 0.25f, 0.25f};
constexpr Vec4 kFallbackSlerp{0.5f, 0.5f, 0.5f, 0.5f};
// Lane by lane with the fallback's blended facing: how far ahead it probes.
constexpr Vec4 kFallbackStep{1.0f, 1.0f, 1.0f, 0.0f};
// Every goal lies within this of the origin on each axis: the whole level does.
constexpr Vec4 kFinalBound{1.0e6f, 1.0e6f, 1.0e6f, 0.0f};

// Held items of this kind, or with this definition flag, do not keep the character engaged.
constexpr uint8_t kNonEngagingItemKind = 20;
constexpr uint32_t kNonEngagingItemFlag = 1u << 10;
constexpr int32_t kHoldingComponentSlot = 5;
constexpr int32_t kStateComponentSlot = 2;
// Interactive targets: bit 4 of the flag byte after the sub-kind, and the sub-kinds that may
// align closely when the slot-2 component allows it.
constexpr uint8_t kAlignedApproachFlag = 0x10;
constexpr uint32_t kMaxCloseAlignSubKind = 3;

// Situations past the upcoming link: the state ids that call for them, the joints whose motion
// predicts where the character goes, and the module that walks to its move-to destination.
constexpr uint64_t kComponent13RootMotionState = 0x8ce083cc5cc36928;
constexpr uint64_t kFollowPathState = 0xa9f3a1fea055751b;
constexpr uint64_t kSequenceMoveState = 0x26f1010112dc88ea;
constexpr uint64_t kSequenceGoalState = 0x25eaa8c98bbc9e31;
constexpr uint64_t kRootJoint = 0x509903bb65ac341e;
constexpr uint64_t kMoverJoint = HashName64(std::string_view("mover"));
constexpr uint64_t kMoveToModuleId = HashName64(std::string_view("walk_to_location"));
constexpr int32_t kStandAtLocationMode = 3;
// The top 16 bits of a path point's polygon reference are the path's own.
constexpr uint64_t kPathRefMask = 0x0000ffffffffffff;

// Compared with squared lengths, so the actual distance is 0.1.
constexpr float kMinSquaredDistance = 0.01f;
// Compared with a squared horizontal length, so motion of 0.01 or less counts as standing still.
constexpr float kRootMotionMinimum = 1.0e-4f;
constexpr float kMinClampLength = 1.5f;
constexpr float kLengthFactor = 1.0f;
// Serves as the lower length limit when GoalAtTaskEntity heads straight for a distant entity.
constexpr float kLinkDistanceFactor = 0.5f;
constexpr float kStepFloor = 1.0f;
constexpr float kEntityDistanceFactor = 1.0f;
constexpr float kNearEntityFactor = 1.0f;
constexpr float kFarEntityFactor = 2.0f;
constexpr float kFarEntityLengthFactor = 1.0f;
constexpr float kEndStepMinimum = 0.25f;
constexpr float kMinLastSegmentLength = 0.01f;
constexpr float kMoveToMinimumDistance = 0.1f;
constexpr float kRootMotionNearDistance = 0.05f;
constexpr float kYawTolerance = 1.0e-4f;
constexpr float kQueryMinimum = 0.01f;

// Both values describe one location and must change together. On entry to a rung they name the
// polygon under the character; on exit they name the polygon of the goal.
struct References {
    uint64_t mesh = 0;
    uint64_t polygon = 0;
};

// A snapshot taken once per call by Gather, so that the rungs agree on the same state. The
// pointers are borrowed, and a null one means that the matching situation does not apply.
struct Inputs {
    Vec4 position;  // P: the world pose's position
    Transform pose;
    const Transform* frame;
    bool itemEngaged;
    const EngineObject* target;
    const LinkObject* linkTarget;
    const LinkObject* pathLink;
    const PointSequence* path;
    float remaining;
    // Expressed in the frame, unlike position, which is in the world. Probes that start here need
    // their result passed through MapThroughFrame to become a world position.
    Vec4 base;  // the position the transform record holds
    const InteractiveEntity* taskEntity;
    const Task4DBD* taskNode;
    const MoveToTask* moveToTask;
    const TaskNode* taskA;
    const SequenceComponent* sequence;
    uint64_t sequenceState;
    Vec4 heading;
    bool hasFacingPoint;
    bool movementStateFlag;
    // Points into the sequence component's own goal records; null when there is no sequence, and
    // possibly a record whose state is 0.
    const SequenceGoalRecord* movementGoal;
    Vec4 referencePoint;
    uint32_t rigId;
    const AnimationState* animState;
    const AnimClip* clip;
};

// The mesh reference is derived from the polygon reference just stored, which keeps the pair
// consistent.
void SetFromLocation(References* refs, const LocationRef& location) {
    refs->polygon = location.polygonRef;
    NavRef::ToMeshRef(location.polygonRef, &refs->mesh);
}

// Rotation comes before translation, the reverse of the step in PredictRootMotion that takes a
// world position into the frame. The w of the input is carried over untouched.
Vec4 MapThroughFrame(const Transform* frame, const Vec4& p) {
    const Vec4 moved = Rotate(frame->rotation, p);
    return Vec4{moved.x + frame->position.x, moved.y + frame->position.y, moved.z + frame->position.z, p.w};
}

// A direction is only rotated, never translated. The vertical part is dropped after the rotation,
// because a tilted frame could otherwise tilt the facing and break the check at the end of
// ComputeGoalPointAndFacing.
Quat FacingAlongFrame(const Transform* frame, const Vec4& d) {
    const Vec4 world = Rotate(frame->rotation, d);
    Quat facing;
    FacingFromDirection(&facing, Vec4{world.x, 0.0f, world.z, 0.0f});
    return facing;
}

const LinkObject* AsLink(const void* object) {
    return LinkObject::Of(static_cast<const EngineObject*>(object));
}

// The line meets the ceiling exactly at kCeilingVelocity, so there is no jump there. With a
// ceiling of 2, a velocity of 2.5 gives 1 + 2.5 * 0.2 * 1 = 1.5; with a ceiling of 1.5 it gives
// 1.25. The negated comparison also sends NaN to a factor of 1.
float VelocityFactor(float velocity, float ceiling) {
    if (!(velocity > 0.0f)) return 1.0f;
    if (velocity >= kCeilingVelocity) return ceiling;
    return 1.0f + velocity * kVelocitySlope * (ceiling - 1.0f);
}

// Yields two distances: lookAhead0 holds the value after the module's shortening but before
// velocity scaling, and the return value includes both. For example, 4 in the shortened state
// stores 2, and at velocity 5 in locomotion mode 1 returns 2 * 1.5 = 3.
float AdjustLookAhead(const Character* c, float lookAhead, float* lookAhead0) {
    const BehaviourModule* module = Character::GetActiveModuleConst(c);
    if (module != nullptr && module->slot == kShortLookModule &&
        module->runner.GetCurrentNameHash() == kShortLookState)
        lookAhead *= kModuleStateFactor;
    *lookAhead0 = lookAhead;
    // With no active module this is false, so the lower ceiling of 1.5 applies.
    const bool defaultModule = module != nullptr && module->slot == 0;
    int32_t mode = c->GetLocomotionMode();
    if (mode != 1) mode = c->GetLocomotionMode();
    // Outside modes 1 and 2 velocity has no influence, and the result equals lookAhead0.
    if (mode != 1 && mode != 2) return lookAhead;
    Vec4 velocity;
    c->GetProbeVelocity(&velocity);
    const float speed = std::sqrt(Dot3(velocity, velocity));
    return lookAhead *
           VelocityFactor(speed, defaultModule ? kDefaultModuleVelocityCeiling : kOtherModuleVelocityCeiling);
}

// The item can only cancel the engagement: a character that is holding, but has no item or an item
// without a definition, still counts as engaged.
bool IsItemEngaged(const Character* c) {
    const auto* holding =
        static_cast<const CharacterComponent5*>(Character::GetComponentOfOwner(c, kHoldingComponentSlot));
    if (holding == nullptr || !holding->IsHolding()) return false;
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    if (held == nullptr || held->definition == nullptr) return true;
    return held->definition->category != kNonEngagingItemKind &&
           (held->definition->flags & kNonEngagingItemFlag) == 0;
}

// Differs from IsRunning for a status above kTaskFinished, which passes here and fails there.
// Task4DBD nodes use this looser test; the other two task kinds use the stricter one.
bool IsLive(const TaskNode* node) {
    return TaskNode::GetStatus(node) != kTaskFinished;
}

bool IsRunning(const TaskNode* node) {
    return TaskNode::GetStatus(node) < kTaskFinished;
}

// The first node of each task class the goal asks about, along the running chain.
void ScanTasks(const Character* c, Inputs* in) {
    // Without a controller the task fields keep the nulls that Gather gave them, and the task
    // situations are passed over.
    if (c->taskController == nullptr) return;
    const TaskTypeDescriptor* typeA = StaticTypeRecordA();
    // Each flag is set by the first node of its type, whether or not that node is still active. A
    // finished first MoveToTask therefore hides a running one deeper in the chain.
    bool seen4dbd = false, seenMoveTo = false, seenA = false;
    for (const TaskNode* node = TaskControllerBase::GetCurrentState(c->taskController); node != nullptr;
         node = node->subTask) {
        if (!seen4dbd && TaskNode::IsOfType(node, Task4DBD::StaticType())) {
            seen4dbd = true;
            if (IsLive(node)) {
                in->taskNode = static_cast<const Task4DBD*>(node);
                // The entity is looked up by id and can be absent while taskNode is set, which is
                // why later code tests taskEntity separately.
                in->taskEntity = InteractiveEntity::FromId(in->taskNode->params.objectId);
            }
        }
        if (!seenMoveTo && TaskNode::IsOfType(node, MoveToTask::StaticType())) {
            seenMoveTo = true;
            if (IsRunning(node)) in->moveToTask = static_cast<const MoveToTask*>(node);
        }
        if (!seenA && typeA != nullptr && TaskNode::IsOfType(node, typeA)) {
            seenA = true;
            if (IsRunning(node)) in->taskA = node;
        }
    }
}

bool IsActiveGoal(const SequenceGoalRecord& goal) {
    return goal.state != 0 && goal.state != 1;
}

bool HasGoalWords(const SequenceGoalRecord& goal) {
    return goal.state != 0 && goal.wordA != 0 && goal.wordB != 0;
}

void GatherSequence(const Character* c, Inputs* in) {
    in->sequence = c->GetSequenceComponent();
    in->sequenceState = SequenceComponent::GetCurrentStateId(in->sequence);
    in->heading =
        HorizontalDirection(in->sequence != nullptr ? SequenceComponent::GetHeading(in->sequence) : Vec4{});
    in->hasFacingPoint = c->HasFacingPoint();
    // Without a sequence the movement flag stays false and movementGoal stays null, both from the
    // zeroed Inputs.
    if (in->sequence == nullptr) return;
    const SequenceGoalRecord& first = in->sequence->goals[0];
    const SequenceGoalRecord& second = in->sequence->goals[1];
    // The second record counts only when the first is empty. First state 0 with second state 2 and
    // both words set gives true; first state 1 gives false whatever the second holds.
    const bool goalSays =
        IsActiveGoal(first) || (first.state == 0 && IsActiveGoal(second) && HasGoalWords(second));
    in->movementStateFlag =
        c->IsMovementStateActive() &&
        (in->sequenceState == kSequenceMoveState || (in->sequenceState == kSequenceGoalState && goalSays));
    // Falls back to the first record even if it is empty, so users must still test its state for
    // 0, as SeeksSequenceGoal does.
    in->movementGoal = first.state == 0 && HasGoalWords(second) ? &second : &first;
}

void GatherAnimation(const Character* c, Inputs* in) {
    const AnimationComponent* animation = Entity::GetAnimationComponent(c);
    in->rigId = AnimationComponent::GetRigId(animation);
    in->animState = AnimationComponent::GetGraphBCurrentState(animation);
    if (in->animState != nullptr)
        in->clip = ResourceHandle::Resolve(AnimationState::GetClipHandle(in->animState));
}

// Where the path ends, on its surface, when the character walks it to the end; else P.
Vec4 ReferencePoint(const Inputs& in) {
    // Reads path and position from the snapshot, so Gather must fill those two first.
    if (in.path == nullptr || !PointSequence::IsAtEnd(in.path)) return in.position;
    const LocationRef end = PointSequence::GetEndLocation(in.path, Transform{});
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&end, &mesh);
    if (polygon == nullptr) return in.position;
    Vec4 projected;
    NavPolygon::ProjectPoint(&projected, mesh, polygon, end.position, 0);
    return projected;
}

Inputs Gather(const Character* c) {
    // Zeroing matters: the helpers below write a field only when they find something, and an
    // untouched field has to read as null or false.
    Inputs in{};
    ScanTasks(c, &in);
    in.path = c->GetMovementPath();
    Entity::CopyWorldTransform(c, &in.pose);
    in.position = in.pose.position;
    in.base = c->transform.position;
    in.frame = Entity::GetFrameTransformPtr(c);
    GatherSequence(c, &in);
    in.remaining = c->GetRemainingPathLength();
    in.itemEngaged = IsItemEngaged(c);
    in.target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    in.linkTarget = AsLink(in.target);
    in.pathLink = AsLink(c->GetPathLinkObject());
    GatherAnimation(c, &in);
    // Comes last because it depends on the path and position stored above.
    in.referencePoint = ReferencePoint(in);
    return in;
}

// The goal at the link's exit, facing from its entry to its exit.
void GoalAtLink(const LinkObject* link, Transform* out, References* refs) {
    const LocationRef& entry = *LinkObject::GetEntryLocation(link);
    const LocationRef& exit = *LinkObject::GetExitLocation(link);
    // The goal is the far side of the link, whereas GoalAtPathLink aims at the near side. The rise
    // between the two ends is left out of the facing.
    out->position = exit.position;
    FacingFromDirection(&out->rotation, HorizontalDirection(exit.position - entry.position));
    SetFromLocation(refs, exit);
}

// Off the surface: the character itself, turned about the vertical only, on no polygon.
void GoalOffSurface(const Inputs& in, Transform* out, References* refs) {
    *out = in.pose;
    const Quat& r = in.pose.rotation;
    // Keeping only y and w and rescaling them extracts the turn about the vertical. For example,
    // (0.5, 0.5, 0.5, 0.5) becomes about (0, 0.707, 0, 0.707), a quarter turn. If both are near
    // zero, as in a half turn about x, there is no heading to extract and dividing would blow up,
    // so the default rotation is used.
    const float lengthSquared = r.y * r.y + r.w * r.w;
    if (lengthSquared > kNormaliseEpsilon) {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        out->rotation = Quat{0.0f, r.y * inverse, 0.0f, r.w * inverse};
    } else {
        out->rotation = Quat{};
    }
    *refs = References{};
}

// The polygon in refs must be the one that start lies on. The result is where the probe arrived,
// which may be short of start plus displacement, and refs is left for the caller to update.
LocationRef ProbeFrom(const References& refs, const Vec4& start, const Vec4& displacement) {
    LocationRef result;
    ProbeNavigationMove(&result, NavPolygon::GetMesh(refs.mesh), NavPolygon::FindFromRef(refs.polygon), start,
                        displacement, nullptr);
    return result;
}

// Both directions are flattened before blending, so looking up or down does not affect the result.
// A weight of 0.25 stays nearer the character's own forward, and 0.5 lies midway.
Vec4 BlendedFacing(const Character* c, const Inputs& in, const Vec4& weight) {
    const Vec4 own = HorizontalDirection(ForwardAxis(in.pose.rotation));
    Transform facing;
    c->GetFacingTransform(&facing);
    const Vec4 look = HorizontalDirection(ForwardAxis(facing.rotation));
    Vec4 blended;
    SlerpDirection(&blended, own, look, weight);
    return Normalise(blended, kForwardAxis);
}

// Facing the blend, where the character stands.
void GoalInPlace(const Character* c, const Inputs& in, const Vec4& weight, Transform* out) {
    // The references are not touched, since the character's own polygon is already the right one
    // for a goal where it stands.
    out->position = in.position;
    FacingFromDirection(&out->rotation, BlendedFacing(c, in, weight));
}

void GoalAtInteractiveTarget(const Character* c, const Inputs& in, const InteractiveEntity* target,
                             Transform* out, References* refs) {
    const auto* state =
        static_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(c, kStateComponentSlot));
    // Leaves the sentinel in place, so the caller falls back to GoalAhead.
    if (state == nullptr) return;
    // The unsigned cast turns a negative sub-kind into a huge number, which then fails the upper
    // bound.
    const bool closeAlign =
        static_cast<uint32_t>(target->subKind) <= kMaxCloseAlignSubKind && state->toggle != 0;
    if ((target->flags & kAlignedApproachFlag) == 0 || closeAlign) {
        const Vec4 point = InteractiveEntity::GetPointA(target);
        const Vec4 axis = HorizontalDirection(InteractiveEntity::GetAlignAxis(target));
        const Vec4 toPoint = point - in.position;
        // Removing the part along the axis leaves the sideways offset to the line through the
        // target point. With toPoint (3, 0, 4) and axis (0, 0, 1), the first probe moves by (3, 0,
        // 0) to get onto the line, and the second covers the remaining (0, 0, 4) along it.
        const Vec4 across = toPoint - axis * Dot3(toPoint, axis);
        const LocationRef first = ProbeFrom(*refs, in.position, across);
        References firstRefs;
        SetFromLocation(&firstRefs, first);
        // Starts on the polygon where the first probe ended, and measures from the position it
        // reached, so a first probe that stopped short is accounted for.
        const LocationRef second = ProbeFrom(firstRefs, first.position, point - first.position);
        out->position = MapThroughFrame(in.frame, second.position);
        FacingFromDirection(&out->rotation, axis);
        SetFromLocation(refs, second);
        return;
    }
    const Vec4 point = InteractiveEntity::GetPointB(target);
    // Taking the character's own height makes the probe displacement purely horizontal.
    const Vec4 level{point.x, in.position.y, point.z, point.w};
    const LocationRef reached = ProbeFrom(*refs, in.position, level - in.position);
    out->position = MapThroughFrame(in.frame, reached.position);
    FacingFromDirection(&out->rotation, HorizontalDirection(InteractiveEntity::GetFaceAxis(target)));
    SetFromLocation(refs, reached);
}

// ---- situations seven to fifteen: tasks, the path and animation root motion ----

Vec4 ClampLength(const Vec4& v, float low, float high) {
    // A zero vector has no direction to stretch, so it is returned as it is, even though it is
    // shorter than low. With limits 1.5 and 2, a length of 0.6 becomes 1.5 and a length of 3
    // becomes 2. The lower limit is tested first.
    const float length = Length3(v);
    if (!(length > 0.0f)) return v;
    const float clamped = length < low ? low : (length > high ? high : length);
    return v * (clamped / length);
}

// Keeps the horizontal length, so the result can still be measured or clamped.
Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

float HorizontalLengthSquared(const Vec4& v) {
    return v.x * v.x + v.z * v.z;
}

// Meaningful only after PredictRootMotion has returned true; callers must not read it otherwise.
struct RootMotion {
    Transform predicted;
    Vec4 local;  // the horizontal displacement in the frame, from the base position
};

// The joint's motion over the next two steps of the clip, applied to the world pose; false
// without a clip or when a sample fails.
bool PredictRootMotion(const Inputs& in, uint64_t joint, RootMotion* out) {
    if (in.clip == nullptr || in.animState == nullptr) return false;
    // The step is a fraction of the clip: a frame time of 1/30 at rate 1 in a clip of duration 2
    // advances by 1/60. A clip with no duration advances by 0, which avoids the division and
    // predicts no motion.
    const float advance =
        in.clip->duration > 0.0f ? in.clip->frameTime * in.animState->rate / in.clip->duration : 0.0f;
    const float now = in.animState->GetTime();
    // The clamp keeps the sample inside the clip, so near its end the prediction covers less than
    // two steps, and it does not wrap round even for a looping clip.
    const float end = ClampUnit(2.0f * advance + now);
    const bool loop = in.animState->IsLooping();
    Transform atNow;
    Transform atEnd;
    if (!AnimClip::SampleJoint(in.rigId, in.clip, joint, now, &atNow, loop, 0, 0) ||
        !AnimClip::SampleJoint(in.rigId, in.clip, joint, end, &atEnd, loop, 0, 0))
        return false;
    Transform motion;
    // The clip holds joint poses, so the motion is the later pose relative to the earlier one.
    // Applying that to the world pose makes it start from where the character is.
    RelativeTransform(atNow, &motion, atEnd);
    ComposeTransforms(in.pose, &out->predicted, motion);
    // Brings the predicted world position into the frame, because the base position subtracted
    // next is expressed there.
    const Vec4 inFrame = Transform::InverseRotate(in.frame, out->predicted.position - in.frame->position);
    out->local = Horizontal(inFrame - in.base);
    return true;
}

float RootMotionCeiling(float lookAhead0) {
    return std::max(kDefaultModuleVelocityCeiling, lookAhead0 * kLengthFactor);
}

// A probe by the root-motion displacement: the probe's own position (the displacement is in
// the frame already), facing along it.
void GoalByRootMotion(const Inputs& in, const Vec4& d, Transform* out, References* refs) {
    const LocationRef reached = ProbeFrom(*refs, in.base, d);
    out->position = reached.position;
    FacingFromDirection(&out->rotation, d);
    SetFromLocation(refs, reached);
}

// A probe from the base position by d in the frame: mapped back into the world, facing along d
// there.
void GoalByProbe(const Inputs& in, const Vec4& d, Transform* out, References* refs) {
    const LocationRef reached = ProbeFrom(*refs, in.base, d);
    out->position = MapThroughFrame(in.frame, reached.position);
    out->rotation = FacingAlongFrame(in.frame, d);
    SetFromLocation(refs, reached);
}

void Place(const Character* c, const Inputs& in, Transform* out, References* refs) {
    Character::PlaceAtInteractiveEntity(c, in.taskEntity, out, &refs->mesh, &refs->polygon);
}

void GoalFromComponent13(const Character* c, const Inputs& in, float lookAhead0, Transform* out,
                         References* refs) {
    RootMotion motion;
    if (PredictRootMotion(in, kRootJoint, &motion) &&
        HorizontalLengthSquared(motion.local) > kRootMotionMinimum)
        GoalByRootMotion(in, ClampLength(motion.local, kMinClampLength, RootMotionCeiling(lookAhead0)), out,
                         refs);
    LocationRef target;
    CharacterComponent13::GetTargetLocation(CharacterComponent13::Of(c), &target);
    if (LocationRef::IsValid(target)) {
        const Vec4 d = target.position - in.base;
        // A valid target within 0.1 of the base position writes nothing here, so the output keeps
        // what it already held.
        if (Dot3(d, d) > kMinSquaredDistance)
            GoalByProbe(in, ClampLength(d, kMinClampLength, lookAhead0 * kLengthFactor), out, refs);
    } else if (in.taskEntity != nullptr) {
        Place(c, in, out, refs);
    }
}

// False when the situation leaves the goal to the path (its fourth case).
bool GoalAtTaskEntity(const Character* c, const Inputs& in, float lookAhead, float lookAhead0, Transform* out,
                      References* refs) {
    const Vec4 t = in.taskEntity->world.position;
    // Estimates the whole trip: what is left of the path, plus the straight distance from the
    // path's end to the entity. With 3 left to walk and the entity 1 beyond the end, the estimate
    // is 4. If the path does not lead to its end, the straight distance is taken from the
    // character instead.
    const float estimate = Distance3(t, in.referencePoint) * kEntityDistanceFactor + in.remaining;
    const bool followsAnimation = in.taskNode != nullptr && Task4DBD::GetFlag1(in.taskNode);
    if (!followsAnimation && lookAhead * kNearEntityFactor >= estimate) {
        Place(c, in, out, refs);
        return true;
    }
    // The path is nearly used up yet the entity is far beyond it, so the goal leaves the path and
    // points straight at the entity. With a look-ahead of 4, this needs less than 2 remaining and
    // an estimate above 8.
    if (!followsAnimation && lookAhead * kModuleStateFactor > in.remaining &&
        estimate > lookAhead * kFarEntityFactor) {
        const Vec4 toward = Horizontal(in.taskEntity->location.position - in.base);
        const float n = Length3(toward);
        const Vec4 d = ClampLength(toward, kLinkDistanceFactor, lookAhead * kFarEntityLengthFactor);
        if (n < 1.0f) {
            out->position = in.base;
            FacingFromDirection(&out->rotation, d);
        } else {
            GoalByProbe(in, d, out, refs);
        }
        return true;
    }
    // Neither near nor far enough for the cases above, so the situations after this one get their
    // turn.
    if (!followsAnimation) return false;
    RootMotion motion;
    // Returning true with nothing written still ends the ladder, so the goal comes from GoalAhead
    // and not from the path or the other tasks.
    if (!PredictRootMotion(in, kRootJoint, &motion)) return true;
    if (HorizontalLengthSquared(motion.local) > kRootMotionMinimum)
        GoalByRootMotion(in, ClampLength(motion.local, kMinClampLength, RootMotionCeiling(lookAhead0)), out,
                         refs);
    else
        Place(c, in, out, refs);
    return true;
}

Vec4 PathPoint(const PointSequence* path, uint32_t i) {
    Vec4 point;
    path->GetPoint(i, &point);
    return point;
}

// Walks the path from its first point for the step budget, probe by probe, stopping where a
// probe does not get through.
void GoalByPathWalk(const Character* c, const Inputs& in, float stepBudget, Transform* out,
                    References* refs) {
    const PointSequence* path = in.path;
    Vec4 cur = PathPoint(path, 0);
    Vec4 dir = path->count > 1 ? PathPoint(path, 1) - cur : Vec4{};
    // The extra high bits have to be masked off before the reference can be used to look up a
    // polygon.
    const NavPolygon* polygon = NavPolygon::FindFromRef(path->GetPointRef(0) & kPathRefMask);
    if (polygon == nullptr) return;
    float budget = stepBudget;
    // Spends the budget segment by segment. With a budget of 3 and segments of 2 and 4, the first
    // step leaves 1, and the second is cut to a quarter of its length. A path with a single point
    // skips the loop and keeps its first point.
    for (uint32_t i = 1; i < path->count && budget > 0.0f; ++i) {
        Vec4 p = PathPoint(path, i);
        const Vec4 segment = p - cur;
        const float length = Length3(segment);
        if (length > budget) p = cur + segment * ClampUnit(budget / length);
        dir = p - cur;
        References at;
        at.polygon = NavPolygon::GetRef(polygon);
        NavRef::ToMeshRef(at.polygon, &at.mesh);
        uint8_t reached = 0;
        LocationRef step;
        ProbeNavigationMove(&step, NavPolygon::GetMesh(at.mesh), polygon, cur, dir, &reached);
        // Position and polygon stay at the last point that was reached, while dir already points
        // at the blocked one, so the goal faces the way the path wanted to go.
        if (reached == 0) break;
        polygon = LocationRef::GetPolygon(&step, nullptr);
        if (polygon == nullptr) return;
        // Charges the distance the probe really covered, not the segment's planned length.
        budget -= Distance3(step.position, cur);
        cur = step.position;
    }
    // A facing point overrides the direction of the last segment; the position is unaffected.
    if (in.hasFacingPoint) dir = c->GetFacingPoint() - in.base;
    out->position = cur;
    FacingFromDirection(&out->rotation, HorizontalDirection(dir));
    refs->polygon = NavPolygon::GetRef(polygon);
    NavRef::ToMeshRef(refs->polygon, &refs->mesh);
}

void GoalAtPathLink(const LinkObject* link, Transform* out, References* refs) {
    const LocationRef& entry = *LinkObject::GetEntryLocation(link);
    const LocationRef& exit = *LinkObject::GetExitLocation(link);
    const Vec4 d = Horizontal(exit.position - entry.position);
    // When the link's ends lie within 0.1 of each other horizontally, there is no dependable
    // direction to face, so nothing is written.
    if (!(Dot3(d, d) > kMinSquaredDistance)) return;
    out->position = entry.position;
    FacingFromDirection(&out->rotation, Normalise(d, kForwardAxis));
    SetFromLocation(refs, entry);
}

void GoalAtPathEnd(const Inputs& in, float lookAhead, Transform* out, References* refs) {
    const PointSequence* path = in.path;
    const LocationRef end = PointSequence::GetEndLocation(path, *in.frame);
    // Close to the end the goal is the end itself; further away it is pushed past the end along
    // the last segment, so that it stays ahead of the character.
    if (in.remaining < 1.0f) {
        out->position = end.position;
        FacingFromDirection(&out->rotation, in.heading);
        SetFromLocation(refs, end);
        return;
    }
    // The overshoot is the part of the look-ahead that the path no longer covers. A look-ahead of
    // 3 with 2.5 remaining gives 0.5; with 2.9 remaining, the 0.1 left over is raised to 0.25.
    const float step = std::clamp(lookAhead - in.remaining, kEndStepMinimum, 1.0f);
    // The unsigned count makes the guard necessary: subtracting 2 from 1 would wrap round. The
    // caller has already ruled out an empty path.
    const Vec4 last = PathPoint(path, path->count >= 2 ? path->count - 2 : 0);
    const Vec4 d = Horizontal(end.position - last);
    const float n = Length3(d);
    if (!(n > kMinLastSegmentLength)) return;
    NavMesh* mesh = nullptr;
    const NavPolygon* polygon = LocationRef::GetPolygon(&end, &mesh);
    if (polygon == nullptr) return;
    LocationRef reached;
    ProbeNavigationMove(&reached, mesh, polygon, end.position, d * (step / n), nullptr);
    out->position = MapThroughFrame(in.frame, reached.position);
    FacingFromDirection(&out->rotation, in.heading);
    SetFromLocation(refs, reached);
}

// The character's own link takes precedence over the one the path names by id. The path must not
// be null here, which GoalAlongPath guarantees by testing it first.
const LinkObject* PathLinkOf(const Inputs& in) {
    if (in.pathLink != nullptr) return in.pathLink;
    const uint32_t id = in.path->GetLinkObjectId();
    return id != ObjectId::kNone ? AsLink(ObjectId::Resolve(id)) : nullptr;
}

// False without a path to follow: the move-to task decides then.
bool GoalAlongPath(const Character* c, const Inputs& in, float lookAhead, Transform* out, References* refs) {
    if (in.path == nullptr || in.path->count == 0) return false;
    // Past a link target, which ends the goal first, the step budget is the look-ahead.
    if (in.remaining > lookAhead) {
        GoalByPathWalk(c, in, lookAhead, out, refs);
    } else if (const LinkObject* link = PathLinkOf(in)) {
        GoalAtPathLink(link, out, refs);
    } else {
        GoalAtPathEnd(in, lookAhead, out, refs);
    }
    // Reports the situation as handled even if the chosen helper wrote nothing; in that case the
    // goal comes from GoalAhead, not from the move-to task.
    return true;
}

Vec4 MoveToDestination(const MoveToTask* task) {
    LocationRef destination;
    task->GetDestination(&destination);
    return destination.position;
}

void GoalAtMoveToDestination(const Inputs& in, float lookAhead, Transform* out, References* refs) {
    Vec4 d = MoveToDestination(in.moveToTask) - in.base;
    const float n = Length3(d);
    if (!(n > kMoveToMinimumDistance)) return;
    // Only shortens: with a look-ahead of 2 and a destination 5 away, the displacement is scaled
    // by 0.4, while a nearer destination is used in full.
    if (n > lookAhead) d = d * (lookAhead / n);
    GoalByProbe(in, d, out, refs);
}

Vec4 FacingOrForward(const Character* c, const Inputs& in) {
    return HorizontalDirection(in.hasFacingPoint ? c->GetFacingPoint() - in.base
                                                 : ForwardAxis(in.pose.rotation));
}

bool IsVariantE(const Character* c) {
    // The cast takes a non-const pointer; here its result is only compared with null.
    return CharacterVariantE::CastAny(const_cast<Character*>(c)) != nullptr;
}

void GoalBySequenceMotion(const Character* c, const Inputs& in, float lookAhead, Transform* out,
                          References* refs) {
    RootMotion motion;
    if (PredictRootMotion(in, kMoverJoint, &motion)) {
        // The clip hardly moves the character, so the goal stays where it stands and only the
        // facing is chosen. Past this test there is enough displacement to give the probe a
        // direction.
        if (HorizontalDistance(motion.predicted.position, in.base) < kRootMotionNearDistance) {
            out->position = in.position;
            FacingFromDirection(&out->rotation, FacingOrForward(c, in));
            return;
        }
        // The predicted motion supplies the direction only, and the length is chosen separately.
        // With a look-ahead of 0.6, variant E probes 1 here but 0.6 in the case below without a
        // prediction; other characters probe 1.5 in both.
        const float length = IsVariantE(c) ? std::max(kStepFloor, lookAhead) : kOtherModuleVelocityCeiling;
        GoalByProbe(in, HorizontalDirection(motion.predicted.position - in.base) * length, out, refs);
        return;
    }
    const float length = IsVariantE(c) ? lookAhead : kOtherModuleVelocityCeiling;
    GoalByProbe(in, FacingOrForward(c, in) * length, out, refs);
}

void GoalByMotionObject(const Inputs& in, Transform* out, References* refs) {
    RootMotion motion;
    if (!PredictRootMotion(in, kMoverJoint, &motion)) return;
    if (!(HorizontalLengthSquared(motion.local) > kVelocitySlope)) return;
    // Uses the predicted displacement at its real length, where the other root-motion goals clamp
    // it.
    const LocationRef reached = ProbeFrom(*refs, in.base, motion.local);
    const Quat& r = motion.predicted.rotation;
    Quat yaw{};
    const float lengthSquared = r.y * r.y + r.w * r.w;
    if (lengthSquared > kNormaliseEpsilon) {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        yaw = Quat{0.0f, r.y * inverse, 0.0f, r.w * inverse};
    }
    // A turn this close to none is replaced by the facing of kForwardAxis. This also catches the
    // default value left when the predicted rotation had no usable vertical part.
    if (std::fabs(yaw.y) < kYawTolerance) FacingFromDirection(&yaw, kForwardAxis);
    out->position = reached.position;
    out->rotation = yaw;
    SetFromLocation(refs, reached);
}

// The record's state is tested because movementGoal can point at an empty one. A goal within about
// 0.45 of the character no longer counts as sought.
bool SeeksSequenceGoal(const Character* c, const Inputs& in) {
    return c->HasMovementGoal() && in.movementGoal != nullptr && in.movementGoal->state != 0 &&
           DistanceSquared3(in.position, in.movementGoal->location.position) > kVelocitySlope;
}

void GoalAlongRoute(const Character* c, const Inputs& in, float lookAhead, Transform* out, References* refs) {
    NavPath route;  // released when the goal is done with it, on every path
    Character::NavQueryInto(c, &route, in.movementGoal->location);
    // Refers to route by pointer, so route must be declared first: destruction runs in reverse
    // order and the sequence goes before the path it reads.
    const RouteSequence sequence(&route);
    if (!PointSequence::IsAtEnd(&sequence)) return;
    const Vec4 d = PointSequence::PointAtDistance(&sequence, lookAhead) - in.base;
    const LocationRef reached = ProbeFrom(*refs, in.base, d);
    const Vec4 world = Rotate(in.frame->rotation, d);
    // Checked before anything is written, so a step of 0.1 or less horizontally leaves both the
    // position and the references as they were.
    if (!(HorizontalLengthSquared(world) > kQueryMinimum)) return;
    out->position = MapThroughFrame(in.frame, reached.position);
    FacingFromDirection(&out->rotation, Horizontal(world));
    SetFromLocation(refs, reached);
}

void GoalByDefaultRootMotion(const Inputs& in, float lookAhead0, Transform* out, References* refs) {
    RootMotion motion;
    if (!PredictRootMotion(in, kMoverJoint, &motion)) return;
    if (!(HorizontalLengthSquared(motion.local) > kVelocitySlope)) return;
    GoalByRootMotion(in, ClampLength(motion.local, kMinClampLength, RootMotionCeiling(lookAhead0)), out,
                     refs);
}

bool IsMoveToModuleActive(const Character* c) {
    uint64_t id = 0;
    return *Character::GetActiveModuleId(c, &id) == kMoveToModuleId;
}

// Situations seven to fifteen, tried in order once the first six did not apply; each leaves
// the sentinel when it writes no position.
void GoalFromTasksAndMotion(const Character* c, const Inputs& in, float lookAhead, float lookAhead0,
                            Transform* out, References* refs) {
    const CharacterComponent13* component13 = CharacterComponent13::Of(c);
    const bool rootMotionState = component13 != nullptr && CharacterComponent13::GetCurrentStateId(
                                                               component13) == kComponent13RootMotionState;
    const bool standAtEntity = in.taskEntity != nullptr && in.taskEntity->mode == kStandAtLocationMode;
    // An entity in stand-at-location mode takes precedence over component 13 and is handled by the
    // next rung.
    if (rootMotionState && !standAtEntity) {
        GoalFromComponent13(c, in, lookAhead0, out, refs);
        return;
    }
    // This rung and the path rung can decline by returning false. The others end the ladder once
    // their condition holds, even if they write no position, so moving a rung changes which
    // situations it hides.
    if (in.taskEntity != nullptr && GoalAtTaskEntity(c, in, lookAhead, lookAhead0, out, refs)) return;
    if (in.sequenceState == kFollowPathState && GoalAlongPath(c, in, lookAhead, out, refs)) return;
    // The task alone is not enough: the walking module must also be the active one, otherwise the
    // later situations are tried.
    if (in.moveToTask != nullptr && IsMoveToModuleActive(c)) {
        GoalAtMoveToDestination(in, lookAhead, out, refs);
        return;
    }
    if (in.movementStateFlag) {
        GoalBySequenceMotion(c, in, lookAhead, out, refs);
        return;
    }
    const MotionObject* motionObject = CharacterComponentTable::GetMotionObject(c->GetComponentTable());
    if (motionObject != nullptr && motionObject->HasRootMotion()) {
        GoalByMotionObject(in, out, refs);
        return;
    }
    if (in.taskA != nullptr) {
        GoalInPlace(c, in, kEngagedItemSlerp, out);
        return;
    }
    if (SeeksSequenceGoal(c, in)) {
        GoalAlongRoute(c, in, lookAhead, out, refs);
        return;
    }
    if (in.clip != nullptr) GoalByDefaultRootMotion(in, lookAhead0, out, refs);
}

// Situations three to fifteen; each leaves the sentinel when it writes no position.
void GoalFromSituation(const Character* c, const Inputs& in, float lookAhead, float lookAhead0,
                       Transform* out, References* refs) {
    // The kind test is what makes the downcast below valid. A target of another kind is ignored
    // here and the following situations are tried.
    if (in.target != nullptr && in.target->kind == InteractiveEntity::kInteractiveKind) {
        GoalAtInteractiveTarget(c, in, static_cast<const InteractiveEntity*>(in.target), out, refs);
        return;
    }
    if (in.itemEngaged) {
        GoalInPlace(c, in, kEngagedItemSlerp, out);
        return;
    }
    if (Character::IsOccupied(c)) {
        GoalInPlace(c, in, kOccupiedSlerp, out);
        return;
    }
    // The link is taken before the character gets to it: with a look-ahead of 4 the limit is 6, so
    // 5 left on the path already selects the link's exit.
    if (in.pathLink != nullptr && in.path != nullptr && lookAhead * kLinkLookAheadFactor >= in.remaining) {
        GoalAtLink(in.pathLink, out, refs);
        return;
    }
    GoalFromTasksAndMotion(c, in, lookAhead, lookAhead0, out, refs);
}

// A probe ahead along the blended facing: always a position on the surface.
void GoalAhead(const Character* c, const Inputs& in, Transform* out, References* refs) {
    const Vec4 facing = BlendedFacing(c, in, kFallbackSlerp);
    // The facing has unit length and the factors are 1, so the probe reaches one unit ahead,
    // whatever the look-ahead is.
    const Vec4 step{facing.x * kFallbackStep.x, facing.y * kFallbackStep.y, facing.z * kFallbackStep.z, 0.0f};
    const LocationRef reached = ProbeFrom(*refs, c->transform.position, step);
    out->position = MapThroughFrame(in.frame, reached.position);
    out->rotation = FacingAlongFrame(in.frame, step);
    SetFromLocation(refs, reached);
}

}  // namespace

Transform* Character::ComputeGoalPointAndFacing(const Character* character, Transform* out, float lookAhead,
                                                uint64_t* outMeshRef, uint64_t* outPolyRef) {
    float lookAhead0 = lookAhead;
    // Both distances are needed later: the velocity-scaled one drives path and distance decisions,
    // while lookAhead0 limits the root-motion and component 13 displacements.
    lookAhead = AdjustLookAhead(character, lookAhead, &lookAhead0);
    References refs;
    refs.polygon = PhysicsBody::GetPolygonRef(&character->physicsBody);
    NavRef::ToMeshRef(refs.polygon, &refs.mesh);
    const Inputs in = Gather(character);
    // Must be set before any rung runs, because an untouched position is how a rung says it found
    // no goal. The rotation is reset as well, so nothing the caller left in out survives.
    out->position = kNoGoalPosition;
    out->rotation = Quat{};

    // Comes before the surface test because a link supplies its own locations and needs no probe,
    // so it works even when the character is on no polygon. The situations in the last branch
    // probe from that polygon and do need one.
    if (in.linkTarget != nullptr) {
        GoalAtLink(in.linkTarget, out, &refs);
    } else if (NavPolygon::FindFromRef(refs.polygon) == nullptr) {
        GoalOffSurface(in, out, &refs);
    } else {
        GoalFromSituation(character, in, lookAhead, lookAhead0, out, &refs);
        if (IsSameXYZ(out->position, kNoGoalPosition)) GoalAhead(character, in, out, &refs);
    }

    Check(Transform::IsValidWithin(out, kFinalBound), "Transform::IsValidWithin(out, kFinalBound)",
          "a goal lies within the level");
    // The comparison is exact, so a new rung has to build its rotation from a flattened direction
    // or set x and z to zero itself; even a tiny leftover tilt fails.
    Check(out->rotation.x == 0.0f && out->rotation.z == 0.0f, "out->rotation.x == 0 && out->rotation.z == 0",
          "a goal faces about the vertical only");
    // Either output may be null when the caller does not need it. Off the surface, both references
    // are 0.
    if (outMeshRef != nullptr) *outMeshRef = refs.mesh;
    if (outPolyRef != nullptr) *outPolyRef = refs.polygon;
    return out;
}
