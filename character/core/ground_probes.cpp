// The character's ground probes: armed each frame from where its feet will be, cast by the
// engine between frames, and read into its ground contact, normal, flags and material.

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module0.h"
#include "character/class/character.h"
#include "engine/core/time.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/point_list.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "tasks/task_controller.h"

// Nonzero lets a character whose probes are suppressed arm them anyway. It lifts that one refusal
// only; the other tests in CanArmGroundProbes still apply.
uint8_t g_probeSwitch = 0;

namespace {

// Indices into the character's lookAheadPoints. The triangle probes follow the main one directly,
// so a loop from kMainProbe to kLastGroundProbe covers all four.
constexpr int32_t kMainProbe = 0;
constexpr int32_t kFirstTriangleProbe = 1;
constexpr int32_t kLastGroundProbe = 3;
// The step a probe predicts over when the frame has none.
constexpr float kDefaultStep = 1.0f / 30.0f;
// Steeper ground than this counts as this slope unless the hit says its normal holds.
constexpr float kSlopeLimit = 0.87266463f;  // 50 degrees
constexpr uint64_t kKeepsSteepNormal = 0x1000;
// The same bits as kProbeMask plus bit 44.
constexpr uint64_t kTypeTwentyFourMask = 0x100100000000400;
constexpr uint64_t kProbeMask = 0x100000000000400;
constexpr int32_t kTypeTwentyFour = 24;
// The mover mode in which an overridden character still probes the ground.
constexpr int32_t kProbingMoverMode = 2;
// Bit 4 of the entity's state flags: the character stands still for its probes.
constexpr uint64_t kStillState = 0x10;
constexpr uint8_t kProbesArmedFlag = 0x08;       // probeFlags
constexpr uint8_t kInterruptedPlacement = 0x01;  // placementFlags
// The triangle probes in the heading frame: one ahead, two behind to either side.
const Vec4 kTriangleOffsets[3] = {
    {0.0f, 0.0f, 0.4f, 0.0f}, {-0.35f, 0.0f, -0.25f, 0.0f}, {0.35f, 0.0f, -0.25f, 0.0f}};

// Adds b times scale to a. The w of a passes through untouched.
Vec4 Add(const Vec4& a, const Vec4& b, float scale) {
    return Vec4{a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale, a.w};
}

// Fills a probe and hands it to the engine. Submit comes last, when the segment, radius, mask and
// flags are all in place.
void ArmPoint(ProbePoint* point, const Vec4& start, const Vec4& end, float radius, uint64_t mask,
              bool fromStart) {
    ProbePoint::Reset(point);
    point->radius = radius;
    point->mask = mask;
    point->start = start;
    point->end = end;
    point->point = start;
    // A plain assignment rather than an OR, so result and hit bits from an earlier cast are
    // dropped and IsHit stays false until a new result arrives.
    point->flags = static_cast<uint8_t>(ProbePoint::kArmed | (fromStart ? ProbePoint::kFromArmedStart : 0));
    PointList::Submit(point);
}

// All three bits must be set. A probe that was disarmed after an old hit therefore does not count,
// and neither does a null one.
bool IsHit(const ProbePoint* point) {
    constexpr uint8_t kDone = ProbePoint::kArmed | ProbePoint::kHasResult | ProbePoint::kHit;
    return point != nullptr && (point->flags & kDone) == kDone;
}

Vec4 Cross(const Vec4& a, const Vec4& b) {
    return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

}  // namespace

// A character without a type record gets the ordinary mask.
uint64_t Character::GetProbeCollisionMask() const {
    const CharacterTypeRecord* type = typeRef.typeRecord;
    return type != nullptr && type->typeCode == kTypeTwentyFour ? kTypeTwentyFourMask : kProbeMask;
}

bool Character::CanArmGroundProbes(const Character* character) {
    const BehaviourModule* module = GetActiveModuleConst(character);
    // A module's refusal counts only while the character's action is allowed; with no active
    // module there is nothing to refuse.
    if (module != nullptr && !module->AllowsGroundProbes() && character->IsActionAllowed()) return false;
    if (character->IsCarried()) return false;
    // In the override state only the engine's mover in its probing mode keeps the feet down.
    if (character->IsInOverrideState() && (Entity::GetMoverRecord(character) == nullptr ||
                                           Entity::GetMotionMode(character) != kProbingMoverMode))
        return false;
    EntityHandle report;
    if (character->GetHitReportHandle(&report)->IsLive()) return false;
    if (character->IsProbeSuppressed() && g_probeSwitch == 0) return false;
    return !character->carrierHandle.IsLive();
}

// Drops the hit flags and pending probes only. The last contact point, normal and material stay as
// they were.
void Character::ClearGroundContact(Character* character) {
    character->groundHitFlags = 0;
    for (int32_t i = kMainProbe; i <= kLastGroundProbe; ++i)
        if (ProbePoint* point = PointList::GetPoint(character->lookAheadPoints, i)) ProbePoint::Reset(point);
}

// Must run before the engine's cast, with ReadGroundProbes after it. A character that may not
// probe loses its ground flags here instead of keeping those of an earlier frame.
void Character::ArmGroundProbes(Character* character) {
    PointList* list = character->lookAheadPoints;
    ProbePoint* main = PointList::GetPoint(list, kMainProbe);
    if (main == nullptr) return;
    ProbePoint::Reset(main);
    if (!CanArmGroundProbes(character)) {
        ClearGroundContact(character);
        return;
    }
    const float rise = character->GetProbeRise();
    const float radius = character->GetProbeRadius();
    const float frame = GetFrameDeltaTime();
    // A zero frame time would predict no movement at all. With the default step, a speed of 3
    // units a second puts the probes 0.1 units ahead.
    const float dt = frame == 0.0f ? kDefaultStep : frame;
    const Transform& world = character->transform;
    Vec4 velocity;
    character->GetProbeVelocity(&velocity);
    const bool still = (character->stateFlags & kStillState) != 0;
    const Vec4 predicted = still ? world.position : Add(world.position, velocity, dt);
    // The character's own up axis, not the world's, so the casts tilt with the body.
    const Vec4 up = Transform::Rotate(&world, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    const float depth = character->GetProbeDepth();
    const uint64_t mask = character->GetProbeCollisionMask();
    // The cast runs from rise above the predicted feet to depth below them: a rise of 0.5 and a
    // depth of 1 make it 1.5 units long. Only this probe carries kFromArmedStart.
    ArmPoint(main, Add(predicted, up, rise), Add(predicted, up, -depth), radius, mask, true);
    for (int32_t i = kFirstTriangleProbe; i <= kLastGroundProbe; ++i) {
        ProbePoint* point = PointList::GetPoint(list, i);
        if (point == nullptr) continue;
        if (!character->UsesTriangleProbes()) {
            // Clearing the armed bit is enough to make IsHit reject whatever result the probe
            // still holds.
            point->flags &= static_cast<uint8_t>(~ProbePoint::kArmed);
            continue;
        }
        // The offsets turn with the character, so the first triangle probe is 0.4 units ahead of
        // it whichever way it faces.
        const Vec4 foot =
            Add(predicted, Transform::Rotate(&world, kTriangleOffsets[i - kFirstTriangleProbe]), 1.0f);
        ArmPoint(point, Add(foot, up, rise), Add(foot, up, -depth), radius, mask, false);
    }
    if (still && !character->IsInOverrideState() && !character->IsStateBlockA())
        character->probeFlags |= kProbesArmedFlag;
}

// Turns the finished casts into ground state. The main probe decides whether there is ground; the
// triangle probes can only replace the normal.
void Character::ReadGroundProbes(Character* character) {
    PointList* list = character->lookAheadPoints;
    PointList::Collect(list);
    const ProbePoint* main = PointList::GetPoint(list, kMainProbe);
    // Without a result the previous ground state stands. A result that missed is different: it
    // clears the hit flags below, but leaves the old point, normal and material.
    if (main == nullptr || (main->flags & ProbePoint::kHasResult) == 0) return;
    character->groundHitFlags = 0;
    if ((main->flags & ProbePoint::kHit) == 0) return;
    Vec4 normal = main->hitNormal;
    // Rounding can push a unit normal's y just past 1, where acos would give NaN.
    const float upness = std::fmax(-1.0f, std::fmin(1.0f, normal.y));
    if (std::acos(upness) > kSlopeLimit && (main->hitFlags & kKeepsSteepNormal) == 0) {
        // The limit slope facing the same way across the ground.
        const float heading = std::atan2(normal.x, normal.z);
        // A 60 degree slope with normal (0.866, 0.5, 0) has a heading of 90 degrees and becomes
        // (0.766, 0.643, 0), which is still of unit length.
        normal = Vec4{std::sin(kSlopeLimit) * std::sin(heading), std::cos(kSlopeLimit),
                      std::sin(kSlopeLimit) * std::cos(heading), 0.0f};
    }
    character->groundHitFlags = main->hitFlags;
    // The contact point: the cast sphere's centre where it touched, moved down by its radius.
    const Vec4 down =
        Vec4{main->end.x - main->start.x, main->end.y - main->start.y, main->end.z - main->start.z, 0.0f};
    // A cast of zero length has no direction to move along, so the hit position is then used as it
    // is and the division is skipped.
    const float length = std::sqrt(down.x * down.x + down.y * down.y + down.z * down.z);
    character->groundContactPoint =
        length > 0.0f ? Add(main->hitPosition, down, main->radius / length) : main->hitPosition;
    character->groundNormal = normal;
    // Runs once flags, point and normal are stored, and before the triangle can replace the
    // normal. A zero return swaps the hit's own flags for 1.
    if (character->ApplyGroundContact() == 0) character->groundHitFlags = 1;
    if (character->UsesTriangleProbes()) {
        const ProbePoint* a = PointList::GetPoint(list, 1);
        const ProbePoint* b = PointList::GetPoint(list, 2);
        const ProbePoint* c = PointList::GetPoint(list, 3);
        // One miss is enough to keep the main probe's normal, since a plane needs three points.
        if (IsHit(a) && IsHit(b) && IsHit(c)) {
            const Vec4 ab{b->hitPosition.x - a->hitPosition.x, b->hitPosition.y - a->hitPosition.y,
                          b->hitPosition.z - a->hitPosition.z, 0.0f};
            const Vec4 ac{c->hitPosition.x - a->hitPosition.x, c->hitPosition.y - a->hitPosition.y,
                          c->hitPosition.z - a->hitPosition.z, 0.0f};
            // The hit positions are sphere centres, but with equal radii their plane is parallel
            // to flat ground. On level ground, unrotated, this gives (0, 0.455, 0), which
            // normalises to straight up.
            Vec4 n = Cross(ac, ab);
            if (n.y < 0.0f) n = Vec4{-n.x, -n.y, -n.z, 0.0f};
            const float size = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            // Points nearly in a line give a cross product near zero, so the earlier normal is
            // kept. The slope limit is not applied to this normal.
            if (size > 1.0e-6f) character->groundNormal = Vec4{n.x / size, n.y / size, n.z / size, 0.0f};
        }
    }
    // A sequence override freezes the material only; the contact, normal and flags above have
    // already been updated.
    if (character->IsSequenceOverridden()) return;
    character->groundMaterialId = main->hitObject != nullptr ? main->hitMaterialId : 0;
    character->SetGroundMaterial(main->hitObject);
}

// Writes the transform and nothing else; the last two parameters have no effect here.
void Character::BasePlace(Character* character, const Vec4& position, const Quat& rotation,
                          bool /*interrupt*/, int32_t /*mode*/) {
    Transform::SetPosition(&character->transform, position);
    character->transform.rotation = rotation;
}

// Moves the character at once and drops what belonged to the old place. OnPlaced comes last, so it
// runs with the transform, interaction lists and probes already renewed.
void Character::PlaceAndResetProbes(Character* character, const Vec4& position, const Quat& rotation,
                                    bool interrupt, int32_t mode) {
    if (interrupt) {
        if (character->taskController != nullptr)
            TaskControllerBase::CancelCurrent(character->taskController);
        character->placementFlags |= kInterruptedPlacement;
    }
    BasePlace(character, position, rotation, interrupt, mode);
    uint64_t module = 0;
    // The module is looked up only for an interrupting placement, and the id test must come before
    // the cast to BehaviourModule0.
    if (interrupt && *GetActiveModuleId(character, &module) == kDefaultModuleId)
        BehaviourModule0::ReturnToDefault(static_cast<BehaviourModule0*>(GetActiveModule(character)),
                                          character);
    ResetAllInteractionLists(character);
    PointList* list = character->lookAheadPoints;
    if (list != nullptr) PointList::ResetAll(list);
    // Casts made from the old position say nothing about the ground at the new one.
    for (int32_t i = kMainProbe; i <= kLastGroundProbe; ++i)
        if (ProbePoint* point = PointList::GetPoint(list, i)) ProbePoint::Reset(point);
    character->OnPlaced();
}
