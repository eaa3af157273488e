/*
 * Maps entities to their carrier objects in a locked table of 64 entries, storing the pointers
 * without owning them.
 */
#include "engine/actors/carrier_object.h"

#include "engine/sync/locked_table.h"

namespace {

struct Entry {
    const WorldEntity* entity;
    CarrierObject* object;
};

// Set and read from the frame's workers.
LockedTable<Entry, 64> g_objects;

// Builds the matcher for one entity's entry. It captures the pointer by value, so it stays usable
// after this function returns.
auto Of(const WorldEntity* entity) {
    return [entity](const Entry& entry) { return entry.entity == entity; };
}

}  // namespace

CarrierObject* Entity::GetCarrierObject(const WorldEntity* entity) {
    CarrierObject* object = nullptr;
    g_objects.With(Of(entity), [&](const Entry& entry) { object = entry.object; });
    return object;
}

bool Entity::SetCarrierObject(const WorldEntity* entity, CarrierObject* object) {
    // Clearing reports true even when the entity had no object.
    if (object == nullptr) {
        g_objects.Remove(Of(entity));
        return true;
    }
    return g_objects.Put(Of(entity), Entry{entity, object});
}

void Entity::ResetCarrierObjects() {
    g_objects.Clear();
}
