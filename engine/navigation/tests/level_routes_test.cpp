/*
 * Loads level routes from JSON text and checks the outcome where the rest of the engine would
 * look: the route registry, the name registry and the log. The fixture parses the text, hands its
 * root to the loader and returns how many routes were made. Those registries outlive a single
 * test, so the fixture releases the level's routes after each one.
 */
#include "engine/navigation/level_routes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/navigation/route_network.h"
#include "engine/world/world.h"
#include "engine/world/world_build.h"

namespace {

uint64_t Name(const char* text) {
    return HashName64(text, std::strlen(text));
}

// The line on the main channel, where the start-up data's loaders say what they leave out.
bool LoggedOnMain(const ScopedLogCapture& capture, const std::string& text) {
    // The text must match the whole line, so the expected messages below include their prefix.
    for (const LogLine& line : capture.Lines())
        if (line.channel == 1 && line.text == text) return true;
    return false;
}

class LevelRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {}
    // Runs after a failed assertion too, so routes left by one test cannot be found by the next.
    void TearDown() override { LevelRoutes::Release(); }
    int32_t Load(const std::string& text) {
        const PropertyTree* root = data_.Load(text);
        EXPECT_NE(root, nullptr);
        // A text that does not parse is recorded as a failure and counts as no routes, so the
        // loader is not handed a null root.
        return root != nullptr ? LevelRoutes::Load(*root) : 0;
    }
    // Null when no network is registered under the key, which the replacement test uses to see
    // that one is gone. The registry's pointer is untyped, so the cast relies on the key naming a
    // network.
    static const RouteNetworkDefinition* Network(const char* key) {
        return static_cast<const RouteNetworkDefinition*>(NameRegistry::Get(WorldBuild::ParseKeyText(key)));
    }

    JsonData data_;
};

// Routes are registered in list order with their points, name and keys; each network's
// definition lists its routes in that order with their exit and goal bytes. Items that make no
// route are left out, each with its reason.
TEST_F(LevelRoutesTest, RoutesAreRegisteredAndGroupedIntoTheirNetworks) {
    // Has to exist before the load, since the messages checked at the end are written during it.
    ScopedLogCapture capture;
    // Ten items, of which those at 0, 1 and 6 make routes. The others each break one rule: no
    // name, no network, a single point, points of two numbers, an item that is no object, no
    // points, and points given as an object.
    ASSERT_EQ(Load(R"({"routes": [
        {"name": "west", "network": "yard", "points": [[0, 0, 0], [0, 0, 10.5]]},
        {"name": "lane", "network": "0x77", "points": [[1, 0, 0], [2, 0, 0], [3, 1, 0]], "exit": true},
        {"network": "yard", "points": [[0, 0, 0], [1, 0, 0]]},
        {"name": "l", "points": [[0, 0, 0], [1, 0, 0]]},
        {"name": "dot", "network": "yard", "points": [[0, 0, 0]]},
        {"name": "flat", "network": "yard", "points": [[0, 0], [1, 0]]},
        {"name": "east", "network": "yard", "points": [[5, 0, 0], [5, 0, 9]], "noGoal": true},
        7,
        {"name": "bare", "network": "yard"},
        {"name": "boxed", "network": "yard", "points": {"x": [0, 0, 0]}}]})"),
              3);
    // The names "yard" and "0x77" make the two networks; the rejected items add none.
    EXPECT_EQ(LevelRoutes::NetworkCount(), 2);

    const RouteRecord* west = RouteRegistry::FindById(LevelRoutes::kFirstRouteId);
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(west->pointCount, 2);
    // The three numbers of the text become a position with a fourth component of 1.
    EXPECT_EQ(west->points[1], (Vec4{0, 0, 10.5f, 1}));
    ASSERT_NE(west->data, nullptr);
    EXPECT_STREQ(west->data->name, "west");
    EXPECT_EQ(west->data->routeKey, Name("west"));
    // The key part is read from the record itself, so this checks that the two together lead back
    // to the same route, without fixing the part's value.
    EXPECT_EQ(RouteRegistry::FindByKey(west->keyPart, Name("west")), west);
    // Ids run on from the first in the order of the list, so the second route made has the next
    // one.
    const RouteRecord* lane = RouteRegistry::FindById(LevelRoutes::kFirstRouteId + 1);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->pointCount, 3);

    const RouteNetworkDefinition* yard = Network("yard");
    ASSERT_NE(yard, nullptr);
    // Five rejected items also name this network, and they must not be counted in it.
    ASSERT_EQ(yard->count, 2);
    EXPECT_EQ(yard->entries[0].object->routeId, west->id);
    // Reached through its network entry and not by a fixed id, which also shows that the entry's
    // object leads to a registered route.
    const RouteRecord* east = RouteRegistry::FindById(yard->entries[1].object->routeId);
    ASSERT_NE(east, nullptr);
    EXPECT_STREQ(east->data->name, "east");
    // The first route sets neither flag and the second only noGoal, so a default or a mixed-up
    // byte would show here.
    EXPECT_EQ(yard->entries[0].noGoal, 0);
    EXPECT_EQ(yard->entries[1].noGoal, 1);
    EXPECT_EQ(yard->entries[1].exit, 0);
    const RouteNetworkDefinition* other = Network("0x77");
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->count, 1);
    EXPECT_EQ(other->entries[0].object->routeId, lane->id);
    EXPECT_EQ(other->entries[0].exit, 1);

    // The numbers are positions in the list, counted from 0 with rejected items included: the item
    // after "east", at 6, is 7. Items 4, 8 and 9 share one message, as too few points, none at all
    // and a value of the wrong type fail the same rule.
    for (const char* why : {"route 2 is left out: it has no name", "route 3 is left out: it names no network",
                            "route 4 is left out: its points are not a list of 2 to 32 points",
                            "route 5 is left out: a point is not a list of three numbers",
                            "route 7 is left out: it is no object",
                            "route 8 is left out: its points are not a list of 2 to 32 points",
                            "route 9 is left out: its points are not a list of 2 to 32 points"})
        EXPECT_TRUE(LoggedOnMain(capture, std::string("level routes: ") + why)) << why;
}

