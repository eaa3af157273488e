#include "targeting/pointquery/position_routines.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/navigation/area_grid.h"
#include "engine/navigation/nav_tile_table.h"
#include "engine/navigation/search_tree.h"
#include "navigation/area_pool.h"
#include "options/frame_state.h"
#include "targeting/pointquery/knot_curve.h"

namespace {

TEST(PositionRoutines, TheClampedRemapTakesEitherOrderAndNeverLeavesItsRange) {
    const struct {
        float x0, x1, y0, y1, v, expected;
    } cases[] = {
        {1, 1, 5, 7, 1, 5},    {1, 1, 5, 7, 0.5f, 5}, {1, 1, 5, 7, 1.5f, 7}, {4, 2, 10, 20, 3, 15},
        {4, 2, 10, 20, 5, 10}, {4, 2, 10, 20, 1, 20}, {10, 0, 1, 3, 12, 1},  {0, 10, 1, 3, 5, 2},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(RemapClamped(c.x0, c.x1, c.y0, c.y1, c.v), c.expected) << c.v;
    EXPECT_TRUE(std::isnan(RemapClamped(0, 1, 0, 1, NAN)));
}

TEST(PositionRoutines, KnotCurvesInterpolateHoldTheirEndsAndFindTheirPeak) {
    const KnotCurve none{};
    EXPECT_EQ(KnotCurve::Evaluate(3.0f, &none), 1.0f);
    EXPECT_EQ(KnotCurve::PeakX(&none), 0.0f);
    const KnotCurve emptyWithKnots{0, {5}, {0.9f}};  // a count of 0 reads no knot
    EXPECT_EQ(KnotCurve::PeakX(&emptyWithKnots), 0.0f);
    KnotCurve one{1, {2}, {0.5f}};
    for (float x : {-5.0f, 2.0f, 9.0f}) EXPECT_EQ(KnotCurve::Evaluate(x, &one), 0.5f);
    KnotCurve line{2, {0, 10}, {0, 1}};
    EXPECT_FLOAT_EQ(KnotCurve::Evaluate(2.5f, &line), 0.25f);
    EXPECT_EQ(KnotCurve::Evaluate(-1.0f, &line), 0.0f);
    EXPECT_EQ(KnotCurve::Evaluate(11.0f, &line), 1.0f);
    KnotCurve three{3, {0, 1, 3}, {0, 4, 2}};
    EXPECT_FLOAT_EQ(KnotCurve::Evaluate(2.0f, &three), 3.0f);
    KnotCurve peaks{4, {1, 2, 3, 4}, {0.2f, 0.9f, 0.9f, 0.1f}};
    EXPECT_EQ(KnotCurve::PeakX(&peaks), 2.0f);  // ties keep the earlier knot
}

TEST(PositionRoutines, TheGapBlendStaysAtItsBaseForLargeNegativeGaps) {
    EXPECT_EQ(BlendByGap(0.3f, 20.0f, 0.0f), 0.3f);
    EXPECT_EQ(BlendByGap(0.3f, 0.0f, 50.0f), 1.0f);
    // A small positive gap counts as no gap at all.
    EXPECT_EQ(BlendByGap(0.3f, 0.0f, 0.25f), BlendByGap(0.3f, 0.0f, 0.0f));
}

// A 6 x 5 grid with one occupied cell that carries layers 0 and 2.
struct GridFixture {
    GridFixture() {
        grid.width = 6;
        grid.height = 5;
        grid.stride = 6;
        grid.planeSize = 1;
        grid.occupancy = occupancy;
        grid.base = base;
        grid.layer2 = layer2;
        grid.layer3 = layer3;
        grid.layerPresent[0] = 1;
    }
    void Occupy(int32_t x, int32_t y, bool layer0, bool layer2Bit) {
        const uint32_t i = static_cast<uint32_t>(y * grid.stride + x);
        occupancy[i / 32] |= 1u << (i % 32);
        if (layer0) base[4 + i / 32] |= 1u << (i % 32);
        if (layer2Bit) layer2[i / 32] |= 1u << (i % 32);
    }
    AreaGrid grid{};
    uint32_t occupancy[2] = {};
    uint32_t base[6] = {};
    uint32_t layer2[2] = {};
    uint32_t layer3[2] = {};
};

TEST(PositionRoutines, GridSamplesSkipTheOuterRingAndTakeTheFirstOccupiedNeighbour) {
    GridFixture f;
    f.Occupy(2, 2, true, true);
    struct Case {
        int32_t x, y;
        float layer0, layer2;
    };
    const Case cases[] = {{2, 2, 1, 0.5f}, {3, 2, 1, 0.5f},   // the cell, and its neighbour through i - 1
                          {0, 2, 0, 0},    {5, 2, 0, 0},      // the outer columns
                          {2, 0, 0, 0},    {2, 4, 0, 0},      // the outer rows
                          {-1, 2, 0, 0},   {4, 3, 0, 0},      // negative, and no occupied probe
                          {2, 1, 1, 0.5f}, {2, 3, 1, 0.5f}};  // the inner rows next to the outer ones
    for (const Case& c : cases) {
        float acc[4] = {};
        SampleAreaGridCell(&f.grid, c.x, c.y, acc);
        EXPECT_EQ(acc[0], c.layer0) << c.x << "," << c.y;
        EXPECT_EQ(acc[2], c.layer2) << c.x << "," << c.y;
    }
    // The last row is outer even when the row inside it is occupied.
    GridFixture below;
    below.Occupy(2, 3, true, false);
    float edge[4] = {};
    SampleAreaGridCell(&below.grid, 2, 4, edge);
    EXPECT_EQ(edge[0], 0.0f);
}

TEST(PositionRoutines, ASegmentAcrossRowsSamplesEveryCellOnItsWayEitherDirection) {
    GridFixture f;
    f.Occupy(2, 2, true, false);
    Area area{};
    area.grid = &f.grid;
    const Area* areas[] = {&area};
    const Vec4 up = {1.1f, 0, 0.6f, 1};    // cell (2, 1)
    const Vec4 down = {1.1f, 0, 1.6f, 1};  // cell (2, 3)
    // Three cells, each finding (2, 2) among its probes; a length of 1.5 weighs each cell 1.
    for (const auto& [from, to] : {std::pair{up, down}, std::pair{down, up}}) {
        float acc[4] = {};
        AccumulateGridLayersAlongSegment(areas, 1, from, to, acc, 0.0f, 1.5f);
        EXPECT_EQ(acc[0], 3.0f) << from.z;
    }
}

TEST(PositionRoutines, AOneCellSegmentIsSampledOnceWithAWeightRoundedHalfToEven) {
    GridFixture f;
    f.Occupy(2, 2, true, false);
    Area area{};
    area.grid = &f.grid;
    const Area* areas[] = {&area};
    const Vec4 from = {1.1f, 0, 1.1f, 1};  // cell (2, 2)
    const Vec4 to = {1.2f, 0, 1.2f, 1};
    // One cell: w = 2 x length; 1.25 gives 2.5 (to 2) and 1.75 gives 3.5 (to 4), in every mode.
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        float low[4] = {};
        AccumulateGridLayersAlongSegment(areas, 1, from, to, low, 0.0f, 1.25f);
        float high[4] = {};
        AccumulateGridLayersAlongSegment(areas, 1, from, to, high, 0.0f, 1.75f);
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(low[0], 2.0f) << mode;
        EXPECT_EQ(high[0], 4.0f) << mode;
    }
    float none[4] = {};
    AccumulateGridLayersAlongSegment(areas, 0, from, to, none, 0.0f, 1.0f);
    EXPECT_EQ(none[0], 0.0f);
}

TEST(PositionRoutines, TheCorridorRunsFromTheRootAndStopsAtAStaleTileOrTheBufferCapacity) {
    NavTileTable tiles{};
    NavPolygon polygons[3];
    for (int i = 0; i < 3; ++i) polygons[i].referencePoint = {static_cast<float>(i + 1), 0, 0, 1};
    NavTile tile{{0, 0, 0, 1}, polygons, 3};
    const uint16_t generation = NavTileTable::SetTile(&tiles, 4, &tile);
    SearchNode nodes[3] = {
        {0, 0, 0, 4, generation, 0, SearchTree::kNoParent, 0},  // the root
        {1, 0, 0, 4, generation, 1, 0, 0},
        {2, 0, 0, 4, generation, 2, 1, 7},  // the start
    };
    CorridorRecord buffer[8];
    CorridorRecord* cursor = buffer + 8;
    ASSERT_EQ(ExtractSearchCorridor(&tiles, nodes, 2, &cursor, 8), 3);
    EXPECT_EQ(cursor, buffer + 5);
    EXPECT_EQ(cursor[0].x, 0.0f);  // forward from the cursor: root first
    EXPECT_EQ(cursor[2].flags, 7);
    EXPECT_EQ(cursor[2].polygon, &polygons[2]);

    CorridorRecord small[2];
    cursor = small + 2;
    EXPECT_EQ(ExtractSearchCorridor(&tiles, nodes, 2, &cursor, 2), 2);  // bounded by the buffer
    EXPECT_EQ(cursor, small);

    NavTileTable::SetTile(&tiles, 4, &tile);  // replaced: a new generation
    cursor = buffer + 8;
    EXPECT_EQ(ExtractSearchCorridor(&tiles, nodes, 2, &cursor, 8), 0);
    EXPECT_EQ(cursor, buffer + 8);
}

TEST(PositionRoutines, APathSegmentFindsLineCrossingsTheNearestDistanceAndItsFirstDirection) {
    PathWalkState state{};
    state.crossing[0] = state.crossing[1] = 1000.0f;
    state.nearestSquared = 1000.0f;
    // Line 1 along +z through (0, 0); line 2 along +x through (0, 5).
    const float origins[4] = {0, 0, 0, 5};
    const float directions[4] = {0, 1, 1, 0};
    AccumulatePathSegment(&state, {-2, 0, 3, 1}, {2, 0, 3, 1}, {0, 0, 4, 1}, {1, 0, 0, 0}, true, false,
                          origins, directions);
    EXPECT_NEAR(state.crossing[0], 3.0f, 0.01f);     // crosses line 1 at z = 3
    EXPECT_EQ(state.crossing[1], 1000.0f);           // never reaches line 2
    EXPECT_NEAR(state.nearestSquared, 1.0f, 0.01f);  // (0, 3) is 1 from the anchor
    EXPECT_FLOAT_EQ(state.length, 4.0f);
    EXPECT_NEAR(state.firstDirection.x, 1.0f, 1e-3f);
    EXPECT_NEAR(state.exposureStart, 4.0f, 0.01f);  // direction . reference x the start scale
    // The first direction stays once set.
    AccumulatePathSegment(&state, {2, 0, 3, 1}, {2, 0, 9, 1}, {0, 0, 4, 1}, {1, 0, 0, 0}, true, false,
                          origins, directions);
    EXPECT_NEAR(state.firstDirection.x, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(state.length, 10.0f);
}

}  // namespace
