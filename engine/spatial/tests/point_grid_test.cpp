/*
 * Checks a grid of numbered points, each with an optional reach, that returns the numbers of those
 * meeting a query sphere. Points are numbered from 0 in the order they are added, and results come
 * back in ascending order. The main test compares the grid with a plain loop over all points; the
 * others pin down edges, cell borders, values that are not finite, and capacity.
 */
#include "engine/spatial/point_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// The numbers a test of every point against the sphere keeps.
std::vector<uint32_t> EveryPointWithin(const std::vector<Vec4>& places, const Vec4& centre, float radius) {
    std::vector<uint32_t> kept;
    for (uint32_t i = 0; i < places.size(); ++i) {
        // The w of a place holds that point's own reach here, so a point is kept when its distance
        // is at most the radius plus its reach.
        const float reach = radius + places[i].w;
        if (DistanceSquared3(places[i], centre) <= reach * reach) kept.push_back(i);
    }
    return kept;
}

std::vector<uint32_t> Query(const PointGrid& grid, const Vec4& centre, float radius) {
    std::vector<uint32_t> out(PointGrid::kCapacity);
    // Query returns how many numbers it wrote, and the buffer is cut to that length.
    out.resize(PointGrid::Query(&grid, centre, radius, out.data(), PointGrid::kCapacity));
    return out;
}

TEST(PointGridTest, AQueryKeepsWhatATestOfEveryPointKeepsInAscendingOrder) {
    auto grid = std::make_unique<PointGrid>();
    PointGrid::Clear(grid.get(), 16.0f);
    // The fixed seed gives the same points and centres on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(-200.0f, 200.0f);
    std::uniform_real_distribution<float> up(-5.0f, 5.0f);
    std::uniform_real_distribution<float> reach(0.0f, 3.0f);
    std::vector<Vec4> places;
    for (int32_t i = 0; i < 600; ++i) {
        // One point in three gets a reach of up to 3; storing it in w lets the plain loop see the
        // same reach that is passed to Add.
        places.push_back({along(random), up(random), along(random), i % 3 == 0 ? reach(random) : 0.0f});
        ASSERT_TRUE(PointGrid::Add(grid.get(), places.back(), places.back().w));
    }
    // The radii lie on both sides of the cell size of 16, and 1000 covers the whole field, whose
    // corners are about 566 apart.
    const float radii[] = {0.0f, 5.0f, 15.9f, 16.0f, 30.0f, 75.0f, 1000.0f};
    for (int32_t q = 0; q < 40; ++q) {
        const Vec4 centre{along(random), up(random), along(random), 1.0f};
        for (float radius : radii) {
            // A query may keep a point within a couple of centimetres beyond the edge (rounding
            // must never drop one inside), but nothing further.
            const std::vector<uint32_t> kept = Query(*grid, centre, radius);
            // The order is part of the contract, and std::includes below also gives meaningful
            // results just for sorted ranges.
            EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
            const std::vector<uint32_t> within = EveryPointWithin(places, centre, radius);
            EXPECT_TRUE(std::includes(kept.begin(), kept.end(), within.begin(), within.end())) << radius;
            // The allowed excess grows with the radius: 0.025 at radius 5 and 0.095 at radius 75.
            const std::vector<uint32_t> nearly =
                EveryPointWithin(places, centre, radius + 0.02f + 1.0e-3f * radius);
            EXPECT_TRUE(std::includes(nearly.begin(), nearly.end(), kept.begin(), kept.end())) << radius;
        }
    }
}

