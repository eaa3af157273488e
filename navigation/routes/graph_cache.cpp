/*
 * Finds or builds route graphs in fixed slots, holding one mutex through the scan and the build so
 * that two jobs asking for the same new key do not both build it. Returned pointers outlive that
 * hold, so a replaced slot is rebuilt under its graph's own lock as well.
 */
#include "navigation/routes/graph_cache.h"

#include "engine/sync/sync.h"
#include "engine/world/world.h"

RouteGraph* GraphCache::GetOrBuild(uint64_t key) {
    const std::lock_guard hold(mutex);
    for (int32_t i = 0; i < count; ++i)
        if (graphs[i].key == key) return &graphs[i];
    const auto* definition = static_cast<const RouteNetworkDefinition*>(NameRegistry::Get(key));
    if (definition == nullptr) return nullptr;
    if (count < kCapacity) {
        // Never handed out yet, so nobody else can hold its lock.
        RouteGraph* graph = &graphs[count];
        graph->Build(key, definition);
        ++count;
        return graph;
    }
    RouteGraph* graph = &graphs[next];
    {
        const RwExclusiveHold exclusive(&graph->lock);
        graph->Build(key, definition);
    }
    // Slots 0 to 6 are replaced in order, then 0 again.
    next = (next + 1) % kCapacity;
    return graph;
}

void GraphCache::Reset() {
    const std::lock_guard hold(mutex);
    // Old keys stay in the slots, but the scan stops at count and no longer sees them.
    count = 0;
    next = 0;
}

RouteGraph* GraphCache::GetNewest() {
    const std::lock_guard hold(mutex);
    return count > 0 ? &graphs[count - 1] : nullptr;
}

GraphCache* GetGraphCache() {
    static GraphCache* cache = new GraphCache;
    return cache;
}
