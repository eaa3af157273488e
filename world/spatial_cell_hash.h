#pragma once

// A fixed-capacity spatial hash of entity handles: space is cut into cubic cells and every
// entity in a cell takes one slot under that cell's coordinates (robin-hood open
// addressing). Rebuilt once per pass; answers "entities near this point, nearest cells first".

#include <cstdint>

#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"
#include "engine/world/transform.h"
#include "world/entity_pool.h"

struct CellCoords {
    int32_t x;
    int32_t y;
    int32_t z;
};

inline bool operator==(const CellCoords& a, const CellCoords& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

struct SpatialCell {
    static constexpr int32_t kEmpty = -2;

    int32_t key;  // kEmpty, or the key of the coordinates
    int32_t x;
    int32_t y;
    int32_t z;
    EntityHandle value;
};
static_assert(sizeof(SpatialCell) == 32);

struct CellHashAllocSpec {
    HeapTag tag;
    uint32_t flags;
};

struct CellBox {
    Vec4 min;
    Vec4 max;
};

// A position on one cell holding given coordinates; at the end its index is the capacity.
struct CellCursor {
    SpatialCell* cells;
    const OccupancyBitset* bitset;
    EntityPoolIterator position;
    int32_t index;
    uint32_t capacity;
};

// Answers true to leave a value out.
using CellValueFilter = bool (*)(void* context, const EntityHandle* value);

struct SpatialCellHash {
    static constexpr uint32_t kMaxGatherCells = 1024;

    SpatialCell* cells;
    OccupancyBitset occupancy;  // one bit per cell in use
    uint32_t roundedBitCount;   // the bit count raised to a multiple of 64
    uint32_t capacity;
    uint32_t count;
    uint32_t mode;  // 2
    float cellSize;
    CellHashAllocSpec allocation;  // what the arrays came from, for Destroy

    // Allocates the cells and the bitset, all empty. False when memory could not be had:
    // the hash then has capacity 0 and holds nothing.
    static bool Init(SpatialCellHash* hash, uint32_t capacity, const CellHashAllocSpec* spec);
    static bool InitWithTag(SpatialCellHash* hash, uint32_t capacity, const HeapTag* tag, uint32_t flags);
    static void Destroy(SpatialCellHash* hash);
    static void Clear(SpatialCellHash* hash);

    // The cell coordinates of a position: floor of each coordinate over the cell size; a
    // result outside the 32-bit range becomes the smallest 32-bit value.
    static CellCoords CoordsOf(const SpatialCellHash* hash, const Vec4& position);
    static int32_t KeyOf(const CellCoords& coords);
    static uint32_t HomeCell(const SpatialCellHash* hash, int32_t key);
    static uint32_t ProbeDistance(const SpatialCellHash* hash, int32_t key, uint32_t cell);

    // The first cell from `start` holding the coordinates, or the capacity.
    static uint32_t Find(const SpatialCellHash* hash, const CellCoords& coords, int32_t key, uint32_t start);
    // Inserts a value under the coordinates; writes and returns the cell where it came to
    // rest, or the capacity when the hash has no room (one cell is always kept empty).
    static uint32_t Insert(SpatialCellHash* hash, uint32_t* outPosition, const CellCoords& coords,
                           const EntityHandle& value);

    static CellCursor Begin(const SpatialCellHash* hash, const CellCoords& coords);
    static CellCursor Next(const SpatialCellHash* hash, const CellCoords& coords, const CellCursor& cursor);
    static CellCursor End(const SpatialCellHash* hash);

    // The occupied cells of the box in x, y, z order (z fastest), at most `maximum`; the
    // array comes from the caller's temporary scope. Returns how many were written.
    static uint32_t CellsInBox(const SpatialCellHash* hash, const CellBox& box, CellCoords** out,
                               uint32_t maximum);
    // The values of the box's cells, nearest cells to `point` first.
    static uint32_t GatherNear(const SpatialCellHash* hash, const CellBox& box, const Vec4& point,
                               EntityHandle* out, uint32_t maximum, CellValueFilter filter, void* context);
    static uint32_t CollectValues(const SpatialCellHash* hash, const CellCoords* cells, uint32_t cellCount,
                                  EntityHandle* out, uint32_t maximum, CellValueFilter filter, void* context);
    // The entity handles of the point's cell and its neighbours, nearest cells first, with
    // no filter; 0 for a null hash, a null out or a maximum of 0.
    static uint32_t QueryNear(const SpatialCellHash* hash, const Vec4& point, EntityHandle* out,
                              uint32_t maximum);
};
