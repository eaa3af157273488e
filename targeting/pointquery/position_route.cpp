// The second half of a position-test candidate: the exposure along the querier's paths, the
// route length through the search corridor and the factors that read them.

#include <algorithm>
#include <cmath>

#include "character/class/character_snapshot.h"
#include "engine/navigation/nav_path.h"
#include "engine/navigation/nav_tile_table.h"
#include "engine/navigation/search_tree.h"
#include "engine/points/point_table.h"
#include "navigation/area_pool.h"
#include "options/frame_state.h"
#include "targeting/pointquery/position_factors.h"
#include "targeting/pointquery/position_routines.h"
#include "targeting/pointquery/position_test.h"
#include "targeting/pointquery/position_test_constants.h"

namespace {

using namespace PositionTestConstants;

// The corridor buffer: the records of the longest route a candidate is measured along, and
// the copy of the first one put in front.
constexpr int32_t kCorridorCapacity = 384;
// A walk carries at most one area between segments and adds one per point.
constexpr int32_t kAreaListCapacity = 4;
constexpr uint8_t kPolygonRecord = 1;  // a corridor record of any other flag is a link

// The comparison is exact, since the late factors treat a vector of zeros as one that is not set;
// even a tiny component makes it count as set.
bool IsZero(const Vec4& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Two points are the least that form a segment, and the count has to fit the path's own limit
// before points are read by index.
bool IsReady(const NavPath* path) {
    return path != nullptr && path->count >= 2 && path->PointLimit() >= path->count;
}

// Null when the point has no location. AddArea accepts that, so such a point adds no area to the
// walk.
const Area* PointArea(const NavPath* path, uint32_t index) {
    const NavPath::PointLocation* location = NavPath::GetPointLocation(path, index, kPathLookupHint);
    if (location == nullptr) return nullptr;
    return AreaPool::Get(GetAreaPool(), AreaHandle{location->areaId, location->areaSlot});
}

// Comparing with the last entry is what stops two neighbouring points in one area from having its
// grid sampled twice for the same segment. Areas without a grid are dropped because they hold
// nothing to sample.
void AddArea(PathWalkState* state, const Area* area) {
    if (area == nullptr || area->grid == nullptr) return;
    if (state->areaCount > 0 && state->areas[state->areaCount - 1] == area) return;
    if (state->areaCount < kAreaListCapacity) state->areas[state->areaCount++] = area;
}

// Works on the ground plane: the sign tells on which side of `a` the vector `b` points, and height
// is ignored.
float Cross(const Vec4& a, const Vec4& b) {
    return a.x * b.z - a.z * b.x;
}

bool DiffersFrom(const Vec4& a, const Vec4& b) {
    return a.x != b.x || a.y != b.y || a.z != b.z;
}

// Where the line from `a` through `c` crosses the portal, as a parameter from `from` toward
// `to`; false for a line parallel to it.
bool PortalParameter(const Vec4& a, const Vec4& c, const Vec4& from, const Vec4& to, float* t) {
    // With a at (0, 0), c at (0, 10), from at (-1, 5) and to at (3, 5) in x and z, the denominator
    // is -40 and the other cross product 10, so t is 0.25 and the lines meet at x = 0.
    const float denominator = Cross(c - a, to - from);
    if (denominator == 0.0f) return false;
    *t = -Cross(c - a, from - a) / denominator;
    return true;
}

bool Outside(float t, float low, float high) {
    return t < low || t > high;
}

// Zero counts as non-negative: 0 and 5 agree, 0 and -5 differ.
bool SignsDiffer(float a, float b) {
    return (a < 0.0f) != (b < 0.0f);
}

Vec4 RecordPosition(const CorridorRecord& record) {
    return {record.x, record.y, record.z, 0.0f};
}

// A default portal has no edge, and assigning one is how the route code forgets the edge behind it
// after a link.
struct Portal {
    bool exists = false;
    Vec4 first;   // E0
    Vec4 second;  // E1
};

// The edge of polygon `from` that leads into polygon `into`, in world positions. Corridor
// records always carry their polygon and tile.
Portal FindPortal(const CorridorRecord& from, const CorridorRecord& into) {
    Portal portal;
    for (int32_t e = 0; e < 4; ++e) {
        // The first matching edge wins. When none matches, `exists` stays false and the caller
        // skips the clipping against this portal.
        if (from.polygon->neighbours[e] != into.polygon->id) continue;
        const float* a = from.polygon->corners[e];
        const float* b = from.polygon->corners[(e + 1) % 4];
        // Corners are relative to the tile, so its origin is added before they are compared with
        // route points. Edge 3 wraps round from corner 3 to corner 0.
        const Vec4& origin = from.tile->origin;
        portal.exists = true;
        portal.first = Vec4{a[0], a[1], a[2], 0.0f} + origin;
        portal.second = Vec4{b[0], b[1], b[2], 0.0f} + origin;
        return portal;
    }
    return portal;
}

// The length of the route through the corridor records, from the first to G.
float RouteThroughCorridor(const CorridorRecord* r, int32_t m, const Vec4& g, bool* routeLink) {
    // Throughout, `sum` is the length up to `s`, the last point counted. The sight line starts at
    // `a`, and `b` is the position of record `p`.
    Vec4 s = RecordPosition(r[0]);
    if (m < 3) return Distance3(g, s);
    float sum = 0.0f;
    int32_t k = 0;
    // Leading links are walked point to point, since they have no portal to cut across. At k = 0
    // no leg is added because `s` already stands there.
    for (; k < m - 1 && r[k].flags != kPolygonRecord; ++k) {
        *routeLink = true;
        if (k > 0) {
            sum += Distance3(RecordPosition(r[k]), s);
            s = RecordPosition(r[k]);
        }
    }
    // No polygon record was found before the last one, so the rest is a single straight leg.
    if (k + 1 >= m) return sum + Distance3(g, s);
    Vec4 a = RecordPosition(r[k]);
    Vec4 b = RecordPosition(r[k + 1]);
    int32_t p = k + 1;
    Portal portal;
    for (int32_t j = k + 2; j < m; ++j) {
        const Vec4 c = RecordPosition(r[j]);
        // A link fixes the route to its own position: the leg to it is counted, the sight line
        // restarts there and the portal behind no longer applies.
        if (r[p].flags != kPolygonRecord) {
            *routeLink = true;
            sum += Distance3(b, s);
            s = b;
            a = b;
            portal = Portal{};
            b = c;
            p = j;
            continue;
        }
        // Records that share a polygon have no edge between them, so `j` is passed over and `p`
        // stays. A link still has to become record `p`, or the branch above would not count its
        // leg on the next round.
        if (r[p].polygon == r[j].polygon || (j + 1 < m && r[j].polygon == r[j + 1].polygon)) {
            if (r[j].flags != kPolygonRecord) {
                a = b;
                b = c;
                p = j;
                portal = Portal{};
            }
            continue;
        }
        const Portal next = FindPortal(r[p], r[j]);
        // The old anchor is kept because the check further down asks whether the bend made here
        // was needed at all.
        const Vec4 before = a;
        bool bent = false;
        float t;
        // First the edge behind, by which the route entered polygon `p`. It is left alone when the
        // sight line already starts at one of its ends or passes through the allowed band.
        if (portal.exists && DiffersFrom(a, portal.first) && DiffersFrom(a, portal.second) &&
            PortalParameter(a, c, portal.second, portal.first, &t) &&
            Outside(t, kPortalMargin, kPortalHigh)) {
            const Vec4 at =
                portal.second + (portal.first - portal.second) * std::clamp(t, kPortalClamp, 1.0f);
            const Vec4 toA = a - b;
            const Vec4 toC = c - b;
            const Vec4 toP = at - b;
            const float acrossAC = Cross(toA, toC);
            bool side = SignsDiffer(-Cross(toP, toC), acrossAC) && SignsDiffer(Cross(toP, toA), acrossAC);
            // t is known to lie outside the band, so a value below kPortalHigh means it fell under
            // kPortalMargin, past the `second` end; the choice of corner is then reversed.
            if (t < kPortalHigh) side = !side;
            a = side ? portal.first : portal.second;
            bent = true;
        }
        float u;
        // Then the edge ahead, with `a` possibly moved by the bend above. A line that misses it is
        // pulled to the corner it passed: u = -0.3 gives `first`, u = 1.4 gives `second`.
        if (next.exists && DiffersFrom(a, next.first) && DiffersFrom(a, next.second) &&
            PortalParameter(a, c, next.first, next.second, &u) && Outside(u, 0.0f, 1.0f)) {
            const Vec4 q = u < 0.0f ? next.first : next.second;
            float back;
            // The earlier corner is counted when the line from the old anchor to `q` misses the
            // edge behind. Otherwise the route reaches `q` directly and the corner would only
            // lengthen it.
            if (bent && PortalParameter(before, q, portal.second, portal.first, &back) &&
                Outside(back, 0.0f, 1.0f)) {
                sum += Distance3(a, s);
                s = a;
            }
            a = q;
            sum += Distance3(q, s);
            s = q;
        } else if (bent) {
            // The edge ahead needs no corner, so the bend at the edge behind stands and is counted
            // now.
            sum += Distance3(a, s);
            s = a;
        }
        portal = next;
        b = c;
        p = j;
    }
    // The closing leg starts at the last counted corner, not at the last record, so polygon
    // positions in between do not lengthen the route.
    return sum + Distance3(g, s);
}

// Stands in for the measured route when the search gives no corridor. Height differences are
// weighted before the root is taken, and the result is scaled as a whole.
float StraightRoute(const PositionTestRun* run, const Vec4& g) {
    const Vec4 d = g - run->p0;
    return std::sqrt(d.x * d.x + kHeightWeight * kHeightWeight * d.y * d.y + d.z * d.z) * kStraightRouteScale;
}

// A ramp from `start` at `from` to 1.0 at `to`.
float LineRamp(float start, float m, float from, float to, float rate) {
    // `rate` has to be 1 / (to - from) for the ramp to meet 1.0 at `to`. With start 0.4, from 2,
    // to 6 and rate 0.25, m = 3 gives 0.4 + 1 * 0.25 * 0.6 = 0.55.
    if (m <= from) return start;
    if (m >= to) return 1.0f;
    return start + (m - from) * rate * (1.0f - start);
}

Vec4 FlatDirection(const Vec4& d) {
    const float squared = d.x * d.x + d.z * d.z;
    // Written as a negated test so that NaN also gives the zero vector, which callers read as no
    // direction.
    if (!(squared > kDirectionEpsilon)) return Vec4{};
    float r = 1.0f / std::sqrt(squared);
    // One Newton step on the reciprocal square root.
    r = r * (1.5f - 0.5f * squared * r * r);
    return {d.x * r, 0.0f, d.z * r, 0.0f};
}

float FlatDot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.z * b.z;
}

}  // namespace

