#pragma once

// The engine's snapshot class: the attached state object that holds a copy of an entity's
// state for readers on other workers. Game snapshots derive from it.

#include <cstdint>

#include "engine/world/entity.h"

class WorldEntitySnapshot : public AttachedState {
public:
    static constexpr uint64_t kTypeHash = 0x20388b27bc27ba7a;

    WorldEntitySnapshot();
    static ClassDescriptor* Descriptor();
    static const TypeRecord* StaticType();
};

namespace Entity {
// The entity's attached state when it is valid and of the snapshot class (or one derived from
// it); null otherwise and for null.
WorldEntitySnapshot* GetSnapshotState(const WorldEntity* entity);
// The same for the live entity of the handle (slot, id and generation checked); the second
// form is its twin.
WorldEntitySnapshot* GetSnapshotState(const EntityHandle& handle);
WorldEntitySnapshot* GetSnapshotStateB(const EntityHandle& handle);
}  // namespace Entity
