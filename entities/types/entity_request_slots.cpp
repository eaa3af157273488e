/*
 * Turns requests for an effect on an entity into placed effects over several updates, and fires
 * delayed effects on the player. Add files a request in a free slot; each Update reads the rays
 * cast by an earlier one, spawns what they allow, and casts a new batch for the slots still
 * waiting. A slot's probeIndex ties it to its vertical ray and its ring of radial rays, so hits
 * must be read before the queries are released and begun again. Add, the delayed records and the
 * frame's walk share the slot block under its lock.
 */
#include "entities/types/entity_request_slots.h"

#include <cmath>
#include <string>

#include "engine/actors/actor_entity.h"
#include "engine/actors/parameter_set.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/run_summary.h"
#include "engine/data/named_ref.h"
#include "engine/effects/effect_system.h"
#include "engine/platform/session.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "entities/types/character_hooks.h"

namespace {

// Tuning of the placement.
constexpr float kQueryRadius = 0.5f;
constexpr uint32_t kQueryFlags = 31;
const Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Read as a cosine, 0.98 is a lean of about 11.5 degrees.
constexpr float kFlatLimit = 0.98f;  // a normal this close to up counts as flat ground
constexpr float kDegreesToRadians = kHalfTurn / 180.0f;
const Vec4 kRadialBase{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kRadialAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr float kRadialStep = kFullTurn / EntityRequestSlots::kRadialRays;
constexpr float kRadialLength = 1.0f;
// Together the two offsets make a downward ray 2.5 long: for a slot point at height 10 it runs
// from 10.5 to 8.
const Vec4 kUpperOffset{0.0f, 0.5f, 0.0f, 0.0f};
const Vec4 kLowerOffset{0.0f, -2.0f, 0.0f, 0.0f};
// Compared with a squared length, so 0.01 stands for a speed of 0.1.
constexpr float kMotionLimit = 0.01f;           // squared speed above which a simulated body still moves
// The clock counts 2^32 ticks a second, so the upper 32 bits are whole seconds, and 0x1e is 30.
constexpr GameTime kSettleTime = 0x1e00000000;  // 30 s after the actor's stamp

const ProbeSettings kProbeSettings{6, {0, 0}};
constexpr uint64_t kVerticalFilter[2] = {0x61da06000a, 0x1000000000400};
constexpr uint64_t kRadialFilter[2] = {0x110000002, 0x1000000000400};

GameTime Now() {
    return GetEntityClock()->now;
}

// An idle slot has strength 1, so it is the unresolved target that marks it free. A slot whose
// entity has gone therefore counts as free without being cleared.
bool IsTaken(const EntityRequest& slot) {
    return slot.strength > 0.0f && slot.target.Resolve() != nullptr;
}

Vec4 RotateByQuat(const Quat& q, const Vec4& v) {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    const Vec4 axis{q.x, q.y, q.z, 0.0f};
    // The factor 2 is folded into t, which leaves two cross products. The quaternion must have
    // unit length. For a quarter turn about y, (0, 0.707, 0, 0.707), and v = (0, 0, 1), t is
    // (1.414, 0, 0), the w term adds (1, 0, 0), the last term adds (0, 0, -1), and the result is
    // (1, 0, 0).
    const Vec4 t = Cross3(axis, v) * 2.0f;
    const Vec4 r = v + t * q.w + Cross3(axis, t);
    return Vec4{r.x, r.y, r.z, v.w};
}

// A bone of that name wins over an entry in the point parameter set. The set is also tried when
// the bone exists but its transform can't be had. On false the output is left untouched.
bool FindNamedPoint(const WorldEntity* target, uint64_t name, Vec4* out) {
    if (const PoseComponent* pose = Entity::GetPoseComponent(target);
        pose != nullptr && pose->skeleton != nullptr) {
        const int32_t bone = Skeleton::FindBone(pose->skeleton, name);
        Transform transform;
        if (bone >= 0 && Skeleton::GetBoneTransform(pose->skeleton, bone, &transform)) {
            *out = transform.position;
            return true;
        }
    }
    const ParameterSet* points = Entity::GetPointParameterSet(target);
    uint8_t index = ParameterSet::kNoIndex;
    Vec4 values[2];
    if (!ParameterSet::TryGet(points, name, &index) || !ParameterSet::GetVector(points, index, values))
        return false;
    *out = values[0];
    return true;
}

// The limit is a cosine, so it compares directly with the y part of a unit normal, and a smaller
// value means steeper ground. A record of 40 degrees gives 0.766; a normal with 0.7 upward is then
// too steep. The reference is set up once, but the angle is read on each call.
float SlopeLimit() {
    static const NamedRef record = NamedRef::InitFromId(EntityRequestSlots::kSlopeRecord);
    const auto* angle = static_cast<const float*>(NamedRef::Get(&record));
    if (angle == nullptr) return -2.0f;  // no record: no slope is too steep
    return std::cos(kDegreesToRadians * angle[0]);
}

// A ray without an answer counts as free. With no answers at all the whole ring is free, and
// ChooseFreeDirection then changes nothing.
bool RadialRayIsFree(const ProbeQuery* radial, uint32_t ray) {
    if ((radial->status & ProbeQuery::kSubmittedBit) == 0 || !ProbeQuery::IsReady(radial)) return true;
    if ((radial->status & ProbeQuery::kResultsBit) == 0 || ray >= radial->rayCount) return true;
    return ProbeQuery::HitCount(radial, ray) == 0;
}

// A missing answer counts as no hit here. The cast to unsigned also turns away a negative index:
// -1 becomes the largest value, which no ray count exceeds.
const ProbeHit* VerticalHit(const ProbeQuery* vertical, int32_t r) {
    if ((vertical->status & ProbeQuery::kSubmittedBit) == 0 || !ProbeQuery::IsReady(vertical)) return nullptr;
    if ((vertical->status & ProbeQuery::kResultsBit) == 0 || static_cast<uint32_t>(r) >= vertical->rayCount)
        return nullptr;
    return ProbeQuery::Hit(vertical, static_cast<uint32_t>(r), 0);
}

void PollWhenSubmitted(ProbeQuery* query) {
    if ((query->status & ProbeQuery::kSubmittedBit) != 0) ProbeQuery::Poll(query);
}

void BeginWithFilter(ProbeQuery* query, uint32_t rays, const uint64_t words[2]) {
    ProbeQuery::Begin(query, rays, 1, 0, kProbeSettings);
    ProbeRayFilter filter{{words[0], words[1]}};
    ProbeRayFilter::Init(&filter, nullptr);
    ProbeQuery::SetFilter(query, &filter);
    ProbeRayFilter::Destroy(&filter);
}

void SubmitRays(ProbeQuery* query, uint32_t rays) {
    // Fewer rays may have been set than the query was begun with. They fill the indices from 0
    // without gaps, so lowering the count leaves out just the unset ones.
    query->rayCount = rays;
    ProbeQuery::Submit(query);
}

// Only the linear part counts, so a body spinning in place is at rest here. A null or empty list
// gives 0, which also reads as at rest.
float LargestSquaredMotion(const BodyPartList* parts) {
    float largest = 0.0f;
    for (int32_t i = 0; parts != nullptr && i < parts->count; ++i) {
        Vec4 linear{};
        Vec4 angular{};
        BodyPart::GetMotion(&parts->parts[i], &linear, &angular);
        largest = std::fmax(largest, Dot3(linear, linear));
    }
    return largest;
}

// True while an actor's slot must wait: its simulated body has not settled, it still moves without
// an answer from the point query, its stamp is under 30 s old, or it is a character holding an
// item. With a stamp at 100 s, the time test passes from 130 s on. WalkSlots asks this only until
// the slot has had its first rays.
bool IsNotReady(const GroundPointQuery& query, WorldEntity* actor) {
    const bool simulated = ActorEntity::IsBodySimulated(actor);
    if (simulated && !ActorEntity::IsBodySettled(actor)) return true;
    // An answer with its second condition set skips the motion test, but not the time and held
    // item tests below.
    const GroundPointQuery::Half& half = GroundPointQuery::Current(&query);
    const bool answered = half.valid != 0 && half.conditions[1] != 0;
    if (simulated && !answered && LargestSquaredMotion(actor->physicsParts) > kMotionLimit) return true;
    if (Now() - static_cast<const ActorEntity*>(actor)->stamp < kSettleTime) return true;
    return CastCharacterByHook(actor) != nullptr && actor->GetHeldItem() != nullptr;
}

const BodyPart* ReferencePart(const ActorEntity* actor, uint64_t name) {
    // The secondary parts stand in only when there is no physics list at all; an empty physics
    // list gives null, and the caller then keeps its plain placement.
    const BodyPartList* list = actor->physicsParts != nullptr ? actor->physicsParts : actor->secondaryParts;
    if (list == nullptr || list->count <= 0) return nullptr;
    const int32_t index = BodyPartList::FindByName(list, name, 0);
    return &list->parts[index >= 0 ? index : 0];  // the list's default part when the name is not found
}

void SpawnEffect(EntityRequestSlots* slots, const EntityRequest& slot, uint64_t name,
                 const Transform& transform) {
    EffectSystem* system = EffectSystem::Get();
    EffectHandle effect;
    EffectSystem::Create(system, &effect, transform, name, EntityHandle{}, EffectCreationParams{});
    // The request's strength becomes an even scale on the four components.
    EffectSystem::SetScale(system, effect, Vec4{slot.strength, slot.strength, slot.strength, slot.strength});
    // A negative parameter, such as the -1 of an idle request, means that the request sets none.
    if (slot.effectParameter >= 0.0f)
        EffectSystem::SetFloat(system, effect, EntityRequestSlots::kEffectParameterKey, slot.effectParameter);
    slots->spawned++;
}

// The effect on the ground hit, turned by the slope and the free gap around it.
void ChooseGroundEffect(EntityRequestSlots* slots, int32_t r, const ProbeHit& hit, uint64_t* name,
                        Quat* rotation) {
    // The surface kind picks one of two families of effect names; the slope and the free gap
    // choose within that family, so the flag has to be carried through to ChooseFreeDirection.
    const bool alternate = hit.surfaceKind == 27 || hit.surfaceKind == 28 || hit.surfaceKind == 63;
    *name = alternate ? EntityRequestSlots::kGroundEffectAlternate : EntityRequestSlots::kGroundEffect;
    *rotation = Quat{};
    const Vec4& n = hit.normal;
    const float upness = Dot3(n, kUpAxis);
    if (upness < kFlatLimit) {
        // This axis is the level line about which up tips over into the normal. Its length is the
        // sine of the lean, which is 0 for a normal pointing straight down, hence the test before
        // dividing.
        Vec4 axis = Cross3(kUpAxis, n);
        const float length = Length3(axis);
        if (length > 0.0f) axis = axis * (1.0f / length);
        Vec4 leaned;
        RotateAboutAxis(&leaned, n, axis, EntityRequestSlots::kTiltAngle);
        Quat::FromDirection(rotation, leaned, n, Quat::kLookAlong);
    }
    // On ground this steep the slope has already set the rotation, so the free gap is not
    // consulted.
    if (SlopeLimit() > upness) {
        *name =
            alternate ? EntityRequestSlots::kDirectedEffectAlternate : EntityRequestSlots::kDirectedEffect;
        return;
    }
    EntityRequestSlots::ChooseFreeDirection(slots, r, name, rotation, alternate, n);
}

// A probed slot: spawns its effect when the ground ray hit or the point query saw the point
// above ground; true when the slot was spent.
bool PlaceProbedSlot(EntityRequestSlots* slots, int32_t s, const Vec4& point) {
    EntityRequest& slot = slots->slots[s];
    const ProbeHit* hit = VerticalHit(&slots->verticalRays, slot.probeIndex);
    Vec4 ground{};
    if (hit != nullptr) {
        const uint32_t ray = static_cast<uint32_t>(slot.probeIndex);
        const Vec4& start = slots->verticalRays.starts[ray];
        // With the ray running from height 10.5 to 8, a fraction of 0.2 gives 10.0, the height of
        // the slot point itself.
        ground = start + (slots->verticalRays.ends[ray] - start) * hit->fraction;
    }
    // The point query wins when there is no ground hit, or when its result lies higher than the
    // ground: 10.3 against 10.0 picks the above effect, 9.8 the ground effect.
    const GroundPointQuery::Half& half = GroundPointQuery::Current(&slots->queries[s]);
    const bool above =
        half.valid != 0 && half.conditions[0] != 0 && (hit == nullptr || half.result.y > ground.y);
    // Nothing to place on yet: the slot stays counted, so CastRays gives it new rays in this same
    // update.
    if (hit == nullptr && !above) return false;

    uint64_t name = EntityRequestSlots::kAboveEffect;
    Transform transform{point, Quat{}};
    if (!above) {
        ChooseGroundEffect(slots, slot.probeIndex, *hit, &name, &transform.rotation);
        transform.position = ground;
    } else if (const ActorEntity* actor = ActorEntity::CastAny(slot.target.Resolve())) {
        // The effect follows the struck part: placed in the part's frame at the slot point.
        if (const BodyPart* part = ReferencePart(actor, slot.pointName)) {
            // The position goes into the part's frame and out again, so it stays at the slot
            // point. What changes is the rotation: identity in the part's frame becomes the part's
            // own rotation.
            Transform local{Transform::InverseRotate(&part->transform, point - part->transform.position),
                            transform.rotation};
            Transform::Multiply(&transform, &local, &part->transform);
        }
    }
    SpawnEffect(slots, slot, name, transform);
    // Only now may the slot be cleared, since the spawn reads its strength and parameter through
    // the same reference.
    slot = EntityRequest::Idle();
    return true;
}

// When the handle no longer resolves, the entity is looked up again by its id. If that fails too,
// the id is zeroed, so the search is not repeated on later updates.
void ReResolve(EntityRequest* slot) {
    if (slot->target.Resolve() != nullptr || slot->targetId == 0) return;
    WorldEntity* found = World::FindEntityById(slot->targetId);
    slot->target = EntityHandle::FromEntity(found);
    if (slot->target.Resolve() == nullptr) slot->targetId = 0;
}

// Walks the slots: returns how many want rays this frame.
uint32_t WalkSlots(EntityRequestSlots* slots) {
    uint32_t count = 0;
    for (int32_t s = 0; s < EntityRequestSlots::kSlotCount; ++s) {
        EntityRequest& slot = slots->slots[s];
        ReResolve(&slot);
        if (!IsTaken(slot)) continue;
        // Counted first and taken back on each path that needs no rays: a missing point, a placed
        // effect or a deferral. The result sizes the queries in CastRays, so a new early exit must
        // keep it right.
        ++count;
        slot.deferred = 0;
        Vec4 point;
        EntityRequestSlots::GetSlotPoint(slots, &point, s);
        if (!IsTaken(slot)) {  // the named point was missing: the slot was cleared
            --count;
            continue;
        }
        // Brought up to date before the placement and the readiness test, which both read this
        // query.
        GroundPointQuery::Update(&slots->queries[s], __FILE__, __LINE__, __func__, point, kQueryRadius,
                                 kQueryFlags);
        WorldEntity* actor = ActorEntity::CastAny(slot.target.Resolve());
        // An index of 0 or more means that rays were cast for this slot in an earlier update.
        if (slot.probeIndex >= 0) {
            if (PlaceProbedSlot(slots, s, point)) --count;
            continue;
        }
        // Only actors can be held back; any other target gets its rays at once.
        if (actor != nullptr && IsNotReady(slots->queries[s], actor)) {
            slot.deferred = 1;
            --count;
        }
    }
    return count;
}

void CastRays(EntityRequestSlots* slots, uint32_t count) {
    // The count is an upper bound, as GetSlotPoint may still clear a slot below. Each vertical ray
    // brings a full ring of radial rays.
    BeginWithFilter(&slots->verticalRays, count, kVerticalFilter);
    BeginWithFilter(&slots->radialRays, count * EntityRequestSlots::kRadialRays, kRadialFilter);
    int32_t r = 0;
    for (int32_t s = 0; s < EntityRequestSlots::kSlotCount && static_cast<uint32_t>(r) < count; ++s) {
        EntityRequest& slot = slots->slots[s];
        if (!IsTaken(slot) || slot.deferred != 0) continue;
        Vec4 p;
        EntityRequestSlots::GetSlotPoint(slots, &p, s);
        if (!IsTaken(slot)) continue;
        const Vec4 start = p + kUpperOffset;
        ProbeQuery::SetRay(&slots->verticalRays, static_cast<uint32_t>(r), start, p + kLowerOffset);
        // Taken slots are numbered without gaps: if slots 0, 3 and 5 want rays, they get 0, 1 and
        // 2. This also replaces the index of a slot whose last rays found nothing, since that
        // index belongs to the old batch.
        slot.probeIndex = r;
        EntityRequestSlots::FillRadialRays(slots, start, r);
        ++r;
    }
    if (r == 0) {
        ProbeQuery::Release(&slots->verticalRays);
        ProbeQuery::Release(&slots->radialRays);
        return;
    }
    SubmitRays(&slots->verticalRays, static_cast<uint32_t>(r));
    SubmitRays(&slots->radialRays, static_cast<uint32_t>(r) * EntityRequestSlots::kRadialRays);
}

EntityRequestSlots* BuildSlots() {
    static EntityRequestSlots slots;
    for (EntityRequest& slot : slots.slots) slot = EntityRequest::Idle();
    for (GroundPointQuery& query : slots.queries) GroundPointQuery::Construct(&query);
    for (DelayedPlayerEffect& record : slots.delayed) record = DelayedPlayerEffect::Idle();
    ProbeQuery::Release(&slots.verticalRays);
    ProbeQuery::Release(&slots.radialRays);
    return &slots;
}

}  // namespace

// The -1 values are markers: no effect parameter to set, and no rays cast yet.
EntityRequest EntityRequest::Idle() {
    EntityRequest idle{};
    idle.strength = 1.0f;
    idle.effectParameter = -1.0f;
    idle.probeIndex = -1;
    return idle;
}

// A negative value marks a record as idle; 0 and above mean it is waiting to fire.
DelayedPlayerEffect DelayedPlayerEffect::Idle() {
    return DelayedPlayerEffect{Vec4{}, kNeverTime, 0.0f, -1.0f};
}

EntityRequestSlots* GetEntityRequestSlots() {
    static EntityRequestSlots* slots = BuildSlots();
    return slots;
}

namespace {
// Built before the first frame, so no frame job races the first use.
[[maybe_unused]] const EntityRequestSlots* const kBuiltSlots = GetEntityRequestSlots();
}  // namespace

bool EntityRequestSlots::Add(EntityRequestSlots* slots, const EntityRequest& request) {
    // Written as a negated comparison, so a strength that is not a number is refused along with 0
    // and below.
    if (NetworkSessionFlag != 0 || !(request.strength > 0.0f)) return false;
    WorldEntity* target = request.target.ResolveAndTouch();
    if (target == nullptr) return false;
    if (ActorEntity* actor = ActorEntity::Cast(target); actor != nullptr && request.pointName != 0) {
        // The actor keeps the name of its strongest request, and on a tie the newer one replaces
        // it. This happens before the slots are searched, so it holds even if the request is then
        // refused.
        if (actor->strongestRequestName == 0 || !(actor->strongestRequestStrength > request.strength)) {
            actor->strongestRequestName = request.pointName;
            actor->strongestRequestStrength = request.strength;
        }
    }
    EntityRequest copy = request;
    copy.targetId = 0;
    EntityHandle::GetEntityId(request.target, &copy.targetId);

    slots->lock.LockExclusive();
    int32_t free = -1;
    // The scan goes on after a free slot is found, because a request for the same entity may sit
    // further along.
    for (int32_t s = 0; s < kSlotCount; ++s) {
        const EntityRequest& slot = slots->slots[s];
        if (!IsTaken(slot)) {
            if (free < 0) free = s;
            continue;
        }
        if (slot.targetId == copy.targetId) {
            slots->lock.UnlockExclusive();
            return false;  // one request per entity
        }
    }
    if (free >= 0) {
        // The request is copied whole, probeIndex included. It has to arrive as -1, as Idle leaves
        // it, or WalkSlots would take the slot for one already probed.
        slots->slots[free] = copy;
        // The query still belongs to the slot's last user; without the reset its old answer could
        // be read for the new entity.
        GroundPointQuery::Reset(&slots->queries[free]);
    } else {
        LogWarning("effect request for entity %llu refused: all %d slots are taken",
                   static_cast<unsigned long long>(copy.targetId), kSlotCount);
    }
    slots->lock.UnlockExclusive();
    return free >= 0;
}

bool EntityRequestSlots::AddDelayedPlayerEffect(EntityRequestSlots* slots,
                                                const DelayedPlayerEffect& record) {
    // A negative value can't be stored, as the record would read as idle and never fire.
    if (NetworkSessionFlag != 0 || record.value < 0.0f) return false;
    // Character code may add from the frame's jobs while the frame thread fires: the lock
    // keeps a record from being taken twice or cleared half-written.
    slots->lock.LockExclusive();
    for (DelayedPlayerEffect& idle : slots->delayed) {
        if (idle.value >= 0.0f) continue;
        idle.vector = record.vector;
        idle.duration = record.duration;
        idle.value = record.value;
        idle.dueTime = Now() + SecondsToClockTicks(record.duration);
        slots->lock.UnlockExclusive();
        return true;
    }
    slots->lock.UnlockExclusive();
    LogWarning("delayed player effect refused: all %d records are active", kDelayedCount);
    return false;
}

// Pending requests and delayed effects are dropped without being spawned. The totals of updates
// and spawned effects carry on.
void EntityRequestSlots::Reset(EntityRequestSlots* slots) {
    ProbeQuery::Release(&slots->verticalRays);
    ProbeQuery::Release(&slots->radialRays);
    slots->lock.LockExclusive();
    for (EntityRequest& slot : slots->slots) slot = EntityRequest::Idle();
    for (DelayedPlayerEffect& record : slots->delayed) record = DelayedPlayerEffect::Idle();
    slots->lock.UnlockExclusive();
}

void EntityRequestSlots::Update(EntityRequestSlots* slots) {
    slots->updates++;
    FireDueDelayedEffects(slots);
    ProcessSlots(slots);
}

void EntityRequestSlots::FireDueDelayedEffects(EntityRequestSlots* slots) {
    const GameTime now = Now();
    slots->lock.LockExclusive();
    for (DelayedPlayerEffect& record : slots->delayed) {
        // A record due exactly now fires.
        if (record.value < 0.0f || record.dueTime > now) continue;
        // The player is looked up when the effect fires, not when it was added, so it goes to
        // whoever is the player character by then.
        const EntityHandle player = EntityHandle::FromEntity(GetPlayerCharacter());
        EffectCreationParams params;
        params.parent = player;
        EffectSystem* system = EffectSystem::Get();
        EffectHandle effect;
        EffectSystem::Create(system, &effect, Transform{}, kDelayedEffect, player, params);
        EffectSystem::SetFloat(system, effect, kDelayedValueKey, record.value);
        EffectSystem::SetVector(system, effect, kDelayedVectorKey, record.vector);
        record = DelayedPlayerEffect::Idle();
    }
    slots->lock.UnlockExclusive();
}

void EntityRequestSlots::ProcessSlots(EntityRequestSlots* slots) {
    PollWhenSubmitted(&slots->verticalRays);
    PollWhenSubmitted(&slots->radialRays);
    slots->lock.LockExclusive();
    // WalkSlots reads the hits of the last batch, so the release has to follow it and precede the
    // new batch. Rays not answered by now are given up, and their slots are cast again.
    const uint32_t count = WalkSlots(slots);
    ProbeQuery::Release(&slots->verticalRays);
    ProbeQuery::Release(&slots->radialRays);
    if (count > 0) CastRays(slots, count);
    slots->lock.UnlockExclusive();
}

// The offset is in the entity's frame and turns with the entity's rotation, even when the base is
// a bone. An unresolved target gives the zero point. A missing named point also clears the slot,
// so callers must check that it is still taken before using the result.
Vec4* EntityRequestSlots::GetSlotPoint(EntityRequestSlots* slots, Vec4* out, int32_t i) {
    *out = Vec4{};
    EntityRequest& slot = slots->slots[i];
    const WorldEntity* target = slot.target.Resolve();
    if (target == nullptr) return out;
    Vec4 base = target->transform.position;
    if (slot.pointName != 0 && !FindNamedPoint(target, slot.pointName, &base)) {
        LogWarning("effect request on entity %llu: it has no point %llx",
                   static_cast<unsigned long long>(slot.targetId),
                   static_cast<unsigned long long>(slot.pointName));
        slot = EntityRequest::Idle();
        return out;
    }
    *out = base + RotateByQuat(target->transform.rotation, slot.offset);
    return out;
}

void EntityRequestSlots::ChooseFreeDirection(EntityRequestSlots* slots, int32_t r, uint64_t* effectName,
                                             Quat* rotation, bool alternate, const Vec4& up) {
    bool free[2 * kRadialRays];
    for (int32_t k = 0; k < kRadialRays; ++k) {
        // Ray k of the ring of vertical ray r sits at r * kRadialRays + k, the layout
        // FillRadialRays writes.
        free[k] = RadialRayIsFree(&slots->radialRays, static_cast<uint32_t>(r * kRadialRays + k));
        free[k + kRadialRays] = free[k];  // so that runs wrap around the ring
    }
    int32_t d = 0;
    int32_t e = 0;
    for (int32_t k = 0, run = 0; k < 2 * kRadialRays; ++k) {
        run = free[k] ? run + 1 : 0;
        // Keeps the longest free run as length d and first ray e. If only rays 2 to 5 are free, k
        // = 5 ends a run of 4, so e = 5 - 4 + 1 = 2. The strict comparison lets the first of
        // equally long runs win.
        if (run > d) {
            d = run;
            e = k - run + 1;
        }
    }
    if (d <= 0 || d >= kRadialRays) return;  // all blocked or all free
    // Changing the length by -2, 0 or 2 moves the middle by at most one ray: a run of 7 becomes 5,
    // 7 or 9, and the centre e + 2, e + 3 or e + 4.
    if (d > 6) d += static_cast<int32_t>(RandomUInt() % 3) * 2 - 2;
    // An even run has two middle rays, and this picks one at random: for rays 2 to 5, a length of
    // 4 gives ray 4 and a length of 3 gives ray 3.
    if (d % 2 == 0) d -= static_cast<int32_t>(RandomUInt() & 1);
    // A run that crosses the end of the ring can have its middle in the doubled half; the
    // remainder brings it back to a real ray.
    const int32_t centre = ((e + d / 2) % kRadialRays + kRadialRays) % kRadialRays;
    Vec4 direction;
    RotateAboutAxis(&direction, kRadialBase, kRadialAxis, static_cast<float>(centre) * kRadialStep);
    Quat::FromDirection(rotation, direction, up, Quat::kLookAlong);
    *effectName = alternate ? kDirectedEffectAlternate : kDirectedEffect;
}

void EntityRequestSlots::FillRadialRays(EntityRequestSlots* slots, const Vec4& start, int32_t r) {
    for (int32_t k = 0; k < kRadialRays; ++k) {
        Vec4 direction;
        // Base, axis and step must match those in ChooseFreeDirection, which turns a ray's number
        // back into a direction. The ring is level and starts at the raised point, 0.5 above the
        // slot point.
        RotateAboutAxis(&direction, kRadialBase, kRadialAxis, static_cast<float>(k) * kRadialStep);
        ProbeQuery::SetRay(&slots->radialRays, static_cast<uint32_t>(r * kRadialRays + k), start,
                           start + direction * kRadialLength);
    }
}

namespace {

std::string DescribeRequestSlots() {
    const EntityRequestSlots* slots = GetEntityRequestSlots();
    return std::to_string(slots->updates) + " updates, " + std::to_string(slots->spawned) +
           " effects placed, " + std::to_string(EffectSystem::LiveCount(EffectSystem::Get())) +
           " live effects";
}

const RunSummary::Registration kRequestSlotsSummary{"effect requests", &DescribeRequestSlots};

}  // namespace
