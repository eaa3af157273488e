/*
 * Keeps the markers in one locked list in registration order. The entity pointer is just compared,
 * not followed, so Forget must run before another entity can reuse the address, or that one
 * inherits the markers.
 */
#include "engine/render/debug_markers.h"

#include <mutex>
#include <vector>

namespace {

struct Markers {
    std::mutex mutex;
    std::vector<DebugMarker> markers;
};

Markers& All() {
    static Markers* const markers = new Markers;
    return *markers;
}

}  // namespace

namespace DebugMarkers {

void Register(const WorldEntity* entity, uint64_t key, const uint8_t rgba[4], uint32_t flags) {
    const std::lock_guard guard(All().mutex);
    // Duplicates are kept: registering the same entity and key twice makes CountAt return 2.
    All().markers.push_back({entity, key, {rgba[0], rgba[1], rgba[2], rgba[3]}, flags, {-1, -1}});
}

int32_t CountAt(const WorldEntity* entity) {
    const std::lock_guard guard(All().mutex);
    int32_t count = 0;
    for (const DebugMarker& marker : All().markers) count += marker.entity == entity ? 1 : 0;
    return count;
}

void Forget(const WorldEntity* entity) {
    const std::lock_guard guard(All().mutex);
    std::erase_if(All().markers, [entity](const DebugMarker& m) { return m.entity == entity; });
}

void Reset() {
    const std::lock_guard guard(All().mutex);
    All().markers.clear();
}

}  // namespace DebugMarkers
