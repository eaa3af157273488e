/*
 * Finds an entity's parent by asking registered sources in index order until one gives a non-null
 * answer, and separately maps an entity to its root.
 */
#include "engine/world/entity_parent.h"

#include "engine/core/callback_list.h"

namespace {

// Filled before main by static initialisers and only read afterwards.
CallbackList<EntityParentSource, 8>& Sources() {
    // Being local to the function, the list is constructed on first use, whichever static
    // initialiser registers first.
    static CallbackList<EntityParentSource, 8> sources;
    return sources;
}

}  // namespace

namespace Entity {

bool RegisterParentSource(EntityParentSource source) {
    return source != nullptr && Sources().Register(source);
}

WorldEntity* GetParent(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const CallbackList<EntityParentSource, 8>& sources = Sources();
    for (int32_t i = 0; i < sources.Count(); ++i)
        if (WorldEntity* parent = sources.At(i)(entity)) return parent;
    return nullptr;
}

WorldEntity* ResolveSubjectObject(WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    WorldEntity* root = entity->GetRootEntity();
    return root != nullptr ? root : entity;
}

}  // namespace Entity
