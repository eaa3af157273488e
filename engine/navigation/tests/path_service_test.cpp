/*
 * Runs path searches, path following and ray queries over flat box floors whose cells are one unit
 * wide, so that the expected points can be worked out by hand. The fixture lays a 10 by 10 floor
 * with a region over it and an agent at (1, 1); some tests replace the floor or add a second one.
 * A search finds its agent in a global registry, prices its steps through a cost callback
 * registered by name, and writes the result into a PathObject. Rays run against a region and write
 * their end back into the request. The fixture clears the shared registries before and after each
 * of its tests.
 */
#include "engine/navigation/path_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/query_filter.h"
#include "engine/spatial/named_handlers.h"
#include "engine/spatial/spatial.h"

namespace {

// Walkable ground, an agent standing on it, and the search's cost callback watched.
class PathServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        mesh_ = NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
        region_ = NavRegions::Add({{0, -1, 0, 0}, {10, 1, 10, 0}, nullptr, NavRegions::kAllObjects});
        agent_ = AgentAt({1, 0, 1, 1});
        // The callback's records are static and outlive the fixture, so counts from an earlier
        // test must not remain.
        g_steps = 0;
        g_context = nullptr;
    }
    void TearDown() override { Clean(); }

    static void Clean() {
        NavMesh::Reset();
        NavRegions::Reset();
        NavAgentRegistry::Reset();
        PathService::Reset(PathService::Get());
        NavRayQueries::Reset();
        // A cost callback left registered would go on pricing the steps of the next test's
        // searches.
        NamedCallbackRegistry::Reset();
        SpatialScene::Clear();
    }

    int32_t AgentAt(const Vec4& position) {
        auto owner = std::make_unique<WorldEntity>();
        owner->transform.position = position;
        const int32_t index = NavAgentRegistry::Register(1, owner->GetHandle(), {}, 1, 0, 0);
        // The registry is given only a handle, so the entity is kept here for the agent to go on
        // having an owner; being on the heap, it does not move when the vector grows.
        owners_.push_back(std::move(owner));
        return index;
    }

    // With a searchLength of 0 a search gets across a floor 40 units long; extend asks to keep a
    // way that ends short of the goal.
    PathRequest Request(float searchLength = 0.0f, uint8_t extend = 0) const {
        PathRequest request;
        request.search.searchLength = searchLength;
        request.extend = extend;
        return request;
    }

    // Records what the search hands over and prices a step by its length, plus the wall. From
    // (3.5, 1.5) to (4.5, 1.5) the sample halfway lies at x = 4, inside the wall, so the step
    // costs 1 + 100 = 101.
    static float StepCost(const void* context, const void* region, const Vec4* from, const Vec4* to) {
        ++g_steps;
        g_context = context;
        g_region = region;
        // A step over the wall x in [4, 6] below z = 8 costs a hundred more.
        const float length = std::sqrt(DistanceSquared3(*from, *to));
        bool wall = false;
        // The 21 samples lie a twentieth of the step apart, at most about 0.7 on the 10 by 10
        // floor, so a step straight over the wall, two units thick, cannot jump it.
        for (int32_t i = 0; i <= 20 && !wall; ++i) {
            const Vec4 at = *from + (*to - *from) * (static_cast<float>(i) / 20.0f);
            wall = at.x >= 4.0f && at.x <= 6.0f && at.z < 8.0f;
        }
        return length + (wall ? 100.0f : 0.0f);
    }
    // The callback is a static function without a fixture object, so it leaves what it saw in
    // statics; each call overwrites the context and region of the one before.
    static inline int32_t g_steps = 0;
    static inline const void* g_context = nullptr;
    static inline const void* g_region = nullptr;
    // Every step of more than one and a half costs twice its length: nothing is straightened.
    static float NoLongSteps(const void*, const void*, const Vec4* from, const Vec4* to) {
        const float length = std::sqrt(DistanceSquared3(*from, *to));
        // Steps to a neighbouring cell, 1 long or about 1.41 across a corner, keep their plain
        // length. A step of 2 costs 4 where two steps of 1 cost 2, so joining them does not pay.
        return length > 1.5f ? 2.0f * length : length;
    }

    // A row that narrows: the second row is shut beyond x = 3.2, and crossing x = 3 low in the
    // first row costs ten more; a diagonal from the second row into the first crosses higher.
    static float Narrows(const void*, const void*, const Vec4* from, const Vec4* to) {
        float extra = 0.0f;
        for (int32_t i = 0; i <= 20; ++i) {
            const Vec4 at = *from + (*to - *from) * (static_cast<float>(i) / 20.0f);
            // Assigned rather than added: however many samples lie in the shut part, it costs a
            // hundred once.
            if (at.x > 3.2f && at.z > 1.0f) extra = 100.0f;
        }
        // The product is negative only when the ends lie on opposite sides of x = 3, which also
        // keeps the divisor below from being zero.
        if ((from->x - 3.0f) * (to->x - 3.0f) < 0.0f) {
            const float t = (3.0f - from->x) / (to->x - from->x);
            // From (2.5, 0.5) to (3.5, 0.5) the step meets x = 3 at z = 0.5 and costs 1 + 10 = 11;
            // the diagonal from (2.5, 1.5) to the same cell meets it at z = 1 and costs about
            // 1.41.
            if (from->z + (to->z - from->z) * t < 0.9f) extra += 10.0f;
        }
        return std::sqrt(DistanceSquared3(*from, *to)) + extra;
    }

    // Alone on a floor from the origin to `far`, from (0.5, 0.5) to (5.5, 0.5) under `cost`.
    int32_t AlongTheFloor(const Vec4& far, NamedPathCostHandler cost, PathObject* path) {
        // The floor and agent made in SetUp go, so a test that calls this must not use mesh_
        // afterwards.
        NavMesh::Reset();
        NavAgentRegistry::Reset();
        NavMesh::AddArea({0, -1, 0, 0}, far);
        const int32_t agent = AgentAt({0.5f, 0, 0.5f, 1});
        // An ASSERT would need a function returning void, so a failed registration is reported
        // here without ending the call.
        EXPECT_TRUE(NamedCallbackRegistry::Register(kPathSearchCostKey, cost));
        const PathRequest request = Request();
        return PathService::FindPath(PathService::Get(), agent, &request,
                                     LocationRef::FromPoint({5.5f, 0, 0.5f, 1}), path);
    }

    NavMesh* mesh_ = nullptr;
    const NavRegion* region_ = nullptr;
    int32_t agent_ = -1;
    // Owners of the agents made by AgentAt, kept until the fixture is destroyed, which is after
    // TearDown has cleared the registry.
    std::vector<std::unique_ptr<WorldEntity>> owners_;
};

