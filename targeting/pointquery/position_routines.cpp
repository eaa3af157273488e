/*
 * Evaluates the knot curves and gap blends behind the position factors, reads search corridors out
 * of the parent links, and measures path segments against area grids and reference lines. A path
 * is measured one segment at a time: each step updates a shared PathWalkState, then samples the
 * grid cells under the segment into four exposure lanes. Segments must arrive in path order,
 * because the walked length, the first direction and the last area carry over from one to the
 * next. Missing grids and coordinates too large for cells add no exposure.
 */
#include "targeting/pointquery/position_routines.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "engine/navigation/area_grid.h"
#include "engine/navigation/nav_tile_table.h"
#include "engine/navigation/search_tree.h"
#include "navigation/area_pool.h"
#include "options/frame_state.h"
#include "targeting/pointquery/knot_curve.h"
#include "targeting/pointquery/position_test_constants.h"

namespace {

using namespace PositionTestConstants;

// BlendByGap: gaps below the minimum keep the base; the lower band ramps from its own start.
constexpr float kMinimumGap = -8.0f;
constexpr float kLowerBreak = -2.0f;
constexpr float kLowerStart = -8.0f;
constexpr float kSmallGap = 0.5f;
constexpr float kCommonStart = -2.0f;
constexpr float kCommonEnd = 8.0f;
// Knots at or below this value cannot be the peak of a curve.
constexpr float kPeakFloor = 0.0f;
constexpr float kCellScale = 2.0f;  // two grid cells a unit of distance
// Indexed by exposure lane, in the same order as the `layers` array in SampleAreaGridCell.
constexpr float kLayerWeights[4] = {1.0f, 1.0f, 0.5f, 0.25f};
// The path step: lines, minimum segment, directional start.
constexpr float kLineBand = 0.5f;
// Shorter segments still add to the walked length and the line tests, but set no direction and
// sample no cells.
constexpr float kMinimumSegment = 0.05f;
constexpr float kDirectionalStartScale = 4.0f;
// Coordinates beyond this cannot be turned into cells.
constexpr float kLargestCoordinate = 1e8f;

// The hardware estimate is good to about 12 bits, so values built on it are approximate.
float ReciprocalEstimate(float x) {
    return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
}

// One Newton step, which roughly doubles the correct bits of the estimate.
float RefinedReciprocal(float x) {
    const float r = ReciprocalEstimate(x);
    return 2.0f * r - x * r * r;
}

// Round to nearest with ties to even, whatever the rounding mode: floor and the difference are
// exact in double for a float argument.
float RoundHalfEven(float value) {
    const double v = value;
    const double low = std::floor(v);
    const double difference = v - low;
    if (difference > 0.5) return static_cast<float>(low + 1.0);
    if (difference < 0.5) return static_cast<float>(low);
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<float>(std::fmod(low, 2.0) == 0.0 ? low : low + 1.0);
}

// Bit 70 is bit 6 of word 2. The index is not checked, so callers must keep it inside the plane.
bool GridBit(const uint32_t* words, uint32_t index) {
    return (words[index / 32] >> (index % 32) & 1u) != 0;
}

bool CellsFromPoint(const Vec4& p, int32_t* x, int32_t* y) {
    const float sx = p.x * kCellScale;
    const float sy = p.z * kCellScale;
    // Checked before the casts, since converting a float outside the integer range is undefined.
    // On false the outputs are left unset. The floor below puts x = -0.2 in cell -1, where
    // truncation would give cell 0.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > kLargestCoordinate ||
        std::fabs(sy) > kLargestCoordinate)
        return false;
    *x = static_cast<int32_t>(std::floor(sx));
    *y = static_cast<int32_t>(std::floor(sy));
    return true;
}

}  // namespace

// Knots must be in ascending x. Outside them the end values hold, and a curve without knots gives
// the neutral 1.0.
float KnotCurve::Evaluate(float x, const KnotCurve* curve) {
    const int32_t count = std::clamp(curve->count, 0, kMaxKnots);
    if (count == 0) return 1.0f;
    if (x <= curve->x[0]) return curve->y[0];
    if (x >= curve->x[count - 1]) return curve->y[count - 1];
    // One eight-lane compare: the first knot above x.
    uint32_t above = 0;
    // Slots past `count` are compared as well. The bit added for the last knot caps their effect
    // and keeps the argument of ctz from being zero, for which it is undefined.
    for (int32_t i = 0; i < kMaxKnots; ++i) above |= (curve->x[i] > x ? 1u : 0u) << i;
    // With knots at 0, 10 and 20, x = 12 sets bit 2 first, so k = 2 and the value is interpolated
    // between knots 1 and 2.
    const int32_t k = std::clamp(__builtin_ctz(above | (1u << (count - 1))), 1, count - 1);
    return RemapClamped(curve->x[k - 1], curve->x[k], curve->y[k - 1], curve->y[k], x);
}

