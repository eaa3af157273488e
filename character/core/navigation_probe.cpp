#include "character/core/navigation_probe.h"

#include <algorithm>

#include "character/class/character.h"
#include "character/core/direction_math.h"
#include "character/core/interactive_entity.h"

namespace {

// The side probes turn the displacement by these angles (radians) about the vertical.
constexpr float kProbeTurnAngle1 = 0.35f;
constexpr float kProbeTurnAngle2 = -0.35f;
// Lane by lane with the displacement: the straight probe goes the whole way.
constexpr Vec4 kStraightProbeScale{1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kProbeExtent = 0.5f;

// Placement beside a footprint: the share of each half axis to the corner, how near the probe
// must come to the corner to count as there (squared), how far short of a route's end the
// approach is read, the offsets from the location, and the clearance each side needs.
constexpr float kFootprintHalfFactor = 1.0f;
constexpr float kCornerReachTolerance = 0.01f;
constexpr float kApproachBackOff = 2.0f;
constexpr float kSideOffset = 0.5f;
constexpr float kBackOffset = 0.25f;
constexpr float kClearanceStep = 0.5f;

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

namespace {

LocationRef ProbeOnRefs(uint64_t meshRef, uint64_t polyRef, const Vec4& start, const Vec4& displacement,
                        uint8_t* reached) {
    LocationRef result;
    ProbeNavigationMove(&result, NavPolygon::GetMesh(meshRef), NavPolygon::FindFromRef(polyRef), start,
                        displacement, reached);
    return result;
}

void TakeReferences(const LocationRef& location, uint64_t* meshRef, uint64_t* polyRef) {
    *polyRef = location.polygonRef;
    NavRef::ToMeshRef(location.polygonRef, meshRef);
}

// Normalised over x, y and z; the zero vector stays zero.
Vec4 NormaliseOrZero(const Vec4& v) {
    const float length = Length3(v);
    return length > 0.0f ? v * (1.0f / length) : Vec4{};
}

// Where the character comes from: a point short of the end of its route to the target, when
// the route is complete and long enough, else where it stands.
Vec4 ApproachPoint(const Character* character, const InteractiveEntity* target) {
    NavPath route;
    Character::NavQueryInto(character, &route, target->location);
    const RouteSequence sequence(&route);
    if (!PointSequence::IsAtEnd(&sequence)) return character->transform.position;
    const float length = PointSequence::GetLength(&sequence);
    if (!(length - kApproachBackOff > 0.0f)) return character->transform.position;
    return PointSequence::PointAtDistance(&sequence, length - kApproachBackOff);
}

}  // namespace

void Character::PlaceAtInteractiveEntity(const Character* character, const InteractiveEntity* target,
                                         Transform* out, uint64_t* outMeshRef, uint64_t* outPolyRef) {
    if (!LocationRef::IsValid(target->location)) return;
    if (target->mode == 3) {
        out->position = target->location.position;
        TakeReferences(target->location, outMeshRef, outPolyRef);
        FacingFromDirection(&out->rotation, HorizontalDirection(ForwardAxis(target->world.rotation) * -1.0f));
        return;
    }
    const Vec4 base = character->transform.position;
    const Vec4& centre = target->footprintCentre;
    const Vec4& u = target->footprintU;
    const Vec4& v = target->footprintV;
    const Vec4 corner = centre - v * kFootprintHalfFactor - u * kFootprintHalfFactor;
    const LocationRef atCorner = ProbeOnRefs(*outMeshRef, *outPolyRef, base, corner - base, nullptr);
    const bool reachedCorner =
        LocationRef::IsValid(atCorner) && DistanceSquared3(atCorner.position, corner) < kCornerReachTolerance;
    const Vec4 approach = reachedCorner ? base : ApproachPoint(character, target);

    // The axis whose side the character comes from leads; the other spans the offset.
    const Vec4 a = Normalise(approach - centre, kForwardAxis);
    const Vec4 s = NormaliseOrZero(u + v);
    const bool uLeads = (s.x * a.z - s.z * a.x) * (u.x * v.z - u.z * v.x) >= 0.0f;
    const Vec4& lead = uLeads ? u : v;
    const Vec4& across = uLeads ? v : u;

    out->position = target->location.position;
    TakeReferences(target->location, outMeshRef, outPolyRef);
    const LocationRef offset = ProbeOnRefs(*outMeshRef, *outPolyRef, out->position,
                                           across * kSideOffset - lead * kBackOffset, nullptr);
    out->position = offset.position;
    TakeReferences(offset, outMeshRef, outPolyRef);

    uint8_t reached = 0;
    const LocationRef clear =
        ProbeOnRefs(*outMeshRef, *outPolyRef, out->position, lead * kClearanceStep, &reached);
    if (reached != 0) {
        uint64_t clearMesh = 0;
        uint64_t clearPoly = 0;
        TakeReferences(clear, &clearMesh, &clearPoly);
        ProbeOnRefs(clearMesh, clearPoly, clear.position, across * kClearanceStep, &reached);
        if (reached != 0) {
            out->position = clear.position;
            *outMeshRef = clearMesh;
            *outPolyRef = clearPoly;
        }
    }
    FacingFromDirection(&out->rotation, HorizontalDirection(lead));
}
