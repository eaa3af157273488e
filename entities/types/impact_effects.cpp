/*
 * Turns one hit record into effects on the struck owner. SpawnImpactEffects filters the hit, finds
 * its source definition and lets the owner's rate record choose an effect type. It then walks the
 * impact entries: where a part is found, an entry gives an attached effect in a networked session
 * or when it has no part name, and a linked pair of wound requests otherwise. A definition with
 * named values may add one effect where a ray lands. The rate records sit in a fixed table guarded
 * by g_rateLock, while the counters are separate atomics that feed the run summary.
 */
#include "entities/types/impact_effects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>

#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/impact_sources.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/part_ref.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/events/event_message.h"
#include "entities/types/character_hooks.h"

namespace {

constexpr GameTime kIdleLimit = 0x3c00000000;  // 60 s without activity
constexpr int32_t kHitKindThree = 3;
constexpr int32_t kItemHitKind = 4;
constexpr int32_t kPierceHitKind = 5;
constexpr uint64_t kNoEffectsStateFlag = 0x20;
constexpr uint64_t kWoundableStateFlag = 0x01;
constexpr uint32_t kCreatedRecordFlag = 0x10;
// The wound band: the distance from where the hit came scaled into [kBandMin, kBandMax].
constexpr float kBandScale = 0.05f;
constexpr float kBandMin = 0.02f;
constexpr float kBandMax = 0.2f;
constexpr float kDefaultThickness = 0.1f;
// Box-like shapes (kinds 2 and 3) give their half sizes, scaled per axis, as the thickness.
constexpr uint32_t kBoxShapeKinds[2] = {2, 3};
const Vec4 kShapeThicknessScale{0.5f, 0.5f, 0.5f, 0.0f};
const Vec4 kDefaultWoundDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr uint32_t kSecondaryRayFilter = static_cast<uint32_t>(0x20004000070);
constexpr float kSecondaryReach = 10.0f;
constexpr GameTime kDebugLineTime = 0x5dc00000000;

// The owner is held by handle, so a slot becomes free again once that handle stops resolving, with
// no call needed when an entity is destroyed.
struct RateSlot {
    EntityHandle owner;
    ImpactRateRecord record;
};

struct Counters {
    std::atomic<uint64_t> ruled{0}, ownType{0}, placed{0}, woundRequests{0}, secondary{0};
};
Counters g_counts;

void Count(std::atomic<uint64_t>* counter) {
    counter->fetch_add(1, std::memory_order_relaxed);
}

constexpr int32_t kRateCapacity = 256;
std::mutex g_rateLock;
RateSlot g_rates[kRateCapacity];

// The owner's record, or a fresh one in a free slot (or one whose owner is gone).
ImpactRateRecord* RateOf(const WorldEntity* owner) {
    // The caller must hold g_rateLock for as long as it uses the returned pointer, since another
    // thread could otherwise reassign the slot.
    const EntityHandle handle = owner->GetHandle();
    RateSlot* free = nullptr;
    // The walk goes on after a free slot is seen, because the owner's own record may sit further
    // along; stopping early would give one owner two records.
    for (RateSlot& slot : g_rates) {
        if (slot.owner == handle) return &slot.record;
        if (free == nullptr && slot.owner.Resolve() == nullptr) free = &slot;
    }
    // With 256 live owners in the table the first slot is taken over, and its former owner starts
    // from a zero record at its next hit.
    if (free == nullptr) free = &g_rates[0];
    *free = RateSlot{handle, ImpactRateRecord{}};
    return &free->record;
}

GameTime Now() {
    return GetEntityClock()->now;
}

Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : fallback;
}

// Answers false when there is nothing to judge by: no application state, the gate off, a null
// owner or no stamp. A stamp exactly 60 s old still passes.
bool IdleTooLong(const WorldEntity* owner) {
    const auto* app = ServiceLocator::GetAs<AppState>(0);
    if (app == nullptr || !app->IsImpactGateOn() || owner == nullptr) return false;
    int64_t scratch = 0;
    const int64_t* stamp = owner->GetActivityStamp(&scratch);
    return stamp != nullptr && Now() - *stamp > kIdleLimit;
}

const ImpactSourceDefinition* FindDefinition(const ImpactHitRecord* hit) {
    // The first source id wins if the source table knows it. Only then is the second id tried, in
    // the item table for kind 4 and in the other table for the remaining kinds.
    if (const ImpactSourceDefinition* def =
            ImpactSources::Find(ImpactSources::Table::Source, hit->firstSourceId))
        return def;
    const auto table = hit->kind == kItemHitKind ? ImpactSources::Table::Item : ImpactSources::Table::Other;
    return ImpactSources::Find(table, hit->secondSourceId);
}

