#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/memory/memory.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_values.h"
#include "navigation/routes/graph_cache.h"
#include "navigation/routes/tests/route_fixture.h"
#include "script/natives/route_natives.h"
#include "world/tests/world_fixture.h"

namespace {

constexpr uint64_t kNetwork = 0x5e7a000000000042;
constexpr uint64_t kNoNetwork = 0x5e7a0000000000ff;
constexpr uint64_t kOnwardNetwork = 0x5e7a000000000043;
constexpr uint64_t kCharacterId = 0x4600;

// Route A runs 40 along +z; route B carries on from A's end, first out along +x, then back
// down -z at x = 30, so a target beside A's start lies behind on A and is reached over B.
// From z = 12 on A, B's nearest point is 28 away: too far to start a search on.
class RouteNativesTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        GetGraphCache()->Reset();
        a_ = routes_.Add({P(0, 0, 0), P(0, 0, 40)});
        b_ = routes_.Add({P(0, 0, 40), P(30, 0, 50), P(30, 0, 0)});
        routes_.AddNetwork(kNetwork, {a_, b_});
        // A second network: B may be no goal, and route C carries on from A's start, so a path
        // from B to C runs B and A reversed.
        c_ = routes_.Add({P(0, 0, 0), P(20, 0, -20)});
        routes_.AddNetwork(kOnwardNetwork, {{a_}, {b_, 1, 0}, {c_}});
        character_ = EnterAt(1.0f);
        character_->scriptId = kCharacterId;
        character_->behaviourState = BehaviourStateRecord::Create();  // released with the character
        Settle();
    }
    void TearDown() override {
        GetGraphCache()->Reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    uint64_t At(float x, float y, float z) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = {x, y, z, 1.0f};
        return values_.Box(&transform, sizeof(transform));
    }
    // The transform value a call handed over as its result.
    static Transform Result(const ScriptCallRecord& call) {
        Transform out{};
        EXPECT_EQ(call.values.size(), 1u);
        if (call.values.size() != 1 || call.values[0].size() < sizeof(Transform)) return out;
        std::memcpy(&out, call.values[0].data(), sizeof(Transform));
        return out;
    }
    // The graph's forward handle of a route.
    RouteHandle Forward(const RouteCarrier* carrier) {
        const RouteGraph* graph = GetGraphCache()->GetOrBuild(kNetwork);
        for (int32_t i = 0; i < graph->routeCount; ++i)
            if (!graph->routes[i].IsReversed() && graph->routes[i].ref.id == carrier->routeId)
                return graph->routes[i];
        return RouteHandle::Null();
    }
    RouteHandle& CurrentRoute() { return character_->behaviourState->route; }

    TestRoutes routes_;
    const RouteCarrier* a_ = nullptr;
    const RouteCarrier* b_ = nullptr;
    const RouteCarrier* c_ = nullptr;
    Character* character_ = nullptr;
    ScriptTestValues values_;
};

void ExpectNear(const Vec4& got, const Vec4& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.z, want.z, 1e-3f);
}

