/*
 * Guards a fixed array with one lock; readers get copies, so they can work on the points without
 * holding it.
 */
#include "engine/spatial/obstacle_points.h"

#include <mutex>

namespace {

struct List {
    std::mutex lock;
    Vec4 points[ObstaclePoints::kCapacity];
    int32_t count = 0;
};

List& Points() {
    static List list;
    return list;
}

}  // namespace

namespace ObstaclePoints {

bool Add(const Vec4& point) {
    List& list = Points();
    const std::lock_guard guard(list.lock);
    if (list.count >= kCapacity) return false;
    list.points[list.count++] = point;
    return true;
}

void Clear() {
    List& list = Points();
    const std::lock_guard guard(list.lock);
    // Only the count is reset; old points stay in the array until overwritten.
    list.count = 0;
}

int32_t Copy(Vec4* out, int32_t capacity) {
    List& list = Points();
    const std::lock_guard guard(list.lock);
    // Points beyond the caller's room are left out without notice.
    const int32_t n = list.count < capacity ? list.count : capacity;
    for (int32_t i = 0; i < n; ++i) out[i] = list.points[i];
    return n;
}

}  // namespace ObstaclePoints
