/*
 * Keeps a companion beside the target held by its current request for as long as their pair group
 * still ties them together. Update first decides whether the module goes on and whether a settled
 * or busy condition forces a state, then leaves the work to the running state. Walking, catching
 * up, turning and the engaged phase steer by ComputeFollowPoint, and the first two swap control by
 * distance. Greeting and approaching the bound character fall back to walking. Flags in
 * moduleFlags outlive a state change, while smoothing, phase times and sent cues live in the state
 * objects.
 */
#include "behaviour/modules/behaviour_module50.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/module_steps.h"
#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "character/class/pose_values.h"
#include "character/class/typed_objects.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "components/slot_components.h"
#include "engine/bodies/second_position.h"
#include "engine/core/random.h"
#include "engine/core/smoothed_float.h"
#include "engine/core/time.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/nav_query.h"
#include "engine/players/play_mode.h"
#include "engine/render/debug_draw.h"
#include "engine/sync/sync.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_node.h"
#include "engine/tick/state_runner.h"
#include "engine/world/messages.h"
#include "engine/world/tag_set.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "gameplay/pair_link_object.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "options/frame_state.h"
#include "tasks/action_tasks.h"
#include "tasks/controller_slots.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

using namespace ModuleSteps;
using Module = BehaviourModule50;

// Tuning of the follow.
constexpr float kControllerSeconds = 2.0f;
// The gap between these ranges is hysteresis. Measured to the follow point, walking hands over to
// catching up inside 3 and catching up hands back from 8 on, so a companion 5 away keeps whichever
// state it is in. Activation picks between the two with 4.
constexpr float kStartRange = 4.0f;
constexpr float kFollowRange = 3.0f;
constexpr float kCatchUpRange = 8.0f;
constexpr float kEngagedRange = 5.0f;
constexpr float kSettleRadius = 1.0f;
constexpr float kStillRadius = 0.5f;
constexpr float kEpsilon = 1.0e-3f;
constexpr float kSideDistance = 1.5f;
constexpr float kForwardDistance = -1.0f;
constexpr float kWideSideDistance = 2.5f;
constexpr float kWideForwardDistance = -2.0f;
constexpr float kVariantForward = -1.5f;
constexpr float kMinimumMove = 0.5f;
constexpr float kArrivalValue = 0.5f;
constexpr float kSpeedLimitSq = 1.0f;
constexpr float kRunDistance = 10.0f;
// Two path distances gate the faster gait in play mode 3: a new walk needs more than kRunDistance,
// while a walk already running needs more than this smaller value.
constexpr float kRepathDistance = 6.0f;
constexpr float kMaximumStep = 4.0f;
constexpr float kMinimumStep = 0.2f;
constexpr float kCloseValue = 0.75f;
constexpr float kFarDistance = 6.0f;
constexpr float kPaceMinimum = 0.8f;
constexpr float kPaceMaximum = 1.4f;
constexpr float kPaceMaximumB = 1.2f;  // the pace while closing in from level or ahead
constexpr float kClosingLow = 0.0f;    // closing speeds (m/s) the second pace spans
constexpr float kClosingHigh = 3.0f;
constexpr float kSpeedScaleLow = 1.0f;  // the target's speed scaled by the smoothed across gap
constexpr float kSpeedScaleHigh = 1.4f;
constexpr float kLookAhead = 4.0f;
// A dot product of two unit vectors, so 0.95 allows a facing error of about 18 degrees before the
// turn counts as done.
constexpr float kAlignmentLimit = 0.95f;
constexpr float kTurnMeasureLimit = 0.2f;  // radians still to turn
constexpr float kLookDistance = 5.0f;
constexpr float kToggleSpread = 4.0f;
constexpr float kToggleBase = 2.0f;
constexpr int32_t kPairGroupKind = 1;
constexpr int32_t kLeaderRole = 1;
constexpr int32_t kSecondRole = 2;
constexpr int32_t kGuardedModuleIndex = 15;
constexpr int32_t kQuietNavMode = 13;
constexpr int32_t kGroupNavMode = 1;
constexpr GameTime kFaceTime = GameTime{2} << 32;
constexpr uint8_t kWideFollowFlag = 0x02;  // bit 1 of the root flag byte
constexpr uint8_t kEngagedFlag = 0x80;     // bit 7 of the engagement flags
constexpr float kTestRadius = 1.5f;
constexpr float kWideTestRadius = 2.5f;
constexpr float kPlayThreeTestRadius = 3.0f;
constexpr float kCarrierOffset = -1.5f;    // behind the carrier
constexpr float kAttachmentOffset = 1.0f;  // before the joint that holds the target
// Offsets in the carrier's own frame, with x across and z forward. The w of 1 marks them as
// points, so the carrier's translation applies to them as well as its rotation.
constexpr Vec4 kLeftSeatOffset{-1.2f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kRightSeatOffset{1.2f, 0.0f, 0.0f, 1.0f};
constexpr Vec4 kRearSeatOffset{0.0f, 0.0f, -2.0f, 1.0f};
constexpr float kGoalLookAhead = 2.0f;
constexpr float kNearLimit = 6.0f;
constexpr float kHaltRadius = 3.0f;
constexpr float kMinimumDistance = 0.3f;
constexpr float kAngleLow = 0.0f;
constexpr float kAngleHigh = 3.14159265f;
constexpr float kFactorLow = 1.0f;
constexpr float kFactorHigh = 2.0f;
// Radians: the cap of 0.6 is about 34 degrees and the fallback angles of 0.8 are about 46 degrees
// to either side.
constexpr float kTurnLimit = 0.6f;
constexpr float kFallbackAngleA = 0.8f;
constexpr float kFallbackAngleB = -0.8f;
constexpr float kSideStep = 0.5f;
constexpr float kHorizontalTolerance = 0.5f;
constexpr float kPlayThreeSpeedLimit = 1.5f;
constexpr float kSmoothingRate = 2.0f;   // per second
constexpr float kSmoothingLimit = 3.0f;  // metres per second
constexpr uint32_t kDebugColour = kDebugColourYellow;

// The default argument is evaluated where this wrapper is called, so handing loc on keeps the
// calling state's position. Without it the inner call would take the position of the line below.
void ActivateSlotOne(Character* character, const ControllerRequest& request,
                     std::source_location loc = std::source_location::current()) {
    ModuleSteps::ActivateSlotOne(character, request, kControllerSeconds, loc);
}

// Leaves hasParams and params as they are constructed. A request that carries an aim point sets
// hasParams itself and copies the point into params.
ControllerRequest PlainRequest(uint64_t type) {
    ControllerRequest request;
    request.type = type;
    return request;
}

// The path distance the navigation query measures to the point (unreachable: the largest
// float). The character's own point form answers no distance at all for a plain character,
// which would read as "already there" and keep every follow walk from starting.
float NavDistance(const Character* character, const Vec4& point) {
    return Character::NavDistanceTo(character, LocationRef::At(point));
}

Character* BoundOf(const Character* character) {
    return Character::GetBoundCharacter(character);
}

// A character or a follow point faces along the z axis of its rotation; y is up.
Vec4 FacingOf(const Transform* transform) {
    return Transform::Rotate(transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// Clears height and w, so lengths and dot products taken from the result are measured on the
// ground plane and a slope between companion and target does not lengthen them.
Vec4 Horizontal(const Vec4& v) {
    return Vec4{v.x, 0.0f, v.z, 0.0f};
}

// A positive angle turns the z axis toward the x axis: (0, 0, 1) turned by a quarter gives x = 1
// and z = 0. Height is dropped, so the input should already be horizontal if its length is to be
// kept.
Vec4 TurnAboutUp(const Vec4& v, float angle) {
    const float c = std::cos(angle);
    const float sn = std::sin(angle);
    return Vec4{v.x * c + v.z * sn, 0.0f, v.z * c - v.x * sn, 0.0f};
}

// The navigation distance to a character is measured to its probe position, which can differ from
// its transform. Other entities have no probe, so their plain position stands in. The const_cast
// is there because CastAny takes a mutable pointer; nothing is written through it.
Vec4 ProbeOf(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return entity->transform.position;
    Vec4 probe{};
    character->GetProbePosition(&probe);
    return probe;
}

bool CompanionMetRecently(const Character* character, GameTime now) {
    const CharacterVariantA* variant = CharacterVariantA::CastAny(const_cast<Character*>(character));
    // The never value is ruled out before the subtraction, since it is a marker and not a time.
    // The comparison is strict, so a meeting exactly kGreetingWindow ago no longer counts.
    return variant != nullptr && variant->companionStamp != kNeverTime &&
           now - variant->companionStamp < Module::kGreetingWindow;
}

// Squared to spare the root; compare it with squared limits such as kSpeedLimitSq. Height is
// ignored: a velocity of (3, 5, 4) gives 9 + 16 = 25. An entity that is not a character counts as
// standing still.
float HorizontalSpeedSq(const WorldEntity* entity) {
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(entity));
    if (character == nullptr) return 0.0f;
    Vec4 velocity{};
    character->GetVelocity(&velocity);
    return velocity.x * velocity.x + velocity.z * velocity.z;
}

}  // namespace

// ---- the module ----

BehaviourModule50::BehaviourModule50() : BehaviourModule(kName) {}

// The reference is set up once, on the first call, but its data is fetched anew on each call. The
// result may be null, so callers test it and do without the tuning.
const CompanionTuning* BehaviourModule50::GetTuning() {
    static const NamedRef tuning = [] {
        NamedRef ref;
        NamedRef::Init(&ref, kTuningName, kTuningGroup);
        return ref;
    }();
    return static_cast<const CompanionTuning*>(NamedRef::Data(&tuning));
}

// Null stands for three cases alike: no request, a request whose payload has another type, and a
// target handle that no longer resolves. Callers need not tell them apart, but they must test
// before using the result.
WorldEntity* BehaviourModule50::GetRequestTarget(const Character* character) {
    if (character->requestSlot == nullptr) return nullptr;
    const TypedPayloadA9a0* payload = TypedPayloadA9a0::Cast(character->requestSlot);
    return payload != nullptr ? payload->target.Resolve() : nullptr;
}

// The condition both for starting and for going on: CanActivate asks it once and Update asks it on
// each run, so a lost request, target or group ends the module at the next Update.
bool BehaviourModule50::IsBoundToRequestTarget(const Character* character) {
    if (CharacterVariantA::CastAny(const_cast<Character*>(character)) == nullptr) return false;
    const WorldEntity* target = GetRequestTarget(character);
    if (target == nullptr) return false;
    // A companion with the wide-follow flag must also have a primary knowledge record; without one
    // it is refused even when its group matches.
    if ((character->flags & kWideFollowFlag) != 0 &&
        Character::GetPrimaryKnowledgeRecord(character) == nullptr)
        return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // The hold lasts until the function returns, because group points into the registry and its
    // members are read below.
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, character, kPairGroupKind, &group)) return false;
    // Two ways to match: the group is keyed by the target's script id, or the group's leader entry
    // is this character itself, recognised by script id. The second lets a leading companion
    // follow a target that does not key the group.
    if (group->key == target->scriptId) return true;
    return CharacterGroup::AnyMember(group, [character](const GroupMember& member) {
        const WorldEntity* entity = member.character.Resolve();
        return member.memberType == kLeaderRole && entity != nullptr &&
               entity->scriptId == character->scriptId;
    });
}

