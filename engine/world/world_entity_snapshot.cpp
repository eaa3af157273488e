/*
 * Finds the snapshot object attached to an entity and checks its class at run time. The
 * constructor stamps each object with this class's type record, and a lookup accepts an attached
 * state only when it is valid and the cast against the same class's descriptor succeeds.
 */
#include "engine/world/world_entity_snapshot.h"

#include "engine/world/registered_class.h"

ClassDescriptor* WorldEntitySnapshot::Descriptor() {
    return FiledDescriptor<WorldEntitySnapshot>({kTypeHash, 0, nullptr, 0});
}

// Filed at start-up like every class, so derived snapshots find their parent.
static const ClassDescriptor* const kSnapshotDescriptor = WorldEntitySnapshot::Descriptor();

const TypeRecord* WorldEntitySnapshot::StaticType() {
    return TypeRegistry::RecordOf(Descriptor());
}

WorldEntitySnapshot::WorldEntitySnapshot() {
    typeRecord = StaticType();
}

WorldEntitySnapshot* Entity::GetSnapshotState(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return CastByClass<WorldEntitySnapshot>(entity->attachedState, WorldEntitySnapshot::Descriptor());
}

// A handle that no longer resolves gives null, which the entity form passes on as null.
WorldEntitySnapshot* Entity::GetSnapshotState(const EntityHandle& handle) {
    return GetSnapshotState(handle.Resolve());
}

WorldEntitySnapshot* Entity::GetSnapshotStateB(const EntityHandle& handle) {
    return GetSnapshotState(handle.Resolve());
}
