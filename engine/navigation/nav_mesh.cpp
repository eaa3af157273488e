/*
 * Builds flat rectangular meshes, each a grid of polygons, and answers point lookups, projections
 * and straight moves on them. A 64-bit reference ties them together: the low half numbers the mesh
 * and the field above it the polygon, both from 1, so a zero in either names nothing. Lookups by
 * reference check both numbers before giving a pointer. AddArea lays the polygons out row by row,
 * and FindPolygonAt relies on that order to turn a point into an index.
 */
#include "engine/navigation/nav_mesh.h"

#include <algorithm>
#include <cmath>

namespace {

std::vector<std::unique_ptr<NavMesh>>& Meshes() {
    // Never deleted, so mesh pointers are not invalidated by static destruction at exit.
    static auto* meshes = new std::vector<std::unique_ptr<NavMesh>>;
    return *meshes;
}

constexpr uint32_t MeshNumber(uint64_t ref) {
    return static_cast<uint32_t>(ref & 0xffffffffu);
}

constexpr uint32_t PolygonNumber(uint64_t ref) {
    return static_cast<uint32_t>((ref & NavRef::kPolygonField) >> 32);
}

// Clamped while still a float, so a NaN or a far point never reaches the integer cast.
int32_t CellIndex(float value, float origin, float size, int32_t count) {
    const float cell = std::floor((value - origin) / size);
    // Written as a negation because a NaN fails every comparison; it lands in cell 0 with the
    // points below the origin.
    if (!(cell > 0.0f)) return 0;
    // A point on the upper border computes one cell too many: 10 above the origin with 5 cells of
    // size 2 gives cell 5, and 4 is returned.
    if (cell >= static_cast<float>(count - 1)) return count - 1;
    return static_cast<int32_t>(cell);
}

bool InsideAcross(const NavMesh* mesh, const Vec4& p) {
    return p.x >= mesh->min.x && p.x <= mesh->max.x && p.z >= mesh->min.z && p.z <= mesh->max.z;
}

bool InsideBox(const NavMesh* mesh, const Vec4& p) {
    return InsideAcross(mesh, p) && p.y >= mesh->min.y && p.y <= mesh->max.y;
}

// The largest part (0 to 1) of the move along one axis that stays within [low, high].
float AxisLimit(float start, float move, float low, float high) {
    // From 8, a move of 4 towards a high of 10 gives 0.5. A move that ends short of the border
    // gives more than 1, which CastMove clamps.
    if (move > 0.0f) return (high - start) / move;
    if (move < 0.0f) return (low - start) / move;
    return 1.0f;
}

}  // namespace

NavPolygon* NavPolygon::FindFromRef(uint64_t polygonRef) {
    NavMesh* mesh = GetMesh(polygonRef);
    const uint32_t number = PolygonNumber(polygonRef);
    if (mesh == nullptr || number == 0 || number > mesh->polygons.size()) return nullptr;
    return &mesh->polygons[number - 1];
}

NavMesh* NavPolygon::GetMesh(uint64_t meshRef) {
    const uint32_t number = MeshNumber(meshRef);
    std::vector<std::unique_ptr<NavMesh>>& meshes = Meshes();
    if (number == 0 || number > meshes.size()) return nullptr;
    return meshes[number - 1].get();
}

bool NavPolygon::ResolveLink(NavPolygon** polygon, NavMesh** mesh) {
    // Both outputs are written only on success, so a failed call leaves the caller's polygon and
    // mesh as they were.
    NavPolygon* target = FindFromRef((*polygon)->linkTarget);
    if (target == nullptr) return false;
    *polygon = target;
    *mesh = target->mesh;
    return true;
}

