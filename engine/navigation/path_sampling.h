#pragma once

// Samples along a movement path: the navigation layer's path between two points, read at a
// distance along it as a position and the heading of the segment there (a rotation about the
// vertical that turns +z along the segment). The sampling owns its path until released.

#include <cstdint>

#include "engine/navigation/nav_path.h"
#include "engine/world/transform.h"

struct PathSample {
    Vec4 position;
    Quat orientation;
};

struct PathSampling {
    NavPath* path = nullptr;
    float length = 0.0f;

    // The path from `from` to `to`, taken from the current heap; false (holding nothing) when
    // no path is found or memory ran out.
    static bool Begin(PathSampling* sampling, const Vec4& from, const Vec4& to);
    // The sample `distance` along the path, clamped to its ends; the start's heading is the
    // first segment's. A sampling holding no path answers the origin, unturned.
    static PathSample At(const PathSampling* sampling, float distance);
    // Gives the path back; safe on a sampling that holds none.
    static void Release(PathSampling* sampling);
};