TEST_F(PathServiceTest, AnOpenFloorGivesTheStraightWayFromTheAgentToTheGoal) {
    PathObject path;
    const PathRequest request = Request();
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({8, 0, 8, 1}), &path),
              0);
    EXPECT_EQ(path.flags & PathObject::kPathFlagMask, PathService::kProduced);
    ASSERT_EQ(path.count, 2) << "a straight way has no turns";
    EXPECT_EQ(path.points[0], (Vec4{1, 0, 1, 1}));
    EXPECT_EQ(path.points[1], (Vec4{8, 0, 8, 1}));
    EXPECT_NEAR(path.length, std::sqrt(98.0f), 1e-4f);
    // In the goal's entry the first word is the reference of the polygon under the goal.
    EXPECT_EQ(path.entries[1].words[0], LocationRef::FromPoint({8, 0, 8, 1}).polygonRef);

    const PathService::Stats stats = PathService::GetStats(PathService::Get());
    EXPECT_EQ(stats.searches, 1u);
    EXPECT_EQ(stats.found, 1u);
    EXPECT_EQ(stats.lastAgentId, agent_);
    EXPECT_EQ(stats.lastRequest.word, 0x100);

    // A goal on the agent's own cell is a step of its own.
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({1.5f, 0, 1.2f, 1}), &path),
              0);
    // Start (1, 1) and goal (1.5, 1.2) lie in one cell, so no border is crossed, yet the path
    // still has both points.
    EXPECT_EQ(path.count, 2);
}

TEST_F(PathServiceTest, WithoutAnAgentOrAGoalOnTheSurfaceThereIsNoPath) {
    PathObject path;
    // Leftovers of an earlier path: a failed search must clear the count and the path flags rather
    // than leave them to be read as a result.
    path.count = 3;
    path.flags = 0x07;
    const PathRequest request = Request();
    const NavLocation goal = LocationRef::FromPoint({8, 0, 8, 1});
    EXPECT_EQ(PathService::FindPath(PathService::Get(), -1, &request, goal, &path), PathService::kNoPath);
    EXPECT_EQ(path.count, 0);
    EXPECT_EQ(path.flags & PathObject::kPathFlagMask, 0);
    EXPECT_EQ(PathService::FindPath(PathService::Get(), 77, &request, goal, &path), PathService::kNoPath)
        << "no agent is registered there";
    EXPECT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({30, 0, 30, 1}), &path),
              PathService::kNoPath);
    // Another mesh that nothing links to is out of reach.
    NavMesh::AddArea({20, -1, 0, 0}, {30, 1, 10, 0});
    EXPECT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({25, 0, 5, 1}), &path),
              PathService::kNoPath);
}

