#pragma once

// Routes a character plans for itself, into a buffer its caller owns: a scoped allocator
// hands out the buffer's bytes in order, the planner builds the route record there, and
// relocating the buffer's owner moves the route with it. Nothing comes from a heap.

#include <cstddef>
#include <cstdint>

#include "engine/navigation/route_ref.h"
#include "engine/world/transform.h"

// A bump allocator over a caller's buffer, open for one planning.
class BufferScope {
public:
    BufferScope(void* buffer, size_t size) : begin_(static_cast<uint8_t*>(buffer)), size_(size) {}
    BufferScope(const BufferScope&) = delete;
    BufferScope& operator=(const BufferScope&) = delete;
    // `size` bytes aligned to `alignment` from the buffer, or null when it is full.
    void* Allocate(size_t size, size_t alignment);
    size_t Used() const { return used_; }

private:
    uint8_t* begin_;
    size_t size_;
    size_t used_ = 0;
};

namespace Locomotion {
// Plans a route from `from` to the target, coming in along `startDirection` (horizontal; the
// target's forward when it has no length): the start, a point that far back from the target
// and the target, each leg walkable on the surface, its length within `lengthLimit`. The route
// is built in `scope`'s buffer; null when it does not fit, a leg is not walkable or it is too
// long.
RouteRecord* PlanRoute(BufferScope* scope, const Vec4& from, const Transform& target,
                       const Vec4& startDirection, float lengthLimit);
// The route's record lets its points go (nothing to free: it lives in its planner's buffer).
void ReleaseRoute(RouteRecord* route);
// The route's pointers that lie in [low, high) move by delta.
void RelocateRoute(RouteRecord* route, ptrdiff_t delta, const void* low, const void* high);
// The route's position (0 at its first point, the segment count at its last) nearest the point.
float ProjectOnRoute(const RouteRecord* route, const Vec4& point);
// Routes planned so far, and routes released.
uint64_t CountPlanned();
uint64_t CountReleased();
}  // namespace Locomotion