uint64_t KindEffectType(const ImpactHitRecord* hit) {
    if (hit->kind == kHitKindThree) return kImpactEffectKindThree;
    return IsNetworkedSession() ? kImpactEffectNetwork : kImpactEffectPlain;
}

// The per-owner rate rule: the first hit after the window and every hit past the limit get
// the kind's own type; the window runs from the last reset, not from the last hit.
uint64_t ApplyRateRule(ImpactRateRecord* rate, const ImpactRule& rule, uint64_t kindType) {
    rate->impactCount += 1;
    const GameTime now = Now();
    // With a limit of 3 and a window of 2 s, hits at 0.5, 1.0 and 1.5 s after a reset bring the
    // count to 1, 2 and 3 and get the default type. A fourth at 1.6 s makes it 4, gets the kind's
    // type and restarts both count and window. Both tests are strict, so a hit exactly at the
    // limit or at the window's end still gets the default type.
    if (rate->impactCount > rule.limit || now - rate->impactStamp > SecondsToClockTicks(rule.window)) {
        rate->impactCount = 0;
        rate->impactStamp = now;
        return kindType;
    }
    return rule.defaultType;
}

bool IsDecisive(WorldEntity* owner, const ImpactHitRecord* hit) {
    float amount = hit->amount;
    const CharacterHooks& hooks = GetCharacterHooks();
    // For a character with this hook, the first float the hook writes replaces the recorded
    // amount, and a hook that returns false makes the hit not decisive.
    if (CastCharacterByHook(owner) != nullptr && hooks.processHitEvent != nullptr) {
        float scratch[32] = {};
        if (!hooks.processHitEvent(owner, hit->event, scratch)) return false;
        amount = scratch[0];
    }
    const int32_t points = VitalsComponent::GetPoints(&owner->vitals);
    // With 30 points left an amount of 30 is enough; an owner already at 0 gives false whatever
    // the amount.
    return points > 0 && amount >= static_cast<float>(points);
}

BodyPart* StruckPart(const WorldEntity* owner, const ImpactEntry& entry) {
    if (entry.partKey != 0) {
        const PartRef ref{entry.partKey};
        if (BodyPart* part = PartRef::Get(&ref)) return part;
    }
    const BodyPartList* list = owner->physicsParts;
    if (list == nullptr || entry.partName == 0) return nullptr;
    const int32_t index = BodyPartList::FindByName(list, entry.partName, 0);
    return index >= 0 ? &list->parts[index] : nullptr;
}

void SpawnAttachedEffect(WorldEntity* owner, const ImpactEntry& entry, const BodyPart* part, uint64_t type,
                         const Vec4& direction) {
    const Transform placement{entry.position, Quat::FromForward(direction)};
    EffectEntity* effect = EffectEntity::Spawn(type, owner->GetHandle(), 0, placement);
    if (effect == nullptr) return;
    Count(&g_counts.placed);
    if (effect->acceptsDirection == 0) return;
    // Puts the impact point into the part's own frame: for an unrotated part at (1, 0, 0), an
    // impact at (1, 0.2, 0) gives the offset (0, 0.2, 0).
    const Vec4 local = Transform::InverseRotate(&part->transform, entry.position - part->transform.position);
    EffectEntity::SetParameter(effect, kImpactOffsetKey, TypedValue::MakeVector(local));
}

// How far into the part a wound runs along u: the part's own size (its body's bounding radius),
// or the shape's size for the box-like kinds; the default for a part without a body.
Vec4 WoundDepth(const BodyPart* part, const Vec4& u) {
    const PhysicsBody* body = part->physics;
    if (body == nullptr) return u * kDefaultThickness;
    const uint32_t kind = PhysicsBody::GetKind(body);
    // Each axis is scaled by itself: extents (0.4, 0.2, 1.0) with u = (0, 0, 1) give (0, 0, 0.5).
    if (kind == kBoxShapeKinds[0] || kind == kBoxShapeKinds[1]) {
        const Vec4 t{body->extents.x * kShapeThicknessScale.x, body->extents.y * kShapeThicknessScale.y,
                     body->extents.z * kShapeThicknessScale.z, 0.0f};
        return Vec4{u.x * t.x, u.y * t.y, u.z * t.z, 0.0f};
    }
    return u * (body->sphereRadius > 0.0f ? body->sphereRadius : kDefaultThickness);
}