TEST_F(PathServiceTest, TheRegisteredStepCostShapesTheWayWithTheAgentsContext) {
    ASSERT_TRUE(NamedCallbackRegistry::Register(kPathSearchCostKey, &StepCost));
    const int context = 5;
    // The context is set per agent and handed on as the bare address, which is why the check below
    // compares pointers.
    PathService::SetCostContext(PathService::Get(), agent_, &context);
    PathObject path;
    const PathRequest request = Request();
    // Straight to (9, 1) would cost 8 + 100. Going round the wall by (4, 8) and (6, 8) takes about
    // 7.6 + 2 + 7.6 = 17.2, so the detour is much cheaper.
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({9, 0, 1, 1}), &path),
              0);
    EXPECT_GT(g_steps, 0);
    EXPECT_EQ(g_context, &context);
    // Round the wall's end: the way turns at z >= 8.
    float farthest = 0.0f;
    for (int32_t i = 0; i < path.count; ++i) farthest = std::max(farthest, path.points[i].z);
    EXPECT_GE(farthest, 8.0f);
    EXPECT_GT(path.count, 2);
    EXPECT_EQ(path.points[path.count - 1], (Vec4{9, 0, 1, 1}));
}

TEST_F(PathServiceTest, TheCostCallbackIsHandedTheFrameOfTheRegionOfEachStep) {
    ASSERT_TRUE(NamedCallbackRegistry::Register(kPathSearchCostKey, &StepCost));
    // Static because the region refers to this body until TearDown clears the regions, after the
    // locals of the test are gone.
    static const NavRegionBody body{{{0, 0, 0, 1}, {0, 0, 0, 1}}};
    NavRegions::Reset();
    // The region covers only z from 0 to 5: the goal at (2, 2) lies inside it and the one at (9,
    // 9) beyond it.
    NavRegions::Add({{0, -1, 0, 0}, {10, 1, 5, 0}, &body, NavRegions::kAllObjects});
    PathObject path;
    const PathRequest request = Request();
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({2, 0, 2, 1}), &path),
              0);
    EXPECT_EQ(g_region, &body.frame);
    // Steps beyond every region are priced in the world's frame.
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({9, 0, 9, 1}), &path),
              0);
    EXPECT_EQ(g_region, nullptr);
}

TEST_F(PathServiceTest, AWayOfMoreTurnsThanThePathHoldsIsCutShortAndSaysSo) {
    NavMesh::Reset();
    NavAgentRegistry::Reset();
    // The way is 39 cell steps long and NoLongSteps keeps them from being joined, which makes more
    // points than the path holds.
    NavMesh::AddArea({0, -1, 0, 0}, {40, 1, 2, 0});
    const int32_t agent = AgentAt({0.5f, 0, 0.5f, 1});
    ASSERT_TRUE(NamedCallbackRegistry::Register(kPathSearchCostKey, &NoLongSteps));
    PathObject path;
    const PathRequest request = Request();
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent, &request,
                                    LocationRef::FromPoint({39.5f, 0, 0.5f, 1}), &path),
              0);
    EXPECT_EQ(path.count, PathObject::kPointCapacity);
    EXPECT_EQ(path.flags & PathObject::kPathFlagMask, PathService::kProduced | PathService::kShortOfGoal);
    EXPECT_EQ(path.points[0], (Vec4{0.5f, 0, 0.5f, 1}));
    // Along the mesh's first column, and on a mesh of one cell.
    NamedCallbackRegistry::Reset();
    NavMesh::Reset();
    NavAgentRegistry::Reset();
    NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
    // The cells of this column have none beyond them at lower x, so the search runs along the
    // mesh's edge the whole way.
    const int32_t edge = AgentAt({0.5f, 0, 1.5f, 1});
    ASSERT_EQ(PathService::FindPath(PathService::Get(), edge, &request,
                                    LocationRef::FromPoint({0.5f, 0, 8.5f, 1}), &path),
              0);
    EXPECT_EQ(path.points[path.count - 1], (Vec4{0.5f, 0, 8.5f, 1}));
    NavMesh::Reset();
    NavAgentRegistry::Reset();
    NavMesh::AddArea({0, -1, 0, 0}, {1, 1, 1, 0});
    // A single cell has no neighbours to search, and the path must still be made.
    const int32_t alone = AgentAt({0.2f, 0, 0.2f, 1});
    EXPECT_EQ(PathService::FindPath(PathService::Get(), alone, &request,
                                    LocationRef::FromPoint({0.8f, 0, 0.8f, 1}), &path),
              0);
}

