/*
 * Exercises the keyed lookup structures of the event code and the global state they share. Objects
 * and response tables go in by raising an index's callback key with a RegistryFeedCall and are
 * read back with Find and Statistics, while stamps, occupancy bits and kinds are set up directly
 * or through the fixture. The indexes hold addresses rather than copies, so the objects a test
 * feeds in must stay where they are while it looks them up. Lookups that depend on the content set
 * follow the shared alternateContentSet flag at the time of the call.
 */
#include "events/keyed_registries.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/named_table.h"
#include "engine/world/messages.h"
#include "entities/appstate/app_state_links.h"
#include "events/response_rules.h"
#include "events/tests/event_content_fixture.h"

namespace {

class KeyedRegistriesTest : public EventContentFixture {
protected:
    // The call is a by-value parameter passed on by address, so it lives just as long as the
    // raise; a callback can use it during the call but must not keep the pointer.
    static void Feed(uint64_t callbackKey, RegistryFeedCall call) {
        NamedCallback::Raise(callbackKey, &call);
    }
    static void AddObject(void* object) {
        Feed(ObjectIndex::kCallbackKey, {RegistryFeedCall::kAdd, object, nullptr, nullptr, nullptr, nullptr});
    }
    static void AddTable(void* table) {
        Feed(ResponseTableIndex::kCallbackKey,
             {RegistryFeedCall::kAdd, table, nullptr, nullptr, nullptr, nullptr});
    }
};

TEST_F(KeyedRegistriesTest, TheObjectIndexIsBuiltInTheRegionAndRefusesWhatItCannotKeep) {
    // Going from 640 to 641 nodes takes the buckets from 640 to 656, so the single extra node
    // costs 21 * 8 = 168 bytes.
    EXPECT_EQ(ObjectIndex::MemoryEstimate(), 25827u);
    // Buckets are rounded up to a multiple of 16: 641 nodes need 656 buckets.
    EXPECT_EQ(ObjectIndex::MemoryEstimate(641) - ObjectIndex::MemoryEstimate(640), (1 + 16 + 4) * 8u);
    ASSERT_TRUE(ObjectIndex::IsReady());
    EXPECT_EQ(ObjectIndex::Map()->capacity, 640u);
    EXPECT_EQ(ObjectIndex::Map()->bucketCount % 16, 0u);

    int engineObject = 0;
    // An object whose last field is null is refused. It counts as the first rejection, which is
    // why the count further down is 2 and not 1.
    IndexedObject missing{7, 0, nullptr};
    AddObject(&missing);
    EXPECT_EQ(ObjectIndex::Find(7), nullptr);
    EXPECT_EQ(ObjectIndex::Statistics().rejected, 1);

    // One object more than the capacity of 640, with keys 1000 to 1640. The vector gets its full
    // size at once because the index keeps the elements' addresses, and growing it later would
    // move them.
    std::vector<IndexedObject> objects(641);
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i] = {1000 + i, 0, &engineObject};
        AddObject(&objects[i]);
    }
    EXPECT_EQ(ObjectIndex::Find(1000), &objects[0]);
    EXPECT_EQ(ObjectIndex::Find(1639), &objects[639]);
    EXPECT_EQ(ObjectIndex::Find(1640), nullptr);  // the 641st is refused and counted
    EXPECT_EQ(ObjectIndex::Statistics().rejected, 2);
    EXPECT_EQ(ObjectIndex::Statistics().peak, 640);
    // Adding an object also files its last field under both engine groups, by the object's key.
    EXPECT_EQ(NameRegistry::GetGroup(ObjectIndex::kEngineGroupA, 1000, 0), &engineObject);
    EXPECT_EQ(NameRegistry::GetGroup(ObjectIndex::kEngineGroupB, 1000, 0), &engineObject);

    // The size is taken just before the removal, so the check below counts only the message that
    // the removal posts.
    const size_t queued = GetGlobalMessageQueue()->Size();
    const uint64_t key = 1000;
    // A removal names its object by a pointer to the key and leaves the object pointer null. It
    // takes the entry out of the index and out of both engine groups, so 640 entries become 639.
    Feed(ObjectIndex::kCallbackKey, {RegistryFeedCall::kRemove, nullptr, &key, nullptr, nullptr, nullptr});
    EXPECT_EQ(ObjectIndex::Find(1000), nullptr);
    EXPECT_EQ(NameRegistry::GetGroup(ObjectIndex::kEngineGroupA, 1000, 0), nullptr);
    EXPECT_EQ(NameRegistry::GetGroup(ObjectIndex::kEngineGroupB, 1000, 0), nullptr);
    EXPECT_EQ(ObjectIndex::Statistics().current, 639);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), queued + 1);
    GetGlobalMessageQueue()->Clear();

    // A move of the objects' memory moves the values that lay inside it.
    std::vector<IndexedObject> moved(objects.begin(), objects.end());
    // The call carries the new start, then the old start and the old end, one past the last
    // object. Key 1001 lay one element into the old range, so it must now be found one element
    // into the new one.
    Feed(ObjectIndex::kCallbackKey, {RegistryFeedCall::kRelocate, nullptr, nullptr, moved.data(),
                                     objects.data(), objects.data() + objects.size()});
    EXPECT_EQ(ObjectIndex::Find(1001), &moved[1]);

    // Shutting down takes the callback away as well: a raise of the key then reports 0.
    EventService::ShutDown();
    EXPECT_EQ(NamedCallback::Raise(ObjectIndex::kCallbackKey), 0);
}

