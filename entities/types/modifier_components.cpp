/*
 * Turns event messages that reach an entity into pushes on physics bodies. The message handler
 * first scales the event's strength by its kind, in the sender's record; a clone of that record,
 * scaled once more by the global switches, then drives the pushes. A blast pushes once for each
 * usable hit point and weakens with distance from its origin, while a character event is gathered
 * by body and pushes each body once. The base component files its owner in the owner registry at
 * spawn, takes it out on removal and reports whether that owner can act.
 */
#include "entities/types/modifier_components.h"

#include <algorithm>
#include <cmath>

#include "engine/memory/zone_scope.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/entity_component.h"
#include "engine/world/entity_state.h"
#include "engine/world/owner_registry.h"
#include "engine/world/world.h"
#include "entities/events/blast_event_message.h"

// At 0 the clone in OnEvent gets a strength of 0 and ApplyImpulses returns at once. The strength
// written into the sender's record is not affected.
uint8_t ImpulsesEnabled = 1;
float BlastImpulseScale = 1.0f;
float CharacterImpulseScale = 1.0f;

namespace {

// Tags an owner carries while the group reports it as out of action.
constexpr uint64_t kOutOfActionTags[] = {0x1a3285dd7b068426, 0xc14646a9a824a345};
// Status bits a body needs for a blast to push its points (either) and for the item mode.
constexpr uint32_t kPushableBits = 0xc0000;
// Bit 19 is also one of the two bits in kPushableBits (0xc0000 is bits 18 and 19), so a body that
// qualifies for the item mode passes the push test as well.
constexpr uint32_t kItemModeBit = 1u << 19;
constexpr uint32_t kItemModeExcludedBit = 1u << 20;
// Tested against the body's flags2, unlike the two bits above, which are tested against its
// status.
constexpr uint32_t kItemModeExcludedFlag = 1u << 16;
constexpr uint32_t kItemModeKinds[] = {3, 17, 18, 25, 27, 30, 31, 37, 38};
// What every impact of the group hands along as its constant record.
constexpr int32_t kImpactConstants[] = {1};

bool IsItemModeKind(uint32_t kind) {
    return std::find(std::begin(kItemModeKinds), std::end(kItemModeKinds), kind) != std::end(kItemModeKinds);
}

// Linear fall-off between the radii. Radii that leave no band between them (the outer not
// above the inner) push in full within the inner radius and not at all beyond it.
float BlastStrength(float strength, float distance, float inner, float outer) {
    if (distance <= inner) return strength;
    if (outer <= inner) return 0.0f;
    // The test above has ruled out a zero or negative divisor. With strength 10, inner 2 and outer
    // 6, a distance of 3 gives 10 * 3 / 4 = 7.5, and a distance of 8 is held at 0.
    return strength * std::max(0.0f, outer - distance) / (outer - inner);
}

// The parameters come by value, so what one point writes into them does not reach the next. A
// point without a body, or whose body has neither pushable bit, is skipped; one beyond both radii
// is not, and goes on with a strength of 0.
void PushPoint(const AmountScaleComponent* component, const EventMessage* record,
               const BlastEventMessage* blast, int32_t index, ImpactParameters r) {
    const HitPoint& point = record->hit.points[index];
    PhysicsBody* body = PartRef::GetBody(&point.part);
    if (body == nullptr || (body->status & kPushableBits) == 0) return;
    const float distance = Distance3(point.position, blast->origin);
    const float reach = std::max(0.0f, blast->outerRadius - distance);
    const float amount = BlastStrength(record->strength, distance, blast->innerRadius, blast->outerRadius);
    // A negative mode means the item mode does not apply and the reach follows the distance. A
    // mode of 0 drops the point, and a positive one replaces the reach by kFixedReach.
    const int32_t mode = component->ItemMode(record, index);
    if (mode == 0) return;
    r.position = point.position;
    r.direction = point.direction;
    r.strength = amount * AmountScaleComponent::kImpulseFactor;
    r.vector = {r.strength, mode > 0 ? AmountScaleComponent::kFixedReach : reach, 0.0f, r.vector.w};
    // A body without a physics object gets no impulse, yet the impact is still applied to it and
    // its part is still notified.
    if (PhysicsObject* object = body->object) {
        PhysicsObject::SetInstigator(object, r.team, r.value);
        PhysicsObject::ApplyImpulse(object, r.position, r.direction, r.strength);
    }
    PhysicsBody::ApplyImpact(body, r.strength, r, 0, AmountScaleComponent::kPointImpactTag, -1,
                             kImpactConstants);
    PartRef::Notify(&point.part, r);
}

// The points of one event that hit the same body, held as an axis-aligned box so that one push can
// stand for all of them. Part and direction are those of the first point; later points only widen
// the box and raise the count.
struct PointGroup {
    PhysicsBody* body;
    PartRef part;  // a part of the body, to notify it through
    Vec4 direction;
    Vec4 low;
    Vec4 high;
    int32_t count;
};

// Fills the array from the front and returns how many groups are in use, 0 when no point names a
// body. The array needs room for kMaxHitPoints groups, because each point may hit a different
// body. Bodies are matched by id, not by pointer.
int32_t GroupPointsByBody(const EventMessage* record, PointGroup* groups) {
    int32_t groupCount = 0;
    const uint32_t points = std::min(record->hit.pointCount, kMaxHitPoints);
    for (uint32_t i = 0; i < points; ++i) {
        const HitPoint& point = record->hit.points[i];
        PhysicsBody* body = PartRef::GetBody(&point.part);
        if (body == nullptr) continue;
        PointGroup* group = std::find_if(groups, groups + groupCount, [&](const PointGroup& g) {
            return PhysicsBody::GetId(g.body) == PhysicsBody::GetId(body);
        });
        // The search reached the end of the used groups, so this body is new. Both corners start
        // at the point, which leaves a body hit once with a box of no size; the count starts at 0
        // because it is raised below for old and new groups alike.
        if (group == groups + groupCount) {
            *group = {body, point.part, point.direction, point.position, point.position, 0};
            ++groupCount;
        }
        const Vec4& p = point.position;
        group->low = {std::min(group->low.x, p.x), std::min(group->low.y, p.y), std::min(group->low.z, p.z),
                      0.0f};
        group->high = {std::max(group->high.x, p.x), std::max(group->high.y, p.y),
                       std::max(group->high.z, p.z), 0.0f};
        ++group->count;
    }
    return groupCount;
}

// Three points on one body with a record strength of 2 push once with 6, at the middle of their
// box. The range is the record's base range plus half the box's diagonal, so widely spread points
// reach further.
void PushGroup(const EventMessage* record, const PointGroup& group, ImpactParameters r) {
    const Vec4 extent = group.high - group.low;
    r.position = group.low + extent * AmountScaleComponent::kCentringFactor;
    r.position.w = 1.0f;
    r.direction = group.direction;
    const float strength = static_cast<float>(group.count) * record->strength;
    r.strength = strength;
    r.vector = {strength, record->baseRange + AmountScaleComponent::kExtentFactor * Length3(extent),
                AmountScaleComponent::kGroupedValue, r.vector.w};
    if (PhysicsObject* object = group.body->object) {
        PhysicsObject::SetInstigator(object, r.team, r.value);
        // Through OnEvent only character events come this far, as the remaining kinds are scaled
        // to 0 there. The flag matters to callers that use ApplyImpulses directly; without either
        // condition the object still learns its instigator but gets no impulse.
        if (record->kind == kEventKindCharacter || (record->flags2 & kEventApplyImpulse) != 0)
            PhysicsObject::ApplyImpulseAt(object, r.position, r.direction, strength);
    }
    PhysicsBody::ApplyImpact(group.body, strength, r, 0, AmountScaleComponent::kGroupedImpactTag,
                             record->kind, kImpactConstants);
    PartRef::Notify(&group.part, r);
}

}  // namespace

