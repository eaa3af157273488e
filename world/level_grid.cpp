/*
 * Rasterises a band around a segment or quadrilateral into quantised cells. Both entry points pass
 * Build a function for the squared horizontal distance; Build snaps the box to the cell lattice,
 * gives each cell centre the inner value, the outer value or none, and then turns the values into
 * levels above a shared base. The quantising needs a second pass because the base depends on the
 * smallest value found.
 */
#include "world/level_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/world/vector_math.h"

namespace {

struct Point2 {
    float x;
    float z;
};

float SegmentDistanceSquared(Point2 p, Point2 a, Point2 b) {
    return HorizontalSegmentDistanceSquared({p.x, 0.0f, p.z, 0.0f}, {a.x, 0.0f, a.z, 0.0f},
                                            {b.x, 0.0f, b.z, 0.0f});
}

float Cross(Point2 a, Point2 b, Point2 p) {
    // Positive on one side of the line from a to b, negative on the other, zero on it.
    return (b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x);
}

// The smallest squared distance to the four edges, negated when the point lies inside.
float QuadDistanceSquared(Point2 p, const Vec4* corners) {
    float best = INFINITY;
    int positive = 0;
    int negative = 0;
    for (int i = 0; i < 4; ++i) {
        const Point2 a{corners[i].x, corners[i].z};
        const Point2 b{corners[(i + 1) % 4].x, corners[(i + 1) % 4].z};
        best = std::min(best, SegmentDistanceSquared(p, a, b));
        const float side = Cross(a, b, p);
        positive += side > 0.0f;
        negative += side < 0.0f;
    }
    // Four equal signs mean inside, whichever way the corners wind. The negated distance falls
    // under kInnerLimit, so a cell deep inside a large quadrilateral still takes the inner value.
    return (positive == 4 || negative == 4) ? -best : best;
}

int32_t NearestInt(float value) {
    return static_cast<int32_t>(std::nearbyint(value));
}

// Cells along one axis, at least 2; an inverted or enormous box must not overflow the cast.
uint32_t CellCount(float extent) {
    const float cells = std::ceil(extent * LevelGrid::kGridScale);
    // Written as a negated test so that NaN also ends up at 2.
    if (!(cells >= 2.0f)) return 2;
    return cells > 65536.0f ? 65536u : static_cast<uint32_t>(cells);
}

template <typename Distance>
int32_t Build(LevelGrid* grid, const GridBox* box, int32_t kind, float outerValue, float innerValue,
              Distance distance) {
    constexpr float s = LevelGrid::kGridScale;
    grid->kind = kind;
    Vec4 corner{
        std::floor(box->min.x * s) * LevelGrid::kCellSize, std::floor(box->min.y * s) * LevelGrid::kCellSize,
        std::floor(box->min.z * s) * LevelGrid::kCellSize, std::floor(box->min.w * s) * LevelGrid::kCellSize};
    uint32_t columns = CellCount(box->max.x - corner.x);
    uint32_t rows = CellCount(box->max.z - corner.z);
    // The product is taken in 64 bits because 65536 * 65536 would wrap to 0 in 32. A box over the
    // limit keeps its corner and at most 8 by 8 cells, 4 units a side.
    if (uint64_t{columns} * rows > LevelGrid::kMaxCells) {
        columns = std::min(columns, 8u);
        rows = std::min(rows, 8u);
    }
    grid->columnCount = columns;
    grid->rowCount = rows;

    // Optional, so that a genuine value of 0 stays distinct from a cell with no value.
    std::optional<float> values[LevelGrid::kMaxCells];
    float smallest = INFINITY;
    float largest = -INFINITY;
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const Point2 centre{corner.x + (c + 0.5f) * LevelGrid::kCellSize,
                                corner.z + (r + 0.5f) * LevelGrid::kCellSize};
            const float d = distance(centre);
            if (d > LevelGrid::kOuterLimit) continue;
            const float value = d <= LevelGrid::kInnerLimit ? innerValue : outerValue;
            values[r * columns + c] = value;
            smallest = std::min(smallest, value);
            largest = std::max(largest, value);
        }
    }

    std::memset(grid->cells, 0, sizeof grid->cells);
    int32_t base = 0;
    int32_t levels = 0;
    // False when no cell was in range, which leaves base and level count at 0.
    if (smallest <= largest) {
        // One below the smallest level, so that level 0 stays free. Values 0 and 2 give base -1,
        // cells 1 and 9, nine levels and origin y -0.25; 9 * 0.25 - 0.25 reads back as 2.
        base = NearestInt(smallest * LevelGrid::kLevelScale) - 1;
        levels = std::min(NearestInt(largest * LevelGrid::kLevelScale) - base, LevelGrid::kMaxLevels);
    }
    for (uint32_t i = 0; i < rows * columns; ++i) {
        if (!values[i]) continue;
        // Level 256 does not fit a byte and would read as "no value": the top level holds it.
        grid->cells[i] =
            static_cast<uint8_t>(std::min(NearestInt(*values[i] * LevelGrid::kLevelScale) - base, 255));
    }
    grid->levelCount = levels;
    corner.y = static_cast<float>(base) * LevelGrid::kLevelStep;
    grid->origin = corner;
    return levels;
}

}  // namespace

int32_t LevelGrid::FromSegment(LevelGrid* grid, const GridSegment* segment, const GridBox* box,
                               int32_t kind) {
    const Point2 a{segment->start.x, segment->start.z};
    const Point2 b{segment->end.x, segment->end.z};
    return Build(grid, box, kind, segment->outerValue, segment->innerValue,
                 [&](Point2 p) { return SegmentDistanceSquared(p, a, b); });
}

int32_t LevelGrid::FromQuad(LevelGrid* grid, const GridQuad* quad, const GridBox* box, int32_t kind) {
    return Build(grid, box, kind, quad->outerValue, quad->innerValue,
                 [&](Point2 p) { return QuadDistanceSquared(p, quad->corners); });
}