float KnotCurve::PeakX(const KnotCurve* curve) {
    const int32_t count = std::clamp(curve->count, 0, kMaxKnots);
    float best = kPeakFloor;
    float result = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // Strictly greater, so the first of several equal peaks wins. A curve with no value above
        // the floor gives 0.
        if (curve->y[i] > best) result = curve->x[i];
        best = std::max(best, curve->y[i]);
    }
    return result;
}

float BlendByGap(float base, float a, float b) {
    const float g = b - a;
    if (kMinimumGap > g) return base;
    // With base 0.5, a gap of -4 is a quarter of the way from -8 to 8 and gives 0.625.
    if (kLowerBreak > g) return RemapClamped(kLowerStart, kCommonEnd, base, 1.0f, g);
    // Small positive gaps count as no gap: with base 0.5 they all give 0.6.
    if (0.0f < g && g < kSmallGap) return RemapClamped(kCommonStart, kCommonEnd, base, 1.0f, 0.0f);
    return RemapClamped(kCommonStart, kCommonEnd, base, 1.0f, g);
}

void SampleAreaGridCell(const AreaGrid* grid, int32_t x, int32_t y, float acc[4]) {
    // Compared unsigned, so negative cells fail too: the outer ring is never sampled.
    if (static_cast<uint32_t>(x) - 1u >= static_cast<uint32_t>(grid->width) - 2u) return;
    if (static_cast<uint32_t>(y) - 1u >= static_cast<uint32_t>(grid->height) - 2u) return;
    const uint32_t i =
        static_cast<uint32_t>(y) * static_cast<uint32_t>(grid->stride) + static_cast<uint32_t>(x);
    const uint32_t stride = static_cast<uint32_t>(grid->stride);
    // The cell itself comes first, then its four neighbours. Skipping the outer ring is what keeps
    // these indices inside the grid.
    const uint32_t probes[5] = {i, i + 1, i - 1, i + stride, i - stride};
    for (uint32_t j : probes) {
        // The first occupied probe supplies the layers and ends the search, so one call adds at
        // most one weight per lane.
        if (!GridBit(grid->occupancy, j)) continue;
        // planeSize counts 32-bit words; the factor turns it into bits. Lanes 0 and 1 are read
        // from planes 4 and 2 of `base`.
        const uint32_t plane = static_cast<uint32_t>(grid->planeSize) * 32u;
        const bool layers[4] = {GridBit(grid->base, 4 * plane + j), GridBit(grid->base, 2 * plane + j),
                                GridBit(grid->layer2, j), GridBit(grid->layer3, j)};
        for (int32_t lane = 0; lane < 4; ++lane) {
            if (layers[lane]) acc[lane] += kLayerWeights[lane];
        }
        return;
    }
}

