/*
 * Builds small flat box meshes and checks what the surface queries answer about them: polygons
 * found by point or reference, segment probes, locations, moves and links between meshes. Each
 * test adds its areas to one global mesh registry, picks polygons by a point inside them and
 * compares the pointers it gets back. The surface lies halfway up each box, so a box from y = -1
 * to 1 gives height 0 and one from 2 to 4 gives 3. The registry is emptied around each test, since
 * a leftover mesh could answer a query that names no mesh.
 */
#include <gtest/gtest.h>

#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/surface_queries.h"

namespace {

class NavMeshTest : public ::testing::Test {
protected:
    void SetUp() override { NavMesh::Reset(); }
    void TearDown() override { NavMesh::Reset(); }
};

TEST_F(NavMeshTest, PolygonsAreFoundByTheirReferencesAndNameTheirMesh) {
    NavMesh* mesh = NavMesh::AddArea({0, -1, 0, 0}, {4, 1, 3, 0});
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->polygons.size(), 12u) << "4 by 3 cells of the smallest size";
    // x = 2.5 and z = 1.5 pick the cell from 2 to 3 in x and 1 to 2 in z, which the projection
    // below relies on.
    NavPolygon* polygon = NavMesh::FindPolygonAt(mesh, {2.5f, 0.0f, 1.5f, 1.0f});
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(NavPolygon::FindFromRef(polygon->ref), polygon);
    uint64_t meshRef = 0;
    EXPECT_EQ(*NavRef::ToMeshRef(polygon->ref, &meshRef), NavMesh::GetRef(mesh));
    EXPECT_EQ(NavPolygon::GetMesh(meshRef), mesh);
    EXPECT_EQ(NavPolygon::GetMesh(polygon->ref), mesh);
    EXPECT_EQ(NavPolygon::FindFromRef(meshRef), nullptr) << "a mesh reference names no polygon";
    EXPECT_EQ(NavPolygon::FindFromRef(0), nullptr);
    EXPECT_EQ(NavMesh::FindPolygon({2.5f, 5.0f, 1.5f, 1.0f}), nullptr) << "above the walkable box";
    EXPECT_EQ(NavMesh::FindPolygon({2.5f, 0.5f, 1.5f, 1.0f}), polygon);

    Vec4 projected;
    // x = 9 is pulled back to the cell's side at 3, z = 1.2 already lies within 1 to 2 and stays,
    // and y = 4 drops to the surface at 0.
    NavPolygon::ProjectPoint(&projected, mesh, polygon, {9.0f, 4.0f, 1.2f, 1.0f}, 0);
    EXPECT_EQ(projected, (Vec4{3.0f, 0.0f, 1.2f, 1.0f})) << "into the cell, at the surface height";
}

TEST_F(NavMeshTest, ASegmentProbeStopsWhereTheSurfaceEndsOrACrossingLies) {
    // Surface from z = -1 to 4; the cell from z = 2 to 3 is a crossing of area bit 4.
    NavMesh* mesh = NavMesh::AddArea({-1, -1, -1, 1}, {1, 1, 4, 1});
    ASSERT_NE(mesh, nullptr);
    NavPolygon* crossing = NavMesh::FindPolygonAt(mesh, {0, 0, 2.5f, 1});
    ASSERT_NE(crossing, nullptr);
    crossing->flags |= Navigation::kPassThroughFlag;
    // A crossing needs both the flag and a shared area bit; the checks at the end of the test take
    // away one at a time.
    crossing->areaFlags = 4;
    const struct {
        const char* what;
        Vec4 from, to;
        bool stops;
        float stopZ;
        bool onCrossing;
    } cases[] = {
        {"plain surface all the way", {0, 0, 0, 1}, {0, 0, 1.5f, 1}, false, 0, false},
        {"only its end leaves the surface", {0, 0, 3.5f, 1}, {0, 0, 4.2f, 1}, true, 4.2f, false},
        {"it meets the crossing ahead", {0, 0, 0, 1}, {0, 0, 3.5f, 1}, true, 2.0f, true},
        {"behind it lies the crossing, ahead open surface", {0, 0, 0, 1}, {0, 0, -0.5f, 1}, false, 0, false},
    };
    for (const auto& k : cases) {
        Navigation::SurfaceProbeHit hit;
        ASSERT_EQ(Navigation::ProbeSegment(k.from, k.to, &hit), k.stops) << k.what;
        // Without a stop there is no hit point to compare.
        if (!k.stops) continue;
        EXPECT_NEAR(hit.point.z, k.stopZ, Navigation::kSampleStep) << k.what;
        EXPECT_EQ(hit.polygon == crossing, k.onCrossing) << k.what;
    }
    NavPolygon* plain = NavMesh::FindPolygonAt(mesh, {0, 0, 0.5f, 1});
    ASSERT_NE(plain, nullptr);
    plain->areaFlags = 4;
    // 6 & 4 leaves bit 4, while 3 & 4 leaves nothing.
    EXPECT_TRUE(Navigation::AcceptsCrossing(6, crossing));
    EXPECT_FALSE(Navigation::AcceptsCrossing(3, crossing)) << "no shared area bit";
    EXPECT_FALSE(Navigation::AcceptsCrossing(4, plain)) << "plain surface is no crossing";
    EXPECT_FALSE(Navigation::AcceptsCrossing(4, nullptr));
}

