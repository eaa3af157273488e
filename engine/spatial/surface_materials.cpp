#include "engine/spatial/surface_materials.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 64;

// Hits are evaluated on the frame's workers.
std::mutex g_lock;
uint64_t g_forbidding[kCapacity];
int32_t g_count = 0;

int32_t IndexOf(uint64_t partName) {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_forbidding[i] == partName) return i;
    return -1;
}

}  // namespace

bool SurfaceMaterials::ForbidsReports(uint64_t partName) {
    std::lock_guard<std::mutex> hold(g_lock);
    return IndexOf(partName) >= 0;
}

bool SurfaceMaterials::SetForbidsReports(uint64_t partName, bool forbids) {
    std::lock_guard<std::mutex> hold(g_lock);
    const int32_t index = IndexOf(partName);
    if (!forbids) {
        if (index >= 0) g_forbidding[index] = g_forbidding[--g_count];
        return true;
    }
    if (index >= 0) return true;
    if (g_count >= kCapacity) return false;
    g_forbidding[g_count++] = partName;
    return true;
}

void SurfaceMaterials::Reset() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}