// ---- owner registration ----

void OwnerRegistrationComponent::SpawnInit(SpawnResult* out, WorldEntity* owner,
                                           const SpawnParameterSet* params) {
    // RemoveFromOwner goes by this flag alone, so it must be set exactly when the owner was added
    // to the registry.
    flag = 0;
    if (SpawnParameterSet::GetBool(params, kRegisterOwnerKey, false)) {
        OwnerRegistry::Add(EntityHandle::FromEntity(owner));
        flag = 1;
    }
    *out = SpawnResult{};
}

void OwnerRegistrationComponent::RemoveFromOwner(WorldEntity* owner) {
    if (flag == 0) return;
    OwnerRegistry::Remove(EntityHandle::FromEntity(owner));
    flag = 0;
}

// A message of another kind is answered with its own id. OnEvent is virtual, so for an amount
// scale this call ends in the impulse code, which starts from default parameters because none are
// handed on.
uint64_t OwnerRegistrationComponent::HandleMessage(WorldEntity* sender, NamedMessage* message) {
    if (message->id != kEventMessageId && message->id != kSecondEventMessageId) return message->id;
    return OnEvent(sender, GetFirstListItem(message), nullptr);
}

uint64_t* OwnerRegistrationComponent::GetCategory(uint64_t* out) const {
    *out = kModifierCategory;
    return out;
}

