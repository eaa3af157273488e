#pragma once

// The route graphs built so far, at most seven, found by network key. A key asked for the
// first time is built from the network definition registered under it; once all seven slots
// are filled, the next new key replaces the slots in turn, whatever their use.

#include <cstdint>
#include <mutex>

#include "navigation/routes/route_graph.h"

struct GraphCache {
    static constexpr int32_t kCapacity = 7;

    RouteGraph graphs[kCapacity];
    int32_t count = 0;  // slots filled
    int32_t next = 0;   // the slot replaced next
    // Guards count, next and the key scan, which callers in different jobs share.
    std::mutex mutex;

    // The graph of the network, built when needed; null when no network has the key.
    // Rebuilding a replaced slot takes that graph's lock exclusive.
    RouteGraph* GetOrBuild(uint64_t key);
    // Every slot is built afresh on its next use.
    void Reset();
    // The graph built last into a new slot, or null.
    RouteGraph* GetNewest();
};

// The process-wide cache the world reset empties.
GraphCache* GetGraphCache();
