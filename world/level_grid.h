#pragma once

// Small quantised level grids built around a segment or a quadrilateral: one 8-bit level
// per cell over a box, handed to the engine in arrays by the class walk of the world.

#include <cstdint>

#include "engine/world/transform.h"

struct GridSegment {
    Vec4 start;
    Vec4 end;
    float outerValue;
    float innerValue;
};

struct GridQuad {
    const Vec4* corners;  // four corner points, in order around the quadrilateral
    float outerValue;
    float innerValue;
};

struct GridBox {
    Vec4 min;
    Vec4 max;
};

struct LevelGrid {
    static constexpr uint32_t kMaxCells = 144;
    static constexpr int32_t kMaxLevels = 256;
    // Edge of one grid cell in world units, and levels per unit of a cell value.
    static constexpr float kCellSize = 0.5f;
    static constexpr float kGridScale = 1.0f / kCellSize;
    static constexpr float kLevelScale = 4.0f;
    static constexpr float kLevelStep = 1.0f / kLevelScale;
    // Squared horizontal distances: a cell within the inner limit takes the inner value,
    // within the outer limit the outer value, beyond it none.
    static constexpr float kInnerLimit = 1.0f;
    static constexpr float kOuterLimit = 9.0f;

    uint64_t reserved[2];  // cleared by the class walk; the builders leave them alone
    Vec4 origin;           // snapped corner; y holds the base level times the level step
    uint32_t columnCount;
    uint32_t rowCount;
    int32_t levelCount;
    int32_t kind;
    uint8_t cells[kMaxCells];  // row by row; 0 means no value

    // Return the level count.
    static int32_t FromSegment(LevelGrid* grid, const GridSegment* segment, const GridBox* box, int32_t kind);
    static int32_t FromQuad(LevelGrid* grid, const GridQuad* quad, const GridBox* box, int32_t kind);
};

static_assert(sizeof(LevelGrid) == 192, "the engine reads level grids as 192-byte records");