// The same answer GetOwnerStatus gives for an owner that may act, but without looking at the
// owner.
uint64_t OwnerRegistrationComponent::GetDefaultStatus(const WorldEntity* /*owner*/,
                                                      ModifierStatus* out) const {
    *out = {0, 100.0f, 0, kModifierCategory};
    return kModifierCategory;
}

uint64_t OwnerRegistrationComponent::GetOwnerStatus(const WorldEntity* owner, ModifierStatus* out) const {
    const bool mayAct = owner != nullptr && !owner->IsOutOfAction() &&
                        std::none_of(std::begin(kOutOfActionTags), std::end(kOutOfActionTags),
                                     [&](uint64_t tag) { return HasTag(owner, tag); });
    if (mayAct) {
        *out = {0, kStatusValue, 0, kModifierCategory};
        return kModifierCategory;
    }
    const auto* component =
        owner != nullptr ? static_cast<const EntityComponent*>(owner->mainComponent) : nullptr;
    // A missing owner, or one without a main component, reports a value of 0.
    const float value =
        component != nullptr ? static_cast<float>(EntityComponent::GetStatusValue(component)) : 0.0f;
    *out = {1, value, 0, kOwnerOutOfActionCategory};
    return kOwnerOutOfActionCategory;
}

// ---- amount scale ----

void AmountScaleComponent::SpawnInit(SpawnResult* out, WorldEntity* owner, const SpawnParameterSet* params) {
    OwnerRegistrationComponent::SpawnInit(out, owner, params);
    // Each read offers the field's present value as its default, so a parameter the spawn leaves
    // out changes nothing.
    kind0Scale = SpawnParameterSet::GetFloat(params, kKind0ScaleKey, kind0Scale);
    kind2Scale = SpawnParameterSet::GetFloat(params, kKind2ScaleKey, kind2Scale);
    kind1Scale = SpawnParameterSet::GetFloat(params, kKind1ScaleKey, kind1Scale);
    overrideValue = SpawnParameterSet::GetFloat(params, kOverrideKey, overrideValue);
    // A scale left at the constructor's -1.0 follows the kind-0 scale.
    if (kind2Scale == -1.0f) kind2Scale = kind0Scale;
    // A spawn that passes exactly -1.0 is treated like one that passes nothing. With a kind-0
    // scale of 0.5 and neither other scale given, all three end at 0.5.
    if (kind1Scale == -1.0f) kind1Scale = kind0Scale;
    *out = SpawnResult{};
}

