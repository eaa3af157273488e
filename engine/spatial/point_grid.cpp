#include "engine/spatial/point_grid.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Cells far out are clamped to one ring of cells: a grid of the whole float range is not wanted.
constexpr float kCellLimit = 1.0e6f;
// Rounding may put a point a hair outside a sum of distances it lies within; a query keeps
// such points, and the caller's own test decides.
constexpr float kSlackAbsolute = 0.01f;
constexpr float kSlackRelative = 1.0e-4f;

int32_t CellOf(float coordinate, float cellSize) {
    return static_cast<int32_t>(std::floor(std::clamp(coordinate / cellSize, -kCellLimit, kCellLimit)));
}

uint32_t BucketOf(int32_t x, int32_t z) {
    const uint32_t hash = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
    return hash & (PointGrid::kBuckets - 1);
}

bool IsFinitePlace(const Vec4& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool Within(const PointGrid* grid, uint32_t i, const Vec4& centre, float radius) {
    const Vec4& place = grid->places[i];
    const float reach = radius + place.w;
    const float limit = reach + kSlackAbsolute + kSlackRelative * reach;
    return DistanceSquared3(place, centre) <= limit * limit;
}

}  // namespace

void PointGrid::Clear(PointGrid* grid, float cellSize) {
    grid->cellSize = cellSize > 0.0f ? cellSize : 16.0f;
    grid->count = 0;
    grid->everywhereCount = 0;
    grid->maxReach = 0.0f;
    std::fill(std::begin(grid->heads), std::end(grid->heads), kNone);
}

bool PointGrid::Add(PointGrid* grid, const Vec4& place, float reach) {
    if (!IsFinitePlace(place) || !(reach >= 0.0f) || !std::isfinite(reach)) return AddEverywhere(grid);
    if (grid->count == kCapacity) return false;
    const uint32_t i = grid->count++;
    grid->places[i] = {place.x, place.y, place.z, reach};
    grid->cells[i] = {CellOf(place.x, grid->cellSize), CellOf(place.z, grid->cellSize)};
    const uint32_t bucket = BucketOf(grid->cells[i].x, grid->cells[i].z);
    grid->next[i] = grid->heads[bucket];
    grid->heads[bucket] = i;
    grid->maxReach = std::max(grid->maxReach, reach);
    return true;
}

bool PointGrid::AddEverywhere(PointGrid* grid) {
    if (grid->count == kCapacity) return false;
    const uint32_t i = grid->count++;
    grid->places[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    // No cell holds it: the marker below is never a query's cell.
    grid->cells[i] = {INT32_MIN, INT32_MIN};
    grid->next[i] = kNone;
    grid->everywhere[grid->everywhereCount++] = i;
    return true;
}

uint32_t PointGrid::Query(const PointGrid* grid, const Vec4& centre, float radius, uint32_t* out,
                          uint32_t capacity) {
    uint32_t found = 0;
    const auto keep = [&](uint32_t i) {
        if (found < capacity) out[found++] = i;
    };
    // Ascending already: points are numbered in the order they are added.
    for (uint32_t k = 0; k < grid->everywhereCount; ++k) keep(grid->everywhere[k]);
    if (!(radius >= 0.0f) || !IsFinitePlace(centre)) return found;
    const float reach = radius + grid->maxReach + kSlackAbsolute + kSlackRelative * radius;
    const int32_t x0 = CellOf(centre.x - reach, grid->cellSize);
    const int32_t x1 = CellOf(centre.x + reach, grid->cellSize);
    const int32_t z0 = CellOf(centre.z - reach, grid->cellSize);
    const int32_t z1 = CellOf(centre.z + reach, grid->cellSize);
    const int64_t cellsCovered = (static_cast<int64_t>(x1) - x0 + 1) * (static_cast<int64_t>(z1) - z0 + 1);
    if (cellsCovered > static_cast<int64_t>(grid->count)) {
        // A sphere wider than the points are many: every point is tested once.
        for (uint32_t i = 0; i < grid->count; ++i)
            if (grid->cells[i].x != INT32_MIN && Within(grid, i, centre, radius)) keep(i);
    } else {
        for (int32_t x = x0; x <= x1; ++x) {
            for (int32_t z = z0; z <= z1; ++z) {
                // Other cells share the bucket; only the points of this cell count here.
                for (uint32_t i = grid->heads[BucketOf(x, z)]; i != kNone; i = grid->next[i])
                    if (grid->cells[i].x == x && grid->cells[i].z == z && Within(grid, i, centre, radius))
                        keep(i);
            }
        }
    }
    std::sort(out, out + found);
    return found;
}