TEST_F(PathServiceTest, ACorridorOneCellWideIsWalkedAlongItsRow) {
    PathObject path;
    // The floor is six cells by one, so there is no second row to pass through and the points are
    // the cell middles, x = 0.5 to 5.5.
    ASSERT_EQ(AlongTheFloor({6, 1, 1, 0}, &NoLongSteps, &path), 0);
    // No step of more than one cell is worth taking: one point for each cell of the row.
    ASSERT_EQ(path.count, 6);
    for (int32_t i = 0; i < path.count; ++i)
        EXPECT_EQ(path.points[i], (Vec4{0.5f + static_cast<float>(i), 0, 0.5f, 1})) << i;
}

TEST_F(PathServiceTest, ACellFoundDearFirstIsTakenByItsCheaperWayLater) {
    PathObject path;
    // Along the first row the cell at x = 3.5 costs 2 as far as x = 2.5 and 11 more, 13 in all. By
    // (1.5, 0.5) and (2.5, 1.5) it costs 1 + 1.41 + 1.41, about 3.8, so the search must replace
    // the cost and the way it noted first.
    ASSERT_EQ(AlongTheFloor({6, 1, 2, 0}, &Narrows, &path), 0);
    // The cell at x = 3.5 is first reached along the first row, at ten more; the diagonal from
    // the second row, found later, is the way kept.
    ASSERT_EQ(path.count, 4);
    // The step from (0.5, 0.5) straight to this turn stays clear of both extras; going on straight
    // to the goal would pass x = 3.2 above z = 1 and cost a hundred more.
    EXPECT_EQ(path.points[1], (Vec4{2.5f, 0, 1.5f, 1}));
    EXPECT_EQ(path.points[2], (Vec4{3.5f, 0, 0.5f, 1}));
    EXPECT_EQ(path.points[3], (Vec4{5.5f, 0, 0.5f, 1}));
}

TEST_F(PathServiceTest, ASearchCutAtItsLimitKeepsAWayShortOfTheGoalOnlyWhenExtended) {
    PathObject path;
    const NavLocation goal = LocationRef::FromPoint({9, 0, 9, 1});
    // The goal is about 11.3 away, well beyond a search length of 3.
    PathRequest request = Request(3.0f, 0);
    EXPECT_EQ(PathService::FindPath(PathService::Get(), agent_, &request, goal, &path), PathService::kNoPath);
    request.extend = 1;
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request, goal, &path), 0);
    EXPECT_EQ(path.flags & PathObject::kPathFlagMask, PathService::kProduced | PathService::kShortOfGoal);
    EXPECT_LT(DistanceSquared3(path.points[path.count - 1], goal.position),
              DistanceSquared3(path.points[0], goal.position));
    EXPECT_FALSE(path.points[path.count - 1] == goal.position);

    // A goal on a mesh nothing reaches: the extended way stays where the agent stands, at the
    // corner nearest the goal.
    NavMesh::AddArea({20, -1, 20, 0}, {30, 1, 30, 0});
    // Among the cells of the floor this corner is the nearest to the far mesh, so no step brings
    // the way closer and the start remains its only point.
    const int32_t corner = AgentAt({9.5f, 0, 9.5f, 1});
    request = Request(0.0f, 1);
    ASSERT_EQ(PathService::FindPath(PathService::Get(), corner, &request,
                                    LocationRef::FromPoint({25, 0, 25, 1}), &path),
              0);
    EXPECT_EQ(path.count, 1);
    EXPECT_EQ(path.points[0], (Vec4{9.5f, 0, 9.5f, 1}));
    EXPECT_EQ(path.flags & PathService::kShortOfGoal, PathService::kShortOfGoal);
}

