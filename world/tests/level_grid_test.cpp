#include "world/level_grid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LevelGrid FreshGrid() {
    LevelGrid grid;
    std::memset(static_cast<void*>(&grid), 0xcd, sizeof grid);
    grid.reserved[0] = grid.reserved[1] = 0;
    return grid;
}

GridBox Box(float x0, float z0, float x1, float z1) {
    return {{x0, 0, z0, 1}, {x1, 0, z1, 1}};
}

TEST(LevelGrid, CellCountsAreAtLeastTwoAndFallBackToEightWhenTooMany) {
    struct Case {
        GridBox box;
        uint32_t columns;
        uint32_t rows;
    };
    constexpr float c = LevelGrid::kCellSize;
    const Case cases[] = {
        {Box(0.1f, 0.1f, 0.2f, 0.2f), 2, 2},      // smaller than a cell
        {Box(0, 0, 13 * c, 12 * c), 8, 8},        // 156 cells are above 144
        {Box(0, 0, 12 * c, 12 * c), 12, 12},      // exactly 144
        {Box(0, 0, 80 * c, 2 * c), 8, 2},         // each count limited to 8
        {Box(5, 5, 1, 1), 2, 2},                  // inverted box
        {Box(-1.2f * c, 0, 3 * c, 3 * c), 5, 3},  // corner snapped down to -2 cells
    };
    const GridSegment segment{{0, 0, 0, 1}, {1, 0, 0, 1}, 1.0f, 2.0f};
    for (const Case& k : cases) {
        LevelGrid grid = FreshGrid();
        LevelGrid::FromSegment(&grid, &segment, &k.box, 7);
        EXPECT_EQ(grid.columnCount, k.columns) << k.box.max.x;
        EXPECT_EQ(grid.rowCount, k.rows) << k.box.max.x;
        EXPECT_EQ(grid.kind, 7);
        EXPECT_EQ(grid.reserved[0], 0u);
    }
}

TEST(LevelGrid, SegmentCellsTakeInnerOuterOrNoValue) {
    // Segment along x at z = 0; rows step away from it in z.
    const GridSegment segment{{0, 0, 0.25f, 1}, {4, 0, 0.25f, 1}, 1.0f, 2.0f};
    const GridBox box = Box(0, 0, 4, 5.5f);
    LevelGrid grid = FreshGrid();
    const int32_t levels = LevelGrid::FromSegment(&grid, &segment, &box, 0);
    // base = nint(1 * 4) - 1 = 3; levels = nint(2 * 4) - 3 = 5.
    EXPECT_EQ(levels, 5);
    EXPECT_EQ(grid.levelCount, 5);
    EXPECT_FLOAT_EQ(grid.origin.y, 3 * LevelGrid::kLevelStep);
    EXPECT_FLOAT_EQ(grid.origin.x, 0.0f);
    ASSERT_EQ(grid.columnCount, 8u);
    ASSERT_EQ(grid.rowCount, 11u);
    for (uint32_t r = 0; r < grid.rowCount; ++r) {
        const float dz = (r + 0.5f) * LevelGrid::kCellSize - 0.25f;
        const uint8_t expected =
            dz * dz <= LevelGrid::kInnerLimit ? 5 : (dz * dz <= LevelGrid::kOuterLimit ? 1 : 0);
        for (uint32_t col = 0; col < grid.columnCount; ++col)
            EXPECT_EQ(grid.cells[r * grid.columnCount + col], expected) << r << "," << col;
    }
    // Rows beyond the last one hold nothing.
    for (uint32_t i = grid.rowCount * grid.columnCount; i < LevelGrid::kMaxCells; ++i)
        EXPECT_EQ(grid.cells[i], 0);
}

TEST(LevelGrid, EqualValuesGiveOneLevelAndNoValuesGiveNone) {
    const GridSegment same{{0, 0, 0, 1}, {1, 0, 0, 1}, 3.0f, 3.0f};
    const GridBox box = Box(0, 0, 1, 1);
    LevelGrid grid = FreshGrid();
    EXPECT_EQ(LevelGrid::FromSegment(&grid, &same, &box, 0), 1);
    for (uint32_t i = 0; i < grid.columnCount * grid.rowCount; ++i) EXPECT_EQ(grid.cells[i], 1);

    const GridSegment far{{100, 0, 100, 1}, {101, 0, 100, 1}, 1.0f, 2.0f};
    EXPECT_EQ(LevelGrid::FromSegment(&grid, &far, &box, 0), 0);
    for (uint32_t i = 0; i < grid.columnCount * grid.rowCount; ++i) EXPECT_EQ(grid.cells[i], 0);
}

TEST(LevelGrid, DegenerateSegmentMeasuresFromItsPoint) {
    const GridSegment point{{0.25f, 0, 0.25f, 1}, {0.25f, 0, 0.25f, 1}, 1.0f, 2.0f};
    const GridBox box = Box(0, 0, 0.5f, 0.5f);
    LevelGrid grid = FreshGrid();
    // Every centre lies within the inner limit of the point: one level, every cell on it.
    EXPECT_EQ(LevelGrid::FromSegment(&grid, &point, &box, 0), 1);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(grid.cells[i], 1);
}

TEST(LevelGrid, TopLevelStaysNonZeroWhenLevelsAreCapped) {
    // Values 0 and 100 span 401 levels: capped at 256, and the top level must not wrap to 0.
    const GridSegment segment{{0, 0, 0.25f, 1}, {4, 0, 0.25f, 1}, 0.0f, 100.0f};
    const GridBox box = Box(0, 0, 4, 2);
    LevelGrid grid = FreshGrid();
    EXPECT_EQ(LevelGrid::FromSegment(&grid, &segment, &box, 0), 256);
    EXPECT_EQ(grid.cells[0], 255);
}

TEST(LevelGrid, QuadInsideCellsCountAsNegativeDistance) {
    // A 6 x 6 square: deep inside centres are far from every edge but still take the inner value.
    const Vec4 corners[4] = {{0, 0, 0, 1}, {6, 0, 0, 1}, {6, 0, 6, 1}, {0, 0, 6, 1}};
    const GridQuad quad{corners, 1.0f, 2.0f};
    const GridBox box = Box(-4, 2.5f, 2, 3);
    LevelGrid grid = FreshGrid();
    EXPECT_EQ(LevelGrid::FromQuad(&grid, &quad, &box, 3), 5);
    ASSERT_EQ(grid.columnCount, 12u);
    ASSERT_EQ(grid.rowCount, 2u);
    // Column centres run from x = -3.75 to 1.75 in steps of 0.5; z = 2.75 and 3.25 are 2.75 from the edges.
    for (uint32_t col = 0; col < grid.columnCount; ++col) {
        const float x = -4 + (col + 0.5f) * LevelGrid::kCellSize;
        const float outside = x < 0 ? x * x : -1.0f;
        const uint8_t expected =
            outside <= LevelGrid::kInnerLimit ? 5 : (outside <= LevelGrid::kOuterLimit ? 1 : 0);
        EXPECT_EQ(grid.cells[col], expected) << x;
    }
}

}  // namespace
