/*
 * Turns the first event message that reaches a prop into one break, and keeps the counters shared
 * by the props, detached parts and watchers. HandleMessage takes the instigator from the message
 * and calls Break, which hands over to SpawnImpactEffect; that spawns the effect and then sends
 * the player's character a strength worked out by EffectIntensity. SpawnInit builds the targetable
 * record once the base has accepted the spawn, and the destructor gives it back. CountFragile
 * raises the atomic counters, and the run summary reads them through GetFragileCounts.
 */
#include "entities/types/fragile_prop.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "engine/bodies/entity_parts.h"
#include "engine/bodies/model_mask.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/spatial/entity_damage_record.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/base/component_base.h"
#include "entities/events/spawn_from_definition.h"

ClassDescriptor FragileProp::descriptor{};

namespace {

const bool kRegistered =
    RegisterClass<FragileProp>(FragileProp::kTypeHash, kPropEntityType, 0x10000, ClassFactoryOf<FragileProp>);

// One counter per field of FragileCounts, in its order.
struct AtomicFragileCounts {
    std::atomic<int32_t> props, broken, effects, intensities, partsSpawned, partsLaunched, partsHit,
        partsExpired, watchers, watchersDone, watchersFired;
};
// Static storage starts the counters at zero, and atomics let several threads count without a
// lock.
AtomicFragileCounts g_counts;

std::string DescribeFragile() {
    const FragileCounts c = GetFragileCounts();
    return std::to_string(c.props) + " props, " + std::to_string(c.broken) + " broken, " +
           std::to_string(c.effects) + " impact effects, " + std::to_string(c.intensities) +
           " intensity messages; detached parts: " + std::to_string(c.partsSpawned) + " spawned (" +
           std::to_string(c.partsLaunched) + " launched), " + std::to_string(c.partsHit) + " hit, " +
           std::to_string(c.partsExpired) + " expired; watchers: " + std::to_string(c.watchers) +
           " spawned, " + std::to_string(c.watchersDone) + " finished, " + std::to_string(c.watchersFired) +
           " fired";
}

const RunSummary::Registration kFragileSummary{"fragile props", &DescribeFragile};

// The prop's one component: its frame work and the engine's step.
class FragilePropComponent : public ComponentBase {};

}  // namespace

FragileCounts GetFragileCounts() {
    const AtomicFragileCounts& a = g_counts;
    // The fields are filled by position, so this order must match FragileCounts. Each counter is
    // loaded on its own, so a count made during the call may show in one field and not in another.
    return {a.props.load(),        a.broken.load(),        a.effects.load(),      a.intensities.load(),
            a.partsSpawned.load(), a.partsLaunched.load(), a.partsHit.load(),     a.partsExpired.load(),
            a.watchers.load(),     a.watchersDone.load(),  a.watchersFired.load()};
}

void ResetFragileCounts() {
    for (std::atomic<int32_t>* count :
         {&g_counts.props, &g_counts.broken, &g_counts.effects, &g_counts.intensities, &g_counts.partsSpawned,
          &g_counts.partsLaunched, &g_counts.partsHit, &g_counts.partsExpired, &g_counts.watchers,
          &g_counts.watchersDone, &g_counts.watchersFired})
        *count = 0;
}

void CountFragile(FragileCount which) {
    std::atomic<int32_t>* counts[] = {&g_counts.props,        &g_counts.broken,       &g_counts.effects,
                                      &g_counts.intensities,  &g_counts.partsSpawned, &g_counts.partsLaunched,
                                      &g_counts.partsHit,     &g_counts.partsExpired, &g_counts.watchers,
                                      &g_counts.watchersDone, &g_counts.watchersFired};
    // The enum value is the index into the table above, so a new counter needs the same place in
    // both. Relaxed order is enough because no other data is published through a counter.
    counts[static_cast<int32_t>(which)]->fetch_add(1, std::memory_order_relaxed);
}

namespace FragileParts {

TargetableRecord* MakeTargetable(WorldEntity* entity, const SpawnParameterSet* params) {
    auto* record = static_cast<TargetableRecord*>(MemAlloc(sizeof(TargetableRecord)));
    // SpawnInit stores this null and carries on, so a prop can live without a targetable record.
    if (record == nullptr) return nullptr;
    TargetableRecord::Construct(record);
    record->owner = entity->GetHandle();
    Entity::AttachTargetable(entity, record);
    if (const WorldEntity* player = GetPlayerCharacter()) PlayerTargets::Add(player, record);
    TargetableRecord::Entry entry{};
    // The entry falls back to 255. The cast keeps the low eight bits, so a parameter of 256 would
    // be stored as 0.
    entry.value = static_cast<uint8_t>(SpawnParameterSet::GetInt(params, FragileProp::kTargetEntryKey, 255));
    TargetableRecord::SetEntry(record, 0, entry);
    return record;
}

void ReleaseTargetable(WorldEntity* entity, TargetableRecord* record) {
    if (record == nullptr) return;
    // The entity gives up the record before its memory is freed. The size passed to MemFree must
    // be the one MakeTargetable allocated.
    Entity::ReleaseTargetable(entity);
    MemFree(record, sizeof(TargetableRecord));
}

Vec4 ReferencePoint(const WorldEntity* entity, const Vec4& offset, float scale, float lane) {
    Vec4 point = entity->transform.position + Transform::Rotate(&entity->transform, offset) * scale;
    // The lane is written last because the vector sum also fills w. With position (2, 0, 3), no
    // rotation, offset (0, 0.5, 0) and scale 1, the point is (2, 0.5, 3).
    point.w = lane;
    return point;
}

}  // namespace FragileParts

