#include "entities/appstate/app_state_links.h"

#include <gtest/gtest.h>

namespace {

// With no pair table set, this key relates to any other from either side, which the second test
// checks in both positions.
constexpr uint64_t kWildcard = 0xe6f7b419052023cd;

// Every folder above entities/ registered its part before main.
TEST(AppStateLinks, EachFolderAboveRegisteredItsPart) {
    // A null member in this copy means that the folder owning that part did not register it.
    const AppStateLinks links = GetAppStateLinks();
    EXPECT_NE(links.pairTable.hasKey, nullptr);
    EXPECT_NE(links.pairTable.areRelated, nullptr);
    EXPECT_NE(links.walker, nullptr);
    EXPECT_NE(links.familyA.record, nullptr);
    EXPECT_NE(links.familyA.kindFlag, nullptr);
    EXPECT_NE(links.globalStateByte, nullptr);
    EXPECT_NE(links.registeredObjects, nullptr);
    EXPECT_NE(links.modeObject, nullptr);
}

// With none registered every question has its not-found answer; equal keys and the wildcard
// still relate.
TEST(AppStateLinks, WithoutTheFoldersAboveEachAnswerIsNotFound) {
    const AppStateLinks links = GetAppStateLinks();
    // An empty set of links replaces every part with null, whatever was registered at start-up.
    RestoreAppStateLinks({});
    EXPECT_FALSE(PairTable::HasKey(5, true, true));
    EXPECT_TRUE(PairTable::AreKeysRelated(5, 5));
    EXPECT_TRUE(PairTable::AreKeysRelated(kWildcard, 5));
    EXPECT_TRUE(PairTable::AreKeysRelated(5, kWildcard));
    // Two ordinary, unequal keys must fail, which shows that the three true answers above come
    // from equality and the wildcard.
    EXPECT_FALSE(PairTable::AreKeysRelated(5, 6));
    EXPECT_EQ(WalkWorldPool([](WorldEntity*, void*) { return true; }, nullptr), 0u);
    EXPECT_EQ(GetFamilyARecord(0), nullptr);
    // Not found is -1 here, unlike the walk count and the state byte, whose answer is 0.
    EXPECT_EQ(GetFamilyAKindFlag(nullptr), -1);
    EXPECT_EQ(ReadGlobalStateByte(), 0);
    uint64_t value = 9;
    void* data = &value;
    EXPECT_FALSE(FindRegisteredObject(1, &value, &data));
    EXPECT_FALSE(IsModeObjectPresent());
    RestoreAppStateLinks(links);
}

TEST(AppStateLinks, EachSetterKeepsItsPartAndSaysSo) {
    const AppStateLinks links = GetAppStateLinks();
    // Static, because the lambdas below must convert to plain function pointers and so cannot
    // capture locals.
    static int record;
    static int walks;
    // A static keeps its value if the test is repeated in one process, so the count is reset on
    // each run.
    walks = 0;
    EXPECT_TRUE(SetPairTableLinks({[](uint64_t key, bool, bool second) { return second && key == 7; },
                                   [](uint64_t, uint64_t) { return false; }}));
    EXPECT_TRUE(SetWorldPoolWalker([](WorldEntityVisit, void*, std::source_location) -> uint32_t {
        ++walks;
        return 2;
    }));
    EXPECT_TRUE(
        SetFamilyALinks({[](int32_t) -> void* { return &record; }, [](const WorldEntity*) { return 1; }}));
    EXPECT_TRUE(SetGlobalStateByteSource([]() -> uint8_t { return 3; }));
    EXPECT_TRUE(SetRegisteredObjectFinder([](uint64_t, uint64_t* value, void**) {
        *value = 4;
        return true;
    }));
    EXPECT_TRUE(SetModeObjectTest([] { return true; }));
    EXPECT_TRUE(PairTable::HasKey(7, false, true));
    EXPECT_FALSE(PairTable::AreKeysRelated(5, 5)) << "the table decides";
    EXPECT_EQ(WalkWorldPool([](WorldEntity*, void*) { return true; }, nullptr), 2u);
    EXPECT_EQ(walks, 1);
    EXPECT_EQ(GetFamilyARecord(2), &record);
    EXPECT_EQ(GetFamilyAKindFlag(nullptr), 1);
    EXPECT_EQ(ReadGlobalStateByte(), 3);
    uint64_t value = 0;
    void* data = nullptr;
    EXPECT_TRUE(FindRegisteredObject(1, &value, &data));
    EXPECT_EQ(value, 4u);
    EXPECT_TRUE(IsModeObjectPresent());

    // Putting the links back puts back every one of them.
    RestoreAppStateLinks(links);
    const AppStateLinks restored = GetAppStateLinks();
    EXPECT_EQ(restored.pairTable.hasKey, links.pairTable.hasKey);
    EXPECT_EQ(restored.pairTable.areRelated, links.pairTable.areRelated);
    EXPECT_EQ(restored.walker, links.walker);
    EXPECT_EQ(restored.familyA.record, links.familyA.record);
    EXPECT_EQ(restored.familyA.kindFlag, links.familyA.kindFlag);
    EXPECT_EQ(restored.globalStateByte, links.globalStateByte);
    EXPECT_EQ(restored.registeredObjects, links.registeredObjects);
    EXPECT_EQ(restored.modeObject, links.modeObject);
}

}  // namespace