// Without a bound character the answer is false, so a companion that has lost it leaves the
// approach state once its task has ended. The component is optional and adds its own busy test
// when present.
bool BehaviourModule50::IsBoundCharacterBusy(const Character* character) const {
    if (CharacterVariantA::CastAny(const_cast<Character*>(character)) == nullptr) return false;
    const Character* bound = BoundOf(character);
    if (bound == nullptr) return false;
    const CharacterComponentC* component = CharacterComponentTable::GetComponentC(bound->GetComponentTable());
    return bound->IsBusy() || (component != nullptr && component->IsBusy(0));
}

// True for a wide-follow companion within 1 of the point while its bound character passes check A
// or has its acting blocked. Update uses it to enter the turning state, and the turning state
// leaves again as soon as it fails, so a change here moves both edges.
bool BehaviourModule50::IsSettledNearPoint(const Character* character, const Vec4& point) const {
    const int32_t play = GetPlayMode();
    // Modes 3 and 4 rule out settling altogether, which also keeps Update from entering the
    // turning state in them.
    if (play == 3 || play == 4) return false;
    if (CharacterVariantA::CastAny(const_cast<Character*>(character)) == nullptr ||
        (character->flags & kWideFollowFlag) == 0)
        return false;
    const Character* bound = BoundOf(character);
    if (bound == nullptr || !(Character::PassesEngineCheckA(bound) || bound->IsActBlocked())) return false;
    return DistanceSquared3(point, character->transform.position) < kSettleRadius * kSettleRadius;
}

// Near enough either to the bound character or to the point, but the bound character can veto the
// answer first. With strict set, one whose move goal lies within 0.5 of where it stands gives
// false; without it, one that is busy or blocked does. Callers that steer pass strict while the
// companion has no move of its own under way, so it still walks to its place beside a standing
// partner.
bool BehaviourModule50::IsWithinFollowRange(const Character* character, const Vec4& point, bool strict,
                                            float range) const {
    const Character* bound = nullptr;
    if (CharacterVariantA::CastAny(const_cast<Character*>(character)) != nullptr) {
        bound = BoundOf(character);
    } else if (const CharacterVariantC* follower =
                   CharacterVariantC::CastAny(const_cast<Character*>(character))) {
        if (Character::PassesEngineCheckA(follower) ||
            IsLinkedPairApart(PairLinkObject::Resolve(follower->linkObjectHandle)))
            return false;
    }
    if (bound != nullptr) {
        Vec4 goal{};
        Character::GetMoveGoal(bound, &goal);
        if (strict && DistanceSquared3(goal, bound->transform.position) <= kStillRadius * kStillRadius)
            return false;
        if (!strict && (Character::PassesEngineCheckA(bound) || Character::IsOtherwiseBusy(bound) ||
                        bound->IsActBlocked()))
            return false;
        if (DistanceSquared3(character->transform.position, bound->transform.position) < range * range)
            return true;
    }
    // The point is a world position wherever it comes from: it is compared with where the
    // character stands.
    return DistanceSquared3(character->transform.position, point) < range * range;
}

namespace {

float TestRadiusFor(const Character* follower) {
    return GetPlayMode() == 3                         ? kPlayThreeTestRadius
           : (follower->flags & kWideFollowFlag) != 0 ? kWideTestRadius
                                                      : kTestRadius;
}

// The follower's place beside a seat, in the carrier's frame: seats 0 and 2 are on the left,
// 1 and 3 on the right, any other seat behind.
Vec4 SeatOffset(int32_t seat) {
    if (seat == 0 || seat == 2) return kLeftSeatOffset;
    if (seat == 1 || seat == 3) return kRightSeatOffset;
    return kRearSeatOffset;
}

// Where a target that rides a carrier wants its follower: beside its seat, before the joint
// that holds it, or behind the carrier along its forward axis. False when the target rides
// nothing or is not within the test radius of that place.
bool CarrierFollowPoint(const Character* follower, Character* target, Transform* out) {
    // Tries the seat, then the attachment, then the place behind the carrier. In each case out is
    // written after the radius test has passed, so a false answer leaves the caller's transform as
    // it was; ComputeFollowPoint relies on this and goes on with the target's own transform.
    const Character::CarrierRecord* record = Character::GetCarrierRecord(target);
    if (record == nullptr) return false;
    const WorldEntity* carrier = record->carrier.Resolve();
    if (carrier == nullptr) return false;
    const float radius = TestRadiusFor(follower);
    const Vec4 at = target->transform.position;
    if (record->mode == 0) {
        const Vec4 candidate = Transform::TransformPoint(&carrier->transform, SeatOffset(record->seatIndex));
        if (DistanceSquared3(at, candidate) > radius * radius) return false;
        const Transform own{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, follower->transform.rotation};
        // The multiplication is there for the rotation, which combines the follower's with the
        // carrier's. The position it yields is replaced by the candidate on the next line.
        Transform::Multiply(out, &own, &carrier->transform);
        out->position = candidate;
        out->position.w = 1.0f;
        return true;
    }
    if (const Character::CarrierAttachment* attachment = Character::GetCarrierAttachment(target)) {
        const Transform held{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, attachment->rotation};
        Vec4 candidate =
            LocationRef::GetPosition(attachment->joint) - Transform::Forward(&held) * kAttachmentOffset;
        // The arithmetic above runs on whole vectors, so w is set back to 1 to keep the result
        // usable as a point.
        candidate.w = 1.0f;
        if (DistanceSquared3(at, candidate) > radius * radius) return false;
        *out = Transform{candidate, attachment->rotation};
        return true;
    }
    Transform candidate = carrier->transform;
    candidate.position = carrier->transform.position + FacingOf(&carrier->transform) * kCarrierOffset;
    candidate.position.w = 1.0f;
    if (DistanceSquared3(at, candidate.position) > radius * radius) return false;
    *out = candidate;
    return true;
}

// Where the follower's second reference point stands from its own position: nothing when its
// pose holds none.
Vec4 SecondPositionOffset(const Character* follower) {
    // A zero offset is harmless to the caller: the heading there is then simply the way from the
    // target to its base point.
    const CharacterComponent4* component = CharacterComponent4::Of(follower);
    if (component == nullptr || !CharacterComponent4::HasSecondPosition(component)) return Vec4{};
    Vec4 second{};
    Entity::GetSecondPosition(follower, &second);
    return Horizontal(second - follower->transform.position);
}

// The point the target is about to be at: its goal point while it is on its way to a link,
// else where it stands.
Vec4 BasePointOf(const WorldEntity* target) {
    // Without a link on the way this returns the target's own position, which makes the difference
    // taken in ComputeFollowPoint zero and so selects the target's facing as the heading.
    const Character* character = Character::CastAny(const_cast<WorldEntity*>(target));
    if (character == nullptr || !Character::IsLinkReady(character)) return target->transform.position;
    Transform goal{};
    uint64_t meshRef = 0;
    uint64_t polyRef = 0;
    Character::ComputeGoalPointAndFacing(character, &goal, kGoalLookAhead, &meshRef, &polyRef);
    return goal.position;
}

bool Reaches(const Character* character, const Vec4& point) {
    // Refuses both a negative result and the unreachable value. A distance of 0 counts as reached.
    const float distance = NavDistance(character, point);
    return distance >= 0.0f && distance < kUnreachablePathDistance;
}

}  // namespace

