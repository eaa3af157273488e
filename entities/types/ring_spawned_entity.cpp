/*
 * Spawns short-lived entities and keeps their handles in a ring, so that they can be removed in
 * the order they were made. Spawn first makes room if the ring is full, then creates the entity,
 * sends it a message and records it; Drain walks the ring from the oldest handle and asks for each
 * removal. Activate sets up a new entity once its base class has accepted it. The counters are
 * shared by all rings and feed the run summary.
 */
#include "entities/types/ring_spawned_entity.h"

#include <atomic>
#include <initializer_list>
#include <new>
#include <string>

#include "engine/animation/graph_settings.h"
#include "engine/bodies/entity_parts.h"
#include "engine/bodies/model_mask.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/core/static_init.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/base/component_base.h"

ClassDescriptor RingSpawnedEntity::descriptor{};

namespace {

constexpr int32_t kWorldServiceId = 19;

// The engine parent is filed first, so the class finds it when the registry is built.
const bool kRegistered =
    (TransientEntity::Descriptor(),
     RegisterClass<RingSpawnedEntity>(RingSpawnedEntity::kTypeHash, TransientEntity::kTypeHash, 0x10000,
                                      ClassFactoryOf<RingSpawnedEntity>));

struct AtomicRingCounts {
    std::atomic<int32_t> spawned, failed, drains, removed;
};
AtomicRingCounts g_counts;

std::string DescribeRing() {
    const RingCounts c = GetRingCounts();
    return std::to_string(c.spawned) + " spawned, " + std::to_string(c.failed) + " failed, " +
           std::to_string(c.drains) + " drains, " + std::to_string(c.removed) + " removed";
}

const RunSummary::Registration kRingSummary{"ring-spawned entities", &DescribeRing};

// Asks the removal of the handle's entity, when it is still there.
void RemoveRecorded(const EntityHandle& handle) {
    // An entity that has already gone is skipped and not counted, so the removed count can stay
    // below the spawned count.
    WorldEntity* entity = handle.ResolveAndTouch();
    if (entity == nullptr) return;
    Entity::RequestRemoval(entity);
    ++g_counts.removed;
}

}  // namespace

RingCounts GetRingCounts() {
    // Each load is atomic but the four together are not, so a spawn on another thread may show in
    // one number and not yet in another.
    return {g_counts.spawned.load(), g_counts.failed.load(), g_counts.drains.load(), g_counts.removed.load()};
}

void ResetRingCounts() {
    for (std::atomic<int32_t>* count :
         {&g_counts.spawned, &g_counts.failed, &g_counts.drains, &g_counts.removed})
        *count = 0;
}

RingSpawnedEntity::RingSpawnedEntity() {
    typeRecord = ClassRecord<RingSpawnedEntity>();
}

uint64_t* RingSpawnedEntity::GetDefaultDefinition(uint64_t* out) const {
    *out = kDefinitionId;
    return out;
}

void RingSpawnedEntity::Activate(SpawnResult* out, const SpawnParameterSet* params) {
    TransientEntity::Activate(out, params);
    // A result code of 1 or more from the base ends the activation here, before the request, the
    // mask and the animation mode are set.
    if (out->code >= 1) return;
    ActivationRequest request;
    request.first = 1;
    request.limit = kActivationLowerBound;
    request.last = 1;
    RequestActivation(request);
    if (ModelComponent* model = Entity::GetModelComponent(this)) ModelMask::SetMask(model, -1, 0);
    // Clears bits 3, 4 and 7 and leaves the rest: 0xff becomes 0x67.
    flags &= static_cast<uint8_t>(~(0x08u | 0x10u | 0x80u));
    if (AnimationComponent* animation = Entity::GetAnimationComponent(this))
        AnimGraphSettings::SetMode(animation, kAnimationMode);
}

LogicComponent* RingSpawnedEntity::CreateLogicComponent(void* argument) {
    return ComponentBase::Create<ComponentBase>(argument);
}

void* RingSpawnedEntity::StaticLookup(void* argument) {
    return EntityStaticLookup(argument, &descriptor);
}