TEST_F(PathServiceTest, ALinkCarriesTheWayToAnotherMesh) {
    NavMesh* far = NavMesh::AddArea({20, -1, 0, 0}, {30, 1, 10, 0});
    // The two cells face each other over a gap of ten units, which only the link bridges: without
    // it the goal's mesh is out of reach.
    const NavPolygon* from = NavMesh::FindPolygonAt(mesh_, {9.5f, 0, 5.5f, 1});
    const NavPolygon* to = NavMesh::FindPolygonAt(far, {20.5f, 0, 5.5f, 1});
    ASSERT_TRUE(NavMesh::AddLink(from->ref, to->ref));
    PathObject path;
    const PathRequest request = Request();
    ASSERT_EQ(PathService::FindPath(PathService::Get(), agent_, &request,
                                    LocationRef::FromPoint({25, 0, 5, 1}), &path),
              0);
    // Equal to kProduced alone, so kShortOfGoal is not set: the way ends on the goal itself.
    EXPECT_EQ(path.flags & PathObject::kPathFlagMask, PathService::kProduced);
    EXPECT_EQ(path.points[path.count - 1], (Vec4{25, 0, 5, 1}));
}

TEST_F(PathServiceTest, AReversedPathRunsBackAndItsFollowPointLiesAheadOfThePursuer) {
    PathObject path;
    path.flags = PathObject::kProducedFlag;
    path.count = 3;
    path.points[0] = {0, 0, 0, 1};
    path.points[1] = {4, 0, 0, 1};
    path.points[2] = {4, 0, 4, 1};
    // Entries 0 and 2 get different marks so that the test can see them change places along with
    // their points; the length must stay, as the legs are the same.
    path.entries[0].words[0] = 10;
    path.entries[2].words[0] = 12;
    path.length = 8.0f;
    PathObject::Reverse(&path);
    EXPECT_EQ(path.points[0], (Vec4{4, 0, 4, 1}));
    EXPECT_EQ(path.points[2], (Vec4{0, 0, 0, 1}));
    EXPECT_EQ(path.entries[0].words[0], 12u);
    EXPECT_EQ(path.length, 8.0f);
    // A second reversal restores the order the cases below are written for.
    PathObject::Reverse(&path);

    auto pursuer = std::make_unique<WorldEntity>();
    Vec4 follow;
    // The follow point lies the offset on from where the pursuer's nearest leg passes it.
    struct Case {
        Vec4 pursuer;
        float offset;
        Vec4 expected;
    };
    // Round the turn: (1, 0.5) passes the first leg at 1, and 1 + 5 = 6 is 2 past its 4 units,
    // giving (4, 2). In the last case the first leg is 3.5 away and the last one 3, so the offset
    // counts from z = 3.5.
    for (const Case& c : {
             Case{{1, 0, 0.5f, 1}, 2.0f, {3, 0, 0, 1}},       // beside the first leg, 1 along
             Case{{1, 0, 0.5f, 1}, 5.0f, {4, 0, 2, 1}},       // round the turn
             Case{{1, 0, 0.5f, 1}, 50.0f, {4, 0, 4, 1}},      // no further than the end
             Case{{4.5f, 0, 2, 1}, 1.0f, {4, 0, 3, 1}},       // beside the last leg
             Case{{1, 0, 3.5f, 1}, 0.25f, {4, 0, 3.75f, 1}},  // nearer the last leg than the first
         }) {
        pursuer->transform.position = c.pursuer;
        ASSERT_TRUE(PathObject::FindFollowPoint(pursuer->GetHandle(), &path, &follow, c.offset));
        EXPECT_EQ(follow, c.expected) << c.pursuer.x << " " << c.pursuer.z << " " << c.offset;
    }
    pursuer->transform.position = {1, 0, 0.5f, 1};
    // The third point stays in the array but no longer counts, so only the first leg is followed.
    path.count = 2;
    ASSERT_TRUE(PathObject::FindFollowPoint(pursuer->GetHandle(), &path, &follow, 2.0f)) << "one leg";
    EXPECT_EQ(follow, (Vec4{3, 0, 0, 1}));
    path.count = 3;

    // A value none of the cases yields: it must still be there after the three refusals.
    follow = {9, 9, 9, 9};
    path.flags = 0;
    EXPECT_FALSE(PathObject::FindFollowPoint(pursuer->GetHandle(), &path, &follow, 2.0f)) << "not produced";
    path.flags = PathObject::kProducedFlag;
    path.count = 1;
    EXPECT_FALSE(PathObject::FindFollowPoint(pursuer->GetHandle(), &path, &follow, 2.0f)) << "one point";
    path.count = 3;
    // Taken before the entity goes, because afterwards there is no object left to ask for it.
    const EntityHandle stale = pursuer->GetHandle();
    pursuer.reset();
    EXPECT_FALSE(PathObject::FindFollowPoint(stale, &path, &follow, 2.0f));
    EXPECT_EQ(follow, (Vec4{9, 9, 9, 9}));
}