// Chooses between the two ways ComputeFollowPoint finishes: placing the point on a circle round
// the target with path tests, or accepting the candidate with a small side step. The path distance
// is measured for wide followers alone, after the cheaper state test.
bool BehaviourModule50::NeedsNavigationCheck(const Character* character, const WorldEntity* target,
                                             const Character* partner) const {
    if (InState(kStateB)) return true;
    if ((character->flags & kWideFollowFlag) != 0 && NavDistance(character, ProbeOf(target)) < kNearLimit)
        return true;
    const CharacterVariantC* halted = CharacterVariantC::CastAny(const_cast<Character*>(partner));
    return halted != nullptr && Character::PassesEngineCheckA(halted) &&
           DistanceSquared3(halted->transform.position, character->transform.position) <
               kHaltRadius * kHaltRadius;
}

// Builds a place behind and to one side of the target, then adapts it to what the navigation can
// reach. A missing target yields the character's own transform, so callers see a distance of zero
// and no jump. A target on a carrier may settle the answer early. The rotation returned is
// otherwise the target's, and the states read it as the way to face.
Transform BehaviourModule50::ComputeFollowPoint(const Character* character, float* factor) const {
    if (factor != nullptr) *factor = 1.0f;
    WorldEntity* target = GetRequestTarget(character);
    if (target == nullptr) return character->transform;
    const Vec4 toTarget = Horizontal(target->transform.position - character->transform.position);
    const float length = Length3(toTarget);
    // The unit vector from the companion to its target. When the two stand on the same spot there
    // is no direction to normalise, so the companion's own facing takes its place.
    const Vec4 d = length > kEpsilon ? toTarget * (1.0f / length) : FacingOf(&character->transform);
    Transform out = target->transform;
    Vec4 offsetBase{};
    if (Character* riding = Character::CastAny(target)) {
        if (CarrierFollowPoint(character, riding, &out)) return out;
        // The second-position offset applies to a target with no carrier record. One that has a
        // record but failed the radius test above keeps a zero offset.
        if (Character::GetCarrierRecord(riding) == nullptr) offsetBase = SecondPositionOffset(character);
    }
    const bool variantC = CharacterVariantC::CastAny(const_cast<Character*>(character)) != nullptr;
    const bool wide = GetPlayMode() == 3 || (character->flags & kWideFollowFlag) != 0;
    float side = wide ? kWideSideDistance : kSideDistance;
    float forward = wide ? kWideForwardDistance : kForwardDistance;
    // The heading is where the target is going: toward its base point, else its facing.
    Vec4 heading = Horizontal(BasePointOf(target) - target->transform.position - offsetBase);
    float headingLength = Length3(heading);
    // Falls back in two steps: no travel direction means the target's facing, and a facing with no
    // horizontal part means the direction from companion to target. This keeps the divisions clear
    // of zero.
    if (headingLength <= kEpsilon) {
        heading = Horizontal(FacingOf(&target->transform));
        headingLength = Length3(heading);
    }
    heading = headingLength > kEpsilon ? heading * (1.0f / headingLength) : d;
    if (variantC) {
        side = 0.0f;
        forward = kVariantForward;
        heading = d;
    }
    // The side vector: the heading turned a quarter about the up axis.
    const Vec4 s{heading.z, 0.0f, -heading.x, 0.0f};
    const Character* partner = CharacterVariantA::CastAny(const_cast<Character*>(character)) != nullptr
                                   ? BoundOf(character)
                                   : character;
    const CharacterVariantC* linkedPartner = CharacterVariantC::CastAny(const_cast<Character*>(partner));
    const PairLinkObject* link =
        linkedPartner != nullptr ? PairLinkObject::Resolve(linkedPartner->linkObjectHandle) : nullptr;
    // Keeps the companion on the side it already occupies. With the target heading along z, s is
    // (1, 0, 0); a companion to the negative x side has d = (1, 0, 0), the dot product is 1, and
    // the sign becomes -1, which is that same side.
    const float ownSide = Dot3(s, d) > 0.0f ? -1.0f : 1.0f;
    float sign = ownSide;
    // A partner about to draw its weapon sends the follower to the negative side; a partner
    // whose link holds while the target moves fast, to the positive side.
    if ((character->flags & kWideFollowFlag) != 0 && partner != nullptr &&
        CharacterVariantD::CastAny(const_cast<Character*>(partner)) != nullptr && partner->armedState == 1) {
        sign = -1.0f;
    } else if (link != nullptr && link->linkState == PairLinkObject::kLinked &&
               HorizontalSpeedSq(target) > kSpeedLimitSq) {
        sign = 1.0f;
    }
    const Vec4 t = target->transform.position;
    // With the narrow distances, a target at the origin heading along z and a sign of -1, this
    // gives (-1.5, 0, -1): one behind and one and a half to the side.
    Vec4 candidate = t + heading * forward + s * (sign * side);
    candidate.w = 1.0f;
    out.position = candidate;
    if (variantC) return out;

    if (NeedsNavigationCheck(character, target, partner)) {
        // The radius of the circle the point is placed on. The back and side parts are at right
        // angles, so the narrow pair 1 and 1.5 gives about 1.8 and the wide pair 2 and 2.5 about
        // 3.2.
        float distance = Length3(Horizontal(candidate - t));
        if (distance < kMinimumDistance) distance = 0.0f;
        const Vec4 toward = Horizontal(t - candidate);
        const float towardLength = Length3(toward);
        const Vec4 u = towardLength > kEpsilon ? toward * (1.0f / towardLength) : d;
        float w = 0.0f;
        if (Reaches(character, candidate)) {
            // The angle between the candidate's view of the target and the companion's own. The
            // clamp is needed because rounding can push the dot product of two unit vectors
            // slightly past 1, where acos gives no number.
            const float a = std::acos(std::clamp(Dot3(u, d), -1.0f, 1.0f));
            if (factor != nullptr) *factor = RemapClamped(kAngleLow, kAngleHigh, kFactorLow, kFactorHigh, a);
            // The turn is capped but the factor is not. An angle of a quarter turn, about 1.57,
            // gives a factor of 1.5 and a turn of 0.6.
            w = std::min(a, kTurnLimit);
            if (sign != ownSide) w = -w;
        } else if (!Reaches(character, candidate - s * (sign * side))) {
            if (factor != nullptr) *factor = 1.0f;
            out.position = t - d * distance;
            out.position.w = 1.0f;
            return out;
        } else {
            if (factor != nullptr) *factor = 2.0f;
            // The side spot failed but the one behind works, so a fixed turn is used in place of
            // the measured one, with its direction taken from the chosen side.
            w = sign > 0.0f ? kFallbackAngleA : kFallbackAngleB;
        }
        // The negated d points from the target back at the companion, so a turn of zero would put
        // the point on the companion's near side of the circle.
        out.position = t + TurnAboutUp(d * -1.0f, w) * distance;
        out.position.w = 1.0f;
        return out;
    }
    // Without the check the point steps aside along the side vector unless the navigation
    // places the destination on the candidate itself.
    Transform wanted = out;
    Transform destination{};
    Character::ComputeMoveDestination(character, &destination, wanted, 1);
    const LocationRef location = LocationRef::At(destination.position);
    bool onSurface = false;
    // The operand order matters: the location must be valid before it is tested, and the point
    // test fills onSurface before the last operand reads it. The 0.5 tolerance is horizontal, so a
    // destination moved up or down by the navigation still matches.
    const bool onCandidate = LocationRef::IsValid(location) &&
                             DistanceSquared3(Horizontal(destination.position), Horizontal(candidate)) <=
                                 kHorizontalTolerance * kHorizontalTolerance &&
                             Character::NavTestPointFlag(character, location, &onSurface) && !onSurface;
    if (!onCandidate) {
        // Moves half a unit further out on the chosen side, so a narrow side distance of 1.5
        // becomes 2.0.
        out.position = candidate + s * (sign * kSideStep);
        out.position.w = 1.0f;
    }
    return out;
}

