/*
 * Implements a prop that breaks once, leaving debris and an effect, on top of a base class that
 * carries a damage record. SpawnInit reads the definitions and arms the prop; HandleMessage turns
 * a networked break, a player's event or a direct break message into a call of BreakApart. That
 * call disarms the prop first, then spawns debris, reports a player's break, requests removal,
 * starts the effect and throws the pieces outward. Atomic counters shared by all breakables record
 * the outcomes.
 */
#include "entities/types/breakable_entity.h"

#include <atomic>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/platform/stats_service.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/events/spawn_from_definition.h"

ClassDescriptor DamageParentEntity::descriptor{};
ClassDescriptor BreakableEntity::descriptor{};

namespace {

// The two registrations run in the order they stand in, so the parent type is registered before
// the type that names it as its base.
const bool kParentRegistered = RegisterClass<DamageParentEntity>(DamageParentEntity::kTypeHash,
                                                                 kEntityBaseType, 0x10000, AbstractFactory);
const bool kBreakableRegistered = RegisterClass<BreakableEntity>(
    BreakableEntity::kTypeHash, DamageParentEntity::kTypeHash, 0x10000, ClassFactoryOf<BreakableEntity>);

constexpr int32_t kStatsServiceId = 9;
// Below this length a direction is not normalised, which avoids dividing by zero or by a tiny
// number.
constexpr float kNormalisingThreshold = 1.0e-4f;
const Vec4 kDefaultDirection{0.0f, 1.0f, 0.0f, 0.0f};

std::atomic<int32_t> g_breaks{0};
std::atomic<int32_t> g_debris{0};
std::atomic<int32_t> g_effects{0};
std::atomic<int32_t> g_reported{0};
// Counts dropped networked breaks; a repeated break of a prop already broken is not counted here.
std::atomic<int32_t> g_ignored{0};

}  // namespace

// A base constructor's body runs before the derived one, so a BreakableEntity ends up with its own
// type record, not this one.
DamageParentEntity::DamageParentEntity() {
    typeRecord = ClassRecord<DamageParentEntity>();
    EntityDamageRecord::Construct(&damage);
}

// The damage member is still alive in the destructor's body, so it can be released here before
// members are destroyed.
DamageParentEntity::~DamageParentEntity() {
    Entity::ReleaseDamage(this);
}

void DamageParentEntity::HandleMessage(NamedMessage* message) {
    // Sees just what reaches this class: messages that BreakableEntity handles or drops itself are
    // not counted.
    ++messagesTaken;
    EntityBase::HandleMessage(message);
}

void DamageParentEntity::Step(LogicComponent* component) {
    EntityTicker::Step(component);
}

BreakableEntity::BreakableEntity() {
    typeRecord = ClassRecord<BreakableEntity>();
}

BreakableEntity* BreakableEntity::Cast(WorldEntity* entity) {
    return CheckedCast<BreakableEntity>(entity);
}

void BreakableEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    EntityBase::SpawnInit(out, params);
    // On a failed base spawn the result is left as the base wrote it and the prop is not armed.
    if (out->code >= 1) return;
    // A borrowed pointer, read again in BreakApart, so the record must stay valid until the prop
    // breaks.
    ownerDefinition = params != nullptr ? params->ownerRecord : nullptr;
    breakable = 1;
    breakKind = SpawnParameterSet::GetU64(params, kBreakKindKey, kDefaultBreakKind);
    debrisDefinition = SpawnParameterSet::GetU64(params, kDebrisKey, kDefaultDebris);
    // Kind and debris fall back to class defaults, while a missing effect parameter becomes zero.
    effectDefinition = SpawnParameterSet::GetU64(params, kEffectKey, 0);
    const bool sessionMode =
        IsNetworkedSession() || SpawnParameterSet::GetBool(params, kSessionModeKey, false);
    // A networked session selects mode 8 whatever the parameter says; the parameter matters
    // outside one.
    EntityDamageRecord::SetMode(&damage, sessionMode ? 8 : 3);
    EntityDamageRecord::SetLimit(&damage, 8, 0.0f);
    Entity::AttachDamageRecord(this, &damage);
    if (SpawnParameterSet::GetInt(params, kTargetableKey, 0) != 0) team = 1;
    Entity::EnableDamage(this, true);
    flags2 |= 0x02;
    *out = SpawnResult{};
}

