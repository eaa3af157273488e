#include "engine/platform/session_placement.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<int32_t> g_placed{0};
std::atomic<int32_t> g_registered{0};
std::atomic<int32_t> g_removed{0};

struct Store {
    std::mutex mutex;
    uint64_t ids[StoredPlacements::kCapacity] = {};
    StoredPlacement placements[StoredPlacements::kCapacity];
    int32_t count = 0;
};

Store& TheStore() {
    static Store store;
    return store;
}

}  // namespace

namespace SessionPlacement {

void PlaceCharacter(const void* /*placement*/, const void* /*tuning*/, const WorldEntity* /*character*/) {
    g_placed.fetch_add(1, std::memory_order_relaxed);
}

void RegisterCharacter(const WorldEntity* /*character*/, uint64_t /*definitionKey*/) {
    g_registered.fetch_add(1, std::memory_order_relaxed);
}

void RemoveCharacter(uint64_t /*scriptId*/) {
    g_removed.fetch_add(1, std::memory_order_relaxed);
}

int32_t PlacedCount() {
    return g_placed.load(std::memory_order_relaxed);
}

int32_t RegisteredCount() {
    return g_registered.load(std::memory_order_relaxed);
}

int32_t RemovedCount() {
    return g_removed.load(std::memory_order_relaxed);
}

void Reset() {
    g_placed.store(0);
    g_registered.store(0);
    g_removed.store(0);
}

}  // namespace SessionPlacement

namespace StoredPlacements {

bool Store(uint64_t scriptId, const StoredPlacement& placement) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        store.placements[i] = placement;
        return true;
    }
    if (store.count >= kCapacity) return false;
    store.ids[store.count] = scriptId;
    store.placements[store.count++] = placement;
    return true;
}

bool Find(uint64_t scriptId, StoredPlacement* out) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        *out = store.placements[i];
        return true;
    }
    return false;
}

bool Remove(uint64_t scriptId) {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.ids[i] != scriptId) continue;
        --store.count;
        store.ids[i] = store.ids[store.count];
        store.placements[i] = store.placements[store.count];
        return true;
    }
    return false;
}

void Reset() {
    ::Store& store = TheStore();
    std::lock_guard<std::mutex> hold(store.mutex);
    store.count = 0;
}

}  // namespace StoredPlacements
