/*
 * Runs the state and message counting of main components and owns those made by
 * CreateMainComponent. Creation stores the object in a mutex-guarded map and points the entity at
 * it; release undoes both. The mutex covers the map, not the component's fields, which Enter,
 * QueryCount and Trigger change without it.
 */
#include "engine/world/entity_component.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/world/entity.h"

namespace {

// The components the engine made, by entity: spawns run on several jobs.
struct OwnedComponents {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<EntityComponent>> byEntity;
};

OwnedComponents& Owned() {
    static OwnedComponents owned;
    return owned;
}

}  // namespace

void EntityComponent::Enter(EntityComponent* component, int32_t state, int32_t option) {
    component->state = state;
    component->enterOption = option;
    ++component->enters;
}

int32_t EntityComponent::QueryState(const EntityComponent* component, int32_t query) {
    return query == 0 ? component->state : 0;
}

int32_t EntityComponent::QueryCount(EntityComponent* component, uint64_t message) {
    // Only the latest message is remembered: asking about A, A, B, A answers 1, 2, 1, 1.
    if (component->countedMessage != message) {
        component->countedMessage = message;
        component->messageCount = 0;
    }
    return ++component->messageCount;
}

void EntityComponent::Trigger(EntityComponent* component, int32_t value) {
    component->lastTrigger = value;
    // countedMessage stays, yet the next ask about that same message answers 1 again.
    component->messageCount = 0;
    component->state = kStateTriggered;
    ++component->triggers;
}

namespace Entity {

EntityComponent* GetMainComponent(const WorldEntity* entity) {
    return entity != nullptr ? static_cast<EntityComponent*>(entity->mainComponent) : nullptr;
}

EntityComponent* CreateMainComponent(WorldEntity* entity) {
    OwnedComponents& owned = Owned();
    const std::lock_guard guard(owned.mutex);
    std::unique_ptr<EntityComponent>& slot = owned.byEntity[entity];
    if (slot == nullptr) slot.reset(new (std::nothrow) EntityComponent{});
    if (slot == nullptr) {
        // The lookup above already inserted an empty slot; dropping it keeps only real components
        // in the map.
        owned.byEntity.erase(entity);
        return nullptr;
    }
    entity->mainComponent = slot.get();
    return slot.get();
}

void ReleaseMainComponent(WorldEntity* entity) {
    OwnedComponents& owned = Owned();
    const std::lock_guard guard(owned.mutex);
    const auto found = owned.byEntity.find(entity);
    if (found == owned.byEntity.end()) return;
    // Done before the erase destroys the object, and only when the entity still points at it, so a
    // component set from elsewhere stays.
    if (entity->mainComponent == found->second.get()) entity->mainComponent = nullptr;
    owned.byEntity.erase(found);
}

}  // namespace Entity