void SubmitWoundRequests(WorldEntity* owner, const ImpactHitRecord* hit, const ImpactEntry& entry,
                         const BodyPart* part, const ImpactSourceDefinition* def, bool decisive,
                         ImpactRateRecord* rate) {
    const Vec4 c = entry.position;
    // For kind 5 the direction comes from the entry itself, as c - d is then firstDirection again;
    // other kinds run from the hit's origin to the impact.
    const Vec4 d = hit->kind == kPierceHitKind ? c - entry.firstDirection : hit->origin.position;
    const Vec4 u = Normalised(c - d, kDefaultWoundDirection);
    // A distance of 2 gives 2 * 0.05 = 0.1; below 0.4 the result is held at 0.02 and above 4 at
    // 0.2.
    const float h = std::clamp(Distance3(c, d) * kBandScale, kBandMin, kBandMax);
    const Vec4 inward = WoundDepth(part, u);
    const uint32_t severity = !owner->IsOutOfAction() ? 128u : decisive ? 256u : 64u;
    const uint32_t depth = (hit->flags & ImpactHitRecord::kWoundDepthFlag) != 0 ? 8u : 4u;
    if ((owner->stateFlags & kWoundableStateFlag) != 0) rate->woundMark = 1;

    EffectSystem* system = EffectSystem::Get();
    EffectRequest inner{};
    inner.kind = kInnerWoundRequest;
    // Both inner points lie past the impact along u, the deeper one first: a depth of 0.1 puts
    // them 0.35 and 0.05 beyond it.
    inner.points[0] = c + inward * 3.5f;
    inner.points[1] = c + inward * 0.5f;
    inner.sourceKey = hit->sourceKey;
    inner.partName = entry.partName;
    inner.value = def->secondValue;
    inner.amount = hit->amount;
    inner.pointCount = hit->impactCount;
    inner.owner = owner->GetHandle();
    inner.flags = severity | depth;
    inner.recordFlags = kCreatedRecordFlag;
    EffectHandle innerHandle;
    // The inner request has to be submitted first, because the outer one links to the handle it
    // fills in.
    EffectSystem::SubmitRequest(system, &innerHandle, inner);
    Count(&g_counts.woundRequests);

    EffectRequest outer{};
    outer.kind = kOuterWoundRequest;
    outer.points[0] = c - u * h;
    outer.points[1] = c + u * h;
    outer.value = def->firstValue;
    outer.owner = owner->GetHandle();
    outer.link = innerHandle;
    outer.flags = severity | depth;
    EffectSystem::SubmitRequest(system, &rate->woundSlot, outer);
    Count(&g_counts.woundRequests);
}

// One ray from the hit's origin; an effect entity where it lands, or null.
WorldEntity* SpawnSecondaryEffect(const ImpactHitRecord* hit, uint64_t effectType) {
    const Vec4 start = hit->origin.position;
    const Vec4 direction = Normalised(Transform::Forward(&hit->origin), kDefaultWoundDirection);
    const Vec4 end = start + direction * kSecondaryReach;
    ProbeHit found{};
    // A ray that starts on a surface, at fraction 0, counts as landing nowhere; the negated
    // comparison turns away a NaN fraction too.
    if (!SpatialScene::CastNearest(start, end, kSecondaryRayFilter, nullptr, &found) ||
        !(found.fraction > 0.0f))
        return nullptr;
    if (ImpactDebugLines != 0) {
        const auto seconds = static_cast<float>(TimeToSeconds(kDebugLineTime));
        DebugDraw::DrawLine(DebugDrawStyle{0xff00ffff, seconds}, start, found.point);
        DebugDraw::DrawLine(DebugDrawStyle{0xff0000ff, seconds}, found.point, found.point + direction);
    }
    EffectEntity* effect = EffectEntity::Spawn(effectType, EntityHandle{}, 0,
                                               Transform{found.point, Quat::FromForward(direction)});
    if (effect != nullptr) Count(&g_counts.secondary);
    return effect;
}

std::string DescribeImpacts() {
    const ImpactCounts c = GetImpactCounts();
    return std::to_string(c.ruled) + " hits took effects (" + std::to_string(c.ownType) +
           " of their kind's own type), " + std::to_string(c.placed) + " effects placed on struck parts, " +
           std::to_string(c.woundRequests) + " wound requests, " + std::to_string(c.secondary) +
           " secondary effects";
}

const RunSummary::Registration kImpactSummary{"impacts", &DescribeImpacts};

}  // namespace

uint8_t ImpactDebugLines = 0;

