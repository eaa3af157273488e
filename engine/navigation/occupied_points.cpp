#include "engine/navigation/occupied_points.h"

#include <algorithm>
#include <mutex>

namespace OccupiedPoints {
namespace {

std::mutex g_lock;
Vec4 g_points[kCapacity];
int32_t g_count = 0;

}  // namespace

bool Add(const Vec4& pointWithRadius) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_count >= kCapacity) return false;
    g_points[g_count++] = pointWithRadius;
    return true;
}

int32_t Copy(Vec4* out, int32_t capacity) {
    const std::lock_guard<std::mutex> hold(g_lock);
    const int32_t n = std::min(std::max(capacity, 0), g_count);
    std::copy(g_points, g_points + n, out);
    return n;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}

}  // namespace OccupiedPoints
