/*
 * Holds one heap-built path and reads positions and headings off it by distance. Begin requests
 * the path and records its length, At walks the segments without changing the sampling, and
 * Release destroys the path.
 */
#include "engine/navigation/path_sampling.h"

#include <new>

#include "engine/memory/memory.h"

namespace {

constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

}  // namespace

bool PathSampling::Begin(PathSampling* sampling, const Vec4& from, const Vec4& to) {
    // Any earlier path goes first and the sampling is left empty, so the failure returns below
    // have only the new block to undo.
    Release(sampling);
    void* memory = MemAlloc(sizeof(NavPath));
    if (memory == nullptr) return false;
    NavPath* path = new (memory) NavPath();
    if (!NavPath::Request(from, to, path) || !NavPath::IsValid(path) || path->count == 0) {
        path->~NavPath();
        MemFree(memory, sizeof(NavPath));
        return false;
    }
    sampling->path = path;
    sampling->length = NavPath::GetLength(path);
    return true;
}

PathSample PathSampling::At(const PathSampling* sampling, float distance) {
    PathSample sample{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    const NavPath* path = sampling->path;
    if (path == nullptr) return sample;
    const uint32_t count = path->count < NavPath::kCapacity ? path->count : NavPath::kCapacity;
    sample.position = path->points[0];
    float left = distance > 0.0f ? distance : 0.0f;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const Vec4 step = path->points[i + 1] - path->points[i];
        const float length = Distance3(path->points[i + 1], path->points[i]);
        Quat::FromDirection(&sample.orientation, step, kUp, Quat::kAboutUp);
        // The last segment takes whatever is left, its fraction capped at 1. With segments of 3
        // and 2, distance 4 leaves 1 and lands halfway along the second; distance 9 leaves 6 and
        // lands on its end.
        if (left <= length || i + 2 == count) {
            const float fraction = length > 0.0f ? (left < length ? left / length : 1.0f) : 0.0f;
            sample.position = path->points[i] + step * fraction;
            sample.position.w = 1.0f;
            return sample;
        }
        left -= length;
    }
    return sample;
}

void PathSampling::Release(PathSampling* sampling) {
    if (sampling->path == nullptr) return;
    sampling->path->~NavPath();
    MemFree(sampling->path, sizeof(NavPath));
    // Cleared so that a second Release returns early and At sees no path.
    sampling->path = nullptr;
    sampling->length = 0.0f;
}