void BreakableEntity::HandleMessage(NamedMessage* message) {
    InstigatorSnapshot snapshot;
    switch (message->id) {
        case kNetworkedBreak: {
            // Without a session, or without the transform, the message cannot be honoured: it is
            // reported and dropped rather than ending the program.
            if (!IsNetworkedSession() || message->argCount < 1) {
                ++g_ignored;
                LogToChannel(1, "breakable %d: a networked break without a session or a place is ignored",
                             id);
                return;
            }
            Vec4 at;
            EventArg::GetVector(message->Arg(0), &at, transform.position);
            // The prop is moved before it breaks because BreakApart takes the place of the debris
            // and the effect from the transform. The rotation is kept.
            transform.position = at;
            if (message->argCount >= 2) {
                // The snapshot is optional: without a second argument, or with one that holds no
                // record, the default one is used.
                if (const auto* given = static_cast<const InstigatorSnapshot*>(message->Arg(1).GetRecord()))
                    snapshot = *given;
            }
            BreakApart(message->sender.ResolveAndTouch(), snapshot);
            return;
        }
        case kEventMessageId: {
            // Once broken, event messages go to the parent class. Before that they are consumed
            // here, so an event without a player as its source has no effect and is not passed on.
            if (breakable == 0) {
                DamageParentEntity::HandleMessage(message);
                return;
            }
            const EventMessage* record = GetFirstListItem(message);
            WorldEntity* source = record != nullptr ? record->source.Resolve() : nullptr;
            if (source == nullptr || !IsEntityOfType(source, kPlayerType)) return;
            // The first lookup serves the test; the touching one is made just for a source that
            // has been accepted.
            WorldEntity* instigator = record->source.ResolveAndTouch();
            BreakApart(instigator, record->instigator);
            return;
        }
        case kQuery:
            // The answer does not depend on whether the prop has already broken.
            message->result = TypedValue::MakeBool(true);
            return;
        // Both arguments are optional. Without the first there is no instigator, so the break
        // happens but is not reported as a player's.
        case kBreak: {
            WorldEntity* instigator = nullptr;
            if (message->argCount >= 1) {
                EntityHandle handle;
                EventArg::GetHandle(message->Arg(0), &handle);
                instigator = handle.ResolveAndTouch();
            }
            if (message->argCount >= 2) {
                if (const auto* given = static_cast<const InstigatorSnapshot*>(message->Arg(1).GetRecord()))
                    snapshot = *given;
            }
            BreakApart(instigator, snapshot);
            return;
        }
        default:
            DamageParentEntity::HandleMessage(message);
    }
}

// Scatters the point to either side in x and z but upward in y. Draws of 0.75, 0.5 and 0.25 give
// offsets of -0.25, 0.5 and 0.25 times kScatter in x, y and z: the first draw serves z and the
// third x.
Transform BreakableEntity::EffectTransform(const Vec4& point) const {
    const float r1 = RandomFloat01();
    const float r2 = RandomFloat01();
    const float r3 = RandomFloat01();
    const Vec4 offset{(r3 - 0.5f) * kScatter, r2 * kScatter, (r1 - 0.5f) * kScatter, 0.0f};
    return Transform{point + offset, Quat{}};
}