TEST_F(NavMeshTest, ALocationFromAPointLiesOnTheSurfaceOfTheMeshThatHoldsIt) {
    NavMesh* first = NavMesh::AddArea({0, -1, 0, 0}, {4, 1, 4, 0});
    NavMesh* second = NavMesh::AddArea({10, 2, 0, 0}, {14, 4, 4, 0});
    const struct {
        const char* what;
        Vec4 point;
        NavMesh* section;
        Vec4 position;
    } cases[] = {
        {"on the first mesh", {1.5f, 0.5f, 2.5f, 0.0f}, first, {1.5f, 0.0f, 2.5f, 1.0f}},
        {"on the second mesh", {12.0f, 2.5f, 1.0f, 1.0f}, second, {12.0f, 3.0f, 1.0f, 1.0f}},
        {"above every mesh", {1.5f, 5.0f, 2.5f, 1.0f}, nullptr, kNoPosition},
        {"between the meshes", {7.0f, 0.0f, 2.0f, 1.0f}, nullptr, kNoPosition},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const LocationRef location = LocationRef::FromPoint(k.point);
        EXPECT_EQ(LocationRef::IsValid(location), k.section != nullptr);
        EXPECT_EQ(LocationRef::GetSection(location), k.section);
        EXPECT_EQ(LocationRef::GetPosition(location), k.position);
    }
    EXPECT_EQ(LocationRef::GetSection(LocationRef::At({1.5f, 0.0f, 2.5f, 1.0f})), nullptr)
        << "a bare position names no section";
}

TEST_F(NavMeshTest, AMoveStopsAtTheBorderAndSaysSo) {
    NavMesh* mesh = NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
    NavMoveQuery query{};
    query.start = {2.0f, 0.0f, 2.0f, 1.0f};
    query.move = {3.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(NavMesh::CastMove(mesh, &query), NavMesh::kMoveCompleted);
    EXPECT_EQ(query.endPosition, (Vec4{5.0f, 0.0f, 3.0f, 1.0f}));
    EXPECT_EQ(query.endPolygon, NavMesh::FindPolygonAt(mesh, {5.0f, 0.0f, 3.0f, 1.0f}));
    // From (2, 2) to (5, 3) the move crosses three cell borders in x and one in z, which with the
    // starting cell makes five polygons.
    EXPECT_EQ(query.crossedPolygons, 5u);

    // Sixteen is more than the whole width of the floor, so the border at x = 10 stops this move,
    // and the end on the border still has a polygon.
    query.move = {16.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(NavMesh::CastMove(mesh, &query), NavMesh::kMoveStoppedAtBorder);
    EXPECT_EQ(query.endPosition.x, 10.0f);
    EXPECT_NE(query.endPolygon, nullptr);
}

TEST_F(NavMeshTest, ALinkPolygonLeadsToAnotherMesh) {
    NavMesh* first = NavMesh::AddArea({0, -1, 0, 0}, {2, 1, 2, 0});
    NavMesh* second = NavMesh::AddArea({5, -1, 0, 0}, {7, 1, 2, 0});
    NavPolygon* from = NavMesh::FindPolygonAt(first, {1.5f, 0, 0.5f, 1});
    NavPolygon* to = NavMesh::FindPolygonAt(second, {5.5f, 0, 0.5f, 1});
    EXPECT_FALSE(NavMesh::AddLink(from->ref, 0));
    ASSERT_TRUE(NavMesh::AddLink(from->ref, to->ref));
    EXPECT_TRUE(NavPolygon::IsLink(from));

    // ResolveLink rewrites both pointers when it follows a link; when there is none, as on the
    // second call, the polygon stays as it was.
    NavPolygon* polygon = from;
    NavMesh* mesh = first;
    ASSERT_TRUE(NavPolygon::ResolveLink(&polygon, &mesh));
    EXPECT_EQ(polygon, to);
    EXPECT_EQ(mesh, second);
    EXPECT_FALSE(NavPolygon::ResolveLink(&polygon, &mesh)) << "the target leads nowhere";
    EXPECT_EQ(polygon, to);

    LocationRef location;
    LocationRef::MoveTo(&location, {5.5f, 0, 0.5f, 1}, to);
    NavMesh* found = nullptr;
    EXPECT_EQ(LocationRef::GetPolygon(&location, &found), to);
    EXPECT_EQ(found, second);
    EXPECT_TRUE(LocationRef::IsValid(location));
}

}  // namespace