// The curve is level at both ends, so the strength has no jump at the range. For distance 2.5 and
// range 10, g is 0.25 and the result is 1 - 2.5 * 0.0625 = 0.84375; at distance 5 it is 0.5.
float EffectIntensity(float distance, float range) {
    // A definition without a range reaches nothing beyond its own place.
    const float g = range > 0.0f ? std::clamp(distance / range, 0.0f, 1.0f) : (distance > 0.0f ? 1.0f : 0.0f);
    return std::clamp(1.0f - (kEffectFallOff - 2.0f * g) * g * g, 0.0f, 1.0f);
}

void SpawnImpactEffect(WorldEntity* entity, WorldEntity* instigator, uint64_t definition,
                       const InstigatorSnapshot& snapshot) {
    if (entity == nullptr) return;
    SpawnFromDefinitionRequest request{};
    request.definitionId = definition;
    request.mode = 2;
    request.transform = entity->transform;
    request.source = entity->GetHandle();
    request.instigator = EntityHandle::FromEntity(instigator);
    request.instigatorSnapshot = snapshot;
    EntityHandle made;
    int32_t status = 0;
    SpawnFromDefinition(&made, &request, &status, nullptr);
    if (made.IsLive()) CountFragile(FragileCount::Effects);

    WorldEntity* player = GetPlayerCharacter();
    const auto* record = static_cast<const SpawnDefinition*>(NameRegistry::Get(definition));
    // The effect has been requested by now; only the message is dropped when there is no player to
    // tell or no definition to take the range from.
    if (player == nullptr || record == nullptr) return;
    const float intensity =
        EffectIntensity(Length3(entity->transform.position - player->transform.position), record->range);
    TypedValue result;
    SendNamedMessage(&result, EntityHandle{}, kEffectIntensityMessage, player->GetHandle(),
                     TypedValue::MakeFloat(intensity));
    CountFragile(FragileCount::Intensities);
}

FragileProp::FragileProp() {
    typeRecord = ClassRecord<FragileProp>();
}

FragileProp::~FragileProp() {
    FragileParts::ReleaseTargetable(this, targetable);
    targetable = nullptr;
}

FragileProp* FragileProp::Cast(WorldEntity* entity) {
    return CheckedCast<FragileProp>(entity);
}

void FragileProp::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    PropEntity::SpawnInit(out, params);
    // On a code of 1 or more the base's result is left in out and targetable stays null, which the
    // destructor accepts.
    if (out->code >= 1) return;
    targetable = FragileParts::MakeTargetable(this, params);
    ModelComponent* model = Entity::GetModelComponent(this);
    ModelMask::SetMask4(model, -1, 0, -1);
    ModelMask::SetReferencePoint(
        model, FragileParts::ReferencePoint(this, kReferenceOffset, kScale, kReferenceLane));
    Entity::EnableDamage(this, true);
    CountFragile(FragileCount::Props);
    *out = SpawnResult{};
}

void FragileProp::HandleMessage(NamedMessage* message) {
    if (message->id != kEventMessageId) {
        PropEntity::HandleMessage(message);
        return;
    }
    const EventMessage* record = GetFirstListItem(message);
    // An event message without items still breaks the prop, with no instigator and an empty
    // snapshot. When there are several items, only the first is read.
    if (record == nullptr) {
        Break(nullptr, InstigatorSnapshot{});
        return;
    }
    Break(record->source.ResolveAndTouch(), record->instigator);
}

LogicComponent* FragileProp::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<FragilePropComponent>(argument);
}

void FragileProp::Break(WorldEntity* instigator, const InstigatorSnapshot& snapshot) {
    // Two events before the removal would shatter it twice: two effects, two messages.
    if (broken != 0) return;
    // The flag goes up before the effect and its message, so a call that comes back into Break
    // from either of them returns at the check.
    broken = 1;
    CountFragile(FragileCount::Broken);
    ModelMask::SetMask(Entity::GetModelComponent(this), -1, 0);
    // The effect takes its place and source handle from this prop, so it is spawned before the
    // removal is requested.
    SpawnImpactEffect(this, instigator, kBreakEffect, snapshot);
    Entity::RequestRemoval(this);
    Entity::MarkPlacementGone(this);
}

void* FragileProp::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}