void BreakableEntity::BreakApart(WorldEntity* instigator, const InstigatorSnapshot& snapshot) {
    // A second break message before the removal would break it again: twice the debris, the
    // effect and the statistic. It breaks once.
    if (breakable == 0) return;
    // Cleared before any spawning or posting, so a break that arrives during the work below stops
    // at the guard.
    breakable = 0;
    ++g_breaks;
    // The key is read from the first eight bytes of the owner record. A null owner or a zero key
    // leaves no definition, which skips the debris but not the report, the removal or the effect.
    const uint64_t owner = ownerDefinition != nullptr ? *static_cast<const uint64_t*>(ownerDefinition) : 0;
    auto* definition = owner != 0 ? static_cast<BreakDefinition*>(NameRegistry::Get(owner)) : nullptr;
    if (definition != nullptr) {
        if (debrisDefinition != 0) {
            SpawnParams params;
            SpawnParams::ConstructAt(&params, kPropEntityType, nullptr, transform);
            SpawnParams::Init(&params);
            params.definitionId = debrisDefinition;
            params.spawnVariant = definition->variant;
            if (WorldEntity* made = SpawnEntity(&params)) {
                debris = made->GetHandle();
                ++g_debris;
            }
        }
        // Set on the looked-up definition rather than on this prop, whether or not debris was
        // spawned.
        definition->flags |= 4;
    }
    if (instigator != nullptr && GetEntityTypeHash(instigator) == kPlayerType) {
        TypedValue id = TypedValue::MakeKey(scriptId);
        EventQueue::PostNamed(GetGlobalMessageQueue(), kBrokenEvent, id);
        // The event is posted and counted even when no statistics service is found.
        if (auto* stats = ServiceLocator::GetAs<StatsService>(kStatsServiceId))
            StatsService::Notify(stats, 1, kBrokenEvent, 0);
        ++g_reported;
    }
    // The steps below still read this object's members, so the request must not destroy it on the
    // spot.
    Entity::RequestRemoval(this);

    // One scattered point serves both as the effect's place and as the centre the pieces fly from,
    // so it is drawn once and kept.
    const Transform at = EffectTransform(transform.position);
    SpawnFromDefinitionRequest request{};
    request.definitionId = effectDefinition;
    request.mode = 2;
    request.transform = at;
    request.source = GetHandle();
    request.instigator = EntityHandle::FromEntity(instigator);
    request.instigatorSnapshot = snapshot;
    EntityHandle made;
    int32_t status = 0;
    SpawnFromDefinition(&made, &request, &status, nullptr);
    // The effect is remembered and counted just when the spawn gave a live entity.
    if (made.IsLive()) {
        effect = made;
        ++g_effects;
    }
    // No debris, or debris without physics parts, ends the work here with the effect already
    // started.
    WorldEntity* pieces = debris.Resolve();
    if (pieces == nullptr || pieces->physicsParts == nullptr) return;
    for (int32_t i = 0; i < pieces->physicsParts->count; ++i) {
        BodyPart* part = &pieces->physicsParts->parts[i];
        Vec4 direction = part->transform.position - at.position;
        const float length = Length3(direction);
        // An offset of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A piece lying on the
        // centre goes straight up.
        direction = length > kNormalisingThreshold ? direction * (1.0f / length) : kDefaultDirection;
        const Vec4 spin{(RandomFloat01() - 0.5f) * kSpinScale, (RandomFloat01() - 0.5f) * kSpinScale,
                        (RandomFloat01() - 0.5f) * kSpinScale, 0.0f};
        // The push adds the same speed to each piece whatever its distance, on top of the velocity
        // it already has; the spin is passed without the old one.
        BodyPart::SetVelocities(part, part->velocity + direction * kImpulse, spin);
    }
}

// Filled by position, so the order must follow the fields of BreakCounts. The loads are separate
// and do not form one snapshot.
BreakCounts GetBreakCounts() {
    return {g_breaks.load(), g_debris.load(), g_effects.load(), g_reported.load(), g_ignored.load()};
}

void ResetBreakCounts() {
    g_breaks = 0;
    g_debris = 0;
    g_effects = 0;
    g_reported = 0;
    g_ignored = 0;
}