void RingSpawnedEntity::Refresh() {
    Entity::RefreshEngineState(this);
}

bool RingSpawnedEntity::IsRingSpawnRecord(const SpawnRecord* record) {
    return record != nullptr && record->typeKey == kTypeHash;
}

// The entries pointer refers to the ring's own array, so a ring must be constructed at its final
// address. A byte copy would go on using the first ring's handles.
void SpawnedEntityRing::Construct(SpawnedEntityRing* ring) {
    for (EntityHandle& handle : ring->handles) handle.Clear();
    ring->readIndex = 0;
    ring->writeIndex = 0;
    ring->count = 0;
    ring->entries = ring->handles;
    ring->capacity = kCapacity;
}

WorldEntity* SpawnedEntityRing::Spawn(SpawnedEntityRing* ring, const Transform& transform) {
    if (ring->capacity <= 0) return nullptr;
    // In a full ring both indices name the same slot. With both at 5, the entity in slot 5 is
    // removed, the read index becomes 6 and the new handle later lands in slot 5. The room is made
    // before the spawn, so a failed spawn still costs the oldest entity and leaves 63.
    if (ring->count == ring->capacity && ring->capacity > 0) {
        const EntityHandle oldest = ring->entries[ring->readIndex];
        --ring->count;
        ring->readIndex = ring->readIndex + 1 == ring->capacity ? 0 : ring->readIndex + 1;
        RemoveRecorded(oldest);
    }
    const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vec4 direction = Transform::Rotate(&transform, up);
    // The 0.99 limit means a direction within about 8 degrees of straight up is turned about the z
    // axis instead.
    Quat rotation;
    Quat::FromDirection(&rotation, direction, direction.y > kParallelThreshold ? kAlternativeUp : up,
                        Quat::kAboutUp);
    SpawnParams params{};
    SpawnParams::ConstructAt(&params, RingSpawnedEntity::kTypeHash, ServiceLocator::Get(kWorldServiceId),
                             Transform{transform.position, rotation});
    SpawnParams::Init(&params);
    params.definitionId = RingSpawnedEntity::kDefinitionId;
    WorldEntity* made = SpawnEntity(&params);
    if (made == nullptr) {
        ++g_counts.failed;
        return nullptr;
    }
    TypedValue result;
    // The message goes out before the handle is recorded, so the ring does not yet hold the entity
    // while it is delivered.
    SendNamedMessage(&result, EntityHandle{}, kSpawnedMessage, made->GetHandle());
    ring->entries[ring->writeIndex] = made->GetHandle();
    ++ring->count;
    ring->writeIndex = ring->writeIndex + 1 == ring->capacity ? 0 : ring->writeIndex + 1;
    ++g_counts.spawned;
    return made;
}

// The write index is left alone because the read index catches up with it. From read index 62 with
// three entries, slots 62, 63 and 0 are emptied and both indices end at 1.
void SpawnedEntityRing::Drain(SpawnedEntityRing* ring) {
    while (ring->count > 0 && ring->readIndex >= 0 && ring->capacity > 0) {
        int32_t at = ring->readIndex % ring->capacity;
        if (at < 0) at += ring->capacity;
        RemoveRecorded(ring->entries[at]);
        ring->entries[at].Clear();
        --ring->count;
        ++ring->readIndex;
        if (ring->readIndex >= ring->capacity) ring->readIndex -= ring->capacity;
    }
}

SpawnedEntityRing* SpawnedEntityRing::Shared() {
    static uint8_t guard = 0;
    // Raw storage has no destructor to run at exit, so the ring outlives other static objects. The
    // guard lets it be constructed once, in place.
    alignas(SpawnedEntityRing) static unsigned char storage[sizeof(SpawnedEntityRing)];
    if (StaticInitGuardBegin(&guard)) {
        Construct(new (storage) SpawnedEntityRing);
        StaticInitGuardEnd(&guard);
    }
    return std::launder(reinterpret_cast<SpawnedEntityRing*>(storage));
}

void SpawnedEntityRing::DrainShared() {
    Drain(Shared());
    ++g_counts.drains;
}