// The transform is carried along the network from where it stands, onto B past A's end.
TEST_F(RouteNativesTest, PlaceAheadCarriesTheTransformAlongTheNetwork) {
    struct Case {
        float distance;
        Vec4 position;
        Vec4 facing;
    } const cases[] = {
        {10.0f, {0, 0, 22, 1}, {0, 0, 1, 0}},
        // 28 to A's end, 31.62 out to (30, 0, 50), the rest down -z.
        {100.0f, {30, 0, 50.0f - (72.0f - 31.6228f), 1}, {0, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const ScriptCallRecord call = ScriptHarness::Call(
            RouteNative::kPlaceAheadHash, {At(0, 0, 12), ScriptHarness::Float(c.distance), kNetwork});
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(call.declaredCount, 3);
        const Transform placed = Result(call);
        EXPECT_NE(call.result, 0u);
        ExpectNear(placed.position, c.position);
        ExpectNear(Transform::Forward(&placed), c.facing);
    }
}

// No network under the key: the argument itself comes back and nothing new is made. An
// argument that is no transform (a vector's smaller box) is never read as one.
TEST_F(RouteNativesTest, PlaceAheadWithoutANetworkAnswersItsArgumentAndReadsNoOtherValueAsATransform) {
    const uint64_t source = At(0, 0, 12);
    const ScriptCallRecord unknown =
        ScriptHarness::Call(RouteNative::kPlaceAheadHash, {source, ScriptHarness::Float(10.0f), kNoNetwork});
    EXPECT_EQ(unknown.result, source);
    EXPECT_TRUE(unknown.values.empty());
    EXPECT_TRUE(unknown.ReaderClosedProperly());

    const uint64_t vector = values_.Vector({0, 0, 12, 1});
    const ScriptCallRecord notATransform =
        ScriptHarness::Call(RouteNative::kPlaceAheadHash, {vector, ScriptHarness::Float(10.0f), kNetwork});
    EXPECT_EQ(notATransform.result, 0u);
    EXPECT_TRUE(notATransform.values.empty());
}

// The best path from z = 12 to a target at (30, 0, 5) runs to A's end and down B. The walk
// measures the distance back from the path's end: within the last step the placement moves to
// that distance along B from its start and the character takes B as its route; a distance that
// reaches into the first step (or beyond the whole path) keeps the plain placement ahead of
// `from`, and the character's route becomes A.
TEST_F(RouteNativesTest, PlaceTowardsPlacesInTheStepWhereTheWalkBackStopsAndMovesTheCharacterOntoIt) {
    struct Case {
        float distance;
        Vec4 position;
        Vec4 facing;
        const RouteCarrier* route;
    } const cases[] = {
        {10.0f, {10 * 0.948683f, 0, 40 + 10 * 0.316228f, 1}, {0.948683f, 0, 0.316228f, 0}, b_},
        {100.0f, {30, 0, 50.0f - (72.0f - 31.6228f), 1}, {0, 0, -1, 0}, a_},
        {300.0f, {30, 0, 0, 1}, {0, 0, -1, 0}, a_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        CurrentRoute() = RouteHandle::Null();
        const ScriptCallRecord call = ScriptHarness::Call(
            RouteNative::kPlaceTowardsHash,
            {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(c.distance), kNetwork, kCharacterId});
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(call.declaredCount, 5);
        const Transform placed = Result(call);
        ExpectNear(placed.position, c.position);
        ExpectNear(Transform::Forward(&placed), c.facing);
        EXPECT_TRUE(CurrentRoute().SameRoute(Forward(c.route)));
        EXPECT_EQ(CurrentRoute().index, Forward(c.route).index);
    }
}

// Steps on reversed routes are measured along the route's own points: the walk back from C
// (25.46 of it) stops 24.54 along A reversed, 15.46 from A's first point, where A's own
// direction is the placement's facing.
TEST_F(RouteNativesTest, PlaceTowardsMeasuresAReversedStepAlongItsRoutesOwnDistances) {
    const ScriptCallRecord call = ScriptHarness::Call(
        RouteNative::kPlaceTowardsHash,
        {At(30, 0, 12), At(18, 0, -18), ScriptHarness::Float(50.0f), kOnwardNetwork, kCharacterId});
    const Transform placed = Result(call);
    ExpectNear(placed.position, {0, 0, 40.0f - (50.0f - 0.9f * 28.28427f), 1});
    ExpectNear(Transform::Forward(&placed), {0, 0, 1, 0});
    EXPECT_TRUE(CurrentRoute().IsReversed());
    EXPECT_EQ(CurrentRoute().ref.id, a_->routeId);
}

// Without the entity service no character is found, and the placement is still made.
TEST_F(RouteNativesTest, WithoutTheEntityServiceThePlacementIsMadeForNoCharacter) {
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    const ScriptCallRecord call = ScriptHarness::Call(
        RouteNative::kPlaceTowardsHash,
        {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(10.0f), kNetwork, kCharacterId});
    ExpectNear(Result(call).position, {10 * 0.948683f, 0, 40 + 10 * 0.316228f, 1});
    EXPECT_FALSE(CurrentRoute().IsValid());
}

// The heap that value objects come from (id 18), counting its blocks until told to fail.
class ValueHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        if (failing) return nullptr;
        ++live;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        --live;
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    bool failing = false;
    int32_t live = 0;
};

// A result nobody takes goes back to its heap. When the heap has no room, both natives answer
// null; the character still takes the route the walk stopped in, which comes first.
TEST_F(RouteNativesTest, AResultIsGivenBackWhenNobodyTakesItAndNullWhenTheHeapHasNoRoom) {
    const uint64_t ahead[] = {At(0, 0, 12), ScriptHarness::Float(10.0f), kNetwork};
    const std::vector<uint64_t> towards = {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(10.0f), kNetwork,
                                           kCharacterId};
    const int32_t id = kScriptValueHeapId;
    Allocator* before = HeapRegistry::Get(&id);
    ValueHeap heap;
    HeapRegistry::Register(&id, &heap);
    uint64_t slot = ScriptHarness::kUnwrittenSlot;
    RouteNative::PlaceAhead(&slot, 3, ahead, 0);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(heap.live, 0);

    heap.failing = true;
    const ScriptCallRecord full =
        ScriptHarness::Call(RouteNative::kPlaceAheadHash, {ahead[0], ahead[1], ahead[2]});
    const ScriptCallRecord fullTowards = ScriptHarness::Call(RouteNative::kPlaceTowardsHash, towards);
    HeapRegistry::Register(&id, before);
    EXPECT_EQ(full.result, 0u);
    EXPECT_TRUE(full.ReaderClosedProperly());
    EXPECT_EQ(fullTowards.result, 0u);
    EXPECT_TRUE(fullTowards.values.empty());
    EXPECT_TRUE(CurrentRoute().SameRoute(Forward(b_)));
}

// A current route that is the same route as the stopping step's is kept as it is, even when
// the handle differs in other ways; another is replaced.
TEST_F(RouteNativesTest, PlaceTowardsKeepsACurrentRouteThatIsAlreadyTheStepsRoute) {
    RouteHandle own = Forward(a_);
    own.index = 17;
    CurrentRoute() = own;
    ScriptHarness::Call(RouteNative::kPlaceTowardsHash,
                        {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(100.0f), kNetwork, kCharacterId});
    EXPECT_EQ(CurrentRoute().index, 17);

    ScriptHarness::Call(RouteNative::kPlaceTowardsHash,
                        {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(10.0f), kNetwork, kCharacterId});
    EXPECT_TRUE(CurrentRoute().SameRoute(Forward(b_)));
}

// No network, no path (no route starts near `from`) or no target: `from` itself comes back
// and the character's route stays. Without a character of the name the placement is still made.
TEST_F(RouteNativesTest, PlaceTowardsAnswersFromWithoutANetworkOrAPathAndPlacesWithoutACharacter) {
    const RouteHandle own = Forward(b_);
    CurrentRoute() = own;
    struct Case {
        Vec4 from;
        uint64_t network;
    } const failing[] = {{{0, 0, 12, 1}, kNoNetwork}, {{200, 0, 200, 1}, kNetwork}};
    for (const Case& c : failing) {
        const uint64_t from = At(c.from.x, c.from.y, c.from.z);
        const ScriptCallRecord call =
            ScriptHarness::Call(RouteNative::kPlaceTowardsHash,
                                {from, At(30, 0, 5), ScriptHarness::Float(10.0f), c.network, kCharacterId});
        EXPECT_EQ(call.result, from);
        EXPECT_TRUE(call.values.empty());
        EXPECT_TRUE(call.ReaderClosedProperly());
        EXPECT_EQ(CurrentRoute().index, own.index);
    }

    // A `to` that is no transform is no target either.
    const uint64_t from = At(0, 0, 12);
    const ScriptCallRecord noTarget = ScriptHarness::Call(
        RouteNative::kPlaceTowardsHash,
        {from, values_.Vector({30, 0, 5, 1}), ScriptHarness::Float(10.0f), kNetwork, kCharacterId});
    EXPECT_EQ(noTarget.result, from);
    EXPECT_EQ(CurrentRoute().index, own.index);

    const ScriptCallRecord nobody =
        ScriptHarness::Call(RouteNative::kPlaceTowardsHash,
                            {At(0, 0, 12), At(30, 0, 5), ScriptHarness::Float(10.0f), kNetwork, 0x9999});
    ExpectNear(Result(nobody).position, {10 * 0.948683f, 0, 40 + 10 * 0.316228f, 1});
}

}  // namespace
