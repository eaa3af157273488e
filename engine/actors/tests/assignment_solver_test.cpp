/*
 * Checks the assignment solver against hand-worked matrices and a brute-force search, then its
 * answers for empty or out-of-range input and the memo that can stand in for a solve. The order of
 * calls is Init with a row-major matrix, then Solve or SolveRemembered, then GetAssignedColumn for
 * a row, where -1 means the row got no column. The fixed cases pin exact columns, even among equal
 * totals, while the random ones pin only the total and that no column is given twice.
 */
#include "engine/actors/assignment_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The lowest total over every way of giving min(rows, columns) rows distinct columns.
double BruteForceLowest(const std::vector<float>& matrix, int32_t rows, int32_t columns) {
    // The longer side is permuted and its first min(rows, columns) places are used. With 2 rows
    // and 3 columns, the order {2, 0, 1} gives row 0 column 2 and row 1 column 0.
    std::vector<int32_t> order(static_cast<size_t>(std::max(rows, columns)));
    // next_permutation climbs in lexicographic order and returns false after the last one, so only
    // a sorted start visits every order.
    std::iota(order.begin(), order.end(), 0);
    double best = 1e300;
    do {
        double total = 0.0;
        for (int32_t r = 0; r < std::min(rows, columns); ++r) {
            // With more rows than columns, order picks which rows the columns go to.
            const int32_t row = rows <= columns ? r : order[static_cast<size_t>(r)];
            const int32_t column = rows <= columns ? order[static_cast<size_t>(r)] : r;
            total += matrix[static_cast<size_t>(row) * columns + column];
        }
        best = std::min(best, total);
    } while (std::next_permutation(order.begin(), order.end()));
    return best;
}

struct SolverCase {
    const char* name;
    int32_t rows;
    int32_t columns;
    std::vector<float> matrix;
    std::vector<int32_t> expected;  // each row's column
};

TEST(AssignmentSolverTest, FindsTheLowestTotalCostWhateverTheShape) {
    // In the first case, giving row 0 its cheapest column leaves row 1 paying 10, a total of 11,
    // while {1, 0} costs 2 + 1 = 3. In the 3 by 2 case, row 1 costs 9 either way and gets -1,
    // leaving 1 + 1 = 2.
    const SolverCase cases[] = {
        {"greedy would be wrong", 2, 2, {1, 2, 1, 10}, {1, 0}},
        {"three by three", 3, 3, {4, 1, 3, 2, 0, 5, 3, 2, 2}, {1, 0, 2}},
        {"more columns: the cheap one is shared out", 2, 3, {5, 1, 9, 5, 2, 1}, {1, 2}},
        {"more rows: the costliest row goes without", 3, 2, {1, 5, 9, 9, 5, 1}, {0, -1, 1}},
        {"one row, one column", 1, 1, {7}, {0}},
        {"alike columns are taken first to last", 2, 3, {1, 1, 1, 1, 1, 1}, {0, 1}},
        {"two runs of alike columns", 3, 5, {0, 0, 0, 5, 5, 0, 0, 0, 5, 5, 5, 5, 5, 0, 0}, {0, 1, 3}},
        // Of equal totals the answer is the one the first lowest slack leads to, every time.
        {"equal totals, two rows", 2, 3, {1, 1, 5, 5, 1, 1}, {0, 1}},
        {"equal totals, three rows", 3, 4, {1, 1, 5, 1, 5, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2}},
    };
    for (const SolverCase& c : cases) {
        AssignmentSolver solver;
        AssignmentSolver::Init(&solver, c.matrix.data(), c.rows, c.columns, 0);
        AssignmentSolver::Solve(&solver);
        for (int32_t row = 0; row < c.rows; ++row)
            EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, row), c.expected[row])
                << c.name << " row " << row;
    }
}

