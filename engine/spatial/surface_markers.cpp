/*
 * Keeps copies of the filed markers in one list; a single mutex guards filing, clearing and
 * gathering.
 */
#include "engine/spatial/surface_markers.h"

#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
std::vector<SurfaceMarker>& Markers() {
    // Made on first use and not destroyed, so it outlives other statics at exit.
    static auto* markers = new std::vector<SurfaceMarker>;
    return *markers;
}

}  // namespace

namespace SurfaceMarkers {

bool Add(const SurfaceMarker& marker) {
    const std::lock_guard hold(g_mutex);
    if (static_cast<int32_t>(Markers().size()) >= kCapacity) return false;
    Markers().push_back(marker);
    return true;
}

void Clear() {
    const std::lock_guard hold(g_mutex);
    Markers().clear();
}

int32_t Gather(const Vec4& centre, float radius, int32_t category, const SurfaceMarker** out,
               int32_t capacity) {
    const std::lock_guard hold(g_mutex);
    int32_t count = 0;
    for (const SurfaceMarker& marker : Markers()) {
        if (count >= capacity) break;
        if (marker.category != category) continue;
        const Vec4 d = marker.position - centre;
        // Squared lengths spare the root; a marker exactly on the radius counts.
        if (Dot3(d, d) > radius * radius) continue;
        // Points into the list itself, so it holds only until the next Add or Clear.
        out[count++] = &marker;
    }
    return count;
}

}  // namespace SurfaceMarkers