// Covers the step from one entry to none, where the count must come down to exactly 0.
TEST_F(KeyedRegistriesTest, TheLastRemovedObjectLeavesTheIndexEmpty) {
    int engineObject = 0;
    IndexedObject only{1000, 0, &engineObject};
    AddObject(&only);
    ASSERT_EQ(ObjectIndex::Statistics().current, 1);
    const uint64_t key = 1000;
    Feed(ObjectIndex::kCallbackKey, {RegistryFeedCall::kRemove, nullptr, &key, nullptr, nullptr, nullptr});
    EXPECT_EQ(ObjectIndex::Statistics().current, 0);
    GetGlobalMessageQueue()->Clear();
}

TEST_F(KeyedRegistriesTest, WithoutItsRegionNoIndexIsBuilt) {
    EventService::ResetForTests();
    // The size is set between the reset and the new set-up, since the indexes are built during
    // set-up. With no room both stay unbuilt, no callback answers to the key, and Find returns
    // null instead of failing.
    SetMemoryRegionSize(kRegion, 0);
    EventService::SetUp();
    EXPECT_FALSE(ObjectIndex::IsReady());
    EXPECT_FALSE(ResponseTableIndex::IsReady());
    EXPECT_EQ(NamedCallback::Raise(ObjectIndex::kCallbackKey), 0);
    EXPECT_EQ(ObjectIndex::Find(1), nullptr);
}

// Criterion i belongs to candidate i: the value 0xc1 must hold 1 for candidate 0xa1 and 2 for
// candidate 0xa2.
TEST_F(KeyedRegistriesTest, ResponseTablesAreChosenFromByTheirCriteria) {
    const ResponseCriterion wantsOne{0xc1, 1};
    const ResponseCriterion wantsTwo{0xc1, 2};
    const ResponseCandidate candidates[2] = {{0xa1, 0}, {0xa2, 0}};
    const void* criteria[2] = {&wantsOne, &wantsTwo};
    ResponseChoiceTable table{0x77, 2, candidates, criteria};
    // A table with a count of zero is rejected even though its arrays are filled.
    ResponseChoiceTable empty{0x78, 0, candidates, criteria};
    AddTable(&table);
    AddTable(&empty);
    EXPECT_EQ(ResponseTableIndex::Statistics().rejected, 1);
    // Table 0x77 already takes one of the 16 places, so the copies 0x100 to 0x10e fill the other
    // 15 and 0x10f finds no room.
    std::vector<ResponseChoiceTable> more(16, table);
    for (size_t i = 0; i < more.size(); ++i) {
        more[i].key = 0x100 + i;
        AddTable(&more[i]);
    }
    EXPECT_EQ(ResponseTableIndex::Find(0x100 + 14), &more[14]);
    EXPECT_EQ(ResponseTableIndex::Find(0x100 + 15), nullptr);  // beyond 16, ignored

    KeyedValue storage[1] = {{0xc1, TypedValue::MakeKey(2)}};
    LockedKeyVector values;
    values.vector = {storage, 1, 1};
    struct Case {
        uint64_t tableKey;
        uint64_t want;  // what the value 0xc1 holds
        uint64_t chosen;
    };
    // Key 0x55 names no table and comes back unchanged, with no table reported. Table 0x77 gives
    // 0xa2 for the value 2 and 0xa1 for 1, and for 3, which meets neither criterion, it gives 0
    // while still reporting the table.
    for (const Case c : {Case{0x55, 2, 0x55}, Case{0x77, 2, 0xa2}, Case{0x77, 1, 0xa1}, Case{0x77, 3, 0}}) {
        storage[0].value = TypedValue::MakeKey(c.want);
        // No case expects 1, so a result that was never written fails the check.
        uint64_t out = 1;
        const ResponseChoiceTable* found = nullptr;
        ResponseTableIndex::ChooseFromTableLocked(&out, 0, 0x9999, c.tableKey, &values, &found);
        EXPECT_EQ(out, c.chosen) << std::hex << c.tableKey << " " << c.want;
        EXPECT_EQ(found != nullptr, c.tableKey == 0x77);
    }
    // Detaches the stack array, so that values does not refer to storage it does not own when it
    // is destroyed.
    values.vector = {};
}

