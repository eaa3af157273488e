/*
 * Checks a step's cost: its length, plus a penalty for each obstacle that the extended line
 * through the step crosses. The penalty grows with how much of the obstacle the line cuts.
 */
#include "world/path_cost.h"

#include <gtest/gtest.h>

namespace {

TEST(PathCost, LengthAloneWhenTheLineMissesEveryObstacle) {
    const Vec4 a{0, 0, 0, 1};
    const Vec4 b{3, 4, 0, 1};
    EXPECT_FLOAT_EQ(ComputePathCost(nullptr, &a, &b), 5.0f);
    const PathCostContext none{0, nullptr};
    EXPECT_FLOAT_EQ(ComputePathCost(&none, &a, &b), 5.0f);
    // Neither comes within 0.5 of the line: the first lies 2 away from it, the second about 5.5.
    const Vec4 beside[] = {{0, 0, 2, 1}, {-5, 1, 3, 1}};
    const PathCostContext context{2, beside};
    EXPECT_EQ(ComputePathCost(&context, &a, &b), 5.0f);
}

TEST(PathCost, CrossedObstaclesAreChargedOnTheWholeLine) {
    const Vec4 a{0, 0, 0, 1};
    const Vec4 b{1, 0, 0, 1};
    // Through the centre: sqrt(disc) / |v|^2 * L = 0.5 for radius 0.5.
    const Vec4 through[] = {{0.5f, 0, 0, 1}};
    const PathCostContext one{1, through};
    EXPECT_FLOAT_EQ(ComputePathCost(&one, &a, &b), 1.0f + 0.5f * kPathObstaclePenalty);
    // Beyond the step's end, on its line: still charged.
    const Vec4 ahead[] = {{5, 0, 0, 1}};
    const PathCostContext short_of{1, ahead};
    EXPECT_FLOAT_EQ(ComputePathCost(&short_of, &a, &b), 1.0f + 0.5f * kPathObstaclePenalty);
    // Two obstacles add up.
    const Vec4 both[] = {{0.5f, 0, 0, 1}, {5, 0, 0, 1}};
    const PathCostContext two{2, both};
    EXPECT_FLOAT_EQ(ComputePathCost(&two, &a, &b), 1.0f + 1.0f * kPathObstaclePenalty);
}

TEST(PathCost, ZeroLengthStepCostsNothing) {
    const Vec4 a{2, 2, 2, 1};
    const Vec4 obstacle[] = {{2, 2, 2, 1}};
    // The obstacle sits on the point itself, and the charge divides by the squared length, which
    // is 0 here; the cost must still be 0.
    const PathCostContext context{1, obstacle};
    EXPECT_EQ(ComputePathCost(&context, &a, &a), 0.0f);
}

}  // namespace
