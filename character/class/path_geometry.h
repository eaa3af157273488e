#pragma once

// Walking point paths by distance, their end directions and the point at a distance, cutting a
// path from its end, and whether a path passes through any of the world's sphere volumes.

#include <cstdint>

#include "engine/spatial/point_path.h"
#include "engine/world/transform.h"

// Where a walk along a path stands: the segment it is on and how far along, the distance
// travelled and the total (their first lane used).
struct PathCursor {
    const PointPath* path;
    Vec4 segmentDirection;
    Vec4 segmentStart;
    Vec4 totalLength;  // the length in every lane
    Vec4 travelled;
    Vec4 segmentTravelled;
    Vec4 segmentLength;
    int32_t segmentIndex;
    uint8_t finished;
    uint8_t valid;

    // Valid for a path of one point or more; walkable (not finished) with two or more ready.
    static PathCursor* Init(PathCursor* cursor, const PointPath* path);
    // Walks on by the distance's first lane; past the end the cursor finishes at the last
    // point with the whole length travelled.
    static void Advance(PathCursor* cursor, const Vec4& distance);
    static Vec4* GetRemaining(const PathCursor* cursor, Vec4* out);
    static Vec4* GetTravelled(const PathCursor* cursor, Vec4* out);
    static Vec4* GetPosition(const PathCursor* cursor, Vec4* out);
    static Vec4* GetSegmentTravelled(const PathCursor* cursor, Vec4* out);
    static int32_t GetSegmentIndex(const PathCursor* cursor) { return cursor->segmentIndex; }
    static uint8_t IsFinished(const PathCursor* cursor) { return cursor->finished; }
    static uint8_t IsValid(const PathCursor* cursor) { return cursor->valid; }
};

// Shortens the path by the distance from its end (a cut beyond its length leaves its first
// point alone): answers SetPoint's result for the new end, or count - 1 when fewer than two
// points remain.
int32_t TrimPathEnd(PointPath* path, const Vec4& distance);
int32_t TrimPathEndForward(PointPath* path, const Vec4& distance);
// The direction of the last (first) segment; false, and zero, with fewer than two points (the
// start direction also needs a ready path).
bool GetPathEndDirection(const PointPath* path, Vec4* out);
bool GetPathStartDirection(const PointPath* path, Vec4* out);
// The point `distance` along the path, the last point beyond its end; false for an empty path.
bool GetPathPointAtDistance(const PointPath* path, float distance, Vec4* out);

// True when the ready path of two points or more (its points in the frame of `transform`)
// passes within the radius of one of the world's sphere volumes.
bool IsWithinAnyRegisteredZone(const PointPath* path, const Transform& transform);