void WalkQuerierPaths(const PositionTestRun* run, PositionWalk* walk) {
    *walk = PositionWalk{0.0f, {0.0f, 0.0f, 0.0f, 0.0f}, {kBig, kBig}, Vec4{}, kBig};
    const NavPath* a = run->pathA;
    if (!IsReady(a)) return;
    // Path B is optional and is walked only behind a ready path A.
    const NavPath* b = IsReady(run->pathB) ? run->pathB : nullptr;

    const Area* areas[kAreaListCapacity];
    PathWalkState state{};
    state.crossing[0] = state.crossing[1] = kBig;
    state.nearestSquared = kBig;
    state.areas = areas;
    AddArea(&state, PointArea(a, 0));
    Vec4 previous = a->PointAt(0);
    // The end point's area joins the list before the segment is accumulated, so the segment is
    // sampled in the areas of both its ends. `previous` moves on last, since the segment still
    // needs it.
    const auto step = [&](const NavPath* path, uint32_t l) {
        AddArea(&state, PointArea(path, l));
        const Vec4 next = path->PointAt(l);
        // The kind is read at the segment's end, so it is the segment leading into a special point
        // that is treated differently.
        const bool special = NavPath::GetPointKind(path, l) == NavPath::kSpecialPoint;
        AccumulatePathSegment(&state, previous, next, run->p1, run->directionR, run->directional, special,
                              run->lineOrigins, run->lineDirections);
        previous = next;
    };
    for (uint32_t l = 1; l < a->count; ++l) step(a, l);
    // Starts at point 0, unlike path A, so the gap between the end of A and the start of B is
    // walked as a segment too.
    for (uint32_t l = 0; b != nullptr && l < b->count; ++l) step(b, l);

    walk->walked = state.length;
    for (int32_t i = 0; i < 4; ++i) walk->exposure[i] = state.exposure[i];
    walk->crossing[0] = state.crossing[0];
    walk->crossing[1] = state.crossing[1];
    walk->firstDirection = state.firstDirection;
    walk->nearestSquared = state.nearestSquared;
}

