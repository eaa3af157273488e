#pragma once

// The minimum-cost assignment of rows to columns over a cost matrix: each row gets at most one
// column and each column at most one row, and as many rows as possible are assigned (all of
// them when there are at least as many columns). The matrix is row-major and read, not kept.

#include <cstdint>
#include <mutex>
#include <vector>

// The last matrix one caller solved and its answer. The method is deterministic, so the same
// matrix, bit for bit, has the same answer.
struct AssignmentMemo {
    std::mutex lock;
    std::vector<float> matrix;
    int32_t rows = 0;
    std::vector<int32_t> assigned;
};

struct AssignmentSolver {
    const float* matrix = nullptr;
    int32_t rows = 0;
    int32_t columns = 0;
    std::vector<int32_t> assigned;  // per row: its column, -1 for none

    // `flags` is reserved and 0.
    static void Init(AssignmentSolver* solver, const float* matrix, int32_t rows, int32_t columns,
                     int32_t flags);
    static void Solve(AssignmentSolver* solver);
    // As Solve, answered from the memo when it holds the same matrix; the memo then holds this
    // matrix and its answer.
    static void SolveRemembered(AssignmentSolver* solver, AssignmentMemo* memo);
    // -1 for a row without a column, or one out of range.
    static int32_t GetAssignedColumn(const AssignmentSolver* solver, int32_t row);
};