// Couples the navigable destination with the direction to face there. The direction comes from the
// follow point itself and not from the adjusted destination. Without a target both describe the
// companion where it is, so callers still receive usable values.
LocationRef BehaviourModule50::ComputeFollowDestination(const Character* character, Vec4* direction) const {
    if (GetRequestTarget(character) == nullptr) {
        Vec4 probe{};
        character->GetProbePosition(&probe);
        *direction = FacingOf(&character->transform);
        return LocationRef::At(probe);
    }
    const Transform point = ComputeFollowPoint(character, nullptr);
    Transform destination{};
    Character::ComputeMoveDestination(character, &destination, point, 1);
    *direction = FacingOf(&point);
    return LocationRef::At(destination.position);
}

// Has a side effect: it advances the toggle between looking ahead and looking at the known place,
// so it should be called where a request is really about to be used. Without a target, or in play
// mode 3, it returns the default look and leaves the toggle alone.
ControllerRequest BehaviourModule50::BuildAimRequest(const Character* character, const Vec4& point) {
    const WorldEntity* target = GetRequestTarget(character);
    if (target == nullptr || GetPlayMode() == 3) return PlainRequest(kDefaultAimType);
    const GameTime now = ModuleSteps::Now(this);
    if (now >= nextAimToggle) {
        // The next switch falls 2 to 6 seconds away: a draw of 0.5 gives 0.5 * 4 + 2 = 4. The time
        // is compared with the module's clock, so calls in between leave the choice as it is.
        nextAimToggle = now + SecondsToTime(RandomFloat01() * kToggleSpread + kToggleBase);
        moduleFlags ^= kAimAtKnowledge;
    }
    Vec4 aim = point + FacingOf(&target->transform) * kLookAhead;
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character);
    // The look goes to the known place only while the record's position is worth aiming at.
    if ((moduleFlags & kAimAtKnowledge) != 0 && record != nullptr &&
        (record->PositionTestA() || record->PositionTestB())) {
        HandleAndTransform at;
        HandleAndTransform::Init(&at);
        record->GetPosition(&at);
        // A positive dot product means the known place lies in front of the companion. One level
        // with it or behind is not looked at; the flag is dropped, so the aim stays ahead until
        // the next toggle sets it again.
        if (Dot3(at.transform.position - character->transform.position, FacingOf(&character->transform)) >
            0.0f)
            aim = at.transform.position;
        else
            moduleFlags &= static_cast<uint8_t>(~kAimAtKnowledge);
    }
    ControllerRequest request;
    request.hasParams = 1;
    request.type = kAimControllerType;
    // The point is copied as raw bytes into params, so the buffer must be at least as large as a
    // vector. The check stops the build if either type changes size.
    static_assert(sizeof(Vec4) <= sizeof request.params);
    std::memcpy(request.params, &aim, sizeof aim);
    return request;
}

bool BehaviourModule50::CanActivate(Character* character, uint64_t* outValue) {
    *outValue = 0;
    // The value is zeroed on refusal too, and Activate ignores it. The test is the one Update
    // repeats, so a module that could not go on is not started.
    return IsBoundToRequestTarget(character);
}

namespace {

// The member of role 2 leads the group's engagement when its coordinator gives it the role.
bool SecondMemberLeads(const CharacterGroup* group) {
    bool leads = false;
    // Returning true ends the walk at the first member of role 2 and says merely that one was
    // found. Whether it leads is carried out through the captured variable, which stays false when
    // the group has no such member.
    CharacterGroup::AnyMember(group, [&leads](const GroupMember& member) {
        if (member.memberType != kSecondRole) return false;
        const Character* character = Character::CastAny(member.character.Resolve());
        const ActorCoordinator* coordinator =
            character != nullptr ? Character::GetCoordinator(character) : nullptr;
        leads =
            coordinator != nullptr && ActorCoordinator::HasRole(coordinator, character, Module::kLeadRole);
        return true;
    });
    return leads;
}

}  // namespace

// Readies the flags and the look, sends a mode code, then picks the first state. A recent meeting
// comes before a pending cue, and both come before the choice by distance.
void BehaviourModule50::Activate(Character* character, uint64_t /*value*/, uint64_t /*secondValue*/) {
    // Must be cleared before the first Update, which would otherwise return false at once on a
    // request left from before.
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    character->engagementFlags |= kEngagedFlag;
    ActivateSlotOne(character, PlainRequest(kFollowControllerType));
    const int32_t play = GetPlayMode();
    bool quiet = play == 4;
    bool role = false;
    {
        // The inner block ends the shared hold before the mode code is sent and a state is
        // entered. The group pointer must not be used past it; what is needed is kept in role.
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        CharacterGroup* group = nullptr;
        if (CharacterGroupRegistry::FindGroupOf(registry, character, kPairGroupKind, &group)) {
            // A variant-C follower's quiet test reads group fields the registry does not keep yet.
            if (CharacterVariantC::CastAny(character) == nullptr) role = SecondMemberLeads(group);
        }
    }
    // Play mode 3 without a leading second member gets code 2 and sets kModeApplied. Every other
    // case clears the bit: mode 4 or a leading member gives code 5, an active timed status gives
    // 1, and the rest give 0. Update relies on the bit to know whether code 2 is out.
    if (play != 3 || role) {
        const int32_t code =
            quiet || role                                                                        ? 5
            : character->timedStatus != nullptr && TimedStatus::IsActive(character->timedStatus) ? 1
                                                                                                 : 0;
        Character::SetModeCode(character, code, -1);
        moduleFlags &= static_cast<uint8_t>(~kModeApplied);
    } else {
        Character::SetModeCode(character, 2, -1);
        moduleFlags |= kModeApplied;
    }
    const GameTime now = ModuleSteps::Now(this);
    CharacterVariantA* variant = CharacterVariantA::CastAny(character);
    // The meeting is tested here with the same window the greeting state uses on entry, so that
    // state finds its reason still valid and turns to the bound character.
    if (CompanionMetRecently(character, now)) {
        SwitchToState(this, kStateC);
        return;
    }
    if (variant != nullptr && variant->pendingCue != 0) {
        // The cue is played whether or not there is a record. Without one the greeting state would
        // have nowhere to go, so the choice falls through to the distance test below.
        PlayPendingCue(variant);
        if (Character::GetPrimaryKnowledgeRecord(character) != nullptr) {
            SwitchToState(this, kStateC);
            return;
        }
    }
    const Transform point = ComputeFollowPoint(character, nullptr);
    SwitchToState(this,
                  IsWithinFollowRange(character, point.position, false, kStartRange) ? kStateB : kStateA);
}

