#include "engine/actors/assignment_solver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The shortest-augmenting-path form of the Hungarian method for n <= m: cost(i, j) with
// 1-based rows and columns; answers each row's column (0-based).
// Each step makes one pass over the free columns: the previous step's lowering of their
// slack is applied as the pass reaches them (the slack lives only for the row, so the last
// step's lowering is never needed), and the potentials change only on the columns taken so
// far, which a list holds. Every value sees the same operations in the same order as in the
// textbook's two passes (the slack starts infinite, so lowering it by 0 first changes
// nothing), and the answer is the same, bit for bit.
template <typename Cost>
std::vector<int32_t> SolveRowsAtMostColumns(int32_t n, int32_t m, Cost cost) {
    const double inf = std::numeric_limits<double>::infinity();
    const auto columns = static_cast<std::size_t>(m) + 1;
    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> v(columns, 0.0);
    std::vector<int32_t> p(columns, 0);
    std::vector<int32_t> way(columns, 0);
    std::vector<double> minv(columns);
    std::vector<char> used(columns);
    std::vector<int32_t> taken;
    taken.reserve(columns);
    for (int32_t i = 1; i <= n; ++i) {
        p[0] = i;
        int32_t j0 = 0;
        std::fill(minv.begin(), minv.end(), inf);
        std::fill(used.begin(), used.end(), 0);
        taken.clear();
        double lowered = 0.0;
        do {
            used[j0] = 1;
            taken.push_back(j0);
            const int32_t i0 = p[j0];
            const double ui0 = u[i0];
            double delta = inf;
            int32_t j1 = 0;
            for (int32_t j = 1; j <= m; ++j) {
                if (used[j]) continue;
                double slack = minv[j] - lowered;
                const double cur = cost(i0 - 1, j - 1) - ui0 - v[j];
                if (cur < slack) {
                    slack = cur;
                    way[j] = j0;
                }
                minv[j] = slack;
                if (slack < delta) {
                    delta = slack;
                    j1 = j;
                }
            }
            for (const int32_t j : taken) {
                u[p[j]] += delta;
                v[j] -= delta;
            }
            lowered = delta;
            j0 = j1;
        } while (p[j0] != 0);
        do {
            const int32_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int32_t> column(static_cast<std::size_t>(n), -1);
    for (int32_t j = 1; j <= m; ++j) {
        if (p[j] != 0) column[p[j] - 1] = j - 1;
    }
    return column;
}

}  // namespace

void AssignmentSolver::Init(AssignmentSolver* solver, const float* matrix, int32_t rows, int32_t columns,
                            int32_t /*flags*/) {
    solver->matrix = matrix;
    solver->rows = rows > 0 ? rows : 0;
    solver->columns = columns > 0 ? columns : 0;
    solver->assigned.assign(static_cast<std::size_t>(solver->rows), -1);
}

void AssignmentSolver::Solve(AssignmentSolver* solver) {
    const int32_t n = solver->rows;
    const int32_t m = solver->columns;
    solver->assigned.assign(static_cast<std::size_t>(n), -1);
    if (n == 0 || m == 0 || solver->matrix == nullptr) return;
    const float* a = solver->matrix;
    if (n <= m) {
        solver->assigned = SolveRowsAtMostColumns(n, m, [a, m](int32_t i, int32_t j) {
            return static_cast<double>(a[static_cast<std::size_t>(i) * m + j]);
        });
        return;
    }
    // More rows than columns: assign every column a row instead.
    const std::vector<int32_t> rowOfColumn = SolveRowsAtMostColumns(m, n, [a, m](int32_t i, int32_t j) {
        return static_cast<double>(a[static_cast<std::size_t>(j) * m + i]);
    });
    for (int32_t j = 0; j < m; ++j) {
        if (rowOfColumn[j] >= 0) solver->assigned[rowOfColumn[j]] = j;
    }
}

void AssignmentSolver::SolveRemembered(AssignmentSolver* solver, AssignmentMemo* memo) {
    if (memo == nullptr || solver->matrix == nullptr) return Solve(solver);
    const std::size_t cells =
        static_cast<std::size_t>(solver->rows) * static_cast<std::size_t>(solver->columns);
    const std::lock_guard<std::mutex> hold(memo->lock);
    // As many rows and cells: as many columns too.
    if (memo->rows == solver->rows && memo->matrix.size() == cells &&
        std::memcmp(memo->matrix.data(), solver->matrix, cells * sizeof(float)) == 0) {
        solver->assigned = memo->assigned;
        return;
    }
    Solve(solver);
    memo->matrix.assign(solver->matrix, solver->matrix + cells);
    memo->rows = solver->rows;
    memo->assigned = solver->assigned;
}

int32_t AssignmentSolver::GetAssignedColumn(const AssignmentSolver* solver, int32_t row) {
    if (row < 0 || row >= solver->rows) return -1;
    return solver->assigned[static_cast<std::size_t>(row)];
}
