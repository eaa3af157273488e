/*
 * Copies, reverses and walks the fixed-size path record, and sets up ray requests. The copy
 * constructor, assignment and Assign share one block copy but differ in what else they carry over.
 * FindFollowPoint works in two passes: it projects the pursuer onto the nearest segment, then
 * walks the offset forward from there.
 */
#include "engine/navigation/path_object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/assert.h"

namespace {

// The count, the points and their entries in one go.
void CopyPointBlock(PathObject* to, const PathObject* from) {
    // Both arrays are copied whole whatever the count says, so slots past the count carry over
    // too.
    to->count = from->count;
    std::memcpy(to->points, from->points, sizeof to->points);
    std::memcpy(to->entries, from->entries, sizeof to->entries);
}

}  // namespace

PathObject::PathObject() = default;

PathObject::PathObject(const PathObject& other) {
    CopyPointBlock(this, &other);
}

PathObject& PathObject::operator=(const PathObject& other) {
    if (this == &other) return *this;
    CopyPointBlock(this, &other);
    index = other.index;
    std::memcpy(state, other.state, sizeof state);
    vectors[0] = other.vectors[0];
    vectors[1] = other.vectors[1];
    value32 = other.value32;
    length = other.length;
    time = other.time;
    std::memcpy(values, other.values, sizeof values);
    // Only the low three bits come from other: 0x80 here and 0x05 there give 0x85.
    flags = static_cast<uint8_t>((flags & ~kPathFlagMask) | (other.flags & kPathFlagMask));
    return *this;
}

PathObject* PathObject::Assign(PathObject* dst, const PathObject* src) {
    if (dst != src) CopyPointBlock(dst, src);
    return dst;
}

void PathObject::Reverse(PathObject* path) {
    // Clamped so that a count outside the array cannot carry the reversal past its end.
    const int32_t count = std::clamp(path->count, 0, kPointCapacity);
    std::reverse(path->points, path->points + count);
    std::reverse(path->entries, path->entries + count);
}

bool PathObject::FindFollowPoint(const EntityHandle& pursuer, const PathObject* path, Vec4* out,
                                 float startOffset) {
    const WorldEntity* entity = pursuer.Resolve();
    const int32_t count = std::min(path->count, kPointCapacity);
    if (entity == nullptr || (path->flags & kProducedFlag) == 0 || count < 2) return false;
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    // Where along the path the pursuer stands: the nearest point of its nearest segment.
    int32_t segment = 0;
    float along = 0.0f;
    float best = FLT_MAX;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Vec4 ab = path->points[i + 1] - path->points[i];
        const float lengthSq = Dot3(ab, ab);
        // Coincident points have zero length; t is then 0 instead of a division by zero.
        const float t = lengthSq > 0.0f
                            ? std::clamp(Dot3(world.position - path->points[i], ab) / lengthSq, 0.0f, 1.0f)
                            : 0.0f;
        const float distanceSq = DistanceSquared3(path->points[i] + ab * t, world.position);
        // On a tie the earlier segment stays.
        if (distanceSq >= best) continue;
        best = distanceSq;
        segment = i;
        along = std::sqrt(lengthSq) * t;
    }
    // Measured from the start of the nearest segment; a negative offset counts as zero. With
    // points (0,0,0), (4,0,0), (4,0,4), a pursuer at (2,0,1) and offset 3, left is 2 + 3 = 5; the
    // first segment uses up 4, and the remaining 1 of 4 gives (4,0,1).
    float left = along + std::max(startOffset, 0.0f);
    for (int32_t i = segment; i + 1 < count; ++i) {
        const Vec4 ab = path->points[i + 1] - path->points[i];
        const float length = std::sqrt(Dot3(ab, ab));
        if (left <= length && length > 0.0f) {
            *out = path->points[i] + ab * (left / length);
            return true;
        }
        left -= length;
    }
    *out = path->points[count - 1];
    return true;
}

Vec4* PathObject::PointAt(Vec4* out, int32_t at) const {
    // A failed check still writes a zero vector, so out is set on both ways through.
    if (!Check(at >= 0 && at < count, "at >= 0 && at < count", "a path point outside the stored points")) {
        *out = Vec4{};
        return out;
    }
    *out = points[at];
    return out;
}

NavRayRequest* NavRayRequest::Init(NavRayRequest* request) {
    *request = NavRayRequest{};
    request->flags[2] = 1;
    request->areaMask = kDefaultAreaMask;
    request->tolerance = FLT_EPSILON;
    request->index = -1;
    return request;
}