// Returning false ends the module. The two forced switches return early, so the armed state,
// navigation mode and mode code are brought up to date on a later call.
bool BehaviourModule50::Update(Character* character) {
    if ((moduleFlags & kStopRequested) != 0 || !IsBoundToRequestTarget(character)) return false;
    const Transform point = ComputeFollowPoint(character, nullptr);
    // Both settled states are excluded; otherwise the turning state would be entered afresh on
    // each call and the engaged state would be thrown back to turning.
    if (!InState(kStateE) && !InState(kStateF) && IsSettledNearPoint(character, point.position)) {
        SwitchToState(this, kStateE);
        return BehaviourModule::IsIdle(this);
    }
    // Checked after settling, so a companion that has just settled turns first. Once in the
    // turning or engaged state, a busy bound character can still pull it out here.
    if (!InState(kStateD) && IsBoundCharacterBusy(character)) {
        SwitchToState(this, kStateD);
        return BehaviourModule::IsIdle(this);
    }
    const int32_t play = GetPlayMode();
    if (play == 0 || play == 1) Character::SetArmedState(character, 0, false);
    // This value stands when no pair group is found. With a group, a target that holds the lead
    // role turns it off even in play mode 3.
    bool apply = play == 3;
    {
        CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
        RwSharedHold hold(&registry->lock);
        CharacterGroup* group = nullptr;
        if (CharacterGroupRegistry::FindGroupOf(registry, character, kPairGroupKind, &group)) {
            const ActorCoordinator* coordinator = Character::GetCoordinator(character);
            const Character* target = Character::CastAny(GetRequestTarget(character));
            const bool leads = coordinator != nullptr && target != nullptr &&
                               ActorCoordinator::HasRole(coordinator, target, kLeadRole);
            // One variant-C member running the guarded module is enough to change the navigation
            // mode. It is set again on each pass, so it returns to the quiet mode once no member
            // runs that module.
            const bool guarded = CharacterGroup::AnyMember(group, [](const GroupMember& member) {
                const Character* other = CharacterVariantC::CastAny(member.character.Resolve());
                return other != nullptr && other->activeModuleIndex == kGuardedModuleIndex;
            });
            Character::SetNavAgentMode(character, guarded ? kGroupNavMode : kQuietNavMode);
            apply = play == 3 && !leads;
        }
    }
    // The mode code goes out only when apply changes.
    if ((moduleFlags & kModeApplied) != 0 && !apply) Character::SetModeCode(character, 5, -1);
    if ((moduleFlags & kModeApplied) == 0 && apply) Character::SetModeCode(character, 2, -1);
    // Remembers what was sent so that the tests above fire on a change. Leaving play mode 3 sends
    // code 5 once: the bit was set, apply is false, the bit is cleared here, and the next call
    // matches neither test.
    moduleFlags = static_cast<uint8_t>(apply ? moduleFlags | kModeApplied : moduleFlags & ~kModeApplied);
    return BehaviourModule::IsIdle(this);
}

// Undoes what the states may leave behind: the pose scalar changed by catching up and the request
// in controller slot 1. The stop bit is cleared so it cannot carry over into a later activation.
void BehaviourModule50::End(Character* character) {
    moduleFlags &= static_cast<uint8_t>(~kStopRequested);
    SetEntityPoseScalarOne(character);
    Character::ResetControllerSlot(character, 1);
}

// Does not end the module on the spot. It leaves a bit that the next Update reads before anything
// else, so the end follows the usual path.
uint64_t BehaviourModule50::OnSwitchRequest(Character* /*character*/, const char* /*first*/,
                                            const char* /*second*/) {
    moduleFlags |= kStopRequested;
    return 0;
}

void BehaviourModule50::OnMessage(Character* /*character*/, NamedMessage* message) {
    if (message->id != kRequestChangedMessage) return;
    const auto* blob = static_cast<const TypedPayload*>(EventArg::GetObject(message->Arg(0)));
    // Forgetting that code 2 was sent makes the next Update send it again if it still applies to
    // the changed request. Messages with no payload, or one of another type, leave the bit alone.
    if (blob != nullptr && blob->tag == TypedPayloadA9a0::kTag)
        moduleFlags &= static_cast<uint8_t>(~kModeApplied);
}

// ---- the states ----

namespace {

class CompanionState : public RunnerState {
public:
    // The module's evaluation decides whether the companion goes on; each state keeps working.
    bool IsIdle() const override { return true; }
    // Leaving a state cancels the character's current task. A state that overrides this has to
    // cancel the task itself, as the three overrides below do, or the old task would run on into
    // the next state.
    void Exit() override { CancelTask(C()); }

protected:
    // The cast holds because these states are run by this module's own runner and owner is that
    // module.
    Module* M() const { return static_cast<Module*>(owner); }
    Character* C() const { return M()->owner; }
    GameTime Now() const { return ModuleSteps::Now(M()); }
    void SwitchTo(int32_t state) const { Module::SwitchToState(M(), state); }
};

// Walks to the follow destination, keeping the running move's destination and aim current.
class FollowState : public CompanionState {
public:
    void Enter(const void* /*argument*/) override { DrawFollowDestination(); }
    // A task of another type leaves move null and is treated as no walk. The range test is strict
    // while the companion neither walks nor is linked. A running walk is adjusted in place; a new
    // one is pushed when none runs.
    bool Tick() override {
        Module* module = M();
        Character* character = C();
        TaskNode* task = CurrentTask(character);
        auto* move = task != nullptr && TaskNode::IsOfType(task, MoveToTask::StaticType())
                         ? static_cast<MoveToTask*>(task)
                         : nullptr;
        const bool moving = IsRunning(move);
        const bool linked = Character::IsLinkReady(character);
        Vec4 dir{};
        const LocationRef destination = module->ComputeFollowDestination(character, &dir);
        const Vec4 at = LocationRef::GetPosition(destination);
        if (module->IsWithinFollowRange(character, at, !(moving || linked), kFollowRange)) {
            SwitchTo(Module::kStateB);
        } else if (moving) {
            KeepFollowMoveCurrent(move, destination, dir);
        } else {
            PushFollowMove(destination, dir);
        }
        return true;
    }

private:
    // A developer sees where the companion is headed.
    void DrawFollowDestination() const {
        Character* character = C();
        // Drawn on entering the state, not on each tick, and skipped unless the character has
        // debug drawing switched on.
        if (character->debugDraw == 0) return;
        Vec4 dir{};
        const LocationRef destination = M()->ComputeFollowDestination(character, &dir);
        DebugDrawStyle style;
        DebugDraw::InitParams(&style);
        style.colour = kDebugColour;
        DebugDraw::DrawPoint(style, LocationRef::GetPosition(destination));
    }
    // Fast: the target moves at the speed limit or more, and the destination is not barred.
    static uint8_t PaceFlag(const Character* character, const Vec4& at) {
        const WorldEntity* target = Module::GetRequestTarget(character);
        // The comparison is between squares: a target at 0.9 gives 0.81, which is below 1, so the
        // answer is 0.
        if (target == nullptr || HorizontalSpeedSq(target) < kSpeedLimitSq) return 0;
        return Character::IsDestinationBlocked(character, at) == 0 ? 1 : 0;
    }
    // The running walk takes the new aim and (unless an object holds it in play mode 3) the
    // new destination; a variant-A companion walks at gait 1 (in play mode 3 only while the
    // destination is far), and the pace follows a fast target.
    void KeepFollowMoveCurrent(MoveToTask* move, const LocationRef& destination, const Vec4& dir) {
        Module* module = M();
        Character* character = C();
        const Vec4 at = LocationRef::GetPosition(destination);
        move->ApplyControllerRequest(module->BuildAimRequest(character, at));
        // The exception needs both parts: a locked destination is still replaced outside play mode
        // 3. The aim request above is applied in either case.
        if (!(move->IsDestinationLocked() && GetPlayMode() == 3)) {
            move->SetDestination(destination, 3);
            move->SetDirection(dir);
        }
        if (CharacterVariantA::CastAny(character) != nullptr &&
            (GetPlayMode() != 3 || NavDistance(character, at) > kRepathDistance))
            move->SetMoveMode(1);
        if (Module::GetRequestTarget(character) == nullptr) return;
        const uint8_t fast = PaceFlag(character, at);
        // The task is marked changed when the flag really differs. Writing it on each tick would
        // report a change where there is none.
        if (move->params.settings.flagA != fast) {
            move->params.settings.flagA = fast;
            move->changed = 1;
        }
        move->SetDirection(dir);
    }
    void PushFollowMove(const LocationRef& destination, const Vec4& dir) {
        Module* module = M();
        Character* character = C();
        const Vec4 at = LocationRef::GetPosition(destination);
        // Walks with less than half a unit of path are not started, so small shifts of the follow
        // point do not make a standing companion shuffle.
        if (NavDistance(character, at) < kMinimumMove) return;
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.destination = destination;
        params.settings.direction = dir;
        params.settings.hasDirection = 1;
        params.controllerRequest = module->BuildAimRequest(character, at);
        params.settings.floatSetting = kArrivalValue;
        params.settings.flagA = PaceFlag(character, at);
        // Outside play mode 3 a variant-A companion gets flagB at any distance. In that mode the
        // path must be longer than 10, so a path of 8 starts without it.
        const bool run = CharacterVariantA::CastAny(character) != nullptr &&
                         (GetPlayMode() != 3 || NavDistance(character, at) > kRunDistance);
        params.settings.flagB = run ? 1 : 0;
        CharacterGroupRegistry::GetGroupStateHash(GetCharacterGroupRegistry(),
                                                  &params.settings.groupStateHash, character);
        PushTask(character, MoveToTaskParams::kTypeId, params);
    }
};

// Keeps pace beside the target with a steering task toward the motion it computes.
class CatchUpState : public CompanionState {
public:
    // Clears the smoothing of an earlier run. The never value makes the first tick measure over
    // one frame instead of over the time since the companion last caught up.
    void Enter(const void* /*argument*/) override {
        smoothed = 0.0f;
        stamp = kNeverTime;
    }
    bool Tick() override;
    // The pose scalar goes back to one because Tick changes it to set the pace; left alone, the
    // next state would move at the last pace.
    void Exit() override {
        SetEntityPoseScalarOne(C());
        CancelTask(C());
        C()->engagementFlags |= kEngagedFlag;
    }

