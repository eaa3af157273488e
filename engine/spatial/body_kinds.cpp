/*
 * Remembers a kind for each entity address and uses it to narrow a sphere query of the spatial
 * index. The table's lock is taken anew for each lookup and is not held while the index is
 * queried.
 */
#include "engine/spatial/body_kinds.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr int32_t kScanCapacity = 256;

struct KindTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, int32_t> kinds;
};

KindTable& T() {
    static KindTable* table = new KindTable();
    return *table;
}

}  // namespace

namespace BodyKinds {

// The pointer is only a key. Its entry stays until Forget or Reset, so an entity later created at
// the same address would inherit the kind.
void Set(const WorldEntity* entity, int32_t kind) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().kinds[entity] = kind;
}

int32_t Get(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(T().mutex);
    const auto found = T().kinds.find(entity);
    return found != T().kinds.end() ? found->second : -1;
}

void Forget(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().kinds.erase(entity);
}

void Reset() {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().kinds.clear();
}

}  // namespace BodyKinds

int32_t QueryBodiesOfKind(SpatialIndex* index, int32_t kind, const QuerySphere& sphere, WorldEntity** out,
                          int32_t capacity) {
    EntityHandle found[kScanCapacity];
    const int32_t n = SpatialIndex::QueryNearby(index, sphere, found, kScanCapacity);
    int32_t written = 0;
    for (int32_t i = 0; i < n && written < capacity; ++i) {
        WorldEntity* entity = found[i].Resolve();
        // A handle that no longer resolves is skipped. Asking for kind -1 matches the entities
        // that were given no kind.
        if (entity != nullptr && BodyKinds::Get(entity) == kind) out[written++] = entity;
    }
    return written;
}
