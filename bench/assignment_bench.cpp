/*
 * Times the assignment of 32 members to 8 targets of 26 slots in three ways: a new solve, a
 * textbook solve, and a solve that may answer from a memo. All three use the same matrix, built
 * once before timing, and make a new solver or result in each iteration. The memo alone lives
 * across iterations.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/actors/assignment_solver.h"

namespace {

// A group's matrix as the repeated scene gives one at 128 characters: 32 members, 8 targets of
// 26 slots each, every member's cost of a target the same across its slots.
std::vector<float> GroupMatrix(int32_t rows, int32_t targets, int32_t slots) {
    // Stored row by row, with a target's slots side by side. Row 1 and target 2 give (7 + 26) % 29
    // + 0.5 = 4.5, repeated 26 times.
    std::vector<float> matrix;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t target = 0; target < targets; ++target) {
            const auto cost = static_cast<float>((row * 7 + target * 13) % 29) + 0.5f;
            matrix.insert(matrix.end(), static_cast<size_t>(slots), cost);
        }
    }
    return matrix;
}

// The plain peer: the textbook's shortest-augmenting-path form, two passes over every column
// each step, new row arrays each row.
std::vector<int32_t> TextbookSolve(const std::vector<float>& a, int32_t n, int32_t m) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> u(static_cast<size_t>(n) + 1, 0.0);
    std::vector<double> v(static_cast<size_t>(m) + 1, 0.0);
    std::vector<int32_t> p(static_cast<size_t>(m) + 1, 0);
    std::vector<int32_t> way(static_cast<size_t>(m) + 1, 0);
    for (int32_t i = 1; i <= n; ++i) {
        // Column 0 is a stand-by that holds the new row, so the search can start from it like from
        // any taken column.
        p[0] = i;
        int32_t j0 = 0;
        std::vector<double> minv(static_cast<size_t>(m) + 1, inf);
        std::vector<char> used(static_cast<size_t>(m) + 1, 0);
        do {
            used[j0] = 1;
            const int32_t i0 = p[j0];
            double delta = inf;
            int32_t j1 = 0;
            for (int32_t j = 1; j <= m; ++j) {
                if (used[j]) continue;
                const double cur = a[static_cast<size_t>(i0 - 1) * m + j - 1] - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Moving the row and column potentials by opposite amounts keeps matched pairs at zero
            // reduced cost, while the nearest unused column comes down to zero.
            for (int32_t j = 0; j <= m; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks the path back to column 0, giving each column the row of the one before it, so the
        // new row gets a place and no earlier row loses its own.
        do {
            const int32_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int32_t> column(static_cast<size_t>(n), -1);
    for (int32_t j = 1; j <= m; ++j) {
        if (p[j] != 0) column[p[j] - 1] = j - 1;
    }
    return column;
}

constexpr int32_t kRows = 32;
constexpr int32_t kTargets = 8;
constexpr int32_t kSlots = 26;

// A new solve of the same matrix every frame.
void BM_SolveEveryFrame(benchmark::State& state) {
    const std::vector<float> matrix = GroupMatrix(kRows, kTargets, kSlots);
    for (auto _ : state) {
        AssignmentSolver solver;
        AssignmentSolver::Init(&solver, matrix.data(), kRows, kTargets * kSlots, 0);
        AssignmentSolver::Solve(&solver);
        benchmark::DoNotOptimize(solver.assigned.data());
    }
}
BENCHMARK(BM_SolveEveryFrame);

void BM_TextbookSolveEveryFrame(benchmark::State& state) {
    const std::vector<float> matrix = GroupMatrix(kRows, kTargets, kSlots);
    for (auto _ : state) {
        std::vector<int32_t> assigned = TextbookSolve(matrix, kRows, kTargets * kSlots);
        benchmark::DoNotOptimize(assigned.data());
    }
}
BENCHMARK(BM_TextbookSolveEveryFrame);

// The group's memo answers the unchanged matrix.
void BM_SolveRemembered(benchmark::State& state) {
    const std::vector<float> matrix = GroupMatrix(kRows, kTargets, kSlots);
    // Kept outside the loop: it starts empty, so the first iteration has no earlier answer to use,
    // and the later ones bring the same matrix.
    AssignmentMemo memo;
    for (auto _ : state) {
        AssignmentSolver solver;
        AssignmentSolver::Init(&solver, matrix.data(), kRows, kTargets * kSlots, 0);
        AssignmentSolver::SolveRemembered(&solver, &memo);
        benchmark::DoNotOptimize(solver.assigned.data());
    }
}
BENCHMARK(BM_SolveRemembered);

}  // namespace

BENCHMARK_MAIN();