uint64_t AmountScaleComponent::HandleMessage(WorldEntity* sender, NamedMessage* message) {
    if (message->id == kEventMessageId) {
        if (EventMessage* record = GetFirstListItem(message)) {
            const float scale = record->kind == kEventKindBlast      ? kind2Scale
                                : record->kind == kEventKindExternal ? kind1Scale
                                                                     : kind0Scale;
            record->strength *= scale;
            // The factor is replaced, not multiplied, so a value set earlier is lost.
            record->strengthFactor = overrideValue;
        }
    } else if (message->id == kSetAmountScalesMessage && message->argCount >= 1) {
        kind0Scale = message->Arg(0).GetFloat();
        // With one argument both scales take it. The kind-1 scale keeps its value, even where it
        // was copied from the kind-0 scale at spawn.
        kind2Scale = message->argCount >= 2 ? message->Arg(1).GetFloat() : kind0Scale;
    }
    // This must follow the scaling, since the base hands the same record to OnEvent. A blast of 10
    // with a kind-2 scale of 0.5 and a BlastImpulseScale of 2 enters the fall-off with 10 * 0.5 *
    // 2 = 10.
    return OwnerRegistrationComponent::HandleMessage(sender, message);
}

uint64_t AmountScaleComponent::OnEvent(WorldEntity* /*sender*/, OwnedRecord* record,
                                       const ImpactParameters* params) {
    // A null record and a record of another type both end here, before the zone is opened.
    const auto* handed = dynamic_cast<const EventMessage*>(record);
    if (handed == nullptr) return 0;
    ZoneRecord zone = {"event impulses", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 0, &zone);
    // The copy lives only for this call; the handed record stays as the sender made it.
    if (EventMessage* copy = handed->Clone()) {
        const bool blast = copy->kind == kEventKindBlast;
        const float scale = ImpulsesEnabled == 0                ? 0.0f
                            : blast                             ? BlastImpulseScale
                            : copy->kind == kEventKindCharacter ? CharacterImpulseScale
                                                                : 0.0f;
        copy->strength *= scale;
        ApplyImpulses(copy, params);
        copy->Release();
    }
    ZoneScope::End(&scope);
    return 0;
}

int32_t AmountScaleComponent::ItemMode(const OwnedRecord* record, int32_t point) const {
    const auto* event = dynamic_cast<const EventMessage*>(record);
    if (impulseMode == 0 || event == nullptr || event->kind != kEventKindBlast) return -1;
    // The bound is kMaxHitPoints, not the event's pointCount; ApplyImpulses already keeps its loop
    // to the points in use.
    if (point < 0 || point >= static_cast<int32_t>(kMaxHitPoints)) return -1;
    const HitPoint& hit = event->hit.points[point];
    const PhysicsBody* body = PartRef::GetBody(&hit.part);
    if (body == nullptr || (body->status & kItemModeBit) == 0 || (body->status & kItemModeExcludedBit) != 0 ||
        (body->flags2 & kItemModeExcludedFlag) != 0 || !IsItemModeKind(PhysicsBody::GetKind(body)))
        return -1;
    // Adding a half before cutting the fraction rounds to the nearest whole number: 1.4 gives 1
    // and 1.5 gives 2. A value from 0 up to just under 0.5 gives 0, which makes PushPoint drop the
    // point.
    return static_cast<int32_t>(std::trunc(hit.value + kRoundingOffset));
}

void AmountScaleComponent::ApplyImpulses(const EventMessage* record, const ImpactParameters* params) const {
    if (record == nullptr || record->strength <= 0.0f) return;
    ImpactParameters r = params != nullptr ? *params : ImpactParameters{};
    // When the source no longer resolves, team and value stay as the caller handed them.
    if (WorldEntity* source = record->source.ResolveAndTouch()) {
        r.team = source->team;
        r.value = Impact::GetSourceValue();
    }
    if (record->kind == kEventKindBlast) {
        // A record that says blast but carries no blast data has no origin to push from.
        const auto* blast = dynamic_cast<const BlastEventMessage*>(record);
        if (blast == nullptr) return;
        r.flags |= ImpactParameters::kPerPointFlag;
        const int32_t points = static_cast<int32_t>(std::min(record->hit.pointCount, kMaxHitPoints));
        for (int32_t i = 0; i < points; ++i) PushPoint(this, record, blast, i, r);
        return;
    }
    r.flags |= ImpactParameters::kGroupedFlag;
    PointGroup groups[kMaxHitPoints];
    const int32_t groupCount = GroupPointsByBody(record, groups);
    for (int32_t i = 0; i < groupCount; ++i) PushGroup(record, groups[i], r);
}
