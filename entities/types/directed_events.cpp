// Directed events: an event aimed from an origin reaches the entities in its cone, each probed
// at the named point a simple ballistic flight from the origin meets best.

#include <cmath>

#include "engine/actors/entity_reactions.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/services.h"
#include "engine/data/named_ref.h"
#include "engine/effects/effect_entity.h"
#include "engine/spatial/stage_world_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/world_walk_hook.h"
#include "entities/types/entity_request_slots.h"

namespace {

// Tuning of the broadcast.
constexpr float kEventRadius = 30.0f;
constexpr float kHalfAngleCosine = 0.5f;  // a cone of 60 degrees either side
const Vec4 kLaunchOffset{0.5f, 0.5f, 0.5f, 0.0f};
// Upper limit for the downward term: an entry with a drop of 0 still falls at -0.1, so no flight
// is taken as perfectly level.
constexpr float kDropCap = -0.1f;
constexpr float kFootMargin = 0.5f;
// Exclusive limit on the weighted squared miss. A purely horizontal miss of 2 units gives exactly
// 4 and is already too far.
constexpr float kErrorBound = 4.0f;
// Beyond the coordinate bound, so that no point chosen means no probe.
const Vec4 kInitialPoint{1.0e30f, 1.0e30f, 1.0e30f, 0.0f};
constexpr float kTinyLength = 1.0e-6f;
constexpr float kTinyDirection = 1.0e-6f;
constexpr float kVerticalWeight = 2.0f;
constexpr float kFlatWeightX = 1.0f;
constexpr float kFlatWeightZ = 1.0f;
constexpr float kCoordinateBound = 1.0e6f;
constexpr float kNearLimit = 2.0f;
constexpr float kReachFactor = 1.5f;
const Vec4 kReactionAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kReactionRadius = 0.5f;
constexpr float kReactionStrength = 1.0f;
constexpr float kReactionValue = 0.0f;

const SegmentProbeSettings kEventProbeSettings{1, 1, 4, {-1, -1, -1}};
constexpr uint32_t kEventProbeType = 3;

bool ReactsToDirectedEvents(const WorldEntity* entity) {
    return (entity->flags & kDirectedEventFlag) != 0;
}

// The first entry sharing a bit with typeMask wins, so the order of the table decides between
// overlapping masks. Null covers a missing or empty table, a zero mask and no match, and the
// caller drops the event for that entity.
const DirectedEventEntry* FindEventEntry(uint32_t typeMask) {
    // The reference is made once, at the first call, but the data behind it is fetched on every
    // call.
    static const NamedRef table = NamedRef::InitFromId(EntityRequestSlots::kEventTableRecord);
    const auto* data = static_cast<const DirectedEventTable*>(NamedRef::Get(&table));
    if (data == nullptr || data->count == 0 || typeMask == 0) return nullptr;
    for (uint32_t i = 0; i < data->count; ++i) {
        const DirectedEventEntry& entry = data->Entries()[i];
        if ((entry.mask & typeMask) != 0) return &entry;
    }
    return nullptr;
}

// A point the entity does not have is no candidate.
bool ReadEventPoint(const WorldEntity* entity, uint64_t key, Vec4* out) {
    // On failure out keeps its old content, so the caller must test the result before using the
    // point.
    const ParameterSet* points = Entity::GetPointParameterSet(entity);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    if (!ParameterSet::TryGet(points, key, &index) || !ParameterSet::GetVector(points, index, values))
        return false;
    *out = values[0];
    return true;
}

Vec4 PerAxis(const Vec4& a, const Vec4& b) {
    return Vec4{a.x * b.x, a.y * b.y, a.z * b.z, 0.0f};
}

// Rejects NaN, infinities and coordinates of 1e6 or more on any axis. The start value of Aim,
// 1e30, fails here too, which is how a search without a result is recognised.
bool IsUsable(const Vec4& p) {
    for (float c : {p.x, p.y, p.z}) {
        if (!std::isfinite(c) || !(std::fabs(c) < kCoordinateBound)) return false;
    }
    return true;
}

// The chosen point, its distance from the launch point and the fall computed for that distance.
// AimHeight needs all three from the same candidate, so they are replaced together.
struct Aim {
    Vec4 point = kInitialPoint;
    float length = 0.0f;
    float fall = 0.0f;
};

// The named point whose flight estimate from S misses it least.
Aim ChooseAimPoint(const DirectedEvent& event, const WorldEntity* entity, const Vec4& s, float g,
                   float inverseSpeed) {
    Aim best;
    // The comparison below is strict: the earlier key keeps its place on a tie, and a miss at the
    // bound leaves the unusable start point in place.
    float bestError = kErrorBound;
    for (uint64_t key : EntityRequestSlots::kEventPoints) {
        Vec4 p;
        if (!ReadEventPoint(entity, key, &p)) continue;
        const Vec4 d = p - s;
        const float squared = Dot3(d, d);
        const float l = squared < kTinyLength ? 0.0f : std::sqrt(squared);
        // Flight time, then the fall over it. With a distance of 10, a speed of 20 and g at -4, t
        // is 0.5 and h is -1.
        const float t = l * inverseSpeed;
        const float h = g * t * t;
        // Skips the point when the fall ends more than the margin below the entity's position.
        // With s.y at 1.5 and h at -1 the flight ends at 0.5, so an entity positioned above 1.0 is
        // out of reach.
        if (entity->transform.position.y - kFootMargin > s.y + h) continue;
        // l is zero for very short distances, so dividing by it has to be avoided; the reversed
        // event direction stands in as the unit vector.
        const Vec4 n = squared <= kTinyDirection ? event.direction * -1.0f : d * (1.0f / l);
        // Only the horizontal part follows n. The height comes from s.y and h, so the slope
        // towards the point does not enter the estimate.
        const Vec4 flight{s.x + (l - kLaunchOffset.x) * n.x, s.y + (l - kLaunchOffset.y) * h,
                          s.z + (l - kLaunchOffset.z) * n.z, 0.0f};
        const Vec4 c = p - flight;
        float error;
        // The weights are applied before squaring, so a vertical miss of 1 costs 2.25 for this key
        // and 4 for the others. The others therefore fail the bound at a vertical miss of 1, this
        // one at about 1.33.
        if (key == EntityRequestSlots::kFlatWeightedPoint) {
            const Vec4 w{kFlatWeightX * c.x, 1.5f * c.y, kFlatWeightZ * c.z, 0.0f};
            error = Dot3(w, w);
        } else {
            error = c.x * c.x + (kVerticalWeight * c.y) * (kVerticalWeight * c.y) + c.z * c.z;
        }
        if (error < bestError) {
            bestError = error;
            best = {p, l, h};
        }
    }
    return best;
}

// Blends from the flight's own height near the launch point to the named point's height at
// kNearLimit and beyond. With s.y 1.5, length 1 and fall -0.1, low is 1.4; a point at 1.8 then
// gives 1.4 + 0.4 * 0.5 = 1.6.
float AimHeight(const Aim& aim, const Vec4& s) {
    const float low = s.y + aim.length * aim.fall;
    if (aim.length <= 0.0f) return low;
    if (aim.length >= kNearLimit) return aim.point.y;
    return low + (aim.point.y - low) * (aim.length / kNearLimit);
}

// The probe object lives only for this call, and the result arrives through OnEventProbeHit. The
// size passed with the context is that of the whole EventProbeContext, since sizeof looks through
// the reference.
void CastEventProbe(const Vec4& from, const Vec4& to, const EventProbeContext& context) {
    SegmentProbe probe;
    SegmentProbe::Init(&probe, kEventProbeSettings, kEventProbeType, &EntityRequestSlots::OnEventProbeHit,
                       &context, sizeof(context));
    SegmentProbe::SetSegment(&probe, from, to);
    SegmentProbe::Submit(&probe);
    SegmentProbe::Destroy(&probe);
}

// The hit lies near the reaction bone and the bone faces the shot.
bool HitFacesReactionBone(const WorldEntity* target, const Vec4& hit, const Vec4& probeStart) {
    // An entity without animation, pose, skeleton or the named bone gives false, so it still gets
    // the effect but no reaction.
    if (Entity::GetAnimationComponent(target) == nullptr) return false;
    const PoseComponent* pose = Entity::GetPoseComponent(target);
    if (pose == nullptr || pose->skeleton == nullptr) return false;
    const int32_t bone = Skeleton::FindBone(pose->skeleton, EntityRequestSlots::kEventReactionBone);
    Transform transform;
    if (bone < 0 || !Skeleton::GetBoneTransform(pose->skeleton, bone, &transform)) return false;
    if (Length3(hit - transform.position) > kReactionRadius) return false;
    const Vec4 axis = Transform::Rotate(&transform, kReactionAxis);
    // Negative means the bone's rotated axis points against the path of the shot. A path of (0, 0,
    // 5) and an axis of (0, 0, -1) give -5 and pass; a sideways axis gives 0 and fails.
    return Dot3(axis, hit - probeStart) < 0.0f;
}

void SetEffectFloat(EffectEntity* effect, uint64_t key, float value) {
    EffectEntity::SetParameter(effect, key, TypedValue::MakeFloat(value));
}

}  // namespace

