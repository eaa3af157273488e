/*
 * Holds boxes and planes in one shared level and finds the first one a moving sphere reaches.
 * CastSphere reduces the sweep to a segment test of the sphere's centre: shapes sharing a
 * collision bit with the mask are pushed out by the radius, and the smallest entry fraction wins.
 * Adding, counting, casting and clearing all hold the level's mutex.
 */
#include "engine/spatial/static_level.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/spatial/box_clip.h"

namespace {

struct Shape {
    bool isPlane;
    Vec4 a;  // box minimum, or plane normal
    Vec4 b;  // box maximum; plane distance in x
    StaticShapeInfo info;
};

struct Level {
    std::mutex mutex;
    Shape shapes[StaticLevel::kCapacity];
    int32_t count = 0;
};

Level& TheLevel() {
    // Never deleted, so it stays valid while other statics are being destroyed.
    static Level* level = new Level;
    return *level;
}

int32_t Add(const Shape& shape) {
    Level& level = TheLevel();
    const std::lock_guard guard(level.mutex);
    if (level.count == StaticLevel::kCapacity) return -1;
    level.shapes[level.count] = shape;
    return level.count++;
}

// The slab test of the segment against the box grown by the radius: the entry fraction and the
// face it entered through; false when it misses or starts inside.
bool CastBox(const Shape& box, const Vec4& start, const Vec4& delta, float radius, float* fraction,
             Vec4* normal) {
    const Vec4 grow{radius, radius, radius, 0.0f};
    return BoxClip::SegmentEnters(box.a - grow, box.b + grow, start, delta, false, fraction, normal);
}

bool CastPlane(const Shape& plane, const Vec4& start, const Vec4& delta, float radius, float* fraction) {
    const Vec4& n = plane.a;
    const float towards = n.x * delta.x + n.y * delta.y + n.z * delta.z;
    if (towards >= 0.0f) return false;
    // The gap between the sphere's surface and the plane; negative means it starts overlapping or
    // behind, which is a miss. With radius 1, the plane y = 0 and a move from y = 5 to y = -3, the
    // gap is 4 and t = 4 / 8 = 0.5.
    const float height = n.x * start.x + n.y * start.y + n.z * start.z - plane.b.x - radius;
    if (height < 0.0f) return false;
    const float t = height / -towards;
    if (t > 1.0f) return false;
    *fraction = t;
    return true;
}

}  // namespace

namespace StaticLevel {

int32_t AddBox(const Vec4& min, const Vec4& max, const StaticShapeInfo& info) {
    return Add({false, min, max, info});
}

int32_t AddPlane(const Vec4& normal, float distance, const StaticShapeInfo& info) {
    // The normal is stored as given, so it must have unit length for CastPlane to subtract the
    // radius from a true distance.
    return Add({true, normal, Vec4{distance, 0.0f, 0.0f, 0.0f}, info});
}

int32_t ShapeCount() {
    Level& level = TheLevel();
    const std::lock_guard guard(level.mutex);
    return level.count;
}

bool CastSphere(const Vec4& start, const Vec4& end, float radius, uint64_t mask, StaticLevelHit* out) {
    Level& level = TheLevel();
    const std::lock_guard guard(level.mutex);
    const Vec4 delta{end.x - start.x, end.y - start.y, end.z - start.z, 0.0f};
    bool found = false;
    // Above 1, the end of the segment, so the first hit is accepted.
    float best = 2.0f;
    for (int32_t i = 0; i < level.count; ++i) {
        const Shape& shape = level.shapes[i];
        if ((shape.info.collisionBits & mask) == 0) continue;
        float fraction = 0.0f;
        // Already right for a plane; for a box this is its minimum corner, and CastBox supplies
        // the normal.
        Vec4 normal = shape.a;
        const bool hit = shape.isPlane ? CastPlane(shape, start, delta, radius, &fraction)
                                       : CastBox(shape, start, delta, radius, &fraction, &normal);
        if (!hit || fraction >= best) continue;
        best = fraction;
        found = true;
        out->fraction = fraction;
        // This is the sphere's centre at contact, not the point touched on the surface.
        out->position = Vec4{start.x + delta.x * fraction, start.y + delta.y * fraction,
                             start.z + delta.z * fraction, 1.0f};
        out->normal = Vec4{normal.x, normal.y, normal.z, 0.0f};
        out->flags = shape.info.hitFlags;
        out->materialId = shape.info.materialId;
        out->object = shape.info.object;
    }
    return found;
}

void Clear() {
    Level& level = TheLevel();
    const std::lock_guard guard(level.mutex);
    level.count = 0;
}

}  // namespace StaticLevel
