#include "engine/spatial/visibility_service.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex g_mutex;
const WorldEntity* g_visible[VisibilityService::kCapacity] = {};
int32_t g_count = 0;

}  // namespace

bool VisibilityService::Test(const WorldEntity* entity, int32_t /*mode*/) {
    if (entity == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    return std::find(g_visible, g_visible + g_count, entity) != g_visible + g_count;
}

bool VisibilityService::MarkVisible(const WorldEntity* entity) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_count >= kCapacity) return false;
    g_visible[g_count++] = entity;
    return true;
}

void VisibilityService::Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_count = 0;
}