// Data without routes gives the level none; a "routes" that is no list says so.
TEST_F(LevelRoutesTest, DataWithoutARoutesListRegistersNone) {
    ScopedLogCapture capture;
    // A missing list and one of the wrong type both count 0; the message is looked for once, after
    // both loads.
    EXPECT_EQ(Load(R"({"name": "no routes"})"), 0);
    EXPECT_EQ(Load(R"({"routes": {"name": "west"}})"), 0);
    EXPECT_EQ(LevelRoutes::RouteCount(), 0);
    EXPECT_TRUE(LoggedOnMain(capture, "level routes: \"routes\" is not a list; the level has no routes"));
}

// A network takes at most 31 routes, so that its graph's check never fails on level data;
// a later load replaces the routes and networks of the one before, and a release removes them.
TEST_F(LevelRoutesTest, ANetworkKeepsItsFirst31RoutesAndEachLoadReplacesTheLastOne) {
    std::string text = R"({"routes": [)";
    // Makes r0 to r31 in a single network, one more than it can hold.
    for (int32_t i = 0; i < 32; ++i) {
        if (i > 0) text += ",";
        text += R"({"name": "r)" + std::to_string(i) +
                R"(", "network": "big", "points": [[0, 0, 0], [1, 0, 0]]})";
    }
    text += "]}";
    ScopedLogCapture capture;
    // The surplus route is dropped alone: the load goes on and keeps the 31 before it.
    EXPECT_EQ(Load(text), 31);
    ASSERT_NE(Network("big"), nullptr);
    EXPECT_EQ(Network("big")->count, 31);
    // Index 31 is the 32nd item, the first one over the limit.
    EXPECT_TRUE(LoggedOnMain(capture, "level routes: route 31 is left out: its network holds 31 routes"));

    // There is no release in between, so the load itself has to clear what the previous one
    // registered.
    EXPECT_EQ(Load(R"({"routes": [{"name": "only", "network": "small", "points": [[0, 0, 0], [0, 0, 1]]}]})"),
              1);
    EXPECT_EQ(Network("big"), nullptr);
    ASSERT_NE(Network("small"), nullptr);
    // The first id is given out again, now to the new route.
    EXPECT_STREQ(RouteRegistry::FindById(LevelRoutes::kFirstRouteId)->data->name, "only");
    // The new load makes a single route, so a result here would be one left over from the 31
    // before.
    EXPECT_EQ(RouteRegistry::FindById(LevelRoutes::kFirstRouteId + 1), nullptr);

    // The fixture releases once more after the test, so a release with nothing loaded has to work
    // as well.
    LevelRoutes::Release();
    EXPECT_EQ(Network("small"), nullptr);
    EXPECT_EQ(RouteRegistry::FindById(LevelRoutes::kFirstRouteId), nullptr);
    EXPECT_EQ(LevelRoutes::RouteCount(), 0);
}

}  // namespace
