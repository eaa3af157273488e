#pragma once

// The navigation areas characters are grouped in: 64 slots, each with an id that handles
// check. An area is a box (its transform and half extents) with a margin of its own, the mask
// of the points that lie in it and, when it has one, its grid of cells.

#include <cstdint>

#include "engine/data/marker_registry.h"
#include "engine/world/transform.h"

struct AreaGrid;
struct PointMask;

// A handle to an area: valid while its slot holds a record with the same id.
struct AreaHandle {
    uint32_t id;
    uint16_t slot;
};

class PropertyTree;

struct Area {
    uint32_t id;
    Transform transform;
    Vec4 halfExtents;
    float margin;
    const PointMask* points;
    const AreaGrid* grid;
    int32_t capacity;            // how many characters of one team the area holds
    const void* attachedObject;  // the world object the area belongs to, or null
    // Bit 6 set and bit 5 clear: the characters of the area go from point to point in it.
    uint8_t flags = 0;
    const MarkerObject* marker = nullptr;  // the level's marker of the area's post, or null
    // The low two bits of `kind` say what the area is; kind 2 areas may name a world object in
    // their definition's properties (null: the area has no definition).
    uint8_t kind = 0;
    const PropertyTree* definition = nullptr;

    // True when the point lies in the box widened by `margin`; otherwise, when asked, the
    // nearest point of the widened box goes to *nearest.
    static bool ContainsPoint(const Area* area, const Vec4& point, float margin, Vec4* nearest);
    // The area's centre and the radius of its footprint, and the area itself as the shape the
    // boundary tests use. False for no area.
    static bool ResolvePosition(const Area* area, Vec4* centreAndRadius, const Area** shape);
    // The live characters of the team that the area assignment gives this area.
    static int32_t CountTeamOccupants(const Area* area, uint8_t team);
};

struct AreaPool {
    static constexpr uint16_t kSlotCount = 64;

    uint64_t occupancy;  // bit i: slot i holds a record
    Area records[kSlotCount];

    // The record of the handle, or null unless the slot is below 64, occupied and holds the id.
    static const Area* Get(const AreaPool* pool, const AreaHandle& handle);
    // Puts a record with `id` in the lowest free slot; false when every slot is taken.
    static bool Add(AreaPool* pool, uint32_t id, const Transform& transform, AreaHandle* out);
    static void Remove(AreaPool* pool, const AreaHandle& handle);
    // The record of the handle, to fill in; null for an invalid handle.
    static Area* Edit(AreaPool* pool, const AreaHandle& handle);
    // out := the handle of the area whose attached object is `object`, else {-1, -1}.
    static AreaHandle* FindByAttachedObject(const AreaPool* pool, AreaHandle* out, const void* object);
    // The handles of the occupied slots in slot order, at most `capacity`; returns the count.
    static int32_t CollectHandles(const AreaPool* pool, AreaHandle* out, int32_t capacity);
};

AreaPool* GetAreaPool();

// An area's attached volume as the point clamps read it: the area's box.
namespace Volume {
// True when the point lies in the box widened by `margin`; otherwise *nearest (when given)
// := the nearest point inside. `zero` is the engine's option and is not read.
inline bool Contains(const Area* volume, const Vec4& point, float margin, int32_t /*zero*/, Vec4* nearest) {
    return Area::ContainsPoint(volume, point, margin, nearest);
}
}  // namespace Volume

// True when the slot (below 64) of the global pool is occupied and its record's id is the
// handle's.
bool IsAreaHandleValid(const AreaHandle& handle);

// The unit direction from `point` toward the nearest boundary point of `shape` (or, without a
// shape, from the sphere's centre toward the point) and its distance; false when no direction
// exists (the point on the boundary, or at the centre).
bool ComputeBoundaryDirection(const Vec4& point, const Area* shape, const Vec4& sphere, Vec4* direction,
                              float* distance);