// ---- rays ----

bool BlocksAllButOwner(const EntityHandle& owner, const WorldEntity* obstacle) {
    // True means the shape stops the ray. A shape with no entity blocks, and so does an entity
    // other than the filter's owner.
    return obstacle == nullptr || obstacle->GetHandle() != owner;
}

class NavRayTest : public PathServiceTest {
protected:
    NavRayRequest Ray(const Vec4& from, const Vec4& ray, uint64_t filter = 0, float reach = 0.0f) {
        NavRayRequest request;
        NavRayRequest::Init(&request);
        // The start polygon is looked up by its world position and travels as an integer, where 0
        // stands for none.
        request.startNode = reinterpret_cast<uintptr_t>(NavMesh::FindPolygonAt(mesh_, from));
        request.queryFilter = filter;
        request.start = from;
        request.ray = ray;
        request.reach = reach;
        request.tolerance = 0.01f;
        return request;
    }
};

TEST_F(NavRayTest, ARayReachesItsEndUnlessTheSurfaceTheMaskOrABlockingShapeStopsIt) {
    NavRayRequest open = Ray({1, 0, 1, 1}, {6, 0, 6, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &open), NavRayQueries::kReached);
    EXPECT_EQ(open.endRegion, region_);
    EXPECT_EQ(open.endPoint, (Vec4{7, 0, 7, 1}));
    EXPECT_EQ(open.endNode, NavMesh::FindPolygonAt(mesh_, {7, 0, 7, 1}));

    NavRayRequest still = Ray({1, 0, 1, 1}, {0, 0, 0, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &still), NavRayQueries::kReached) << "a ray of no length arrives";
    EXPECT_EQ(still.endPoint, (Vec4{1, 0, 1, 1})) << "where it started";
    // Without a tolerance a ray that gets all the way still arrives.
    for (NavRayRequest exact : {Ray({1, 0, 1, 1}, {6, 0, 0, 0}), Ray({1, 0, 1, 1}, {0, 0, 0, 0})}) {
        // With no tolerance, getting exactly as far as the ray's length must count as arriving,
        // for six units and for none.
        exact.tolerance = 0.0f;
        EXPECT_EQ(RunSpatialQuery(region_, &exact), NavRayQueries::kReached) << exact.ray.x;
    }

    NavRayRequest off = Ray({8, 0, 5, 1}, {6, 0, 0, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &off), NavRayQueries::kStopped) << "the surface ends at x = 10";
    EXPECT_EQ(off.endRegion, nullptr);
    EXPECT_NEAR(off.endPoint.x, 10.0f, 1e-5f);

    NavRayRequest none = Ray({1, 0, 1, 1}, {1, 0, 0, 0});
    none.startNode = 0;
    EXPECT_EQ(RunSpatialQuery(region_, &none), NavRayQueries::kNoStartNode);

    // Nodes outside the ray's mask stop it; a mask of 0 crosses everything.
    NavMesh::FindPolygonAt(mesh_, {5.5f, 0, 1.5f, 1})->areaFlags = 0x100;  // outside the default mask
    // The row at z = 1.5 runs through the masked cell, which begins at x = 5.
    NavRayRequest masked = Ray({1, 0, 1.5f, 1}, {8, 0, 0, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &masked), NavRayQueries::kStopped);
    EXPECT_NEAR(masked.endPoint.x, 5.0f, 0.3f);
    masked = Ray({1, 0, 1.5f, 1}, {8, 0, 0, 0});
    masked.areaMask = 0;
    EXPECT_EQ(RunSpatialQuery(region_, &masked), NavRayQueries::kReached);
    // Two exact rays, two masked ones and the four others: the request refused for want of a start
    // node is counted as well.
    EXPECT_EQ(NavRayQueries::Count(), 8u);
    // A masked node a step past the start stops the ray there; one under the start, at once.
    masked = Ray({4.9f, 0, 1.5f, 1}, {3, 0, 0, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &masked), NavRayQueries::kStopped);
    EXPECT_GT(masked.endPoint.x, 5.0f);
    EXPECT_LT(masked.endPoint.x, 5.5f);
    masked = Ray({5.2f, 0, 1.5f, 1}, {3, 0, 0, 0});
    EXPECT_EQ(RunSpatialQuery(region_, &masked), NavRayQueries::kStopped);
    // The ray does not move at all, hence the exact comparison.
    EXPECT_EQ(masked.endPoint.x, 5.2f);
}

