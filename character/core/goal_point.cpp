#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "character/core/interactive_entity.h"
#include "character/core/navigation_probe.h"
#include "components/slot_components.h"
#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/point_sequence.h"
#include "engine/spatial/physics_body.h"

namespace {

// While module 20 runs this state the look-ahead is shortened by kModuleStateFactor.
constexpr int32_t kShortLookModule = 20;
constexpr uint64_t kShortLookState = 0xc025963016083120;
constexpr float kModuleStateFactor = 0.5f;
// The velocity factor rises linearly from 1 to its ceiling at kCeilingVelocity.
constexpr float kDefaultModuleVelocityCeiling = 2.0f;
constexpr float kOtherModuleVelocityCeiling = 1.5f;
constexpr float kCeilingVelocity = 5.0f;
constexpr float kVelocitySlope = 1.0f / kCeilingVelocity;
// An upcoming link is taken when the path left is within the look-ahead times this.
constexpr float kLinkLookAheadFactor = 1.5f;
// Blend weights from the character's own forward toward its look forward.
constexpr Vec4 kEngagedItemSlerp{0.5f, 0.5f, 0.5f, 0.5f};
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
constexpr uint8_t kMaxCloseAlignSubKind = 3;

struct References {
    uint64_t mesh = 0;
    uint64_t polygon = 0;
};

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
};

void SetFromLocation(References* refs, const LocationRef& location) {
    refs->polygon = location.polygonRef;
    NavRef::ToMeshRef(location.polygonRef, &refs->mesh);
}

Vec4 MapThroughFrame(const Transform* frame, const Vec4& p) {
    const Vec4 moved = Rotate(frame->rotation, p);
    return Vec4{moved.x + frame->position.x, moved.y + frame->position.y, moved.z + frame->position.z, p.w};
}

Quat FacingAlongFrame(const Transform* frame, const Vec4& d) {
    const Vec4 world = Rotate(frame->rotation, d);
    Quat facing;
    FacingFromDirection(&facing, Vec4{world.x, 0.0f, world.z, 0.0f});
    return facing;
}

const LinkObject* AsLink(const void* object) {
    const auto* engineObject = static_cast<const EngineObject*>(object);
    if (engineObject == nullptr || engineObject->kind != LinkObject::kLinkKind) return nullptr;
    return static_cast<const LinkObject*>(engineObject);
}

float VelocityFactor(float velocity, float ceiling) {
    if (!(velocity > 0.0f)) return 1.0f;
    if (velocity >= kCeilingVelocity) return ceiling;
    return 1.0f + velocity * kVelocitySlope * (ceiling - 1.0f);
}

float AdjustLookAhead(const Character* c, float lookAhead) {
    const BehaviourModule* module = Character::GetActiveModuleConst(c);
    if (module != nullptr && module->slot == kShortLookModule &&
        module->runner.GetCurrentNameHash() == kShortLookState)
        lookAhead *= kModuleStateFactor;
    const bool defaultModule = module != nullptr && module->slot == 0;
    int32_t mode = c->GetLocomotionMode();
    if (mode != 1) mode = c->GetLocomotionMode();
    if (mode != 1 && mode != 2) return lookAhead;
    Vec4 velocity;
    c->GetProbeVelocity(&velocity);
    const float speed = std::sqrt(Dot3(velocity, velocity));
    return lookAhead *
           VelocityFactor(speed, defaultModule ? kDefaultModuleVelocityCeiling : kOtherModuleVelocityCeiling);
}

bool IsItemEngaged(const Character* c) {
    const auto* holding =
        static_cast<const CharacterComponent5*>(Character::GetComponentOfOwner(c, kHoldingComponentSlot));
    if (holding == nullptr || !holding->IsHolding()) return false;
    const auto* held = static_cast<const HeldItem*>(c->GetHeldItem());
    if (held == nullptr || held->definition == nullptr) return true;
    return held->definition->category != kNonEngagingItemKind &&
           (held->definition->flags & kNonEngagingItemFlag) == 0;
}

Inputs Gather(const Character* c) {
    Inputs in{};
    in.path = c->GetMovementPath();
    Entity::CopyWorldTransform(c, &in.pose);
    in.position = in.pose.position;
    in.frame = Entity::GetFrameTransformPtr(c);
    in.remaining = c->GetRemainingPathLength();
    in.itemEngaged = IsItemEngaged(c);
    in.target = static_cast<const EngineObject*>(c->GetCurrentTarget());
    in.linkTarget = AsLink(in.target);
    in.pathLink = AsLink(c->GetPathLinkObject());
    return in;
}

// The goal at the link's exit, facing from its entry to its exit.
void GoalAtLink(const LinkObject* link, Transform* out, References* refs) {
    const LocationRef& entry = *LinkObject::GetEntryLocation(link);
    const LocationRef& exit = *LinkObject::GetExitLocation(link);
    out->position = exit.position;
    FacingFromDirection(&out->rotation, HorizontalDirection(exit.position - entry.position));
    SetFromLocation(refs, exit);
}

