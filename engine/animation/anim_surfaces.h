#pragma once

// Surfaces the engine keeps for finding a point to stand or hold on: a line of points in the
// world under a 64-bit key, with the id of the surface and its step length (how far one
// search step reaches). An animation component carries surfaces of its own; the world's
// areas carry others, which a lookup near a point finds.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimationComponent;

struct AnimSurface {
    static constexpr int32_t kMaxPoints = 16;
    uint64_t key = 0;
    uint32_t surfaceId = 0;
    float stepLength = 0.0f;
    int32_t pointCount = 0;
    Vec4 points[kMaxPoints];
};

namespace AnimSurfaces {

// The component carries the surface from now on (one per key: a second replaces the first).
// False for a null component or a surface without points.
bool Add(const AnimationComponent* component, const AnimSurface& surface);
// The component's surface under the key, or null.
const AnimSurface* Find(const AnimationComponent* component, uint64_t key);
void Forget(const AnimationComponent* component);
// An area's surface; the lookup answers, of the area surfaces under the key, the one with a
// point nearest `near`, or null when there is none.
bool AddArea(const AnimSurface& surface);
const AnimSurface* FindInArea(uint64_t key, const Vec4& near);
// The point of the surface's line nearest `from`'s position, when it lies within `radius`:
// out holds it with `from`'s rotation. False (out untouched) for no surface, a radius of 0
// or nothing within it. The query kind names what the caller looks for; each is answered
// the same way here.
bool FindNearestPoint(const AnimSurface* surface, const Transform& from, float radius, uint64_t queryKind,
                      Transform* out);
// Forgets every surface (tests and the world's release).
void Reset();

}  // namespace AnimSurfaces
