/*
 * Picks the route that best fits a transform's position and heading, then walks a distance along
 * it and on over junctions, giving a new transform there that faces along the route. The choice
 * weighs heading against distance; the walk goes route by route until the distance is spent or no
 * junction leads on. Fractions compared here are handle fractions, so they grow in the direction
 * of travel on a reversed route too.
 */
#include <algorithm>
#include <cfloat>

#include "engine/world/transform.h"
#include "navigation/routes/route_graph.h"
#include "navigation/routes/route_math.h"

namespace {

// Below this squared length a direction has no heading of its own and the facing stands in.
constexpr float kShortDirectionSq = 1.0e-12f;

Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    return Dot3(v, v) < kShortDirectionSq ? fallback : RouteUnit(v);
}

}  // namespace

void OrientAlongRoute(Transform* out, const Vec4& direction) {
    Quat::FromDirection(&out->rotation, direction, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kAboutUp);
}

Transform* RouteGraph::PlaceAlong(Transform* out, const Transform* source, float distance,
                                  RouteHandle* outHandle, const RouteHandle& preferred) const {
    Transform world;
    Transform::GetWorld(source, &world);
    const Quat& q = world.rotation;
    // The +z axis turned by q: the identity gives (0, 0, 1), half a turn about +y, q = (0, 1, 0,
    // 0), gives (0, 0, -1).
    const Vec4 facing{2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                      1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f};

    int32_t kept = -1;
    float c = 0.0f;
    float best = RouteSearch::PlaceScoreFloor;
    for (int32_t i = 0; i < routeCount; ++i) {
        const RouteHandle& handle = routes[i];
        if (!handle.IsValid()) continue;
        const float u = handle.FractionOf(world.position);
        Vec4 at;
        handle.PointAt(&at, u);
        Vec4 dir;
        handle.DirectionAt(&dir, u);
        float score =
            Dot3(UnitOr(dir, facing), facing) * RouteSearch::HeadingWeight - Distance3(at, world.position);
        if (handle.SameRoute(preferred)) score += RouteSearch::HeadingWeight;
        // Strict, so of equal scores the first route stays, and a NaN score is not taken.
        if (!(score > best)) continue;
        best = score;
        kept = i;
        c = u;
    }

    // The source was read above, so out may be the same transform. Without a usable route out
    // stays at identity and outHandle is untouched.
    Transform::InitIdentity(out);
    if (kept < 0) return out;
    *outHandle = routes[kept];
    if (!(distance > 0.0f)) return out;

    float remaining = distance;
    int32_t current = kept;
    for (;;) {
        const RouteHandle& handle = routes[current];
        float d = handle.DistanceOf(world.position);
        const float step = std::min(remaining, handle.GetLength() - d);
        remaining -= step;
        d += step;
        Vec4 position;
        handle.PositionAtDistance(&position, d);
        Transform::SetPosition(out, position);
        Vec4 dir;
        handle.DirectionAtDistance(&dir, d);
        OrientAlongRoute(out, UnitOr(dir, facing));
        if (remaining <= 0.0f) break;

        int32_t next = -1;
        float nextFrom = 0.0f;
        for (int32_t j = 0; j < junctionCount; ++j) {
            const RouteJunction& junction = junctions[j];
            if (junction.fromRoute != current) continue;
            const float from = HandleFraction(current, junction.fromFraction);
            // Only a junction past c, where the route was picked up or entered, counts. The latest
            // wins, the first listed on a tie: from 0, with exits at 0.25 and 0.75, the walk
            // leaves by 0.75.
            if (!(from > 0.0f) || !(from > c) || (next >= 0 && !(from > nextFrom))) continue;
            next = j;
            nextFrom = from;
        }
        if (next < 0) break;
        current = junctions[next].toRoute;
        *outHandle = routes[current];
        c = HandleFraction(current, junctions[next].toFraction);
    }
    return out;
}
