// The locations of the start-up data: lists, groups and locations, their developer-menu
// actions, and the data walker over them.

#include "engine/data/location_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/menu/menu.h"

namespace {

// The loader hashes the JSON keys with the same function the tests use for their lookups; with
// another one, "locations" would not be found.
uint64_t Hash(const char* text, size_t length) {
    return HashName64(text, length);
}

class LocationManagerTest : public ::testing::Test {
protected:
    // The menu is shared by all tests in the process, so it is emptied here as well as in
    // TearDown, and no page from another test can satisfy a path lookup.
    void SetUp() override {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &Hash);
        DebugMenu::ResetForTests();
    }
    void TearDown() override {
        manager_.Clear();
        StartupDataService::Release(data_);
        DebugMenu::ResetForTests();
    }
    // Parses the text and hands its "locations" part to the manager. False means that either step
    // refused. The previous data is released first so that a test can load several times; before
    // the first load that is a release of null.
    bool Load(const std::string& json) {
        StartupDataLoadParams params = {nullptr, "t.json", json.data(), json.size(), 4096, 64, {}, false};
        StartupDataService::Release(data_);
        data_ = StartupDataService::Load(&service_, params);
        return data_ != nullptr && manager_.Load(data_->root.GetTree(HashName64("locations")));
    }

    StartupDataService service_ = {};
    StartupData* data_ = nullptr;
    LocationManager manager_;
};

// Holds four locations in three groups: g with l in the first list, h with m and n, and k with o,
// in the second. The default names the second list, so picking the first by position would be
// noticed. Only l sets flags and "ready", and only m has subs.
constexpr const char* kTwoLists = R"({"locations": {"default": "second", "lists": [
    {"name": "first", "groups": [{"name": "g", "locations": [{"name": "l", "flags": 8, "ready": false}]}]},
    {"name": "second", "groups": [{"name": "h", "locations": [{"name": "m", "subs": ["s", "t"]}, {"name": "n"}]},
                                  {"name": "k", "locations": [{"name": "o"}]}]}]}})";

TEST_F(LocationManagerTest, LoadsListsGroupsAndLocationsWithTheirFlagsAndStates) {
    ASSERT_TRUE(Load(kTwoLists));
    EXPECT_EQ(manager_.LocationCount(), 4u);
    EXPECT_EQ(manager_.DefaultList()->name, "second");
    const LocationNode* l = manager_.FindLocation(HashName64("g"), HashName64("l"));
    ASSERT_NE(l, nullptr);
    // The key is the hash of group and name joined by a slash, so equal names in different groups
    // stay distinct.
    EXPECT_EQ(l->key, HashName64("g/l"));
    EXPECT_EQ(l->flags, 8u);
    EXPECT_FALSE(LocationManager::StateTest(l));
    // n has no "ready" entry, and a location without one counts as ready.
    EXPECT_TRUE(LocationManager::StateTest(manager_.FindLocation(HashName64("h"), HashName64("n"))));
    // m exists, but in group h: the lookup does not fall back to other groups.
    EXPECT_EQ(manager_.FindLocation(HashName64("g"), HashName64("m")), nullptr);
    LocationList list = {};
    ASSERT_TRUE(manager_.FindVisitList(HashName64("h"), &list));
    ASSERT_EQ(list.count, 2u);
    EXPECT_STREQ(list.entries[1], "n");
}

TEST_F(LocationManagerTest, NoPartLoadsNothingAndAMalformedOneLoadsNothingWithALine) {
    // Data without a "locations" part is valid and loads as empty, whereas a part with an error
    // makes the load fail.
    EXPECT_TRUE(Load("{}"));
    EXPECT_EQ(manager_.DefaultList(), nullptr);
    // The group has no name. The two loads after it fail on a sub that is a number and on a
    // location without a name.
    EXPECT_FALSE(Load(R"({"locations": {"lists": [{"name": "x", "groups": [{"locations": []}]}]}})"));
    EXPECT_EQ(manager_.LocationCount(), 0u);
    EXPECT_FALSE(Load(R"({"locations": {"lists": [{"name": "x", "groups": [{"name": "g", "locations": [
        {"name": "l", "subs": [3]}]}]}]}})"));
    EXPECT_FALSE(Load(R"({"locations": {"lists": [{"name": "x", "groups": [{"name": "g", "locations": [
        {"flags": 2}]}]}]}})"));
    EXPECT_EQ(manager_.LocationCount(), 0u);
    // Nothing loaded: no page either.
    manager_.AttachMenu(DebugMenu::Root());
    EXPECT_EQ(DebugMenu::FindByPath(DebugMenu::Root(), "locations"), nullptr);
}

