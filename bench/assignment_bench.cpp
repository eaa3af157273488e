#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/actors/assignment_solver.h"

namespace {

// A group's matrix as the repeated scene gives one at 128 characters: 32 members, 8 targets of
// 26 slots each, every member's cost of a target the same across its slots.
std::vector<float> GroupMatrix(int32_t rows, int32_t targets, int32_t slots) {
    std::vector<float> matrix;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t target = 0; target < targets; ++target) {
            const auto cost = static_cast<float>((row * 7 + target * 13) % 29) + 0.5f;
            matrix.insert(matrix.end(), static_cast<size_t>(slots), cost);
        }
    }
    return matrix;
}

constexpr int32_t kRows = 32;
constexpr int32_t kTargets = 8;
constexpr int32_t kSlots = 26;

// The peer: a new solve of the same matrix every frame.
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

// The group's memo answers the unchanged matrix.
void BM_SolveRemembered(benchmark::State& state) {
    const std::vector<float> matrix = GroupMatrix(kRows, kTargets, kSlots);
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