// Off the surface: the character itself, turned about the vertical only, on no polygon.
void GoalOffSurface(const Inputs& in, Transform* out, References* refs) {
    *out = in.pose;
    const Quat& r = in.pose.rotation;
    const float lengthSquared = r.y * r.y + r.w * r.w;
    if (lengthSquared > kNormaliseEpsilon) {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        out->rotation = Quat{0.0f, r.y * inverse, 0.0f, r.w * inverse};
    } else {
        out->rotation = Quat{};
    }
    *refs = References{};
}

LocationRef ProbeFrom(const References& refs, const Vec4& start, const Vec4& displacement) {
    LocationRef result;
    ProbeNavigationMove(&result, NavPolygon::GetMesh(refs.mesh), NavPolygon::FindFromRef(refs.polygon), start,
                        displacement, nullptr);
    return result;
}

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
    out->position = in.position;
    FacingFromDirection(&out->rotation, BlendedFacing(c, in, weight));
}

void GoalAtInteractiveTarget(const Character* c, const Inputs& in, const InteractiveEntity* target,
                             Transform* out, References* refs) {
    const auto* state =
        static_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(c, kStateComponentSlot));
    if (state == nullptr) return;
    const bool closeAlign = target->subKind <= kMaxCloseAlignSubKind && state->toggle != 0;
    if ((target->flags & kAlignedApproachFlag) == 0 || closeAlign) {
        const Vec4 point = InteractiveEntity::GetPointA(target);
        const Vec4 axis = HorizontalDirection(InteractiveEntity::GetAlignAxis(target));
        const Vec4 toPoint = point - in.position;
        const Vec4 across = toPoint - axis * Dot3(toPoint, axis);
        const LocationRef first = ProbeFrom(*refs, in.position, across);
        References firstRefs;
        SetFromLocation(&firstRefs, first);
        const LocationRef second = ProbeFrom(firstRefs, first.position, point - first.position);
        out->position = MapThroughFrame(in.frame, second.position);
        FacingFromDirection(&out->rotation, axis);
        SetFromLocation(refs, second);
        return;
    }
    const Vec4 point = InteractiveEntity::GetPointB(target);
    const Vec4 level{point.x, in.position.y, point.z, point.w};
    const LocationRef reached = ProbeFrom(*refs, in.position, level - in.position);
    out->position = MapThroughFrame(in.frame, reached.position);
    FacingFromDirection(&out->rotation, HorizontalDirection(InteractiveEntity::GetFaceAxis(target)));
    SetFromLocation(refs, reached);
}

// Situations three to six; each leaves the sentinel when it writes no position.
void GoalFromSituation(const Character* c, const Inputs& in, float lookAhead, Transform* out,
                       References* refs) {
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
    if (in.pathLink != nullptr && in.path != nullptr && lookAhead * kLinkLookAheadFactor >= in.remaining)
        GoalAtLink(in.pathLink, out, refs);
}

// A probe ahead along the blended facing: always a position on the surface.
void GoalAhead(const Character* c, const Inputs& in, Transform* out, References* refs) {
    const Vec4 facing = BlendedFacing(c, in, kFallbackSlerp);
    const Vec4 step{facing.x * kFallbackStep.x, facing.y * kFallbackStep.y, facing.z * kFallbackStep.z, 0.0f};
    const LocationRef reached = ProbeFrom(*refs, c->transform.position, step);
    out->position = MapThroughFrame(in.frame, reached.position);
    out->rotation = FacingAlongFrame(in.frame, step);
    SetFromLocation(refs, reached);
}

}  // namespace

Transform* Character::ComputeGoalPointAndFacing(const Character* character, Transform* out, float lookAhead,
                                                uint64_t* outMeshRef, uint64_t* outPolyRef) {
    lookAhead = AdjustLookAhead(character, lookAhead);
    References refs;
    refs.polygon = PhysicsBody::GetPolygonRef(&character->physicsBody);
    NavRef::ToMeshRef(refs.polygon, &refs.mesh);
    const Inputs in = Gather(character);
    out->position = kNoGoalPosition;
    out->rotation = Quat{};

    if (in.linkTarget != nullptr) {
        GoalAtLink(in.linkTarget, out, &refs);
    } else if (NavPolygon::FindFromRef(refs.polygon) == nullptr) {
        GoalOffSurface(in, out, &refs);
    } else {
        GoalFromSituation(character, in, lookAhead, out, &refs);
        if (IsSameXYZ(out->position, kNoGoalPosition)) GoalAhead(character, in, out, &refs);
    }

    Check(Transform::IsValidWithin(out, kFinalBound), "Transform::IsValidWithin(out, kFinalBound)",
          "a goal lies within the level");
    Check(out->rotation.x == 0.0f && out->rotation.z == 0.0f, "out->rotation.x == 0 && out->rotation.z == 0",
          "a goal faces about the vertical only");
    if (outMeshRef != nullptr) *outMeshRef = refs.mesh;
    if (outPolyRef != nullptr) *outPolyRef = refs.polygon;
    return out;
}

bool Character::IsOccupied(const Character* character) {
    return character->IsBusyState() || IsOwnedHeldItemEngaged(character);
}
