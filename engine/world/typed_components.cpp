/*
 * Attaches components to entities by handle and type hash in one process-wide list. Adding looks
 * for an existing match first, so an entity has at most one component per type. The list, the id
 * counter and signal delivery share one mutex, and the helpers ending in Locked expect the caller
 * to hold it.
 */
#include "engine/world/typed_components.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

#include "engine/world/entity.h"

namespace {

struct Carried {
    EntityHandle owner;
    TypedComponent component;
};

std::mutex g_lock;
uint64_t g_nextId = 1;

// A list keeps each component where it is while others come and go, so a caller's pointer
// stays good while its entity lives.
std::list<Carried>& Table() {
    static std::list<Carried> table;
    return table;
}

TypedComponent* FindLocked(const EntityHandle& owner, uint64_t typeHash) {
    for (Carried& carried : Table()) {
        if (carried.owner == owner && carried.component.typeHash == typeHash) return &carried.component;
    }
    return nullptr;
}

uint32_t CountLocked(const EntityHandle& owner) {
    return static_cast<uint32_t>(
        std::count_if(Table().begin(), Table().end(), [&](const Carried& c) { return c.owner == owner; }));
}

}  // namespace

TypedComponent* Entity::AddTypedComponent(const WorldEntity* entity, uint64_t typeHash) {
    if (entity == nullptr) return nullptr;
    const EntityHandle owner = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    // A repeated add returns here, before the sweep below, and uses up no id.
    if (TypedComponent* held = FindLocked(owner, typeHash)) return held;
    // Components of entities that left the world go before a new one is counted.
    std::erase_if(Table(), [](const Carried& c) { return c.owner.Resolve() == nullptr; });
    Carried& carried = Table().emplace_back();
    carried.owner = owner;
    carried.component.typeHash = typeHash;
    carried.component.id = g_nextId++;
    // The new component is already in the list and counts itself, hence the minus one: an entity
    // that had two gets 3 - 1 = 2.
    carried.component.index = CountLocked(owner) - 1;
    return &carried.component;
}

TypedComponent* Entity::FindComponentOfType(const WorldEntity* entity, uint64_t typeHash) {
    if (entity == nullptr) return nullptr;
    const EntityHandle owner = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    return FindLocked(owner, typeHash);
}

void Entity::ResetTypedComponents() {
    std::lock_guard<std::mutex> hold(g_lock);
    // Every component pointer handed out earlier dangles after this, and ids start again from 1.
    Table().clear();
    g_nextId = 1;
}

TypedValue MakeComponentIdentity(const TypedComponent* component) {
    // The fields are copied one by one into 12 packed bytes, so no struct padding gets into the
    // key.
    uint8_t bytes[12];
    std::memcpy(bytes, &component->id, sizeof(component->id));
    std::memcpy(bytes + 8, &component->index, sizeof(component->index));
    TypedValue value;
    TypedValue::Assign(&value, bytes, sizeof(bytes), ValueTag::Key);
    return value;
}

void SendComponentSignal(TypedComponent* component, uint64_t signal, const TypedValue& argument) {
    if (component == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    component->signals++;
    component->lastSignal = signal;
    component->lastArgument = argument;
}