bool ExposureEndsCandidate(const PositionTestRun* run, const float exposure[4], float* ended) {
    // The order decides the score when several lanes are over their caps: with lanes 3 and 0 both
    // over, lane 3's value is returned. A lane exactly at its cap does not end the candidate.
    for (const int32_t layer : {2, 3, 1, 0}) {
        if (exposure[layer] > run->exposureCaps[layer]) {
            *ended = run->exposureRamps[layer][2];
            return true;
        }
    }
    return false;
}

float MeasureRouteLength(const PositionTestRun* run, const PositionCandidate* c, bool* routeLink) {
    *routeLink = false;
    const SearchTree* tree = run->searchTree;
    if (tree == nullptr || c->location == nullptr || !SearchTree::IsReached(tree, c->location->searchNode))
        return StraightRoute(run, c->g);
    // Extraction fills the buffer from its end toward its start. The extra slot keeps room for the
    // copied first record even when all 384 others are used.
    CorridorRecord buffer[kCorridorCapacity + 1];
    CorridorRecord* cursor = buffer + kCorridorCapacity + 1;
    const int32_t count = ExtractSearchCorridor(GetNavTileTable(), tree->nodes, c->location->searchNode,
                                                &cursor, kCorridorCapacity);
    if (count == 0) return StraightRoute(run, c->g);
    --cursor;
    // The copy keeps the first node's own position as the start of the route, while the original
    // is moved to its polygon's reference point below.
    cursor[0] = cursor[1];
    const int32_t m = count + 1;
    const Vec4 reference = cursor[1].tile->origin + NavPolygon::GetReferencePoint(cursor[1].polygon);
    cursor[1].x = reference.x;
    cursor[1].y = reference.y;
    cursor[1].z = reference.z;
    // Comes after the reference point is written: with a single record both writes hit the same
    // slot, and the candidate's position must win.
    cursor[m - 1].x = c->g.x;
    cursor[m - 1].y = c->g.y;
    cursor[m - 1].z = c->g.z;
    return RouteThroughCorridor(cursor, m, c->g, routeLink);
}