void EntityRequestSlots::BroadcastEvent(EntityRequestSlots* /*slots*/, const DirectedEvent& event) {
    if (WorldEntity* player = GetPlayerCharacter(); player != nullptr && ReactsToDirectedEvents(player))
        TestEventTarget(event, player);
    // The lambda captures nothing, so the event travels through the context pointer. Its const is
    // cast away for that and restored before use.
    WalkWorldPool(
        [](WorldEntity* entity, void* context) {
            if (ReactsToDirectedEvents(entity))
                TestEventTarget(*static_cast<const DirectedEvent*>(context), entity);
            return true;
        },
        const_cast<DirectedEvent*>(&event));
}

// Runs the cheap tests first, namely source, radius and cone, and only then looks up the table
// entry and searches the named points. A target that passes them all gets one probe.
void EntityRequestSlots::TestEventTarget(const DirectedEvent& event, WorldEntity* entity) {
    // Compares script ids rather than pointers, so an entity sharing the source's id is spared as
    // well.
    if (event.source != nullptr && entity->scriptId == event.source->scriptId) return;
    Vec4 offset = entity->transform.position - event.origin;
    // Radius and cone are measured on the ground plane. An offset of (3, 2, 4) counts as distance
    // 5, and against the direction (0, 0, 1) its cosine is 0.8.
    offset.y = 0.0f;
    offset.w = 0.0f;
    const float distance = Length3(offset);
    if (distance > kEventRadius) return;
    // Avoids dividing by zero. The reversed direction cannot give a positive cosine, so an entity
    // with no horizontal distance drops out at the cone test.
    const Vec4 unit = distance > 0.0f ? offset * (1.0f / distance) : event.direction * -1.0f;
    const float cosine = Dot3(event.direction, unit);
    if (kHalfAngleCosine > cosine) return;
    const DirectedEventEntry* entry = FindEventEntry(event.typeMask);
    if (entry == nullptr) return;

    const Vec4 s = event.origin + PerAxis(kLaunchOffset, event.direction);
    // The sign of the entry's drop does not matter: 5 and -5 both give -5, while 0.02 is
    // strengthened to -0.1.
    const float g = std::fmin(-std::fabs(entry->drop), kDropCap);
    const float inverseSpeed = 1.0f / entry->speed;
    const Aim aim = ChooseAimPoint(event, entity, s, g, inverseSpeed);
    if (!IsUsable(aim.point)) return;
    const Vec4 target{aim.point.x, AimHeight(aim, s), aim.point.z, 0.0f};
    // The segment runs half as far again past the aim point, 6 units for a target 4 away, so that
    // it does not end right at the surface. The context holds a handle, not a pointer, because the
    // target is looked up again on the hit.
    CastEventProbe(s, s + (target - s) * kReachFactor, {entity->GetHandle(), entry->spawnArgument, cosine});
}