TEST(PointGridTest, PointsOnTheEdgeAndAcrossCellBordersAreKept) {
    PointGrid grid;
    // Cells of 10 m: the centre sits on a corner, the points on the sphere in four cells.
    PointGrid::Clear(&grid, 10.0f);
    const Vec4 centre{10.0f, 0.0f, 10.0f, 1.0f};
    // The first three lie exactly 12 from the centre. The fourth is 13 away but reaches 1, so it
    // just touches, and the last is 12.5 away with no reach.
    const Vec4 places[] = {{10.0f, 0.0f, 22.0f, 0.0f},
                           {-2.0f, 0.0f, 10.0f, 0.0f},
                           {10.0f, 12.0f, 10.0f, 0.0f},
                           {10.0f, 0.0f, -3.0f, 1.0f},
                           {22.5f, 0.0f, 10.0f, 0.0f}};
    for (const Vec4& place : places) PointGrid::Add(&grid, place, place.w);
    EXPECT_EQ(Query(grid, centre, 12.0f), (std::vector<uint32_t>{0, 1, 2, 3}))
        << "on the sphere, above it, and one that reaches it; not the one half a metre out";
    // On the sphere and on the first edge of a cell the sphere only just reaches; and, alone,
    // one whose reach meets a sphere of no radius. The points far off make the query walk its
    // cells rather than test every point.
    const auto walked = [](const Vec4& place, float reach) {
        // Puts the point under test in as number 0 with 40 distant points after it, so an expected
        // result of {0} also shows that none of those slipped in.
        auto grid = std::make_unique<PointGrid>();
        PointGrid::Clear(grid.get(), 10.0f);
        PointGrid::Add(grid.get(), place, reach);
        for (int32_t i = 0; i < 40; ++i)
            PointGrid::Add(grid.get(), {1000.0f + static_cast<float>(i), 0.0f, 0.0f, 1.0f}, 0.0f);
        return grid;
    };
    // The point is 20 from the centre, at z = 30, where a new cell begins. Stopping the walk one
    // cell early would lose it.
    EXPECT_EQ(Query(*walked({10.0f, 0.0f, 30.0f, 1.0f}, 0.0f), centre, 20.0f), (std::vector<uint32_t>{0}));
    // It lies 1.5 away with a reach of 2, so it meets the sphere although the sphere has no size.
    EXPECT_EQ(Query(*walked({11.5f, 0.0f, 10.0f, 1.0f}, 2.0f), centre, 0.0f), (std::vector<uint32_t>{0}));
}

TEST(PointGridTest, APointWithoutAPlaceMeetsEveryQueryAndAFullGridRefuses) {
    auto grid = std::make_unique<PointGrid>();
    PointGrid::Clear(grid.get(), 0.0f);
    EXPECT_EQ(grid->cellSize, 16.0f) << "no cell size keeps the default";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Number 0 is an ordinary point at the origin. Numbers 1 to 3 have no usable place or extent
    // (a NaN coordinate, an explicit everywhere, an infinite reach) and so meet each query, while
    // number 4 is merely very far away.
    PointGrid::Add(grid.get(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    PointGrid::Add(grid.get(), {nan, 0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_TRUE(PointGrid::AddEverywhere(grid.get()));
    PointGrid::Add(grid.get(), {5000.0f, 0.0f, 5000.0f, 1.0f}, inf);
    PointGrid::Add(grid.get(), {1.0e30f, 0.0f, -1.0e30f, 1.0f}, 0.0f);
    EXPECT_EQ(Query(*grid, {900.0f, 0.0f, 900.0f, 1.0f}, 1.0f), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Query(*grid, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f), (std::vector<uint32_t>{0, 1, 2, 3}));
    // An infinite radius is the one query here that takes in the far point too.
    EXPECT_EQ(Query(*grid, {0.0f, 0.0f, 0.0f, 1.0f}, inf), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // With a NaN centre or a negative radius no distance test can succeed, which leaves just the
    // points that are everywhere.
    EXPECT_EQ(Query(*grid, {nan, 0.0f, 0.0f, 1.0f}, 1.0f), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(Query(*grid, {0.0f, 0.0f, 0.0f, 1.0f}, -1.0f), (std::vector<uint32_t>{1, 2, 3}));

    uint32_t two[2];
    // Four points match, but the output holds two, so the query stops there instead of writing
    // past the array.
    EXPECT_EQ(PointGrid::Query(grid.get(), {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, two, 2), 2u) << "capacity holds";
    while (grid->count < PointGrid::kCapacity) PointGrid::Add(grid.get(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    EXPECT_FALSE(PointGrid::Add(grid.get(), {0.0f, 0.0f, 0.0f, 1.0f}, 0.0f));
    // A point without a place takes a number like the others, so it is refused by the same limit.
    EXPECT_FALSE(PointGrid::AddEverywhere(grid.get()));
}

}  // namespace
