/*
 * Holds two append-only stores, records and markers, and a running count of watched keys, all
 * behind one lock. Entries keep their index until their store is reset, and each store has its own
 * Reset. Reads copy entries out, so callers hold no pointer into the arrays.
 */
#include "engine/actors/lifecycle_records.h"

#include <mutex>

namespace {

// Characters end on the frame's workers, so the stores take a lock.
std::mutex g_lock;
LifecycleRecord g_records[LifecycleRecords::kCapacity];
int32_t g_recordCount = 0;
int32_t g_watchedKeys = 0;
LifecycleMarker g_markers[LifecycleMarkers::kCapacity];
int32_t g_markerCount = 0;

}  // namespace

bool LifecycleRecords::Accepts() {
    std::lock_guard<std::mutex> hold(g_lock);
    // The lock is released on return, so another worker can take the last place before Register
    // runs; Register therefore checks again and its result decides.
    return g_recordCount < kCapacity;
}

bool LifecycleRecords::Register(const LifecycleRecord& record) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_recordCount >= kCapacity) return false;
    g_records[g_recordCount++] = record;
    return true;
}

int32_t LifecycleRecords::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_recordCount;
}

bool LifecycleRecords::At(int32_t i, LifecycleRecord* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (i < 0 || i >= g_recordCount) return false;
    *out = g_records[i];
    return true;
}

void LifecycleRecords::WatchKeys(const uint64_t* keys, int32_t count) {
    std::lock_guard<std::mutex> hold(g_lock);
    // Keys of 0 are skipped and the rest are only counted, not stored, so a key passed twice
    // counts twice.
    for (int32_t i = 0; i < count; ++i)
        if (keys[i] != 0) ++g_watchedKeys;
}

int32_t LifecycleRecords::WatchedKeyCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_watchedKeys;
}

void LifecycleRecords::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    // The old entries stay in the array, but At refuses every index from the count up.
    g_recordCount = 0;
    g_watchedKeys = 0;
}

uint8_t LifecycleMarkers::Place(const LifecycleMarker& marker) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_markerCount >= kCapacity) return kRefused;
    g_markers[g_markerCount] = marker;
    // Returns the index just filled, then counts it. With 16 places the highest index is 15, so it
    // fits the byte and cannot be mistaken for kRefused.
    return static_cast<uint8_t>(g_markerCount++);
}

int32_t LifecycleMarkers::Count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_markerCount;
}

bool LifecycleMarkers::At(int32_t i, LifecycleMarker* out) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (i < 0 || i >= g_markerCount) return false;
    *out = g_markers[i];
    return true;
}

void LifecycleMarkers::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_markerCount = 0;
}
