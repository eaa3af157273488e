#pragma once

// Navigation regions: boxes of walkable space, each in the frame of a body (a moving
// platform) or of the world. Service 15 knows every region and answers point and segment
// queries over them; a point is tested in the frame of the region's body.

#include <cstdint>

#include "engine/world/transform.h"

struct NavPolygon;
struct NavPointQuery;

struct NavRegionBody {
    Transform frame;
};

// One keyed column of values a region keeps about the points in it (by point index).
struct NavRegionObjectTable {
    uint64_t key;
    const uint64_t* values;
    int32_t count;
};

struct NavRegion {
    Vec4 min;  // box corners in the body's frame
    Vec4 max;
    const NavRegionBody* body;  // null: the world frame
    uint32_t mask;              // object mask bits the region answers to
    int32_t type = 0;
    const NavRegionObjectTable* objectTables = nullptr;
    int32_t objectTableCount = 0;
    int32_t id = 0;  // given by NavRegions::Add, from 1
    // How much room the region gives; a location in a region of 32 or less is never kept as
    // asked but searched for again.
    uint32_t sizeValue = 64;

    // The region that holds the world point, or null.
    static const NavRegion* FromPoint(const Vec4& worldPoint);
    // The region the service gave the id, or null.
    static const NavRegion* FromId(int32_t id);
    static int32_t GetType(const NavRegion* region) { return region->type; }
    // *out := the point of `node` nearest `point` across the surface, at its height; false
    // (out untouched) without a node or when the node lies outside the region.
    static bool FindNearestPointOnNode(const NavRegion* region, const NavPolygon* node, const Vec4& point,
                                       Vec4* out);
    // The node of the surface inside the region nearest `point` (a world point), or null when
    // no mesh lies in the region.
    static NavPolygon* FindNearestNode(const NavRegion* region, const Vec4& point);
    // The nearest surface point of the region to the query's point, within its extents: 0 with
    // the query's node and point filled, 1 when none lies so near.
    static int32_t FindNearestPoint(const NavRegion* region, NavPointQuery* query);
};

enum class NavSegmentResult {
    kHit,
    kOutside,
};

namespace NavRegions {

constexpr int32_t kCapacity = 64;
constexpr uint32_t kAllObjects = 127;

// Adds a region; null when the service holds kCapacity.
const NavRegion* Add(const NavRegion& region);
void Reset();

// `point` expressed in the body's frame (unchanged without a body).
Vec4 ToBodyFrame(const NavRegionBody* body, const Vec4& point);
// The box test of a point in the region's body frame, widened by `tolerance`.
bool Contains(const NavRegion* region, const Vec4& localPoint, float tolerance);
// The body's region that holds the local point; null when none.
const NavRegion* FindInBody(const NavRegionBody* body, const Vec4& localPoint, float tolerance,
                            uint32_t mask);
// A segment from `from` to `to` inside the body: kHit with the body's region that holds `to`,
// or kOutside when `to` leaves every region of the body.
NavSegmentResult QuerySegment(const NavRegionBody* body, const Vec4& from, const Vec4& to, uint32_t mask,
                              int32_t flag, const NavRegion** out);
// *out := the value at `index` of the region's table keyed `key`; false (out untouched) without
// a region, without that table or for an index outside it.
bool FindObjectValue(const NavRegion* region, uint64_t key, int32_t index, uint64_t* out);
// The global point query: the first region of any body that holds the world point.
const NavRegion* QueryPoint(const Vec4& worldPoint, uint32_t mask, int32_t flag);
// The region's box drawn in the world as its twelve edges, in the colour.
void Draw(const NavRegion* region, uint32_t colour);

}  // namespace NavRegions