TEST_F(NavRayTest, AShapeStopsARayWhenTheFilterSaysItBlocks) {
    auto post = std::make_unique<WorldEntity>();
    // The last member ties the sphere to its entity, which lets the filter's callback tell the
    // owner's own shape from others.
    SpatialScene::AddSphere({5, 0, 5, 1}, 0.5f, {nullptr, 0, 1, post.get()});
    uint64_t ownFilter = 0;
    // The filter is made once and named by the number written to ownFilter, which the requests
    // then carry.
    NavAgent::GetQueryFilter(&ownFilter, nullptr, &BlocksAllButOwner, 1, post->GetHandle());
    uint64_t otherFilter = 0;
    NavAgent::GetQueryFilter(&otherFilter, nullptr, &BlocksAllButOwner, 1, EntityHandle{});

    // From (1, 1) to (9, 9) the ray runs through the sphere's middle at (5, 5).
    NavRayRequest passes = Ray({1, 0, 1, 1}, {8, 0, 8, 0}, ownFilter, 0.25f);
    EXPECT_EQ(RunSpatialQuery(region_, &passes), NavRayQueries::kReached) << "the post's own filter";
    NavRayRequest blocked = Ray({1, 0, 1, 1}, {8, 0, 8, 0}, otherFilter, 0.25f);
    EXPECT_EQ(RunSpatialQuery(region_, &blocked), NavRayQueries::kStopped);
    EXPECT_LT(blocked.endPoint.x, 5.0f);
    // The reach widens the ray: a ray passing 0.6 beside the post is stopped only when wide.
    NavRayRequest beside = Ray({1, 0, 5.6f, 1}, {8, 0, 0, 0}, otherFilter, 0.0f);
    EXPECT_EQ(RunSpatialQuery(region_, &beside), NavRayQueries::kReached);
    // 0.6 from the middle is outside the radius of 0.5 but inside 0.5 + 0.25 = 0.75.
    beside = Ray({1, 0, 5.6f, 1}, {8, 0, 0, 0}, otherFilter, 0.25f);
    EXPECT_EQ(RunSpatialQuery(region_, &beside), NavRayQueries::kStopped);
    NavRayRequest unfiltered = Ray({1, 0, 1, 1}, {8, 0, 8, 0}, 0, 0.25f);
    EXPECT_EQ(RunSpatialQuery(region_, &unfiltered), NavRayQueries::kStopped)
        << "no filter: every shape blocks";

    NavQueryFilter found;
    ASSERT_TRUE(NavQueryFilters::Find(ownFilter, &found));
    EXPECT_EQ(found.owner, post->GetHandle());
    EXPECT_FALSE(NavQueryFilters::Find(0, &found));
    // Age is counted in filters made since, so kLifetime newer ones are enough to drop the first.
    for (uint64_t i = 0; i < NavQueryFilters::kLifetime; ++i) {
        uint64_t later = 0;
        NavAgent::GetQueryFilter(&later, nullptr, &BlocksAllButOwner, 1, EntityHandle{});
    }
    EXPECT_FALSE(NavQueryFilters::Find(ownFilter, &found)) << "made too long ago";
}

TEST_F(NavRayTest, ARegionOnABodyTakesTheRayInItsOwnFrame) {
    // The body stands at (2, 0, 2) turned a quarter about +y: local +x is world -z, local +z world +x.
    const float half = std::sqrt(0.5f);
    static NavRegionBody body{};
    // The quaternion of a quarter turn holds the sine and cosine of half the angle, 45 degrees,
    // both about 0.707.
    body.frame = {{2, 0, 2, 1}, {0, half, 0, half}};
    const NavRegion* moving =
        NavRegions::Add({{-5, -1, -5, 0}, {5, 1, 15, 0}, &body, NavRegions::kAllObjects});
    // Local (1, 0, 0) is world (2, 0, 1); local (0, 0, 12) carries it world +x to the border at 10.
    NavRayRequest request = Ray({2, 0, 1, 1}, {0, 0, 12, 0});
    // Ray needs the world point to find the start polygon on the mesh; the query itself takes the
    // start in the region's frame, so it is replaced here.
    request.start = {1, 0, 0, 1};
    EXPECT_EQ(RunSpatialQuery(moving, &request), NavRayQueries::kStopped);
    EXPECT_NEAR(request.endPoint.x, 1.0f, 1e-4f) << "the end in the region's frame";
    // Local z = 8 is world x = 2 + 8 = 10, the border; all 12 would have ended at 14.
    EXPECT_NEAR(request.endPoint.z, 8.0f, 1e-4f);
    EXPECT_EQ(request.endPoint.w, 1.0f);
}