void ComputeLateFactors(const PositionTestRun* run, const PositionCandidate* c, const PositionWalk* walk,
                        float route, bool routeLink, PositionFactors* f) {
    const PositionTestParams& p = run->params;
    const bool differs = !c->atCurrentPoint;
    if (differs) {
        if (!IsZero(run->v2)) {
            f->lineOne = LineRamp(run->lineOneStart, walk->crossing[0], kModeTwoDistance, kLineOneFull,
                                  1.0f / kLineOneSpan);
        }
        const float r = run->ownCurves ? kOwnCurvesPathNearRadius : kPathNearRadius;
        // The squared radius shrinks when the candidate or `own` is near P0. If it goes negative
        // the factor stays 1.0, as a squared distance cannot be below it.
        const float m = std::min({r * r, DistanceSquared3(c->g, run->p0) - kPathNearOffset,
                                  DistanceSquared3(run->own, run->p0) - kPathNearOffset});
        if (m > walk->nearestSquared) f->pathNear = p.pathNearValue;
    }
    if ((differs || run->directional) && run->aimSet)
        f->lineTwo =
            LineRamp(p.lineTwoStart, walk->crossing[1], kLineTwoStart, kFarRingDistance, kLineTwoRate);

    const KnotCurve& curve = c->object != nullptr ? run->routeCurveWithObject : run->routeCurveWithoutObject;
    const bool alwaysEvaluate = run->routeCurve || run->ownCurvesAlternate;
    // Directional runs judge by the distance walked, the others by whether the candidate is the
    // querier's current point.
    const bool movedOn = run->directional ? run->modeDistance < walk->walked : differs;
    const bool plain = c->object == nullptr && !run->ownCurves;
    const bool peakStep = !alwaysEvaluate && !movedOn && !plain;
    // With `peakStep` set, a route shorter than the peak scores 1.0 instead of reading the curve;
    // from the peak on, the curve decides.
    f->route = peakStep && run->routePeak > route ? 1.0f : KnotCurve::Evaluate(route, &curve);

    if (p.gapBlendBase < 1.0f) f->gapBlend = BlendByGap(p.gapBlendBase, route, run->d0);

    if (!run->directional && c->atCurrentPoint) {
        f->walked = 1.0f;
    } else if (!run->directional && run->currentPoint != kNoPoint) {
        f->walked = KnotCurve::Evaluate(walk->walked, &run->walkedCurve);
    } else if (run->walkedPeak < walk->walked) {
        // A weight below 1 pulls the curve toward 1.0: a weight of 0.5 would turn a curve value of
        // 0.6 into 0.8.
        const float w = run->directional && !run->ownCurves ? kExposureEndOffset : 1.0f;
        f->walked = KnotCurve::Evaluate(walk->walked, &run->walkedCurve) * w + (1.0f - w);
    }

    for (int32_t layer = 0; layer < 4; ++layer) {
        // Each ramp holds start, end and end value. The factor is 1.0 up to the start and stays at
        // the end value from the end on.
        const float* ramp = run->exposureRamps[layer];
        f->layers[layer] = RemapClamped(ramp[0], ramp[1], 1.0f, ramp[2], walk->exposure[layer]);
    }
    f->routeLink = routeLink ? p.routeLinkValue : 1.0f;

    const Vec4 d2 = FlatDirection(walk->firstDirection);
    if (run->directional && differs && !IsZero(run->v3)) {
        const float* h = p.headingRamp;  // start, end, value
        // Without a usable first direction the factor takes the ramp's low-end value rather than
        // treating the zero vector as a sideways heading.
        f->heading = IsZero(d2) ? h[2] : RemapClamped(h[0], h[1], h[2], 1.0f, FlatDot(run->v3, d2));
    }
    if (differs && !IsZero(run->facing)) {
        const bool toward = FlatDot(run->toward, d2) < kGateToward;
        // A closed gate is 0, which zeroes the whole product.
        f->gate = toward || FlatDot(run->facing, d2) > kGateFacing ? 1.0f : 0.0f;
    }

    const float alignSquared =
        c->object != nullptr ? run->alignRadiusWithObjectSquared : run->alignRadiusWithoutObjectSquared;
    // The test against zero keeps the division below defined when the candidate lies exactly on
    // P1.
    if (!IsZero(run->v2) && !(c->fromP1Squared < alignSquared) && c->fromP1Squared > 0.0f) {
        const Vec4 u = c->fromP1 * (1.0f / std::sqrt(c->fromP1Squared));
        const float along = Dot3(u, run->v2);
        const float fit = KnotCurve::Evaluate(along, c->object != nullptr ? &p.c5 : &p.c6);
        const float s2 = c->segmentSquared;
        // Near the segment the curve counts in full and it fades to 1.0 with squared distance: a
        // fit of 0.6 halfway through kAlignSpan gives 0.8.
        f->alignment = s2 <= kAlignNear  ? fit
                       : s2 >= kAlignFar ? 1.0f
                                         : fit + (s2 - kAlignNear) / kAlignSpan * (1.0f - fit);
    }
}