    float smoothed = 0.0f;
    GameTime stamp = kNeverTime;

private:
    Vec4 ComputeFollowMotion(const WorldEntity* target, const Vec4& point, bool* close, float* pace);
};

// Returns the motion to steer by, relative to the companion, not a place in the world. It adds the
// target's own velocity, a smoothed correction across its path and the way still to go. The close
// output tells Tick that there is no need to steer, and pace scales the companion's speed.
Vec4 CatchUpState::ComputeFollowMotion(const WorldEntity* target, const Vec4& point, bool* close,
                                       float* pace) {
    Character* character = C();
    *close = false;
    *pace = 1.0f;
    Vec4 velocity{};
    const Character* moving = Character::CastAny(const_cast<WorldEntity*>(target));
    if (moving != nullptr) moving->GetVelocity(&velocity);
    velocity = Horizontal(velocity);
    const float speed = Length3(velocity);
    // A standing target has no travel direction, so its facing serves instead. The result also
    // splits the offset below into parts along and across the path.
    const Vec4 motion =
        speed > kEpsilon ? velocity * (1.0f / speed) : Horizontal(FacingOf(&target->transform));
    // The follow point is measured from where the target is heading: a character's goal point,
    // else where it stands.
    Vec4 reference = target->transform.position;
    if (moving != nullptr) {
        Transform goal{};
        uint64_t meshRef = 0;
        uint64_t polyRef = 0;
        Character::ComputeGoalPointAndFacing(moving, &goal, kGoalLookAhead, &meshRef, &polyRef);
        reference = goal.position;
    }
    Transform wanted = character->transform;
    // The companion's own rotation is kept in the request; the position alone is replaced by the
    // follow point.
    wanted.position = point;
    Transform moveTo{};
    Character::ComputeMoveDestination(character, &moveTo, wanted, 1);
    const Vec4 destination = moveTo.position;
    const Vec4 offset = Horizontal(destination - reference);
    // Removes the part along the motion. With motion (0, 0, 1) and offset (2, 0, -1) the dot
    // product is -1, and what remains is (2, 0, 0), an across distance of 2.
    const Vec4 across = offset - motion * Dot3(offset, motion);
    const float acrossDistance = Length3(across);
    const GameTime now = Now();
    // A state object that has not measured yet smooths over one frame.
    const float elapsed =
        stamp == kNeverTime ? GetFrameDeltaTime() : static_cast<float>(TimeToSeconds(now - stamp));
    // Stored after the elapsed time has been taken; the other way round each step would measure
    // zero.
    stamp = now;
    // Lets the across gap follow its measured value at a limited rate, so a follow point that
    // jumps to the other side does not jerk the companion sideways.
    SmoothedFloat::Update(&smoothed, acrossDistance, 0.0f, elapsed, kSmoothingRate, kSmoothingLimit);
    const Vec4 acrossUnit = acrossDistance > kEpsilon ? across * (1.0f / acrossDistance) : Vec4{};
    // The target's speed is scaled from 1.0 at no gap to 1.4 at a gap of 6 or more. At a smoothed
    // gap of 3 the scale is 1.2, so a target moving at 2 contributes 2.4 along its path and the
    // gap adds 3 across it.
    Vec4 m = motion * (speed * RemapClamped(0.0f, kFarDistance, kSpeedScaleLow, kSpeedScaleHigh, smoothed)) +
             acrossUnit * smoothed;
    // Slow: a target whose driver lost its link, else one below the close value (play mode 3
    // has its own limit).
    const Character* driver = moving != nullptr ? Character::GetLinkedDriver(moving) : nullptr;
    // The three cases exclude each other in this order. In play mode 3 the speed limit decides
    // even for a target with a driver; elsewhere a driver's link decides and the speed is not
    // looked at.
    const bool slow = GetPlayMode() == 3  ? speed < kPlayThreeSpeedLimit
                      : driver != nullptr ? !Character::IsLinkReady(driver)
                                          : speed < kCloseValue;
    const Vec4 toDestination = Horizontal(destination - character->transform.position);
    const float distance = Length3(toDestination);
    // Both halves are needed: near a fast target the companion must go on steering or it would
    // drop behind at once. The pace stays at 1 here.
    if (distance < kCloseValue && slow) {
        *close = true;
        return m;
    }
    Vec4 own{};
    character->GetVelocity(&own);
    // The part of the companion's own velocity that points at the destination. toDestination is
    // not of unit length, hence the division, which is skipped when the distance is near zero.
    const float closingSpeed = distance > kEpsilon ? Dot3(Horizontal(own), toDestination) / distance : 0.0f;
    const bool ahead = Dot3(toDestination, motion) > 0.0f;
    m = m + toDestination;
    // When the destination lies ahead, or the companion is not gaining on a fast target, pace
    // grows with distance: 0.8 at 0.75, 1.1 at 3.375 and 1.4 from 6 on.
    if (ahead || (!slow && closingSpeed <= 0.0f)) {
        *pace = RemapClamped(kCloseValue, kFarDistance, kPaceMinimum, kPaceMaximum, distance);
        return m;
    }
    // Level with or past the destination: steer across toward the target's side of it, more
    // the farther along the target the companion has come.
    const Vec4 side = Horizontal(Transform::Rotate(&target->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
    const float forwardDistance =
        std::fabs(Dot3(Horizontal(character->transform.position - target->transform.position),
                       Horizontal(FacingOf(&target->transform))));
    // The side part is weighted by how far along the target's facing the companion stands from it:
    // nothing when level, half at 3 and full from 6 on.
    m = m +
        side * (Dot3(toDestination, side) * RemapClamped(0.0f, kFarDistance, 0.0f, 1.0f, forwardDistance));
    // Here the pace depends on the closing speed, not the distance: 0.8 at zero, 1.0 at 1.5 and
    // 1.2 from 3 on. For a slow target it stays at 1.
    if (!slow) *pace = RemapClamped(kClosingLow, kClosingHigh, kPaceMinimum, kPaceMaximumB, closingSpeed);
    return m;
}

bool CatchUpState::Tick() {
    Module* module = M();
    Character* character = C();
    TaskNode* task = CurrentTask(character);
    auto* steer = task != nullptr && TaskNode::IsOfType(task, Task78BB::StaticType())
                      ? static_cast<Task78BB*>(task)
                      : nullptr;
    const Transform point = module->ComputeFollowPoint(character, nullptr);
    const bool linked = Character::IsLinkReady(character);
    // An existing steering task or a ready link makes the test lenient. Falling out of range hands
    // over to walking before any motion is computed.
    if (!module->IsWithinFollowRange(character, point.position, !(steer != nullptr || linked),
                                     kCatchUpRange)) {
        SwitchTo(Module::kStateA);
        return true;
    }
    const WorldEntity* target = Module::GetRequestTarget(character);
    if (target == nullptr) return false;
    bool close = false;
    float pace = 1.0f;
    const Vec4 m = ComputeFollowMotion(target, point.position, &close, &pace);
    // Applied before the branches below, so the pace is current on ticks that steer and on those
    // that do not.
    SetEntityPoseScalar(character, pace);
    const float length = Length3(m);
    // A zero motion has no direction to normalise: the companion stays where it is, as it does
    // when the navigation cannot take it where the motion points.
    const float step = std::min(length < kMinimumStep ? 0.0f : length, kMaximumStep);
    // The tested place lies at most 4 along the motion: a motion of length 10 is scaled by 0.4.
    // One shorter than 0.2 gives a step of zero, so the companion's own place is tested.
    const Vec4 destination = length > kEpsilon ? character->transform.position + m * (step / length)
                                               : character->transform.position;
    if (!close && length > kEpsilon && Reaches(character, destination)) {
        const ControllerRequest aim = module->BuildAimRequest(character, point.position);
        if (steer != nullptr && IsRunning(steer)) {
            steer->ApplyControllerRequest(aim);
            // The task receives the full motion, relative to the companion. The shortened world
            // position serves the reach test and, for a new task, the facing point.
            steer->SetTargetPosition(m);
            return true;
        }
        Task78BBParams params;
        params.targetPosition = m;
        params.controllerRequest = aim;
        params.settings.floatSetting = kArrivalValue;
        params.facingPoint = destination;
        CharacterGroupRegistry::GetGroupStateHash(GetCharacterGroupRegistry(),
                                                  &params.settings.groupStateHash, character);
        PushTask(character, Task78BBParams::kTypeId, params);
        character->engagementFlags |= kEngagedFlag;
        // Counted once for a newly pushed steering task. Ticks that adjust a running one return
        // above and are not counted.
        ++module->engagedPhases;
        return true;
    }
    if (linked) {
        Character::RequestFaceDefault(character, kFaceTime);
        Character::SetLookPoint(character, character->transform.position);
    }
    return true;
}

// Greets the bound character it met lately, or walks to its primary record's place.
class GreetingState : public CompanionState {
public:
    void Enter(const void* /*argument*/) override {
        Character* character = C();
        // Set to 1 further down for a greeting alone. Tick reads it to tell whether a look task
        // should follow the finished one or the state should end.
        taskFlag = 0;
        const Character* bound = BoundOf(character);
        if (CompanionMetRecently(character, Now())) {
            Task5E3EParams params;
            Task5E3EParams::Init(&params);
            params.mode = Task5E3EParams::kTurnToEntity;
            // The meeting may still be recent when the bound character is gone, so an empty handle
            // is passed instead of reading through a null pointer.
            params.target = bound != nullptr ? bound->GetHandle() : EntityHandle{};
            PushTask(character, Task5E3EParams::kTypeId, params);
            taskFlag = 1;
        } else if (const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(character)) {
            HandleAndTransform at;
            HandleAndTransform::Init(&at);
            record->GetPosition(&at);
            Task9BEDParams params;
            Task9BEDParams::Init(&params);
            params.location = LocationRef::At(at.transform.position);
            PushTask(character, Task9BEDParams::kTypeId, params);
        } else {
            // Neither reason holds, so there is no task to wait for and the companion goes
            // straight to walking.
            SwitchTo(Module::kStateA);
        }
    }
    bool Tick() override {
        Character* character = C();
        // The state moves on each time a task ends. A greeting runs the turn, then the look task,
        // then walking; a walk to the record's place goes directly to walking, since taskFlag is
        // 0.
        if (IsRunning(CurrentTask(character))) return true;
        if (CharacterVariantA::CastAny(character) == nullptr || taskFlag == 0) {
            SwitchTo(Module::kStateA);
            return true;
        }
        // Cleared before the look task is pushed, so that when this second task ends the test
        // above leaves the state instead of pushing it again.
        taskFlag = 0;
        PushApproach(character, 0x10000, 0x11);
        return true;
    }

    uint8_t taskFlag = 0;

    // A look task toward the bound character, or toward the companion's own place without one.
    static void PushApproach(Character* character, uint64_t modeWord, uint8_t flagBits) {
        // Static so that the approach state can push the same task with its own mode word and flag
        // bits.
        TaskFC99Params params;
        TaskFC99Params::Init(&params);
        const Character* bound = BoundOf(character);
        if (bound != nullptr) {
            bound->GetApproachPoint(&params.target);
            params.targetHandle = bound->GetHandle();
        } else {
            params.target = Character::GetFallbackPoint(character);
        }
        params.requestValue = modeWord;
        // Bits 2 and 3 are cleared before the caller's bits are added and the others are kept:
        // options of 0x0e with flag bits 0x11 become 0x02 and then 0x13.
        params.options = static_cast<uint8_t>((params.options & ~0x0c) | flagBits);
        PushTask(character, TaskFC99Params::kTypeId, params);
    }
};

// Approaches the busy bound character and sends each cue once as the component's animation
// passes its threshold.
class ApproachBoundState : public CompanionState {
public:
    // There is no Enter here, so the first tick without a running task starts the approach. When
    // it ends and the bound character is still busy, another is pushed; otherwise the companion
    // goes back to walking.
    bool Tick() override {
        Module* module = M();
        Character* character = C();
        if (!IsRunning(CurrentTask(character))) {
            if (!module->IsBoundCharacterBusy(character)) {
                SwitchTo(Module::kStateA);
                return true;
            }
            GreetingState::PushApproach(character, 0x20000, 0x01);
        }
        SendCues(character);
        return true;
    }
    // The bound character learns who approaches it: its navigation keeps the companion.
    void Exit() override {
        Character* character = C();
        CancelTask(character);
        Character* bound = CharacterVariantA::CastAny(character) != nullptr ? BoundOf(character) : nullptr;
        if (bound == nullptr) return;
        // Set even when the bound character has no navigation agent; only the companion handle
        // needs one. PlaceAndUseObject later empties that handle.
        bound->touched = 1;
        if (Character::GetNavigationAgent(bound) != nullptr)
            bound->navAgent.companion = character->GetHandle();
    }

    uint8_t cueASent = 0;
    uint8_t cueBSent = 0;

private:
    void SendCues(Character* character) {
        TaskNode* task = CurrentTask(character);
        const CharacterComponent4* component = CharacterComponent4::Of(character);
        // The animation value has meaning for the cues only while the look task runs and the
        // component plays the cue entry, so either mismatch sends nothing.
        if (task == nullptr || !TaskNode::IsOfType(task, TaskFC99::StaticType()) || component == nullptr ||
            CharacterComponent4::GetCurrentEntry(component) != Module::kCueEntry)
            return;
        const float v = CharacterComponent4::GetAnimationValue(component);
        TagSet* tags = &character->engagement.tags;
        // One cue a tick at most: the first wins when both thresholds are passed together.
        TagValue cue = TagValue::SharedDefault();
        cue.number = Module::kCueValue;
        if (v >= Module::kCueThresholdA && cueASent == 0) {
            TagSet::Put(tags, Module::kCueA, cue);
            cueASent = 1;
        } else if (v >= Module::kCueThresholdB && cueBSent == 0) {
            TagSet::Put(tags, Module::kCueB, cue);
            cueBSent = 1;
        }
    }
};

// Turns to the follow direction while settled near the follow point.
class TurnState : public CompanionState {
public:
    // Asks for the turn at once, so the companion starts turning before the first tick. Tick
    // repeats the request with a fresh direction because the target may turn meanwhile.
    void Enter(const void* /*argument*/) override {
        const Transform point = M()->ComputeFollowPoint(C(), nullptr);
        Character::RequestFaceDirection(C(), FacingOf(&point), kFaceTime);
    }
    bool Tick() override {
        Module* module = M();
        Character* character = C();
        const Transform point = module->ComputeFollowPoint(character, nullptr);
        // Tested before the turn request, so a companion whose follow point has moved away starts
        // walking and does not finish turning on the spot.
        if (!module->IsSettledNearPoint(character, point.position)) {
            SwitchTo(Module::kStateA);
            return true;
        }
        const Vec4 dir = FacingOf(&point);
        Character::RequestFaceDirection(character, dir, kFaceTime);
        Character::SetLookPoint(character, character->transform.position + dir * kLookDistance);
        // Engaged once it faces the way and has all but finished its turn.
        if (Dot3(dir, FacingOf(&character->transform)) > kAlignmentLimit &&
            Character::GetTurnMeasure(character, 0) < kTurnMeasureLimit)
            SwitchTo(Module::kStateF);
        return true;
    }
};

// Beside the target: engaged phases at a placed object, the aim switched at random intervals.
class EngagedState : public CompanionState {
public:
    void Enter(const void* /*argument*/) override;
    bool Tick() override;
    void Exit() override {
        CancelTask(C());
        Character::SetNavAgentMode(C(), kQuietNavMode);
    }

    // phaseStart may lie in the future after a delayed start, which Tick takes as a sign to wait
    // before placing the object. intervalEnd is independent of it and times the switching of
    // engaged.
    GameTime phaseStart = 0;
    GameTime intervalEnd = 0;
    uint8_t engaged = 0;

private:
    void NewInterval(bool changed, GameTime now);
};

void EngagedState::Enter(const void* /*argument*/) {
    Character* character = C();
    Character::RequestFaceDefault(character, kFaceTime);
    const GameTime now = Now();
    phaseStart = now;
    if (const CompanionTuning* tuning = Module::GetTuning()) {
        // A draw below startChance starts the phase at once. With a chance of 0.3, a draw of 0.5
        // delays it by a time between the tuned minimum and maximum. Without tuning, or without a
        // delay entry, it also starts at once.
        if (!(RandomFloat01() < tuning->startChance) && tuning->delay != nullptr) {
            const CompanionTuning::Delay& delay = *tuning->delay;
            phaseStart =
                now + SecondsToTime(RandomFloat01() * (delay.maximum - delay.minimum) + delay.minimum);
        }
    }
    // An interval that has already ended makes the first tick draw a new one. Since engaged starts
    // at 0 and is flipped there, the first interval is an engaged one.
    intervalEnd = now;
    engaged = 0;
    ++M()->engagedPhases;
}

bool EngagedState::Tick() {
    Module* module = M();
    Character* character = C();
    const GameTime now = Now();
    const Character* bound = BoundOf(character);
    bool changed = false;
    const Transform point = module->ComputeFollowPoint(character, nullptr);
    TaskNode* task = CurrentTask(character);
    if (task == nullptr || !TaskNode::IsOfType(task, UseInteractiveEntityTask::StaticType())) {
        // Runs once the phase has begun. If the object cannot be placed no task is pushed, so the
        // next tick tries again.
        if (now >= phaseStart) module->PlaceAndUseObject(character, point.position);
    } else if (TaskNode::HasEnded(task)) {
        // The use is over: back to following, as a changed phase.
        SwitchTo(Module::kStateA);
        changed = true;
    }
    if (!changed && !module->IsSettledNearPoint(character, point.position)) {
        // Late before the phase starts, or strictly more than its length after.
        const bool late = now < phaseStart || now - phaseStart > Module::kPhaseLength;
        // Having left the settled spot does not by itself end the phase. Between its start and its
        // full length the companion stays and merely begins a fresh engaged interval; outside that
        // time it goes to catching up when in range, or to walking when the bound character's link
        // is ready.
        if (module->IsWithinFollowRange(character, point.position, true, kEngagedRange)) {
            if (late) SwitchTo(Module::kStateB);
            changed = true;
        } else if (bound != nullptr && Character::IsLinkReady(bound)) {
            if (late) SwitchTo(Module::kStateA);
            changed = true;
        }
    }
    if (changed || now >= intervalEnd) NewInterval(changed, now);
    ControllerRequest request = PlainRequest(Module::kFollowControllerType);
    // The aim is taken from the bound character on each tick, so the look follows it as it moves.
    // While not engaged, or without a bound character, the plain follow request is sent.
    if (bound != nullptr && engaged != 0) {
        request.hasParams = 1;
        request.type = Module::kAimControllerType;
        Vec4 aim{};
        bound->GetAimPointForCompanion(&aim);
        std::memcpy(request.params, &aim, sizeof aim);
    }
    ActivateSlotOne(character, request);
    return true;
}

void EngagedState::NewInterval(bool changed, GameTime now) {
    const float elapsed = static_cast<float>(TimeToSeconds(now - phaseStart));
    // A change forces the engaged side whatever came before; an interval that merely ran out flips
    // between the two.
    engaged = changed ? 1 : static_cast<uint8_t>(engaged ^ 1);
    const CompanionTuning* tuning = Module::GetTuning();
    if (tuning == nullptr) {
        // Without tuning the interval ends at once, so engaged flips on each tick until tuning is
        // there.
        intervalEnd = now;
        return;
    }
    const Curve* low = engaged != 0 ? &tuning->engagedLow : &tuning->idleLow;
    const Curve* high = engaged != 0 ? &tuning->engagedHigh : &tuning->idleHigh;
    // The bounds are read at the time since the phase began, so interval lengths can shift as the
    // phase goes on. Bounds of 2 and 6 with a draw of 0.25 give an interval of 3 seconds.
    const float lo = Curve::Evaluate(elapsed, low);
    const float hi = Curve::Evaluate(elapsed, high);
    intervalEnd = now + SecondsToTime(RandomFloat01() * (hi - lo) + lo);
}

// The place in this table is the state number, so its order must match the kState constants. It
// stands after the classes because building a descriptor needs their full definitions.
constexpr StateDescriptor kStates[Module::kStateCount] = {
    MakeStateDescriptor<FollowState>("BehaviourModule50::StateA"),
    MakeStateDescriptor<CatchUpState>("BehaviourModule50::StateB"),
    MakeStateDescriptor<GreetingState>("BehaviourModule50::StateC"),
    MakeStateDescriptor<ApproachBoundState>("BehaviourModule50::StateD"),
    MakeStateDescriptor<TurnState>("BehaviourModule50::StateE"),
    MakeStateDescriptor<EngagedState>("BehaviourModule50::StateF"),
};

}  // namespace

void BehaviourModule50::PlayPendingCue(CharacterVariantA* character) {
    if (const CueRecord* cue = CharacterVariantA::GetCurrentCue(character))
        CharacterVariantA::PlayCue(character, cue->cueId, kCueStimulus, 1);
}

// Spawns the object at the follow point with the companion's rotation, then pushes a task to use
// it. Null means nothing was placed; the previous handle is then kept and no task is pushed.
TypedObjectEntity* BehaviourModule50::PlaceAndUseObject(Character* character, const Vec4& followPoint) {
    TypedObjectDescription description;
    description.transform = character->transform;
    description.transform.position = followPoint;
    description.recordKey = kPlacedObjectRecord;
    description.spawnerValue = character->scriptId;
    // A missing data record is tolerated: the description then goes out with the values set above
    // and no extra spawn options.
    if (const void* record = LookupDataRecord(kPlacedObjectRecord))
        TakeSpawnOptions(&description, *static_cast<const TypedObjectRecord*>(record));
    TypedObjectEntity* placed = SpawnTypedObject(description);
    if (placed == nullptr) return nullptr;
    // The old handle must be released before it is overwritten, since this member is where the
    // module keeps it. It waits until the spawn has succeeded, so a failed attempt loses nothing.
    if (placedObjectHandle.IsLive()) Handle16::Release(&placedObjectHandle);
    placedObjectHandle = placed->GetHandle();
    UseInteractiveEntityTaskParams params;
    UseInteractiveEntityTaskParams::Init(&params, placed->object.id, 0);
    params.request = PlainRequest(kDefaultAimType);
    PushTask(character, UseInteractiveEntityTaskParams::kTypeId, params);
    Character* bound = CharacterVariantA::CastAny(character) != nullptr ? BoundOf(character) : nullptr;
    if (bound != nullptr) {
        bound->touched = 1;
        // The reverse of leaving the approach state, which stores the companion there: while the
        // object is in use the bound character's navigation no longer keeps it.
        if (Character::GetNavigationAgent(bound) != nullptr) bound->navAgent.companion = EntityHandle{};
    }
    return placed;
}

const StateDescriptor* BehaviourModule50::GetStateDescriptor(int32_t state) {
    return ModuleSteps::StateAt(kStates, state);
}

void BehaviourModule50::SwitchToState(BehaviourModule50* module, int32_t state) {
    StateRunner::SwitchTo(&module->runner, GetStateDescriptor(state));
}

// Compares by descriptor, so it answers for the state the runner holds at that moment. Update and
// NeedsNavigationCheck both depend on it.
bool BehaviourModule50::InState(int32_t state) const {
    return ModuleSteps::IsInState(runner, GetStateDescriptor(state));
}

// Taken from the table, so a new state class is counted once it has an entry there.
size_t BehaviourModule50::GetLargestStateSize() const {
    return ModuleSteps::LargestState(kStates);
}

// Filed under its slot, so a character whose type lists slot 50 gets this module.
static const BehaviourModuleRegistration kFiled = RegisterBehaviourModule<BehaviourModule50>(50);
