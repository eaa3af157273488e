/*
 * Keeps float values per entity in one table, searched linearly by handle under a single mutex.
 * The first write for an entity adds its row; a read adds nothing and falls back to 0. Rows of
 * departed entities linger until a later write needs a new row or the table is cleared.
 */
#include "engine/world/entity_attributes.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/world/entity.h"

namespace {

struct Attributes {
    EntityHandle handle;
    float values[Entity::kAttributeCount];
};

std::mutex g_lock;
std::vector<Attributes>& Table() {
    static std::vector<Attributes> table;
    return table;
}

// Call with g_lock held; the pointer lasts only until rows are added or erased. Ids are compared
// too, so id 8 in a reused slot misses the row left by id 7.
Attributes* FindLocked(const EntityHandle& handle) {
    auto& table = Table();
    auto at =
        std::find_if(table.begin(), table.end(), [&](const Attributes& a) { return a.handle == handle; });
    return at != table.end() ? &*at : nullptr;
}

}  // namespace

float Entity::GetAttributeFloat(const WorldEntity* entity, int32_t index, int32_t /*zero*/) {
    if (entity == nullptr || index < 0 || index >= kAttributeCount) return 0.0f;
    const EntityHandle handle = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    const Attributes* attributes = FindLocked(handle);
    return attributes != nullptr ? attributes->values[index] : 0.0f;
}

void Entity::SetAttributeFloat(const WorldEntity* entity, int32_t index, float value) {
    if (entity == nullptr || index < 0 || index >= kAttributeCount) return;
    const EntityHandle handle = entity->GetHandle();
    std::lock_guard<std::mutex> hold(g_lock);
    Attributes* attributes = FindLocked(handle);
    if (attributes == nullptr) {
        // Entities that left the world keep no attributes.
        std::erase_if(Table(), [](const Attributes& a) { return a.handle.Resolve() == nullptr; });
        // The empty braces zero the whole array: after a first write to index 3, the other 31 read
        // 0.
        Table().push_back(Attributes{handle, {}});
        // Taken after the push, which may move the rows.
        attributes = &Table().back();
    }
    attributes->values[index] = value;
}

void Entity::ResetAttributes() {
    std::lock_guard<std::mutex> hold(g_lock);
    Table().clear();
}
