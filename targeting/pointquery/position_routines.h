#pragma once

// The numeric and sampling routines the position tests share: a blend driven by a distance
// gap, the sampling of area grids along a segment, the route corridor taken out of a search
// tree, and one step of a path walk. All are pure functions of their arguments and of the
// engine data they read.

#include <cstdint>

#include "engine/world/transform.h"

struct Area;
struct AreaGrid;
struct NavPolygon;
struct NavTile;
struct NavTileTable;
struct SearchNode;

// One corridor record: a search node's position and flags with its polygon and tile.
struct CorridorRecord {
    float x;
    float y;
    float z;
    uint8_t flags;
    const NavPolygon* polygon;
    const NavTile* tile;
};

// The running state of a path walk over its segments.
struct PathWalkState {
    float length;         // the distance walked so far
    float exposure[4];    // the weighted grid layers sampled
    float crossing[2];    // the nearest crossing of each reference line
    Vec4 firstDirection;  // zero until the first long enough segment
    float exposureStart;  // the walked distance from which exposure counts
    const Area** areas;   // the areas the walk passes through
    int32_t areaCount;
    float nearestSquared;  // the nearest squared distance to the anchor
};

float BlendByGap(float base, float a, float b);

// Adds the layer weights of the grid cell (x, y), or of the first occupied neighbour, to acc.
// The outer ring of cells is never sampled.
void SampleAreaGridCell(const AreaGrid* grid, int32_t x, int32_t y, float acc[4]);

// Walks the cells from `from` to `to` (two cells a unit) over every listed area's grid and
// adds the sampled layers, weighted by the walk's rounded weight, to acc.
void AccumulateGridLayersAlongSegment(const Area* const* areas, int32_t count, const Vec4& from,
                                      const Vec4& to, float acc[4], float start, float length);

// Writes the route from the search tree's root to `start` downward from *cursor, one record per
// node, stopping at a stale tile or after `capacity` records; returns the number written.
int32_t ExtractSearchCorridor(const NavTileTable* tiles, const SearchNode* nodes, uint16_t start,
                              CorridorRecord** cursor, int32_t capacity);

// One segment A-B of a path walk: the reference lines' crossings, the nearest distance to
// the anchor C, the first direction and the exposure along the segment.
void AccumulatePathSegment(PathWalkState* state, const Vec4& a, const Vec4& b, const Vec4& anchor,
                           const Vec4& reference, bool directionalStart, bool special, const float origins[4],
                           const float directions[4]);