TEST_F(KeyedRegistriesTest, ARegisteredItemRelatedToTheGroupSuppliesItsTable) {
    const ResponseCandidate candidates[1] = {{0xb1, 0}};
    ResponseChoiceTable own{0x77, 1, candidates, nullptr};
    uint8_t used[4];
    uint64_t keys[4];
    void* entries[4];
    NamedTable held;
    NamedTable::Init(&held, 4, used, keys, entries);
    NamedTable::Insert(&held, 0x77, &own);
    // The item refers to the held table by address. Nothing here adds 0x77 to the index itself, so
    // a hit can come only through the item: by its own key 0x6001 or by the wildcard, but not by
    // 0x6002.
    RegisteredItems::Add({0x6001, 0, nullptr, nullptr, &held});
    EXPECT_EQ(ResponseTableIndex::FindForGroup(0x6001, 0x77), &own);
    EXPECT_EQ(ResponseTableIndex::FindForGroup(kWildcardKey, 0x77), &own);
    EXPECT_EQ(ResponseTableIndex::FindForGroup(0x6002, 0x77), nullptr);
}

TEST_F(KeyedRegistriesTest, PruningAGroupKeepsItsMostRecentDistinctStamps) {
    constexpr int64_t kSecond = int64_t{1} << 32;
    struct Case {
        std::vector<uint64_t> keys;
        std::vector<int64_t> stamps;  // -1: not in the index
        std::vector<uint64_t> kept;
    };
    // How many moments stay depends on the number of entries in the group, absent ones included:
    // two for five or four entries, one for three, none for two. In the second case keys 1 and 2
    // are one moment, so key 1 stands for it and key 3 is the second moment kept.
    const Case cases[] = {
        // Five entries, three present: the latest and the latest clearly older one stay.
        {{1, 2, 3, 4, 5}, {10 * kSecond, -1, 30 * kSecond, -1, 20 * kSecond}, {3, 5}},
        // Two within the tolerance of the latest count as one moment.
        {{1, 2, 3, 4}, {30 * kSecond + 1, 30 * kSecond, 10 * kSecond, -1}, {1, 3}},
        {{1, 2, 3}, {10 * kSecond, 30 * kSecond, 20 * kSecond}, {2}},
        {{1, 2}, {10 * kSecond, 30 * kSecond}, {}},
    };
    for (const Case& c : cases) {
        // The cases reuse the same keys, so stamps left by the case before would show up as kept.
        StampIndex::Clear();
        std::vector<StampGroup::Entry> entries;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            entries.push_back({0, c.keys[i]});
            if (c.stamps[i] >= 0) StampIndex::Set(c.keys[i], c.stamps[i]);
        }
        const StampGroup group{static_cast<int32_t>(entries.size()), entries.data()};
        StampIndex::PruneGroup(nullptr, &group);
        std::vector<uint64_t> kept;
        int64_t stamp = 0;
        // Survivors are gathered in the order of the case's keys, not by age, so the expected
        // lists follow that order too.
        for (uint64_t key : c.keys)
            if (StampIndex::Get(key, &stamp)) kept.push_back(key);
        EXPECT_EQ(kept, c.kept) << c.keys.size() << " entries";
    }
    // Level event 4 leaves the stamps alone and 5 clears them; both return true, so the result
    // does not tell whether anything was cleared.
    StampIndex::Set(9, 1);
    EXPECT_TRUE(StampIndex::OnLevelEvent(4));
    int64_t stamp = 0;
    EXPECT_TRUE(StampIndex::Get(9, &stamp));
    EXPECT_TRUE(StampIndex::OnLevelEvent(5));
    EXPECT_FALSE(StampIndex::Get(9, &stamp));
}