// Clamps x and z to the polygon's rectangle and takes the mesh's height, since the whole mesh is
// flat. With x running from 2 to 4, a point at x 5 ends at 4; w passes through.
Vec4* NavPolygon::ProjectPoint(Vec4* out, const NavMesh* mesh, const NavPolygon* polygon, const Vec4& point,
                               int32_t /*zero*/) {
    *out = Vec4{std::clamp(point.x, polygon->minX, polygon->maxX), mesh->height,
                std::clamp(point.z, polygon->minZ, polygon->maxZ), point.w};
    return out;
}

LocationRef* LocationRef::MoveTo(LocationRef* out, const Vec4& position, const NavPolygon* polygon) {
    out->polygonRef = NavPolygon::GetRef(polygon);
    out->position = position;
    return out;
}

NavPolygon* LocationRef::GetPolygon(const LocationRef* location, NavMesh** outMesh) {
    NavPolygon* polygon = NavPolygon::FindFromRef(location->polygonRef);
    // An unresolved reference writes null here, so no earlier mesh is left in the caller's
    // variable.
    if (outMesh != nullptr) *outMesh = polygon != nullptr ? polygon->mesh : nullptr;
    return polygon;
}

LocationRef LocationRef::FromPoint(const Vec4& point) {
    // The point has to lie within a mesh's box, height included; otherwise the result is the empty
    // location.
    const NavPolygon* polygon = NavMesh::FindPolygon(point);
    if (polygon == nullptr) return Empty();
    Vec4 onSurface;
    NavPolygon::ProjectPoint(&onSurface, polygon->mesh, polygon, point, 0);
    // ProjectPoint passes the caller's w through; the stored position gets 1 whatever the point
    // carried.
    onSurface.w = 1.0f;
    LocationRef location;
    MoveTo(&location, onSurface, polygon);
    return location;
}

NavMesh* LocationRef::GetSection(const LocationRef& location) {
    NavMesh* mesh = nullptr;
    GetPolygon(&location, &mesh);
    return mesh;
}

NavMesh* NavMesh::AddArea(const Vec4& min, const Vec4& max) {
    std::vector<std::unique_ptr<NavMesh>>& meshes = Meshes();
    const float width = max.x - min.x;
    const float depth = max.z - min.z;
    // The comparisons are negated so that a NaN extent is refused along with zero and negative
    // ones.
    if (meshes.size() == kMaxMeshes || !(width > 0.0f) || !(depth > 0.0f)) return nullptr;
    auto mesh = std::make_unique<NavMesh>();
    // The place the mesh takes in the list plus one. GetMesh depends on this, so meshes may only
    // be appended.
    mesh->ref = meshes.size() + 1;
    mesh->min = min;
    mesh->max = max;
    mesh->height = 0.5f * (min.y + max.y);
    // Large areas take larger cells, so no grid has more than kMaxCellsPerSide on a side.
    mesh->cellSize = std::max(kMinCellSize, std::max(width, depth) / kMaxCellsPerSide);
    // Rounded up so that the cells cover the whole area: a width of 10 with cells of 4 gives 3
    // columns, the last cut to 2 by the min below.
    mesh->columns = std::max(1, static_cast<int32_t>(std::ceil(width / mesh->cellSize)));
    mesh->rows = std::max(1, static_cast<int32_t>(std::ceil(depth / mesh->cellSize)));
    // Sized in full before any pointer to a polygon is given out; growing the vector later would
    // move them.
    mesh->polygons.resize(static_cast<size_t>(mesh->columns) * mesh->rows);
    for (int32_t row = 0; row < mesh->rows; ++row) {
        for (int32_t column = 0; column < mesh->columns; ++column) {
            const size_t index = static_cast<size_t>(row) * mesh->columns + column;
            NavPolygon& polygon = mesh->polygons[index];
            // Index 6 in mesh 2 gives 0x0000000700000002.
            polygon.ref = mesh->ref | (static_cast<uint64_t>(index + 1) << 32);
            // The mesh lives on the heap, so this pointer still holds after the unique_ptr is
            // moved into the list.
            polygon.mesh = mesh.get();
            polygon.minX = min.x + column * mesh->cellSize;
            polygon.minZ = min.z + row * mesh->cellSize;
            polygon.maxX = std::min(max.x, polygon.minX + mesh->cellSize);
            polygon.maxZ = std::min(max.z, polygon.minZ + mesh->cellSize);
        }
    }
    meshes.push_back(std::move(mesh));
    return meshes.back().get();
}

