/*
 * Records which entity controls another in a locked table of 64 places, keyed by the controlled
 * entity's address. The owner is stored as a handle and resolved at each read.
 */
#include "engine/world/control_object.h"

#include "engine/sync/locked_table.h"

namespace {

struct OwnerEntry {
    const WorldEntity* entity;
    EntityHandle owner;
};

// Owners are set and read from the frame's workers.
LockedTable<OwnerEntry, 64> g_owners;

auto Of(const WorldEntity* entity) {
    // Compares addresses only and never follows the pointer, so an entry can be matched without
    // touching the entity.
    return [entity](const OwnerEntry& entry) { return entry.entity == entity; };
}

}  // namespace

WorldEntity* Entity::GetControlOwner(const WorldEntity* entity) {
    WorldEntity* owner = nullptr;
    // If the callback does not run, owner stays null.
    g_owners.With(Of(entity), [&](const OwnerEntry& entry) { owner = entry.owner.Resolve(); });
    return owner;
}

bool Entity::SetControlOwner(const WorldEntity* entity, const WorldEntity* owner) {
    if (owner == nullptr) {
        g_owners.Remove(Of(entity));
        return true;
    }
    return g_owners.Put(Of(entity), OwnerEntry{entity, EntityHandle::FromEntity(owner)});
}

void Entity::ResetControlOwners() {
    g_owners.Clear();
}
