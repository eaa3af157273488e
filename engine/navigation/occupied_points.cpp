/*
 * Forwards adding, copying and clearing to one shared table, from which Copy fills the caller's
 * buffer.
 */
#include "engine/navigation/occupied_points.h"

#include "engine/sync/locked_table.h"

namespace OccupiedPoints {
namespace {

LockedTable<Vec4, kCapacity> g_points;

}  // namespace

bool Add(const Vec4& pointWithRadius) {
    return g_points.Add(pointWithRadius);
}

int32_t Copy(Vec4* out, int32_t capacity) {
    int32_t n = 0;
    g_points.Visit([&](const Vec4& point) {
        // Tested before the write, so a capacity of zero or less writes nothing and answers 0.
        if (n >= capacity) return true;
        out[n++] = point;
        return false;
    });
    return n;
}

void Reset() {
    g_points.Clear();
}

}  // namespace OccupiedPoints