NavPolygon* NavMesh::FindPolygonAt(const NavMesh* mesh, const Vec4& point) {
    // Tests x and z only; FindPolygon adds the height test, and CastMove needs none as it sets the
    // height itself.
    if (mesh == nullptr || !InsideAcross(mesh, point)) return nullptr;
    const int32_t column = CellIndex(point.x, mesh->min.x, mesh->cellSize, mesh->columns);
    const int32_t row = CellIndex(point.z, mesh->min.z, mesh->cellSize, mesh->rows);
    return const_cast<NavPolygon*>(&mesh->polygons[static_cast<size_t>(row) * mesh->columns + column]);
}

NavPolygon* NavMesh::FindPolygon(const Vec4& point) {
    // Meshes are tried in the order they were added, so where boxes overlap the earlier one wins.
    for (const std::unique_ptr<NavMesh>& mesh : Meshes())
        if (InsideBox(mesh.get(), point)) return FindPolygonAt(mesh.get(), point);
    return nullptr;
}

bool NavMesh::AddLink(uint64_t fromPolygonRef, uint64_t toPolygonRef) {
    NavPolygon* from = NavPolygon::FindFromRef(fromPolygonRef);
    // Both ends have to resolve before anything is written. The link is one-way, and a second one
    // from the same polygon replaces the first.
    if (from == nullptr || NavPolygon::FindFromRef(toPolygonRef) == nullptr) return false;
    from->flags |= NavPolygon::kLinkFlag;
    from->linkTarget = toPolygonRef;
    return true;
}

int32_t NavMesh::CastMove(const NavMesh* mesh, NavMoveQuery* query) {
    // A start outside the mesh is pulled to its border first, which keeps the limits below from
    // turning negative.
    const Vec4 start{std::clamp(query->start.x, mesh->min.x, mesh->max.x), query->start.y,
                     std::clamp(query->start.z, mesh->min.z, mesh->max.z), query->start.w};
    const Vec4& move = query->move;
    // The axis that meets its border first shortens both, which keeps the direction: a move of (4,
    // 2) with limits 0.5 and 1 becomes (2, 1).
    float part = std::min(AxisLimit(start.x, move.x, mesh->min.x, mesh->max.x),
                          AxisLimit(start.z, move.z, mesh->min.z, mesh->max.z));
    part = std::clamp(part, 0.0f, 1.0f);
    const Vec4 end{start.x + move.x * part, mesh->height, start.z + move.z * part, start.w};
    query->endPosition = end;
    query->endPolygon = FindPolygonAt(mesh, end);
    const int32_t columns = std::abs(CellIndex(end.x, mesh->min.x, mesh->cellSize, mesh->columns) -
                                     CellIndex(start.x, mesh->min.x, mesh->cellSize, mesh->columns));
    const int32_t rows = std::abs(CellIndex(end.z, mesh->min.z, mesh->cellSize, mesh->rows) -
                                  CellIndex(start.z, mesh->min.z, mesh->cellSize, mesh->rows));
    // Counts grid steps plus the starting polygon: an end 3 columns and 1 row away gives 5.
    query->crossedPolygons = static_cast<uint64_t>(columns + rows + 1);
    // A move that ends exactly on the border has part 1 and counts as completed.
    return part >= 1.0f ? kMoveCompleted : kMoveStoppedAtBorder;
}

void NavMesh::Reset() {
    // Frees every mesh with its polygons, so pointers to them have to be dropped first. Mesh
    // numbers start at 1 again, and a reference kept from before may then name a polygon of a new
    // mesh.
    Meshes().clear();
}