uint64_t SpawnImpactEffects(WorldEntity* owner, const ImpactHitRecord* hit, bool suppress) {
    if (owner == nullptr || hit == nullptr) return 0;
    // This exit and the ones below it up to the lock come before the rate rule, so a hit they turn
    // away neither raises the owner's count nor restarts its window.
    if (IdleTooLong(owner) || hit->suppressed != 0) return 0;
    const uint64_t kindType = KindEffectType(hit);
    const auto* rule = static_cast<const ImpactRule*>(NameRegistry::Get(kImpactRuleName));
    const ImpactSourceDefinition* def = FindDefinition(hit);
    if (rule == nullptr || def == nullptr) return 0;
    if (def->noEffects != 0 || (owner->stateFlags & kNoEffectsStateFlag) != 0)
        return reinterpret_cast<uint64_t>(def);

    // Held until the function returns, because rate points into the shared table. std::mutex is
    // not recursive, so nothing called below, the character hook included, may call this function
    // or GetImpactRateRecord again on the same thread.
    const std::lock_guard guard(g_rateLock);
    ImpactRateRecord* rate = RateOf(owner);
    const uint64_t type = ApplyRateRule(rate, *rule, kindType);
    // The rate rule has already counted the hit here, but it gets no effects on parts, no wound
    // requests and no secondary effect.
    if (type == kNoImpactEffect) return type;
    Count(&g_counts.ruled);
    if (type == kindType) Count(&g_counts.ownType);

    // The record says how many entries it holds, but never more than it has room for.
    const int32_t count = std::clamp(hit->impactCount, 0, ImpactHitRecord::kMaxImpacts);
    // Worked out once for the whole hit, so the hook runs at most once however many entries there
    // are. The suppress argument skips only this step; the effects still follow.
    const bool decisive = !suppress && count > 0 && IsDecisive(owner, hit);
    for (int32_t i = 0; i < count; ++i) {
        const ImpactEntry& entry = hit->impacts[i];
        const Vec4 direction =
            Normalised(def->namedValues != nullptr ? entry.firstDirection : entry.secondDirection,
                       kDefaultWoundDirection);
        BodyPart* part = StruckPart(owner, entry);
        if (part != nullptr && type != 0 && (IsNetworkedSession() || entry.partName == 0))
            SpawnAttachedEffect(owner, entry, part, type, direction);
        if (entry.partName == 0 || IsNetworkedSession() || part == nullptr) continue;
        SubmitWoundRequests(owner, hit, entry, part, def, decisive, rate);
    }

    const uint64_t secondary = ImpactSources::FindValue(def, kSecondaryEffectKey);
    if (def->namedValues == nullptr || secondary == 0) return static_cast<uint64_t>(count);
    // A ray that lands nowhere, or an effect that fails to spawn, falls back to returning the
    // entry count.
    if (WorldEntity* effect = SpawnSecondaryEffect(hit, secondary)) return reinterpret_cast<uint64_t>(effect);
    return static_cast<uint64_t>(count);
}

void ImpactHitRecord::FromEventMessage(ImpactHitRecord* out, const EventMessage* event) {
    *out = ImpactHitRecord{};
    out->firstSourceId = event->definitionId;
    out->amount = event->hit.amount;
    // The minimum is taken while the count is still unsigned, so a huge value cannot turn negative
    // in the cast; 20 points become 16.
    out->impactCount = static_cast<int32_t>(std::min<uint32_t>(event->hit.pointCount, kMaxImpacts));
    for (int32_t i = 0; i < out->impactCount; ++i) {
        const HitPoint& point = event->hit.points[i];
        // The point's normal becomes the second direction. Points past partCount get part name 0,
        // which rules out wound requests for them.
        out->impacts[i] =
            ImpactEntry{point.position, point.direction, point.normal, point.part.value,
                        i < static_cast<int32_t>(event->hit.partCount) ? event->hit.partNames[i] : 0};
    }
    out->origin = event->instigator.transform;
    out->kind = event->kind;
    out->sourceKey = event->hitCategory;
    out->flags = event->flags;
    // Only the pointer is kept, so the event must outlive the use of the record: IsDecisive hands
    // it to the character hook.
    out->event = event;
}

ImpactCounts GetImpactCounts() {
    return ImpactCounts{g_counts.ruled.load(std::memory_order_relaxed),
                        g_counts.ownType.load(std::memory_order_relaxed),
                        g_counts.placed.load(std::memory_order_relaxed),
                        g_counts.woundRequests.load(std::memory_order_relaxed),
                        g_counts.secondary.load(std::memory_order_relaxed)};
}

void ResetImpactCounts() {
    for (std::atomic<uint64_t>* counter :
         {&g_counts.ruled, &g_counts.ownType, &g_counts.placed, &g_counts.woundRequests, &g_counts.secondary})
        counter->store(0, std::memory_order_relaxed);
}

ImpactRateRecord GetImpactRateRecord(const WorldEntity* owner) {
    const std::lock_guard guard(g_rateLock);
    const EntityHandle handle = owner->GetHandle();
    for (const RateSlot& slot : g_rates)
        if (slot.owner == handle) return slot.record;
    return ImpactRateRecord{};
}

void ResetImpactRateRecords() {
    const std::lock_guard guard(g_rateLock);
    // Wound handles and marks go along with the counts, so each owner's next hit starts from a
    // zero record.
    for (RateSlot& slot : g_rates) slot = RateSlot{};
}
