/*
 * Turns character movement towards the heading held in an animation node, a rate-limited share per
 * frame. A hooks object registered during static initialisation receives the root motion calls,
 * finds the entity's movement component and passes them on. One path swings a frame's resulting
 * placement about its starting point, and the other turns the node's own transform in place and
 * hands the same turn to the attached nodes. Both share the rate limit and the turn about a pivot.
 */
#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/core/direction_math.h"
#include "components/character_component0.h"
#include "components/movement_states.h"
#include "engine/animation/root_motion.h"
#include "engine/world/vector_math.h"

using namespace Movement;

namespace {

constexpr uint64_t kRootOffset = 0x509903bb65ac341e;
constexpr uint64_t kExtraOffset = 0x9efb3d2a17a23eeb;
// Nodes that place the entity themselves (warped, attached, snapped, blending out).
constexpr uint32_t kUnsteeredNodeFlags = 0x4000 | 0x8 | 0x10 | 0x20;
constexpr uint8_t kUnsteeredSecondFlag = 0x2;

// A heading of 0 points along +z and a quarter turn along +x.
Vec4 HeadingDirection(const AnimNodeData* data) {
    const float h = data->heading * kAngleToRadians;
    return Vec4{std::sin(h), 0.0f, std::cos(h), 0.0f};
}

// The share of the turn from `from` to `to` the steering rate allows in this frame.
Quat RateLimitedTurn(const CharacterComponent0* c, const Vec4& from, const Vec4& to) {
    // With a step of 0.02 s and a rate of 10, a fifth of the remaining turn is made. The clamp
    // keeps a long frame from turning past the target.
    const float k = std::clamp(c->FrameStepSeconds() * gSteerTurnRate, 0.0f, kUnit);
    return Quat::Slerp(Quat{}, RotationBetween(from, to), k);
}

// `placed` moved by the turn `turn` about the point `pivot`.
Transform TurnedAbout(const Transform& placed, const Vec4& pivot, const Quat& turn) {
    Transform out = placed;
    // Only the offset from the pivot is rotated, so a transform placed on the pivot keeps its
    // position and just changes its rotation. The position's w is carried over untouched.
    const Vec4 offset = Rotate(turn, placed.position - pivot);
    out.position = Vec4{pivot.x + offset.x, pivot.y + offset.y, pivot.z + offset.z, placed.position.w};
    out.rotation = Multiply(turn, placed.rotation);
    return out;
}

// The owner's placement before and after the node's alignment, for the attached nodes.
struct PlacementChange {
    Transform before;
    Transform after;
};

void FollowPlacement(AnimNode* node, void* context) {
    if (node == nullptr || node->rootFlag == 0) return;
    // The alignment only turns the owner in place, so the turn about its place is the whole change.
    const auto* change = static_cast<const PlacementChange*>(context);
    // The conjugate undoes the old rotation before the new one applies, leaving just the turn
    // between them; the order of the factors matters.
    const Quat turn = Multiply(change->after.rotation, Conjugate(change->before.rotation));
    AnimNode::SetTransform(node, TurnedAbout(*AnimNode::GetTransform(node), change->before.position, turn));
}

// Null for an entity that is not a character; the hooks then answer false.
CharacterComponent0* MovementOf(WorldEntity* entity) {
    const Character* owner = CastAnyToCharacter(entity);
    return owner != nullptr ? CharacterComponentTable::GetMotionComponent(ComponentTableOf(owner)) : nullptr;
}

class SteeringHooks : public RootMotionHooks {
public:
    bool AdjustRootMotion(WorldEntity* entity, AnimNode* node, const Transform& in, Transform* out) override {
        CharacterComponent0* c = MovementOf(entity);
        return c != nullptr && CharacterComponent0::AdjustRootMotion(c, node, in, out);
    }
    bool AlignNode(WorldEntity* entity, AnimNode* node) override {
        CharacterComponent0* c = MovementOf(entity);
        return c != nullptr && CharacterComponent0::AlignNodeToSteer(c, node);
    }
};

SteeringHooks g_steeringHooks;
// The comma expression makes registration part of initialising this constant. It must stay below
// g_steeringHooks, as objects in one file are initialised in order of definition.
[[maybe_unused]] const bool g_steeringRegistered = (RootMotion::RegisterHooks(&g_steeringHooks), true);

}  // namespace

// The placement in out is input as well as result: the caller fills it and it is turned about in's
// position. A false return leaves it as it was.
bool CharacterComponent0::AdjustRootMotion(CharacterComponent0* c, AnimNode* node, const Transform& in,
                                           Transform* out) {
    const MovementState* state = c->CurrentState();
    if (state != nullptr && !state->AllowsRootMotionSteering()) return false;
    const AnimNodeData* data = AnimNode::GetData(node);
    if (data == nullptr || !c->IsSteering()) return false;
    if ((node->flags & kUnsteeredNodeFlags) != 0 || (node->secondFlags & kUnsteeredSecondFlag) != 0)
        return false;
    if (c->IsInState(MovementStates::kMove.nameHash)) return false;
    Vec4 delta = AnimNode::GetNamedVector(node, kRootOffset);
    if (AnimNode::HasVector(node, kExtraOffset)) delta = delta + AnimNode::GetNamedVector(node, kExtraOffset);
    const Vec4 wanted = Rotate(in.rotation, HeadingDirection(data));
    // With no motion to measure, the wanted direction stands in for it and the turn comes out as
    // none.
    const Vec4 motion = NormalizeOr(delta, wanted);
    *out = TurnedAbout(*out, in.position, RateLimitedTurn(c, motion, wanted));
    return true;
}

bool CharacterComponent0::AlignNodeToSteer(CharacterComponent0* c, AnimNode* node) {
    const AnimNodeData* data = AnimNode::GetData(node);
    if (data == nullptr || !c->AcceptsNode(node) || c->entity == nullptr) return false;
    // A zero step or orientOnly skips the turn, yet the node still counts as handled and the
    // result is true.
    if (c->FrameStepSeconds() > 0.0f && c->orientOnly == 0) {
        // Copied before SetTransform changes the node, since FollowPlacement needs the old
        // rotation and position to work out the turn for the attached nodes.
        PlacementChange change{*AnimNode::GetTransform(node), {}};
        const Vec4 root = ForwardAxis(change.before.rotation);
        change.after = TurnedAbout(change.before, change.before.position,
                                   RateLimitedTurn(c, root, HeadingDirection(data)));
        AnimNode::SetTransform(node, change.after);
        if (TravelContext* travel = RootMotion::GetTravelContext(c->entity))
            TravelContext::ForEachAttached(travel, &FollowPlacement, &change);
    }
    return true;
}
