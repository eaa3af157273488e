/*
 * Holds two separate stores: a capped list of marker registrations under one mutex, and heap-made
 * marker objects tracked by two atomic counters. Registrations stay until Reset empties the whole
 * list, while each marker lives from Make to Release.
 */
#include "engine/world/engine_markers.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/world/entity.h"

namespace {

struct MarkerEntry {
    EntityHandle handle;
    uint32_t colour;
    uint32_t flags;
    uint64_t tag;
};

constexpr size_t kListCapacity = 1024;

struct List {
    std::mutex lock;
    std::vector<MarkerEntry> entries;
};

List& TheList() {
    static List list;
    return list;
}

std::atomic<int32_t> g_liveMarkers{0};
std::atomic<uint64_t> g_releasedMarkers{0};

}  // namespace

namespace MarkerList {

bool Register(const EntityHandle& handle, uint32_t colour, uint32_t flags, uint64_t tag) {
    List& list = TheList();
    std::lock_guard<std::mutex> hold(list.lock);
    // Checked under the same lock as the push, so two threads cannot both take the last place:
    // entry 1024 fits, the next is refused.
    if (list.entries.size() >= kListCapacity) return false;
    // Repeats are not merged; registering the same handle and tag twice makes CountFor answer 2.
    list.entries.push_back({handle, colour, flags, tag});
    return true;
}

int32_t CountFor(const EntityHandle& handle, uint64_t tag) {
    List& list = TheList();
    std::lock_guard<std::mutex> hold(list.lock);
    int32_t count = 0;
    for (const MarkerEntry& entry : list.entries)
        if (entry.handle == handle && entry.tag == tag) ++count;
    return count;
}

int32_t Count() {
    List& list = TheList();
    std::lock_guard<std::mutex> hold(list.lock);
    return static_cast<int32_t>(list.entries.size());
}

void Reset() {
    List& list = TheList();
    std::lock_guard<std::mutex> hold(list.lock);
    list.entries.clear();
}

}  // namespace MarkerList

namespace EngineMarkers {

EngineMarker* Make(const Vec4& position, const Vec4& direction, uint64_t key) {
    auto* marker = new (std::nothrow) EngineMarker{};
    // A failed allocation returns before the count goes up, so LiveCount covers real markers
    // alone.
    if (marker == nullptr) return nullptr;
    marker->key = key;
    marker->position = position;
    marker->direction = direction;
    g_liveMarkers.fetch_add(1, std::memory_order_relaxed);
    return marker;
}

// Null is ignored and uncounted. Any other pointer must come from Make and be released once, since
// it is deleted here.
void Release(EngineMarker* marker) {
    if (marker == nullptr) return;
    delete marker;
    g_liveMarkers.fetch_sub(1, std::memory_order_relaxed);
    // After three Makes and one Release, LiveCount is 2 and ReleasedCount 1; a concurrent reader
    // may catch one counter changed before the other.
    g_releasedMarkers.fetch_add(1, std::memory_order_relaxed);
}

int32_t LiveCount() {
    return g_liveMarkers.load(std::memory_order_relaxed);
}

uint64_t ReleasedCount() {
    return g_releasedMarkers.load(std::memory_order_relaxed);
}

}  // namespace EngineMarkers
