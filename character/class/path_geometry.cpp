/*
 * Measures along a PointPath by distance and cuts or tests it. A PathCursor is set by Init and
 * then moved by Advance, which loads one segment after another and ends in a fixed finished state;
 * the getters only copy or combine what these two stored. TrimPathEnd walks such a cursor to find
 * its new end, while the direction and point helpers work from the path's points directly. The
 * sphere test brings each sphere into the path's frame.
 */
#include "character/class/path_geometry.h"

#include <algorithm>
#include <cmath>

#include "options/sphere_volumes.h"

namespace {

constexpr float kMinSquaredLength = 1.0e-6f;
constexpr float kEndTolerance = 1.0e-3f;
constexpr float kSmallTolerance = 1.0e-4f;
constexpr float kFarDistance = 1.0e30f;

// The direction of v, or zero when it is too short.
Vec4 NormaliseOr(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    // The limit is a squared length, so vectors shorter than 0.001 give the fallback. Written as a
    // negation so that a NaN length takes the fallback too.
    if (!(squared >= kMinSquaredLength)) return fallback;
    const float length = std::sqrt(squared);
    return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

Vec4 Lanes(float value) {
    return Vec4{value, value, value, value};
}

bool IsReady(const PointPath* path) {
    return PointPath::ReadyCount(path) >= path->count;
}

// Needs a point after index, so index may be at most count - 2. A segment too short to have a
// direction gets length 0, and Advance steps over it with any distance left.
void TakeSegment(PathCursor* cursor, int32_t index) {
    const Vec4 d = PointPath::GetPoint(cursor->path, index + 1) - PointPath::GetPoint(cursor->path, index);
    const float squared = Dot3(d, d);
    cursor->segmentDirection = NormaliseOr(d, Vec4{});
    cursor->segmentLength = Lanes(squared >= kMinSquaredLength ? std::sqrt(squared) : 0.0f);
    cursor->segmentStart = PointPath::GetPoint(cursor->path, index);
}

void FinishAtEnd(PathCursor* cursor) {
    const int32_t count = cursor->path->count;
    const int32_t last = count - 1;
    cursor->finished = 1;
    // Now the index of the last point, not of a segment. With segmentTravelled at zero,
    // GetPosition gives exactly that point, while the direction stays that of the last segment.
    cursor->segmentIndex = last;
    cursor->segmentStart = PointPath::GetPoint(cursor->path, last);
    cursor->segmentDirection = count >= 2 ? NormaliseOr(PointPath::GetPoint(cursor->path, last) -
                                                            PointPath::GetPoint(cursor->path, count - 2),
                                                        Vec4{})
                                          : Vec4{};
    cursor->segmentLength = Vec4{};
    cursor->segmentTravelled = Vec4{};
    cursor->travelled = cursor->totalLength;
}

}  // namespace

PathCursor* PathCursor::Init(PathCursor* cursor, const PointPath* path) {
    *cursor = PathCursor{};
    // Only the pointer is kept, so the path must outlive the cursor and keep its points while the
    // cursor walks.
    cursor->path = path;
    // Finished until proved walkable, so Advance leaves a path that is missing, has one point or
    // is not ready alone.
    cursor->finished = 1;
    if (path == nullptr || path->count < 1) return cursor;
    cursor->valid = 1;
    if (path->count >= 2 && IsReady(path)) {
        TakeSegment(cursor, 0);
        cursor->finished = 0;
    }
    // Set outside the branch above so that a valid cursor that cannot walk still has the first
    // point as its position.
    cursor->segmentStart = PointPath::GetPoint(path, 0);
    cursor->segmentTravelled = Vec4{};
    cursor->totalLength = Lanes(PointPath::GetLength(path));
    return cursor;
}

void PathCursor::Advance(PathCursor* cursor, const Vec4& distance) {
    if (cursor->valid == 0 || cursor->finished != 0) return;
    const int32_t last = cursor->path->count - 1;
    bool done = false;
    float c = distance.x;
    // With segments of 3 and 4, a step of 5 uses up the first, carries 2 over and stops at segment
    // 1 with 2 travelled there and 5 in all. A distance of zero or less moves nothing, so a cursor
    // does not walk backwards.
    while (c > 0.0f) {
        cursor->segmentTravelled.x += c;
        // Strictly greater, so a step that ends exactly on a joint stays at the end of the earlier
        // segment.
        if (cursor->segmentTravelled.x > cursor->segmentLength.x) {
            const float overflow = std::max(cursor->segmentTravelled.x - cursor->segmentLength.x, 0.0f);
            // Counts only the part of the step that fitted in this segment; the overflow is
            // counted in the next pass, or dropped at the path's end.
            cursor->travelled.x += c - overflow;
            cursor->segmentTravelled = Vec4{};
            cursor->segmentIndex += 1;
            if (cursor->segmentIndex >= last) {
                done = true;
                break;
            }
            TakeSegment(cursor, cursor->segmentIndex);
            c = overflow;
        } else {
            cursor->travelled.x += c;
            c = 0.0f;
        }
    }
    cursor->travelled.x = std::clamp(cursor->travelled.x, 0.0f, cursor->totalLength.x);
    // The tolerance finishes a walk that rounding leaves just short of the end, as well as one
    // that lands exactly on it.
    if (done || cursor->travelled.x >= cursor->totalLength.x - kEndTolerance) FinishAtEnd(cursor);
}

// Read only the first lane: Advance moves only that lane of travelled before the finish.
Vec4* PathCursor::GetRemaining(const PathCursor* cursor, Vec4* out) {
    *out = cursor->totalLength - cursor->travelled;
    return out;
}

Vec4* PathCursor::GetTravelled(const PathCursor* cursor, Vec4* out) {
    *out = cursor->travelled;
    return out;
}

Vec4* PathCursor::GetPosition(const PathCursor* cursor, Vec4* out) {
    *out = cursor->segmentStart + cursor->segmentDirection * cursor->segmentTravelled.x;
    return out;
}

Vec4* PathCursor::GetSegmentTravelled(const PathCursor* cursor, Vec4* out) {
    *out = cursor->segmentTravelled;
    return out;
}

int32_t TrimPathEnd(PointPath* path, const Vec4& distance) {
    // With segments of 3 and 4, cutting 2 keeps 5: all three points stay and the last moves to 2
    // along the second segment. Cutting 5 keeps 2, which leaves two points with the new end on the
    // first segment.
    const float keep = PointPath::GetLength(path) - distance.x;
    Vec4 end = PointPath::GetPoint(path, 0);
    int32_t index = 0;
    if (keep > kSmallTolerance) {
        PathCursor cursor;
        PathCursor::Init(&cursor, path);
        if (cursor.valid == 0) return path->count - 1;
        PathCursor::Advance(&cursor, Lanes(keep));
        index = cursor.segmentIndex;
        if (cursor.segmentTravelled.x > 0.0f && index < path->count - 1) {
            const Vec4 from = PointPath::GetPoint(path, index);
            end = from + NormaliseOr(PointPath::GetPoint(path, index + 1) - from, Vec4{}) *
                             cursor.segmentTravelled.x;
            index += 1;
        } else {
            // When the cursor finished at the end, index is the last point and no point is
            // dropped.
            end = PointPath::GetPoint(path, index);
        }
    }
    // The count shrinks before SetPoint, so count - 1 below names the new last point.
    path->count = std::min(path->count, index + 1);
    if (path->count >= 2) return PointPath::SetPoint(path, path->count - 1, end);
    return path->count - 1;
}

int32_t TrimPathEndForward(PointPath* path, const Vec4& distance) {
    return TrimPathEnd(path, distance);
}

// True can still come with a zero direction, when the last two points are closer than 0.001.
bool GetPathEndDirection(const PointPath* path, Vec4* out) {
    *out = Vec4{};
    if (path->count < 2) return false;
    *out = NormaliseOr(
        PointPath::GetPoint(path, path->count - 1) - PointPath::GetPoint(path, path->count - 2), Vec4{});
    return true;
}

bool GetPathStartDirection(const PointPath* path, Vec4* out) {
    *out = Vec4{};
    if (path->count < 2 || !IsReady(path)) return false;
    *out = NormaliseOr(PointPath::GetPoint(path, 1) - PointPath::GetPoint(path, 0), Vec4{});
    return true;
}

bool GetPathPointAtDistance(const PointPath* path, float distance, Vec4* out) {
    *out = Vec4{};
    if (path->count < 1) return false;
    float sum = 0.0f;
    for (int32_t i = 1; i < path->count; ++i) {
        const Vec4 start = PointPath::GetPoint(path, i - 1);
        const Vec4 end = PointPath::GetPoint(path, i);
        const float length = Distance3(start, end);
        // With segments of 3 and 4, distance 5 passes the first and gives t = (5 - 3) / 4 = 0.5 on
        // the second. A negative distance stops at once and clamps to the first point.
        if (sum + length > distance) {
            const float t = length > 0.0f ? std::clamp((distance - sum) / length, 0.0f, 1.0f) : 0.0f;
            *out = start + (end - start) * t;
            return true;
        }
        sum += length;
    }
    *out = PointPath::GetPoint(path, path->count - 1);
    return true;
}

bool IsWithinAnyRegisteredZone(const PointPath* path, const Transform& transform) {
    if (path == nullptr || path->count < 2 || !IsReady(path)) return false;
    const SphereVolumeSet* zones = GetSphereVolumeSet();
    if (zones->count == 0) return false;
    for (uint32_t i = 0; i < zones->count; ++i) {
        Vec4 sphere;
        SphereVolume::GetSphere(&zones->volumes[i], &sphere);
        // Moving the one centre into the path's frame saves transforming every point; the radius
        // is read from the unmoved sphere.
        const Vec4 local = Transform::InverseRotate(&transform, sphere - transform.position);
        if (sphere.w > PointPath::DistanceToPoint(path, local, kFarDistance)) return true;
    }
    return false;
}