void AccumulateGridLayersAlongSegment(const Area* const* areas, int32_t count, const Vec4& from,
                                      const Vec4& to, float acc[4], float start, float length) {
    if (count <= 0) return;
    bool anyLayers = false;
    for (int32_t i = 0; i < count; ++i)
        anyLayers |= areas[i]->grid != nullptr && AreaGrid::HasLayers(areas[i]->grid);
    if (!anyLayers) return;
    int32_t x0, y0, x1, y1;
    if (!CellsFromPoint(from, &x0, &y0) || !CellsFromPoint(to, &x1, &y1)) return;

    float local[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Cells are shared by all grids, so each grid's origin is subtracted first. Every area in the
    // list adds its own samples.
    const auto sample = [&](int32_t cx, int32_t cy) {
        for (int32_t i = 0; i < count; ++i) {
            const AreaGrid* grid = areas[i]->grid;
            if (grid != nullptr) SampleAreaGridCell(grid, cx - grid->originX, cy - grid->originY, local);
        }
    };
    // A Bresenham walk with dy held negative. Both axes may step in one round, so it visits
    // max(dx, -dy) + 1 cells, the count used below.
    const int32_t dx = std::abs(x1 - x0);
    const int32_t dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1;
    const int32_t sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    int32_t x = x0;
    int32_t y = y0;
    // The first cell is taken before the loop, so a segment inside one cell is still sampled once.
    sample(x, y);
    while (x != x1 || y != y1) {
        const int32_t e2 = 2 * err;
        if (e2 > dy) {
            err += dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        sample(x, y);
    }
    const int32_t cells = std::max(dx, -dy) + 1;
    // The segment's length in half units, spread over its cells: length 5 over 10 cells gives 1.
    // The factor then raises it with the distance already walked.
    const float weight = 2.0f * length / static_cast<float>(cells);
    const float factor = start * kPortalMargin + 1.0f;
    // The multiplier is a whole number, so anything up to 0.5 rounds to 0 and the segment adds
    // nothing.
    const float m = RoundHalfEven(weight * factor);
    for (int32_t lane = 0; lane < 4; ++lane) acc[lane] += m * local[lane];
}

int32_t ExtractSearchCorridor(const NavTileTable* tiles, const SearchNode* nodes, uint16_t start,
                              CorridorRecord** cursor, int32_t capacity) {
    int32_t count = 0;
    // Follows parents from `start` toward the root. If capacity runs out, the records nearest
    // `start` are the ones kept.
    for (uint32_t i = start; i < SearchTree::kNoParent && count < capacity; i = nodes[i].parent) {
        const SearchNode& node = nodes[i];
        const NavTileEntry* entry = NavTileTable::Entry(tiles, node.tileSlot);
        // A node whose tile was replaced or is gone ends the corridor early. When that is the
        // first node the count is 0, and MeasureRouteLength falls back to the straight route.
        if (entry == nullptr || NavTileEntry::Generation(entry) != node.tileGeneration || entry->alive == 0 ||
            entry->tile == nullptr || node.polygon >= entry->tile->polygonCount)
            break;
        // Written back to front, so the caller reads the corridor from the root end to `start`.
        // The cursor must come in one past the end with `capacity` slots before it.
        --*cursor;
        **cursor = CorridorRecord{
            node.x, node.y, node.z, node.flags, &entry->tile->polygons[node.polygon], entry->tile};
        ++count;
    }
    return count;
}

void AccumulatePathSegment(PathWalkState* state, const Vec4& a, const Vec4& b, const Vec4& anchor,
                           const Vec4& reference, bool directionalStart, bool special, const float origins[4],
                           const float directions[4]) {
    // The reference lines: line j has origin (origins[2j], origins[2j+1]) and direction likewise.
    for (int32_t j = 0; j < 2; ++j) {
        const float ox = origins[2 * j];
        const float oz = origins[2 * j + 1];
        const float ux = directions[2 * j];
        const float uz = directions[2 * j + 1];
        const auto along = [&](const Vec4& p) { return (p.x - ox) * ux + (p.z - oz) * uz; };
        const auto side = [&](const Vec4& p) { return uz * (p.x - ox) - ux * (p.z - oz); };
        const float alongA = along(a);
        const float alongB = along(b);
        const float sideA = side(a);
        const float sideB = side(b);
        if (sideA * sideB < 0.0f) {
            // Interpolates the distance along the line at the crossing: along 2 and 4 with sides 1
            // and -1 gives about 3. Crossings behind the line's origin are ignored.
            const float t = alongA - (alongA - alongB) * sideA * ReciprocalEstimate(sideA - sideB);
            if (t >= 0.0f) state->crossing[j] = std::min(state->crossing[j], t);
        }
        // A segment that ends within the band counts without crossing the line, provided the end
        // lies far enough ahead of the origin.
        if (std::fabs(sideB) <= kLineBand && alongB >= kLineBand)
            state->crossing[j] = std::min(state->crossing[j], alongB);
    }

    const Vec4 ab = b - a;
    const float abSquared = Dot3(ab, ab);
    // A segment of no length is measured from `a`, which avoids the reciprocal of zero.
    const float t = abSquared > 0.0f
                        ? std::clamp(Dot3(anchor - a, ab) * ReciprocalEstimate(abSquared), 0.0f, 1.0f)
                        : 0.0f;
    state->nearestSquared = std::min(state->nearestSquared, DistanceSquared3(a + ab * t, anchor));

    const float length = std::sqrt(abSquared);
    const float walked = state->length + length;
    if (length > kMinimumSegment) {
        // The zero vector marks a direction not yet taken, so this runs once per walk, on the
        // first segment long enough.
        if (Dot3(state->firstDirection, state->firstDirection) == 0.0f) {
            state->firstDirection = ab * RefinedReciprocal(length);
            state->exposureStart =
                directionalStart && !special
                    ? std::clamp(Dot3(state->firstDirection, reference) * kDirectionalStartScale, 0.0f,
                                 kRoutePeak)
                    : 0.0f;
        }
        // The part of the segment before exposureStart is skipped: a start of 3 with 2 already
        // walked and a length of 4 gives f = 0.25.
        const float f = std::clamp((state->exposureStart - state->length) / length, 0.0f, 1.0f);
        const Vec4 p = a + ab * f;
        const float sampled = special ? length * kModeTwoDistance : length;
        AccumulateGridLayersAlongSegment(state->areas, state->areaCount, p, b, state->exposure, state->length,
                                         sampled);
    }
    // Updated after sampling, which needs the distance walked before this segment.
    state->length = walked;
    if (state->areaCount > 0) {
        // The end point's area is also where the next segment starts, so it alone is kept.
        state->areas[0] = state->areas[state->areaCount - 1];
        state->areaCount = 1;
    }
}