TEST_F(LocationManagerTest, WithoutADefaultTheFirstListIsTheDefault) {
    ASSERT_TRUE(Load(R"({"locations": {"lists": [
        {"name": "a", "groups": [{"name": "g", "locations": [{"name": "l"}]}]},
        {"name": "b", "groups": [{"name": "h", "locations": [{"name": "m"}]}]}]}})"));
    ASSERT_NE(manager_.DefaultList(), nullptr);
    // "a" comes first in the text; no entry names a default here.
    EXPECT_EQ(manager_.DefaultList()->name, "a");
}

TEST_F(LocationManagerTest, EachLocationIsAMenuActionThatMakesItCurrent) {
    ASSERT_TRUE(Load(kTwoLists));
    manager_.AttachMenu(DebugMenu::Root());
    // m has subs, so it becomes a page with a "default" action for the location itself and one
    // action for each sub. o has none and is an action itself. The log leaves out "default": the
    // first path is recorded as "h/m".
    const char* const paths[] = {"locations/h/m/default", "locations/h/m/t", "locations/k/o"};
    const char* const visits[] = {"h/m", "h/m/t", "k/o"};
    for (const char* path : paths)
        ASSERT_TRUE(DebugMenu::Activate(DebugMenu::FindByPath(DebugMenu::Root(), path)));
    EXPECT_EQ(manager_.VisitLog(), std::vector<std::string>(std::begin(visits), std::end(visits)));
    EXPECT_EQ(manager_.Current()->name, "o");
    // The earlier visit to m chose the sub "t"; going on to o must not keep it.
    EXPECT_EQ(manager_.CurrentSub(), nullptr);
    // This request matches no location, and the current one becomes null instead of staying at o.
    manager_.Request(2, 1, 0);
    EXPECT_EQ(manager_.Current(), nullptr);
    manager_.DetachMenu();
    EXPECT_EQ(DebugMenu::FindByPath(DebugMenu::Root(), "locations/k/o"), nullptr);
}

struct Visited {
    std::vector<std::string> names;
    // Larger than any walk in these tests, so by default a walk runs to its end.
    int32_t stopAfter = 100;
};

// Callback for the walker. A key that resolves to no node is a plain value and is logged as
// "plain". The result asks for more members until stopAfter names are held: with 1, the first call
// returns 1 < 1, which is false.
bool Record(const LocationNode* container, uint64_t key, void* record) {
    Visited* visited = static_cast<Visited*>(record);
    const LocationNode* member = LocationData::Resolve(container, key);
    visited->names.push_back(member != nullptr ? member->name : "plain");
    return static_cast<int32_t>(visited->names.size()) < visited->stopAfter;
}

TEST_F(LocationManagerTest, TheWalkerVisitsMembersInOrderWithPlainValuesAmongThemUntilTold) {
    ASSERT_TRUE(Load(kTwoLists));
    const LocationNode* list = manager_.DefaultList();
    Visited all;
    LocationData::Walk(list, kLocationContainerKind, &Record, &all);
    // The list's two plain values come before its groups, and the walk does not descend into the
    // groups' locations.
    EXPECT_EQ(all.names, (std::vector<std::string>{"plain", "plain", "h", "k"}));
    for (uint64_t key : list->members)
        EXPECT_EQ(IsPlainValueKey(key), LocationData::Resolve(list, key) == nullptr);

    Visited other;
    LocationData::Walk(list, 1, &Record, &other);  // another kind: nothing
    EXPECT_TRUE(other.names.empty());

    Visited fromN;
    // The walk starts at n, so m is left out, and then carries on into the next group, k, whose
    // two plain values precede its location o.
    LocationData::WalkFrom(list, HashName64("h"), HashName64("n"), &Record, &fromN);
    EXPECT_EQ(fromN.names, (std::vector<std::string>{"n", "plain", "plain", "o"}));
    Visited stopped;
    stopped.stopAfter = 1;
    LocationData::WalkFrom(list, HashName64("h"), HashName64("m"), &Record, &stopped);
    EXPECT_EQ(stopped.names, std::vector<std::string>{"m"});
    Visited missing;
    // A start that is not found visits nothing; the walk does not fall back to the group's first
    // member.
    LocationData::WalkFrom(list, HashName64("h"), HashName64("zz"), &Record, &missing);
    EXPECT_TRUE(missing.names.empty());
}

}  // namespace
