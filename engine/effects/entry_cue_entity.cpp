/*
 * Spawns a cue entity at its owner's transform, then fills in its name and owner, and counts the
 * spawns that succeed. The class descriptor carries the factory function that constructs such an
 * entity.
 */
#include "engine/effects/entry_cue_entity.h"

#include <atomic>

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

std::atomic<uint64_t> g_spawned{0};

void* CreateEntryCue(void* /*argument*/, void* place) {
    return FactoryCreate<EntryCueEntity>(place);
}

// Calls Descriptor during static initialisation, so it does not wait for a first use.
const ClassDescriptor* const kEntryCueClass = EntryCueEntity::Descriptor();

}  // namespace

ClassDescriptor* EntryCueEntity::Descriptor() {
    return FiledDescriptor<EntryCueEntity, CueEntity>({kTypeHash, CueEntity::kTypeHash, CreateEntryCue, 0});
}

EntryCueEntity* EntryCueEntity::SpawnFor(uint64_t name, WorldEntity* owner) {
    if (owner == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kTypeHash, nullptr, owner->transform);
    SpawnParams::Init(&params, 0);
    // The cast gives null both for a failed spawn and for an entity of another type.
    auto* cue = dynamic_cast<EntryCueEntity*>(SpawnEntity(&params, nullptr));
    if (cue == nullptr) return nullptr;
    cue->cueId = name;
    cue->speaker = EntityHandle::FromEntity(owner);
    cue->owner = cue->speaker;
    g_spawned.fetch_add(1, std::memory_order_relaxed);
    return cue;
}

uint64_t EntryCueEntity::SpawnedCount() {
    return g_spawned.load(std::memory_order_relaxed);
}

void EntryCueEntity::ResetCounts() {
    g_spawned.store(0, std::memory_order_relaxed);
}
