#include "engine/world/entity_parent.h"

#include <array>

namespace {

constexpr size_t kMaxSources = 8;

struct SourceTable {
    std::array<EntityParentSource, kMaxSources> sources{};
    size_t count = 0;
};

// Filled before main by static initialisers and only read afterwards.
SourceTable& Sources() {
    static SourceTable table;
    return table;
}

}  // namespace

namespace Entity {

bool RegisterParentSource(EntityParentSource source) {
    SourceTable& table = Sources();
    if (source == nullptr || table.count >= kMaxSources) return false;
    for (size_t i = 0; i < table.count; ++i)
        if (table.sources[i] == source) return true;
    table.sources[table.count++] = source;
    return true;
}

WorldEntity* GetParent(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const SourceTable& table = Sources();
    for (size_t i = 0; i < table.count; ++i)
        if (WorldEntity* parent = table.sources[i](entity)) return parent;
    return nullptr;
}

WorldEntity* ResolveSubjectObject(WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    WorldEntity* root = entity->GetRootEntity();
    return root != nullptr ? root : entity;
}

}  // namespace Entity
