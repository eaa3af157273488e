/*
 * Keeps the navigation regions in one fixed, locked array and finds them by point, body or id.
 * Each region is a box in the frame of its body, or in the world frame without one, so world
 * points pass through ToBodyFrame before Contains tests them. Searches run in the order of adding,
 * and the first match wins where boxes overlap. The lock is not recursive: code that holds it
 * calls only helpers that don't take it.
 */
#include "engine/navigation/nav_region.h"

#include <algorithm>
#include <cfloat>
#include <mutex>

#include "engine/navigation/nav_mesh.h"
#include "engine/render/debug_draw.h"

namespace {

struct RegionStore {
    std::mutex mutex;
    NavRegion regions[NavRegions::kCapacity];
    int32_t count = 0;
};

RegionStore& Store() {
    static RegionStore store;
    return store;
}

// Negating x, y and z inverts a rotation only when the quaternion has unit length.
Vec4 RotateByInverse(const Quat& q, const Vec4& v) {
    Transform inverse;
    inverse.rotation = {-q.x, -q.y, -q.z, q.w};
    return Transform::Rotate(&inverse, v);
}

}  // namespace

const NavRegion* NavRegions::Add(const NavRegion& region) {
    RegionStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    if (store.count >= kCapacity) return nullptr;
    store.regions[store.count] = region;
    // Ids are the slot number plus one, which leaves 0 free to mean no region; FromId subtracts
    // the one again.
    store.regions[store.count].id = store.count + 1;
    // The array never moves, so the pointer stays good while other regions are added.
    return &store.regions[store.count++];
}

void NavRegions::Reset() {
    RegionStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    // Only the count drops. The slots keep their contents until Add overwrites them, and ids start
    // again at 1.
    store.count = 0;
}

Vec4 NavRegions::ToBodyFrame(const NavRegionBody* body, const Vec4& point) {
    if (body == nullptr) return point;
    // Undoes the body's placement in reverse order: the position comes off first, then the
    // rotation. Swapping the two would turn the point about the world's origin instead of the
    // body's.
    return RotateByInverse(body->frame.rotation, point - body->frame.position);
}

// The point must already be in the region's own frame. Faces count as inside: with max.x = 10 and
// a tolerance of 0.5, x = 10.5 is held, and a point on a face shared by two boxes lies in both.
bool NavRegions::Contains(const NavRegion* region, const Vec4& p, float tolerance) {
    return p.x >= region->min.x - tolerance && p.x <= region->max.x + tolerance &&
           p.y >= region->min.y - tolerance && p.y <= region->max.y + tolerance &&
           p.z >= region->min.z - tolerance && p.z <= region->max.z + tolerance;
}

const NavRegion* NavRegions::FindInBody(const NavRegionBody* body, const Vec4& localPoint, float tolerance,
                                        uint32_t mask) {
    RegionStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        const NavRegion* region = &store.regions[i];
        // Bodies are compared by address, so a null body finds just the regions fixed in the
        // world. One shared mask bit is enough.
        if (region->body != body || (region->mask & mask) == 0) continue;
        if (Contains(region, localPoint, tolerance)) return region;
    }
    return nullptr;
}

// The answer depends on the segment's end alone. *out is written in both cases, null for kOutside.
NavSegmentResult NavRegions::QuerySegment(const NavRegionBody* body, const Vec4& /*from*/, const Vec4& to,
                                          uint32_t mask, int32_t /*flag*/, const NavRegion** out) {
    *out = FindInBody(body, to, 0.0f, mask);
    return *out != nullptr ? NavSegmentResult::kHit : NavSegmentResult::kOutside;
}

const NavRegion* NavRegions::QueryPoint(const Vec4& worldPoint, uint32_t mask, int32_t /*flag*/) {
    RegionStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        const NavRegion* region = &store.regions[i];
        if ((region->mask & mask) == 0) continue;
        // Regions may ride on different bodies, so the point is converted afresh for each one.
        if (Contains(region, ToBodyFrame(region->body, worldPoint), 0.0f)) return region;
    }
    return nullptr;
}

