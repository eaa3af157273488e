#include "script/natives/bound_function.h"

#include "world/world_entity_manager.h"

namespace {

// Live, registered entities whatever their distance management.
constexpr uint32_t kKeyLookupFilter = 7;

}  // namespace

namespace BoundFunctions {

uint64_t FindEntityByKey(uint64_t key) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    return reinterpret_cast<uintptr_t>(
        WorldEntityManager::FindEntityByNameHash(manager, key, kKeyLookupFilter));
}

}  // namespace BoundFunctions