// Small integer costs give many ties; every other matrix is laid out as a group's is, each
// target's column repeated once for each of its slots.
TEST(AssignmentSolverTest, EveryShapeGetsAnAssignmentOfTheLowestTotal) {
    // The seed is fixed, so a trial number in a failure message leads back to the same matrix on
    // the next run.
    std::mt19937 random(7);
    for (int32_t trial = 0; trial < 300; ++trial) {
        const int32_t rows = 1 + static_cast<int32_t>(random() % 6);
        std::vector<int32_t> targetOf;
        if (trial % 2 == 0) {
            // Up to three targets take 1 to 3 columns each, cut off at 7 in all: slot counts 3, 3,
            // 3 give {0, 0, 0, 1, 1, 1, 2}. The cap keeps the brute force to at most 7! = 5040
            // orders.
            for (int32_t target = 0; targetOf.size() < 7 && target < 3; ++target) {
                const auto slots = 1 + static_cast<int32_t>(random() % 3);
                for (int32_t slot = 0; slot < slots && targetOf.size() < 7; ++slot)
                    targetOf.push_back(target);
            }
        } else {
            const auto count = 1 + static_cast<int32_t>(random() % 7);
            for (int32_t column = 0; column < count; ++column) targetOf.push_back(column);
        }
        const auto columns = static_cast<int32_t>(targetOf.size());
        std::vector<float> targetCost(static_cast<size_t>(rows) * columns);
        // Costs are whole numbers from 0 to 3, so the sums are exact and the totals can be
        // compared with EXPECT_EQ.
        for (float& cost : targetCost) cost = static_cast<float>(random() % 4);
        std::vector<float> matrix(static_cast<size_t>(rows) * columns);
        // Each column copies the cost of its target. With targetOf {0, 0, 1}, columns 0 and 1 are
        // alike in every row and column 2 reads column 1 of targetCost.
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t column = 0; column < columns; ++column)
                matrix[static_cast<size_t>(row) * columns + column] =
                    targetCost[static_cast<size_t>(row) * columns + targetOf[static_cast<size_t>(column)]];
        }
        AssignmentSolver solver;
        AssignmentSolver::Init(&solver, matrix.data(), rows, columns, 0);
        AssignmentSolver::Solve(&solver);
        // Holds the row that took each column, or -1 while it is free, which is how a second claim
        // is noticed.
        std::vector<int32_t> owner(static_cast<size_t>(columns), -1);
        double total = 0.0;
        int32_t assigned = 0;
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t column = AssignmentSolver::GetAssignedColumn(&solver, row);
            if (column < 0) continue;
            // This has to be fatal, because column indexes owner on the next line.
            ASSERT_LT(column, columns);
            ASSERT_EQ(owner[static_cast<size_t>(column)], -1)
                << "trial " << trial << ": a column given twice";
            owner[static_cast<size_t>(column)] = row;
            total += matrix[static_cast<size_t>(row) * columns + column];
            ++assigned;
        }
        // The total alone would not do: an answer that left a row out could look cheaper than a
        // full one.
        EXPECT_EQ(assigned, std::min(rows, columns)) << "trial " << trial;
        EXPECT_EQ(total, BruteForceLowest(matrix, rows, columns)) << "trial " << trial;
    }
}

TEST(AssignmentSolverTest, AnEmptyMatrixAndRowsOutOfRangeHaveNoColumn) {
    AssignmentSolver solver;
    AssignmentSolver::Init(&solver, nullptr, 0, 4, 0);
    AssignmentSolver::Solve(&solver);
    EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, 0), -1);
    const float one[] = {3};
    // The same solver takes a second matrix here, so Init must replace what the empty one left.
    AssignmentSolver::Init(&solver, one, 1, 1, 0);
    AssignmentSolver::Solve(&solver);
    EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, -1), -1);
    EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, 1), -1);
}

// Each matrix in turn through one memo: the answer is always the matrix's own, whether the memo
// answers it or a new solve does.
TEST(AssignmentSolverTest, ARememberedAnswerServesOnlyTheSameMatrix) {
    // The cells {1, 2, 1, 0.5} come up as 2 by 2, 1 by 4 and 4 by 1, so a memo that compared cells
    // without the shape would give a wrong answer.
    const SolverCase cases[] = {
        {"first", 2, 2, {1, 2, 1, 10}, {1, 0}},
        {"the same again", 2, 2, {1, 2, 1, 10}, {1, 0}},
        {"one cost changed", 2, 2, {1, 2, 1, 0.5f}, {0, 1}},
        {"as many cells in another shape", 1, 4, {1, 2, 1, 0.5f}, {3}},
        {"and back", 2, 2, {1, 2, 1, 0.5f}, {0, 1}},
        {"more rows than columns", 4, 1, {1, 2, 1, 0.5f}, {-1, -1, -1, 0}},
    };
    AssignmentMemo memo;
    for (const SolverCase& c : cases) {
        // The solver is new for each case, so only the memo carries anything from one matrix to
        // the next.
        AssignmentSolver solver;
        AssignmentSolver::Init(&solver, c.matrix.data(), c.rows, c.columns, 0);
        AssignmentSolver::SolveRemembered(&solver, &memo);
        for (int32_t row = 0; row < c.rows; ++row)
            EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, row), c.expected[row])
                << c.name << " row " << row;
    }
    AssignmentSolver solver;
    // A null matrix gets no columns, even though the memo has already served matrices of this
    // shape.
    AssignmentSolver::Init(&solver, nullptr, 2, 2, 0);
    AssignmentSolver::SolveRemembered(&solver, &memo);
    EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, 0), -1) << "no matrix";
    AssignmentSolver::Init(&solver, cases[0].matrix.data(), 2, 2, 0);
    AssignmentSolver::SolveRemembered(&solver, nullptr);
    EXPECT_EQ(AssignmentSolver::GetAssignedColumn(&solver, 0), 1) << "no memo";
}

}  // namespace