const NavRegion* NavRegion::FromPoint(const Vec4& worldPoint) {
    return NavRegions::QueryPoint(worldPoint, NavRegions::kAllObjects, 0);
}

bool NavRegions::FindObjectValue(const NavRegion* region, uint64_t key, int32_t index, uint64_t* out) {
    if (region == nullptr || index < 0) return false;
    for (int32_t i = 0; i < region->objectTableCount; ++i) {
        const NavRegionObjectTable& table = region->objectTables[i];
        if (table.key != key) continue;
        // The first table with the key decides: an index past its end fails without trying a later
        // table of the same key, and *out keeps its value.
        if (index >= table.count) return false;
        *out = table.values[index];
        return true;
    }
    return false;
}

const NavRegion* NavRegion::FromId(int32_t id) {
    RegionStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    return id >= 1 && id <= store.count ? &store.regions[id - 1] : nullptr;
}

bool NavRegion::FindNearestPointOnNode(const NavRegion* region, const NavPolygon* node, const Vec4& point,
                                       Vec4* out) {
    if (region == nullptr || node == nullptr || node->mesh == nullptr) return false;
    Vec4 nearest;
    NavPolygon::ProjectPoint(&nearest, node->mesh, node, point, 0);
    // The projected point is in the world frame, so it is converted for the box test alone; the
    // caller gets the world point, and *out stays untouched on failure.
    if (!NavRegions::Contains(region, NavRegions::ToBodyFrame(region->body, nearest), 0.0f)) return false;
    *out = nearest;
    return true;
}

NavPolygon* NavRegion::FindNearestNode(const NavRegion* region, const Vec4& point) {
    if (region == nullptr) return nullptr;
    NavPolygon* best = nullptr;
    float bestSq = FLT_MAX;
    // Mesh numbers run from 1 without gaps, so the first number that names no mesh ends the
    // search.
    for (uint32_t number = 1;; ++number) {
        const NavMesh* mesh = NavPolygon::GetMesh(number);
        if (mesh == nullptr) break;
        // The mesh's point nearest the point, kept when the region holds it.
        const Vec4 clamped{std::clamp(point.x, mesh->min.x, mesh->max.x), mesh->height,
                           std::clamp(point.z, mesh->min.z, mesh->max.z), 1.0f};
        if (!NavRegions::Contains(region, NavRegions::ToBodyFrame(region->body, clamped), 0.0f)) continue;
        // Height counts too, so a mesh on another floor loses to one at the point's own level that
        // is equally near across.
        const float distanceSq = DistanceSquared3(clamped, point);
        if (distanceSq >= bestSq) continue;
        bestSq = distanceSq;
        best = NavMesh::FindPolygonAt(mesh, clamped);
    }
    return best;
}

namespace NavRegions {

void Draw(const NavRegion* region, uint32_t colour) {
    if (region == nullptr) return;
    Vec4 corners[8];
    for (int32_t i = 0; i < 8; ++i) {
        // Each bit of the index picks min or max on one axis: corner 5 (binary 101) is max.x,
        // min.y, max.z.
        const Vec4 local{(i & 1) != 0 ? region->max.x : region->min.x,
                         (i & 2) != 0 ? region->max.y : region->min.y,
                         (i & 4) != 0 ? region->max.z : region->min.z, 1.0f};
        corners[i] = region->body != nullptr ? Transform::TransformPoint(&region->body->frame, local) : local;
    }
    // Corners i and j share an edge when their indices differ in one bit.
    for (int32_t i = 0; i < 8; ++i) {
        for (int32_t bit = 1; bit < 8; bit <<= 1) {
            // Drawing only from the corner whose bit is clear gives each of the 12 edges once: 1
            // to 3 is drawn, 3 to 1 is not.
            if ((i & bit) == 0) DebugDraw::Line(corners[i], corners[i | bit], colour);
        }
    }
}

}  // namespace NavRegions
