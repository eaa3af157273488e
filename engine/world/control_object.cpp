#include "engine/world/control_object.h"

#include <mutex>

namespace {

constexpr int32_t kOwnerCapacity = 64;

struct OwnerEntry {
    const WorldEntity* entity;
    EntityHandle owner;
};

// Owners are set and read from the frame's workers.
std::mutex g_ownersLock;
OwnerEntry g_owners[kOwnerCapacity];
int32_t g_ownerCount = 0;

OwnerEntry* FindEntry(const WorldEntity* entity) {
    for (int32_t i = 0; i < g_ownerCount; ++i)
        if (g_owners[i].entity == entity) return &g_owners[i];
    return nullptr;
}

}  // namespace

WorldEntity* Entity::GetControlOwner(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(g_ownersLock);
    const OwnerEntry* entry = FindEntry(entity);
    return entry != nullptr ? entry->owner.Resolve() : nullptr;
}

bool Entity::SetControlOwner(const WorldEntity* entity, const WorldEntity* owner) {
    std::lock_guard<std::mutex> hold(g_ownersLock);
    OwnerEntry* entry = FindEntry(entity);
    if (owner == nullptr) {
        if (entry != nullptr) *entry = g_owners[--g_ownerCount];
        return true;
    }
    if (entry != nullptr) {
        entry->owner = EntityHandle::FromEntity(owner);
        return true;
    }
    if (g_ownerCount >= kOwnerCapacity) return false;
    g_owners[g_ownerCount++] = OwnerEntry{entity, EntityHandle::FromEntity(owner)};
    return true;
}

void Entity::ResetControlOwners() {
    std::lock_guard<std::mutex> hold(g_ownersLock);
    g_ownerCount = 0;
}
