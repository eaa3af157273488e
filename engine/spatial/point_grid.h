#pragma once

// A uniform grid over points on the ground plane: each point lands in the cell of its place
// (x, z), and a query visits only the cells a sphere covers, so finding the points near one
// of N callers costs what lies near it, not N. A point also carries a reach (how far what it
// stands for may lie from its place); a point with no place meets every query.

#include <cstdint>

#include "engine/world/transform.h"

struct PointGrid {
    static constexpr uint32_t kCapacity = 1024;
    static constexpr uint32_t kBuckets = 1024;
    static constexpr uint32_t kNone = 0xffffffffu;

    struct Cell {
        int32_t x;
        int32_t z;
    };

    float cellSize = 16.0f;
    uint32_t count = 0;
    float maxReach = 0.0f;
    Vec4 places[kCapacity];  // w: the point's reach
    Cell cells[kCapacity];
    uint32_t next[kCapacity];
    uint32_t heads[kBuckets];
    uint32_t everywhere[kCapacity];
    uint32_t everywhereCount = 0;

    PointGrid() { Clear(this, cellSize); }
    // Empties the grid; a cell size of 0 or less (or not a number) keeps 16 m.
    static void Clear(PointGrid* grid, float cellSize);
    // The next point (numbered from 0 in the order added); false when the grid is full. A place
    // that is not a finite point counts as none.
    static bool Add(PointGrid* grid, const Vec4& place, float reach);
    static bool AddEverywhere(PointGrid* grid);
    // The numbers, ascending, of the points whose place lies within radius plus their reach of
    // centre, and of the points with no place; at most capacity of them. Returns how many.
    static uint32_t Query(const PointGrid* grid, const Vec4& centre, float radius, uint32_t* out,
                          uint32_t capacity);
};
