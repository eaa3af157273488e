#include "character/core/navigation_probe.h"

#include <algorithm>

#include "character/core/direction_math.h"

namespace {

// The side probes turn the displacement by these angles (radians) about the vertical.
constexpr float kProbeTurnAngle1 = 0.35f;
constexpr float kProbeTurnAngle2 = -0.35f;
// Lane by lane with the displacement: the straight probe goes the whole way.
constexpr Vec4 kStraightProbeScale{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kProbeExtent = 0.5f;

// Turned moves that go the whole way are as long as the straight one, but their rounding (and
// whether the processor fuses a multiply and an add) makes them a few units in the last place
// longer or shorter: squared distances this close are a tie.
constexpr float kTieTolerance = 1.0e-5f;

bool Farther(float a, float b) {
    return a > b + kTieTolerance * std::max(a, b);
}

struct MoveResult {
    int32_t code;
    NavMoveQuery query;
};

Vec4 RotateAboutUp(const Vec4& v, float angle) {
    const Quat turn{0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)};
    return Rotate(turn, v);
}

Vec4 Scale(const Vec4& v, const Vec4& s) {
    return Vec4{v.x * s.x, v.y * s.y, v.z * s.z, v.w * s.w};
}

void CastMove(const NavMesh* mesh, const NavPolygon* polygon, const Vec4& start, const Vec4& move,
              MoveResult* out) {
    out->query = NavMoveQuery{};
    NavMoveQuery& q = out->query;
    q.startPolygon = polygon;
    q.settingA = 1;
    q.settingB = 1;
    q.start = start;
    q.move = move;
    q.zero = 0.0f;
    q.extent = kProbeExtent;
    q.endPosition = start;
    q.terminator = -1;
    out->code = NavMesh::CastMove(mesh, &q);
}

}  // namespace

LocationRef* ProbeNavigationMove(LocationRef* out, const NavMesh* mesh, const NavPolygon* polygon,
                                 const Vec4& start, const Vec4& displacement, uint8_t* reached) {
    if (reached != nullptr) *reached = 0;
    *out = LocationRef{};
    out->position = kNoGoalPosition;
    auto* surfaceMesh = const_cast<NavMesh*>(mesh);
    auto* surfacePolygon = const_cast<NavPolygon*>(polygon);
    if (NavPolygon::IsLink(surfacePolygon)) NavPolygon::ResolveLink(&surfacePolygon, &surfaceMesh);
    if (surfaceMesh == nullptr || surfacePolygon == nullptr) return out;

    MoveResult probes[3];
    CastMove(surfaceMesh, surfacePolygon, start, RotateAboutUp(displacement, kProbeTurnAngle1), &probes[0]);
    CastMove(surfaceMesh, surfacePolygon, start, RotateAboutUp(displacement, kProbeTurnAngle2), &probes[1]);
    CastMove(surfaceMesh, surfacePolygon, start, Scale(displacement, kStraightProbeScale), &probes[2]);
    float distance[3];
    for (int32_t i = 0; i < 3; ++i) distance[i] = DistanceSquared3(probes[i].query.endPosition, start);

    // Only a probe strictly farther than both others wins; every tie goes to the straight one.
    int32_t winner = 2;
    if (Farther(distance[0], distance[1]) && Farther(distance[0], distance[2])) {
        winner = 0;
    } else if (Farther(distance[1], distance[0]) && Farther(distance[1], distance[2])) {
        winner = 1;
    }
    const MoveResult& best = probes[winner];
    const bool reportsEnd = winner == 2 ? best.query.crossedPolygons != 0 : best.query.endPolygon != nullptr;
    if (reportsEnd && best.query.endPolygon != nullptr) {
        surfacePolygon = const_cast<NavPolygon*>(best.query.endPolygon);
        uint64_t meshRef = 0;
        surfaceMesh = NavPolygon::GetMesh(*NavRef::ToMeshRef(surfacePolygon->ref, &meshRef));
        if (reached != nullptr && best.code == NavMesh::kMoveCompleted) *reached = 1;
    }
    Vec4 projected;
    NavPolygon::ProjectPoint(&projected, surfaceMesh, surfacePolygon, best.query.endPosition, 0);
    return LocationRef::MoveTo(out, projected, surfacePolygon);
}
