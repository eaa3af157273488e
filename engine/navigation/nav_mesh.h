#pragma once

// The walkable surface as flat grids of square polygons: one grid (a mesh) over each walkable
// box, at the box's middle height. A mesh reference is the mesh's number (from 1) in the low 32
// bits; a polygon's reference adds the polygon's number (from 1) in the 16-bit field at byte
// offset 4. A move along the surface stops at its mesh's border; a link polygon leads to a
// polygon of another mesh. Meshes are made at set-up, before the frame's work reads them.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/navigation/nav_region.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class NavMesh;

namespace NavRef {
// The mesh reference of a polygon reference: its 16-bit field at byte offset 4 cleared.
constexpr uint64_t kPolygonField = uint64_t{0xffff} << 32;
inline uint64_t* ToMeshRef(uint64_t polygonRef, uint64_t* out) {
    *out = polygonRef & ~kPolygonField;
    return out;
}
}  // namespace NavRef

struct NavPolygon {
    static constexpr uint8_t kLinkFlag = 0x01;
    static constexpr uint8_t kPlainKind = 2;

    uint64_t ref = 0;
    NavMesh* mesh = nullptr;
    float minX = 0.0f, minZ = 0.0f, maxX = 0.0f, maxZ = 0.0f;
    uint8_t flags = 0;
    uint16_t areaFlags = 1;     // the area bits a ray's area mask must share to cross it
    uint64_t linkTarget = 0;    // the polygon a link polygon leads to
    uint8_t kind = kPlainKind;  // the surface kind movement reads; kinds 0 and 1 are special
    Vec4 referencePoint = {};   // the point a search corridor passes through
    // A search tile's polygon is a quad: its id, four corners relative to the tile's origin and
    // the ids of the polygons across its four edges (edge e runs from corner e to corner e + 1).
    static constexpr uint16_t kNoNeighbour = 0xffff;
    uint16_t id = 0;
    float corners[4][3] = {};
    uint16_t neighbours[4] = {kNoNeighbour, kNoNeighbour, kNoNeighbour, kNoNeighbour};

    static Vec4 GetReferencePoint(const NavPolygon* polygon) { return polygon->referencePoint; }

    // The polygon the reference names, or null.
    static NavPolygon* FindFromRef(uint64_t polygonRef);
    // The mesh the reference (a mesh reference or a polygon's) names, or null.
    static NavMesh* GetMesh(uint64_t meshRef);
    // 0 for null.
    static uint64_t GetRef(const NavPolygon* polygon) { return polygon != nullptr ? polygon->ref : 0; }
    static bool IsLink(const NavPolygon* polygon) {
        return polygon != nullptr && (polygon->flags & kLinkFlag) != 0;
    }
    // A link polygon's target and its mesh replace *polygon and *mesh; false, with both left,
    // when the polygon leads nowhere.
    static bool ResolveLink(NavPolygon** polygon, NavMesh** mesh);
    // The point within the polygon nearest to `point` across the surface, at the surface's
    // height; returns out.
    static Vec4* ProjectPoint(Vec4* out, const NavMesh* mesh, const NavPolygon* polygon, const Vec4& point,
                              int32_t zero);
    // Whether the point (in the frame of the node's region) lies over the node, its edges
    // widened by `radius`. False for null.
    static bool ContainsPoint(const NavPolygon* node, const Vec4& localPoint, float radius);
};

// The navigation queries' name for a polygon of the surface.
using NavNode = NavPolygon;

// A nearest-point search: the caller fills the point and the search extents; the answer is
// the node and the point on it.
struct NavPointQuery {
    Vec4 point;
    float radius = 0.0f;  // across
    float height = 0.0f;  // up or down
    uint16_t areaMask = 127;
    uint8_t flag = 0;
    NavPolygon* node = nullptr;  // answers
    Vec4 nearest;
};

// Over every mesh (region null) or those inside a region: the node and point nearest the
// query's point within its extents; false, answers cleared, when none lies so near.
bool FindNearestOnSurface(const NavRegion* region, NavPointQuery* query);

// Service 15's nearest-node query, over the whole surface.
struct NavQueryService {
    uint64_t queries = 0;  // asked so far

    // The navigation layer's own service object.
    static NavQueryService* Get();
    // query->node and query->nearest: the nearest node within the extents, or null.
    static NavPolygon* FindNearestNode(NavQueryService* service, NavPointQuery* query);
};

// A character's way of bringing points onto the surface; `query` is the character's query
// record, which this stand-in does not read: it answers from the surface alone.
namespace NavigationQueries {
// True when the point already lies on the surface (over a node, within `radius` of its
// height); otherwise *projected (when given) := the nearest surface point within `radius`
// across, or the point itself when none.
bool Project(const void* query, const Vec4& point, Vec4* projected, float radius);
}  // namespace NavigationQueries

// A move query: the caller fills the start, the move and the settings; CastMove fills the
// results. The offsets are the record's layout, every other byte zero.
struct NavMoveQuery {
    const NavPolygon* startPolygon = nullptr;  // 0
    uint8_t reserved0[58] = {};
    uint8_t settingA = 0;  // 66
    uint8_t reserved1 = 0;
    uint8_t settingB = 0;  // 68
    uint8_t reserved2[11] = {};
    Vec4 start;           // 80
    Vec4 move;            // 96
    float zero = 0.0f;    // 112
    float extent = 0.0f;  // 116
    uint8_t reserved3[16] = {};
    uint64_t crossedPolygons = 0;            // 136: polygons the move touched, 0 when it ran on none
    const NavPolygon* endPolygon = nullptr;  // 144
    uint8_t reserved4[24] = {};
    Vec4 endPosition;  // 176
    uint8_t reserved5[64] = {};
    int32_t terminator = 0;  // 256
    uint8_t reserved6[12] = {};
};
static_assert(sizeof(NavMoveQuery) == 272);

class NavMesh {
public:
    static constexpr int32_t kMaxMeshes = 32;
    static constexpr int32_t kMaxCellsPerSide = 64;
    static constexpr float kMinCellSize = 1.0f;
    // Results of CastMove.
    static constexpr int32_t kMoveCompleted = 0;
    static constexpr int32_t kMoveStoppedAtBorder = 1;

    // A grid over the box's x-z extent at its middle height; null when kMaxMeshes exist or the
    // box is empty across.
    static NavMesh* AddArea(const Vec4& min, const Vec4& max);
    static uint64_t GetRef(const NavMesh* mesh) { return mesh != nullptr ? mesh->ref : 0; }
    // The mesh's polygon under the point across the surface, or null outside the mesh.
    static NavPolygon* FindPolygonAt(const NavMesh* mesh, const Vec4& point);
    // The polygon under the point of the first mesh whose box holds it, or null.
    static NavPolygon* FindPolygon(const Vec4& point);
    // Makes the first polygon a link to the second; false when either is unknown.
    static bool AddLink(uint64_t fromPolygonRef, uint64_t toPolygonRef);
    // Moves from the query's start by its move along the mesh, stopping at the border; writes
    // the end position, the end polygon and the polygons crossed. kMoveCompleted when the whole
    // move was made.
    static int32_t CastMove(const NavMesh* mesh, NavMoveQuery* query);
    static void Reset();

    uint64_t ref = 0;
    Vec4 min;
    Vec4 max;
    float height = 0.0f;
    float cellSize = kMinCellSize;
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<NavPolygon> polygons;
};