TEST_F(KeyedRegistriesTest, OccupancyEdges) {
    // Slots below 4992 lie in 64-bit words and 4992 to 4999 in the eight bits of the tail, so 4995
    // is tail bit 3. For -1 no bit is set, and the search must answer -1.
    for (const int32_t slot : {-1, 0, 63, 64, 4991, 4992, 4995, 4999}) {
        OccupancyBits bits{};
        if (slot >= 64 * OccupancyBits::kWords)
            bits.tail = static_cast<uint8_t>(1u << (slot - 4992));
        else if (slot >= 0)
            bits.words[slot / 64] = 1ull << (slot % 64);
        EXPECT_EQ(FirstSetBit(bits), slot);
    }
    // With bits in both places the lowest slot wins: 77 * 64 + 5 = 4933 comes before 4992, the
    // first tail slot.
    OccupancyBits both{};
    both.words[77] = 1ull << 5;
    both.tail = 1;
    EXPECT_EQ(FirstSetBit(both), 77 * 64 + 5);
}

TEST_F(KeyedRegistriesTest, TheKindTableAndContentKeysFollowTheContentSet) {
    FileKinds({{"base", 0x11, 0x10, 0, 0, 1.0f, nullptr}});
    FileKinds({{"alternate", 0x21, 0x20, 0, 0, 2.0f, nullptr}, {"second", 0x22, 0x20, 0, 0, 2.0f, nullptr}},
              true);
    struct Case {
        uint8_t flag;
        int32_t count;
        uint64_t scope;
        uint64_t pack;
        uint64_t firstSide;
    };
    // The last case repeats the first, to show that the answers follow the flag back and that
    // nothing stays behind from the alternate set.
    for (const Case c : {Case{0, 1, 0x313a2d00e34a1384, 0x52d2a521a7023319, 0x5ae79fb60f945824},
                         Case{1, 2, 0x147cd441b400d0d5, 0x19a3be5e708696fe, 0x340347360ff15989},
                         Case{0, 1, 0x313a2d00e34a1384, 0x52d2a521a7023319, 0x5ae79fb60f945824}}) {
        Shared()->alternateContentSet = c.flag;
        EXPECT_EQ(KindTable::Get().count, c.count);
        // The two switches choose what the key is compared with: the first the member keys, the
        // second the group keys.
        EXPECT_EQ(KindTable::Lists(c.flag != 0 ? 0x20 : 0x10, false, true), true);
        EXPECT_EQ(KindTable::Lists(0x21, true, false), c.flag != 0);
        uint64_t key = 0;
        ContentSet::CurrentKey(&key);
        EXPECT_EQ(key, c.scope);
        ContentSet::CurrentPackKey(&key);
        EXPECT_EQ(key, c.pack);
        ContentSet::SideKey(&key, ContentSet::kFirstSide);
        EXPECT_EQ(key, c.firstSide);
        // The second side's key is the same in both sets, while the first side's changes with the
        // flag and equals it in the alternate set.
        ContentSet::SideKey(&key, ContentSet::kSecondSide);
        EXPECT_EQ(key, 0x340347360ff15989u);
    }
}

TEST_F(KeyedRegistriesTest, TheKindIndexFindsRecordsByMemberAndByDefinition) {
    const int definition = 0;
    FileKinds({{"a", 0x11, 0x10, 0, 0, 1.5f, nullptr}, {"b", 0x12, 0x10, 1, 0, 2.5f, &definition}});
    RebuildKindIndex();
    EXPECT_EQ(KindIndex::Find(0x12), &kinds_[0][1]);
    EXPECT_EQ(KindIndex::Find(0x13), nullptr);
    uint64_t key = 0;
    float value = 0;
    // A definition is matched by its address, so what the int holds plays no part. The record's
    // member key and its value are handed back as well.
    EXPECT_EQ(KindIndex::FindByDefinition(&key, &definition, &value), &kinds_[0][1]);
    EXPECT_EQ(key, 0x12u);
    EXPECT_EQ(value, 2.5f);
    // No record has this address as its definition. A miss sets the key to 0, and the value may be
    // left out by passing null.
    EXPECT_EQ(KindIndex::FindByDefinition(&key, &value, nullptr), nullptr);
    EXPECT_EQ(key, 0u);
}

// Service 0's pair table is the kind table: a pair's first key is a member, its second the group.
TEST_F(KeyedRegistriesTest, ServiceZerosPairTableIsTheKindTable) {
    FileKinds({{"base", 0x11, 0x10, 0, 0, 1.0f, nullptr}});
    EXPECT_TRUE(PairTable::HasKey(0x10, false, true));
    EXPECT_FALSE(PairTable::HasKey(0x10, true, false));
    EXPECT_TRUE(PairTable::HasKey(0x11, true, false));
    EXPECT_FALSE(PairTable::HasKey(0x11, false, true));
    // Here the group comes first and the member second. Key 0x12 is in no record, so it is related
    // to nothing.
    EXPECT_TRUE(PairTable::AreKeysRelated(0x10, 0x11));
    EXPECT_FALSE(PairTable::AreKeysRelated(0x10, 0x12));
}

}  // namespace