TEST_F(PathServiceTest, ALocationAnswersItsPointNodeAndRegion) {
    NavLocation location = LocationRef::FromPoint({3.5f, 0.4f, 2.5f, 1});
    Vec4 scratch;
    // The height of 0.4 comes back as the surface height 0, and x and z are kept.
    EXPECT_EQ(*NavLocation::GetWorldPoint(&location, &scratch), (Vec4{3.5f, 0, 2.5f, 1}));
    NavPolygon* node = NavMesh::FindPolygonAt(mesh_, {3.5f, 0, 2.5f, 1});
    EXPECT_EQ(NavLocation::FindNode(&location, 0), node);
    EXPECT_EQ(NavLocation::FindBaseNode(&location), node);
    EXPECT_EQ(NavLocation::GetRegion(&location), region_);
    location.polygonRef = 0;  // a reference gone stale: the point still finds its base
    EXPECT_EQ(NavLocation::FindNode(&location, 0), nullptr);
    EXPECT_EQ(NavLocation::FindBaseNode(&location), node);
    const NavLocation empty;
    EXPECT_EQ(NavLocation::FindBaseNode(&empty), nullptr);
    EXPECT_EQ(NavLocation::GetRegion(&empty), nullptr);
    NavLocation made;
    NavLocation::FromNode(&made, node, {3.2f, 0, 2.2f, 1});
    EXPECT_EQ(made.polygonRef, node->ref);
    EXPECT_EQ(made.position, (Vec4{3.2f, 0, 2.2f, 1}));
    // The variable held a valid location until now; a point off the surface must not leave that
    // one in place.
    NavLocation::FromWorldPoint(&made, {30, 0, 30, 1});
    EXPECT_FALSE(LocationRef::IsValid(made));
}

}  // namespace

namespace {

TEST(NavRegionTest, RegionsAreFoundByIdAndGiveTheirNearestNodesAndPoints) {
    NavMesh::Reset();
    NavRegions::Reset();
    NavMesh* mesh = NavMesh::AddArea({0, -1, 0, 0}, {4, 1, 4, 0});
    const NavRegion* region =
        NavRegions::Add({{0, -1, 0, 0}, {4, 1, 4, 0}, nullptr, NavRegions::kAllObjects});
    const NavRegion* elsewhere =
        NavRegions::Add({{20, -1, 0, 0}, {24, 1, 4, 0}, nullptr, NavRegions::kAllObjects});
    EXPECT_EQ(NavRegion::FromId(region->id), region);
    EXPECT_EQ(NavRegion::FromId(elsewhere->id), elsewhere);
    EXPECT_EQ(NavRegion::FromId(0), nullptr);
    // Two regions were added after the reset, and neither 0 nor 3 is the id of one.
    EXPECT_EQ(NavRegion::FromId(3), nullptr);

    // From x = 9 the nearest cell in the row from z = 1 to 2 is the last one, x = 3 to 4.
    EXPECT_EQ(NavRegion::FindNearestNode(region, {9, 0, 1.5f, 1}),
              NavMesh::FindPolygonAt(mesh, {3.5f, 0, 1.5f, 1}))
        << "the border cell nearest the point";
    EXPECT_EQ(NavRegion::FindNearestNode(elsewhere, {21, 0, 1, 1}), nullptr) << "no mesh there";
    const NavPolygon* node = NavMesh::FindPolygonAt(mesh, {1.5f, 0, 1.5f, 1});
    Vec4 nearest{9, 9, 9, 9};
    ASSERT_TRUE(NavRegion::FindNearestPointOnNode(region, node, {5, 3, 1.2f, 1}, &nearest));
    // x = 5 is held to the cell's side at 2, y = 3 goes to the surface and z = 1.2 is already
    // within the cell.
    EXPECT_EQ(nearest, (Vec4{2, 0, 1.2f, 1}));
    // The node is the same, but it lies outside this region, so there is no point to give.
    EXPECT_FALSE(NavRegion::FindNearestPointOnNode(elsewhere, node, {5, 3, 1.2f, 1}, &nearest));
    EXPECT_FALSE(NavRegion::FindNearestPointOnNode(region, nullptr, {5, 3, 1.2f, 1}, &nearest));
    // This test has no fixture, so it empties the registries itself.
    NavMesh::Reset();
    NavRegions::Reset();
}

}  // namespace