void EntityRequestSlots::OnEventProbeHit(const SegmentProbeResult* result, const void* context,
                                         const Vec4& probeStart) {
    if (result == nullptr || context == nullptr || result->hit == 0) return;
    const auto* probe = static_cast<const EventProbeContext*>(context);
    // The target may have gone since the probe was submitted; in that case neither effect nor
    // reaction follows.
    WorldEntity* target = probe->target.ResolveAndTouch();
    if (target == nullptr) return;

    // The spawn parameters take this record by address, so it must stay in scope until SpawnEntity
    // has returned.
    struct {
        uint64_t spawnArgument;
        Transform transform;
        EntityHandle target;
    } record{probe->spawnArgument, target->transform, probe->target};
    EffectEntity::Descriptor();
    SpawnParams params;
    const auto* world = ServiceLocator::GetAs<StageWorldService>(kStageWorldServiceId);
    SpawnParams::Construct(&params, EffectEntity::kTypeHash, world != nullptr ? world->spawnGroup : 0,
                           &record.transform, &record);
    SpawnParams::Init(&params);
    EffectEntity* effect = EffectEntity::Cast(SpawnEntity(&params));
    // Without an effect the function ends here, so the reaction below depends on a successful
    // spawn.
    if (effect == nullptr) return;
    effect->effectType = record.spawnArgument;
    effect->effectOwner = record.target;
    SetEffectFloat(effect, kEventDistanceKey, Length3(result->point - probeStart));
    SetEffectFloat(effect, kEventFirstValueKey, result->values[0]);
    SetEffectFloat(effect, kEventSecondValueKey, result->values[1]);

    ReactionTarget* reaction = Entity::GetReactionTarget(target);
    if (reaction != nullptr && HitFacesReactionBone(target, result->point, probeStart))
        ReactionTarget::Trigger(reaction, kEventReaction, kReactionStrength, 4, kReactionValue, 1.0f);
}
