#include "engine/actors/assignment_solver.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

// The shortest-augmenting-path form of the Hungarian method for n <= m: cost(i, j) with
// 1-based rows and columns; answers each row's column (0-based).
// A group's matrix repeats each target's column once for each of its slots. Columns alike in
// every row that no search has taken yet keep the same potential and slack, so of such a run
// only the first can ever be the lowest (the first of equals wins): the searches look at it
// alone, and when a search takes it, the next of the run comes in with its slack and way.
// The steps, their order and every value they compare are the textbook's, so the answer is
// the same, bit for bit.
template <typename Cost>
std::vector<int32_t> SolveRowsAtMostColumns(int32_t n, int32_t m, Cost cost) {
    const double inf = std::numeric_limits<double>::infinity();
    const auto columns = static_cast<std::size_t>(m) + 1;
    std::vector<double> u(static_cast<std::size_t>(n) + 1, 0.0);
    std::vector<double> v(columns, 0.0);
    std::vector<int32_t> p(columns, 0);
    std::vector<int32_t> way(columns, 0);
    std::vector<double> minv(columns, inf);
    std::vector<char> used(columns, 0);
    // sameAsNext[j]: column j + 1 is column j again in every row.
    std::vector<char> sameAsNext(columns, 0);
    for (int32_t j = 1; j < m; ++j) {
        bool same = true;
        for (int32_t i = 0; i < n && same; ++i) same = cost(i, j - 1) == cost(i, j);
        sameAsNext[j] = same ? 1 : 0;
    }
    // Untaken columns that stand behind an alike one are left out of `searched` (kept in
    // column order); a column leaves the untaken set the first time a search takes it.
    std::vector<char> untaken(columns, 1);
    std::vector<int32_t> searched;
    searched.reserve(columns);
    for (int32_t j = 1; j <= m; ++j) {
        if (j == 1 || !sameAsNext[j - 1]) searched.push_back(j);
    }
    std::vector<int32_t> taken;
    taken.reserve(columns);
    for (int32_t i = 1; i <= n; ++i) {
        p[0] = i;
        int32_t j0 = 0;
        for (const int32_t j : searched) {
            minv[j] = inf;
            used[j] = 0;
        }
        taken.clear();
        do {
            used[j0] = 1;
            taken.push_back(j0);
            if (j0 != 0 && untaken[j0]) {
                untaken[j0] = 0;
                if (sameAsNext[j0]) {
                    const int32_t next = j0 + 1;
                    minv[next] = minv[j0];
                    way[next] = way[j0];
                    used[next] = 0;
                    const auto at = std::lower_bound(searched.begin(), searched.end(), j0);
                    searched.insert(at + 1, next);
                }
            }
            const int32_t i0 = p[j0];
            double delta = inf;
            int32_t j1 = 0;
            for (const int32_t j : searched) {
                if (used[j]) continue;
                const double cur = cost(i0 - 1, j - 1) - u[i0] - v[j];
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            for (const int32_t j : taken) {
                u[p[j]] += delta;
                v[j] -= delta;
            }
            for (const int32_t j : searched) {
                if (!used[j]) minv[j] -= delta;
            }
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
