/*
 * Exercises how a response definition is found through the scopes, how its entries and details are
 * picked, how a kind record is chosen from a group, and how references follow when definitions
 * change or move. The tests file local records by address into the state that the scope, index and
 * item calls share, then compare results by pointer. Kind lookups by group and alias lookups run
 * after RebuildIndexes, while relation and entry lookups work straight from the filed kinds.
 * Random choices are checked against a second generator seeded with the same value, so reseeding
 * has to come before the first draw.
 */
#include "events/definition_scopes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"
#include "engine/data/named_table.h"
#include "engine/world/messages.h"
#include "events/tests/event_content_fixture.h"

namespace {

constexpr uint64_t kPrimary = 0x313a2d00e34a1384;
constexpr uint64_t kFallback = 0xcbd86c435e676874;
// Already among the added scopes when a test starts: the scope count is 1 before any permitted
// scope has been added.
constexpr uint64_t kFirstAdded = 0xa7174979576ebf52;
// Takes effect as a scope only after AllowScopes has listed it and AddScope has been called, in
// that order.
constexpr uint64_t kSecondAdded = 0x5c0b5c0b5c0b5c0b;
constexpr uint64_t kGroup = 0x6000;
constexpr uint64_t kMember = 0x6001;
constexpr uint64_t kOtherMember = 0x6002;

// The entries are kept by pointer, so the array must outlive the definition and entryCount must
// match it. With the defaults the definition has no entries of its own, which makes entry lookup
// turn to the registered items.
ResponseDefinition Definition(uint64_t identity, uint8_t entryCount = 0,
                              const DefinitionEntry* entries = nullptr) {
    ResponseDefinition made{};
    made.identity = identity;
    made.entryCount = entryCount;
    made.entries = entries;
    return made;
}

class DefinitionScopesTest : public EventContentFixture {
protected:
    // The registry is given the address of allowedList_, which in turn points into allowed_, so
    // both are members and not locals. The list is rebuilt after the move because the vector's
    // storage changes with it.
    void AllowScopes(std::vector<uint64_t> keys) {
        allowed_ = std::move(keys);
        allowedList_ = {static_cast<int32_t>(allowed_.size()), allowed_.data()};
        NameRegistry::RegisterInGroup(EventService::kAllowedScopeGroup, EventService::kAllowedScopeList,
                                      &allowedList_);
    }

    std::vector<uint64_t> allowed_;
    NameKeyList allowedList_{};
};

TEST_F(DefinitionScopesTest, ADefinitionIsFoundInScopeOrderAndNeedsItsTag) {
    AllowScopes({kSecondAdded});
    ScopeKeys::AddScope(kSecondAdded);
    // Three records share the identity 0x51, so the pointer that comes back tells which scope
    // answered.
    ResponseDefinition inFallback = Definition(0x51), inFirst = Definition(0x51), inSecond = Definition(0x51);
    ResponseDefinition current = Definition(0x52), second = Definition(0x53), untagged = Definition(0x54);
    FileDefinition(kFallback, &inFallback);
    FileDefinition(kSecondAdded, &inSecond);
    EXPECT_EQ(FindResponseDefinition(0x51), &inSecond);
    FileDefinition(kFirstAdded, &inFirst);
    EXPECT_EQ(FindResponseDefinition(0x51), &inFirst);  // the first added scope wins
    FileDefinition(kPrimary, &current);
    FileDefinition(kFallback, &second);
    EXPECT_EQ(FindResponseDefinition(0x52), &current);
    EXPECT_EQ(FindResponseDefinition(0x53), &second);
    // The lookup in added scopes does not reach the fallback scope, although the full lookup has
    // just found 0x53 there.
    EXPECT_EQ(ScopeKeys::FindInAddedScopes(0x53).record, nullptr);
    // A record filed under another tag is never read as a definition.
    FileDefinition(kPrimary, &untagged, 0x1234);
    // The plain lookup returns the record whatever its tag; the tag is checked one level up, in
    // FindResponseDefinition, which answers null.
    EXPECT_NE(ScopeKeys::FindDefinition(0x54).record, nullptr);
    EXPECT_EQ(FindResponseDefinition(0x54), nullptr);
    EXPECT_EQ(FindResponseDefinition(0x99), nullptr);
}

TEST_F(DefinitionScopesTest, ScopesAreAddedOnceWhenAllowedAndTheFixedOnesOnlyAnnounce) {
    ScopeKeys::AddScope(kSecondAdded);  // no allowed list yet
    EXPECT_EQ(Shared()->addedScopeCount, 1);
    AllowScopes({kSecondAdded});
    // Of these three calls one adds a scope: the repeat is a duplicate and 0x777 is not on the
    // allowed list, so the count goes from 1 to 2.
    ScopeKeys::AddScope(kSecondAdded);
    ScopeKeys::AddScope(kSecondAdded);
    ScopeKeys::AddScope(0x777);
    ASSERT_EQ(Shared()->addedScopeCount, 2);
    EXPECT_EQ(Shared()->addedScopes[1], kSecondAdded);

    EventQueue* queue = GetGlobalMessageQueue();
    // Emptied first so that the sizes below count just the messages sent by the removals.
    queue->Clear();
    // Removing either fixed scope queues a message but takes nothing out of the added list: two
    // messages, and the count is still 2.
    ScopeKeys::RemoveScope(kPrimary);
    ScopeKeys::RemoveScope(kFallback);
    EXPECT_EQ(queue->Size(), 2u);
    EXPECT_EQ(Shared()->addedScopeCount, 2);
    // Removing an added scope both announces it and closes the gap, so kSecondAdded moves from
    // index 1 to index 0.
    ScopeKeys::RemoveScope(kFirstAdded);
    EXPECT_EQ(queue->Size(), 3u);
    ASSERT_EQ(Shared()->addedScopeCount, 1);
    EXPECT_EQ(Shared()->addedScopes[0], kSecondAdded);
    // A scope that was never added is ignored without a message.
    ScopeKeys::RemoveScope(0x888);
    EXPECT_EQ(queue->Size(), 3u);
    queue->Clear();
}

TEST_F(DefinitionScopesTest, KeysAreRelatedThroughTheKindTable) {
    // In each row the member key comes first and its group key second; a group key of 0 means no
    // group.
    FileKinds({{"m", kMember, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"m2", kOtherMember, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"n", 0x6101, 0x6100, 0, 0, 0, nullptr, 0, 0}});
    struct Case {
        uint64_t a;
        uint64_t b;
        bool related;
    };
    // Keys are related when they are equal, when either is the wildcard, or when one is the group
    // of the other, in either order. The relation does not carry across a group: kMember and
    // kOtherMember each relate to kGroup but not to one another.
    for (const Case c :
         {Case{0, 0, true}, Case{0x42, 0x42, true}, Case{kWildcardKey, 0x42, true},
          Case{0x42, kWildcardKey, true}, Case{kMember, kGroup, true}, Case{kGroup, kMember, true},
          Case{kOtherMember, kGroup, true}, Case{kMember, kOtherMember, false}, Case{kGroup, 0x42, false},
          Case{0x42, 0x43, false}, Case{0x6101, kGroup, false}, Case{0x6101, 0x6100, true}})
        EXPECT_EQ(AreKeysRelated(c.a, c.b), c.related) << std::hex << c.a << " " << c.b;
}

// Both definitions have a contributed entry in the registered table, filed under their identities.
// 0x71 has an entry of its own and must use that, while 0x72 has none and gets the contributed
// one.
TEST_F(DefinitionScopesTest, OwnEntriesAreNeverTakenFromRegisteredItems) {
    FileKinds({{"m", kMember, kGroup, 0, 0, 0, nullptr, 0, 0}});
    const DefinitionDetail details[2] = {{0xd1, 0, 0, nullptr}, {0xd2, 0, 0, nullptr}};
    // Keyed by the group, so a search for kMember matches through the kind table and not by
    // equality.
    DefinitionEntry own[1] = {{kGroup, 0, 0, 2, details}};
    DefinitionEntry contributed{kMember, 0, 0, 1, details};
    ResponseDefinition withEntries = Definition(0x71, 1, own);
    ResponseDefinition withoutEntries = Definition(0x72);
    FileDefinition(kPrimary, &withEntries);
    FileDefinition(kPrimary, &withoutEntries);
    // The table works in these caller-owned arrays, with room for 4 entries, so they must stay
    // alive for as long as the item is registered.
    uint8_t used[4];
    uint64_t keys[4];
    void* entries[4];
    NamedTable table;
    NamedTable::Init(&table, 4, used, keys, entries);
    NamedTable::Insert(&table, 0x71, &contributed);
    NamedTable::Insert(&table, 0x72, &contributed);
    RegisteredItems::Add({kMember, 0, &table, nullptr, nullptr});

    EXPECT_EQ(FindDefinitionEntry(&withEntries, kMember), &own[0]);
    EXPECT_EQ(FindDefinitionEntry(&withEntries, 0x42), nullptr);
    EXPECT_EQ(FindDefinitionEntry(&withoutEntries, kMember), &contributed);
    EXPECT_EQ(FindDefinitionEntry(&withoutEntries, 0x42), nullptr);

    // A reference finds its detail by the name key among the related entries.
    DefinitionRef ref{};
    ref.responseKey = 0x71;
    ref.settingsKey = kMember;
    ref.nameKey = 0xd2;
    // A changed key of 0 resolves the reference regardless of its settings key. Among the details
    // of own[0], the name key 0xd2 matches the second, giving index 1.
    ResolveDefinitionRef(&ref, 0);
    EXPECT_EQ(ref.definition, &withEntries);
    EXPECT_EQ(ref.detail, &details[1]);
    EXPECT_EQ(ref.detailIndex, 1);
    ResolveDefinitionRef(&ref, 0x42);  // an unrelated change leaves it as it is
    EXPECT_EQ(ref.detail, &details[1]);
    ref.nameKey = 0xd9;
    // kGroup is related to the reference's settings key kMember, so this change does resolve
    // again. No detail is named 0xd9, and the failure clears the definition too, not just the
    // detail.
    ResolveDefinitionRef(&ref, kGroup);
    EXPECT_EQ(ref.definition, nullptr);

    // Binding picks the detail by detailIndex, where resolving goes by name key: index 0 gives
    // details[0] here, and index 1 gives details[1] below.
    DefinitionRef bound{};
    bound.responseKey = 0x72;
    bound.settingsKey = kMember;
    BindDefinitionRef(&bound);
    EXPECT_EQ(bound.entry, &contributed);
    EXPECT_EQ(bound.detail, &details[0]);
    DefinitionRef second{};
    second.responseKey = 0x71;
    second.settingsKey = kMember;
    second.detailIndex = 1;
    BindDefinitionRef(&second);
    EXPECT_EQ(second.entry, &own[0]);
    EXPECT_EQ(second.detail, &details[1]);
    // The wildcard relates to every entry: the contributed one has a sole detail, the own two.
    uint64_t single = 1;
    const DefinitionDetail* detail = nullptr;
    FindSingleDetail(&single, 0x72, nullptr, &detail);
    EXPECT_EQ(single, 0xd1u);
    EXPECT_EQ(detail, &details[0]);
    // detail still holds the result of the previous call, so the null expected below shows that an
    // ambiguous match overwrites it.
    FindSingleDetail(&single, 0x71, nullptr, &detail);
    EXPECT_EQ(single, 0u);
    EXPECT_EQ(detail, nullptr);
    // The item is matched by its values, since this is a fresh copy and not the object that was
    // added.
    RegisteredItems::Remove({kMember, 0, &table, nullptr, nullptr});
    EXPECT_EQ(Shared()->registeredItemCount, 0);
}

TEST_F(DefinitionScopesTest, AGroupsKindRecordsAreChosenAtRandomThenInTurn) {
    FileKinds({{"a", 0x61, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"x", 0x70, 0x7000, 1, 0, 0, nullptr, 0, 0},
               {"b", 0x62, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"c", 0x63, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"y", 0x71, 0, 0, 0, 0, nullptr, 0, 0}});  // no group
    RebuildIndexes();
    // The groups are kGroup and 0x7000; the row with group 0 makes none.
    ASSERT_EQ(GetChoiceCycleTable()->count, 2u);
    const uint64_t members[3] = {0x61, 0x62, 0x63};
    Random expected;
    for (int round = 0; round < 2; ++round) {
        ReseedChoiceGenerator();
        // Mirrors the reseeded choice generator, so its first value modulo the 3 members predicts
        // the starting record.
        Random::Seed(&expected, 0);
        const uint32_t first = Random::Next(&expected) % 3;
        // Four steps over three members show the wrap: a start at index 2 gives 0x63, 0x61, 0x62,
        // 0x63. The row of another group lying between 0x61 and 0x62 does not disturb the turn.
        for (uint32_t step = 0; step < 4; ++step)
            EXPECT_EQ(ChooseKindRecord(kGroup)->memberKey, members[(first + step) % 3]) << "round " << round;
        EventService::ResetLevelState();  // a new level chooses at random again
    }
    EXPECT_EQ(ChooseKindRecord(0x70)->memberKey, 0x70u);  // a member key: its own record
    EXPECT_EQ(ChooseKindRecord(0x99), nullptr);
    EXPECT_EQ(ChooseKindRecord(0), nullptr) << "no group is not a group";
    // Classification gives 0 for a key that no record holds; the two known members fall into
    // different classes.
    EXPECT_EQ(KindIndex::Classify(0x61), 1);
    EXPECT_EQ(KindIndex::Classify(0x70), 2);
    EXPECT_EQ(KindIndex::Classify(0x99), 0);
}

TEST_F(DefinitionScopesTest, AdvancingTheChoiceSpendsOneDrawOnlyOnceTheKindIndexIsReady) {
    FileKinds({{"a", 0x61, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"b", 0x62, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"c", 0x63, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"d", 0x64, kGroup, 0, 0, 0, nullptr, 0, 0},
               {"e", 0x65, kGroup, 0, 0, 0, nullptr, 0, 0}});
    RebuildIndexes();
    const uint64_t members[5] = {0x61, 0x62, 0x63, 0x64, 0x65};
    Random expected;
    Random::Seed(&expected, 0);
    const uint32_t firstDraw = Random::Next(&expected) % 5;
    const uint32_t secondDraw = Random::Next(&expected) % 5;
    ASSERT_NE(firstDraw, secondDraw);  // else the test could not tell a skipped draw

    ReseedChoiceGenerator();
    const FamilyB::KindRecord* chosen = AdvanceChoice(kGroup, 0, 0);
    ASSERT_NE(chosen, nullptr);
    // AdvanceChoice discards one draw and then chooses, so the record follows the second draw. The
    // next choice takes the following member without drawing, wrapping from index 4 to 0.
    EXPECT_EQ(chosen->memberKey, members[secondDraw]);
    EXPECT_EQ(ChooseKindRecord(kGroup)->memberKey, members[(secondDraw + 1) % 5]);  // then in turn
    EXPECT_EQ(AdvanceChoice(0x99, 0, 0), nullptr);

    // The group is already in its in-turn phase, so the level state must be reset before a draw
    // can decide the choice again; reseeding then restarts the sequence.
    EventService::ResetLevelState();
    ReseedChoiceGenerator();
    const uint8_t setUp = Shared()->setUp;
    // With the set-up flag down, AdvanceChoice returns null before touching the generator. The
    // choice after the flag is restored therefore lands on firstDraw; a spent draw would have
    // moved it to secondDraw.
    Shared()->setUp = 0;
    EXPECT_EQ(AdvanceChoice(kGroup, 0, 0), nullptr);
    Shared()->setUp = setUp;
    EXPECT_EQ(ChooseKindRecord(kGroup)->memberKey, members[firstDraw]);  // nothing was drawn
}

TEST_F(DefinitionScopesTest, AliasesOfTheCurrentScopeAreIndexedOnceByKind) {
    // Two aliases share the key 0xa1, and the earlier one in the list is kept. The third is filed
    // under a different record kind and is left out of the index.
    AliasRecord first{0xa1, "first", 0}, again{0xa1, "again", 0}, wrongKind{0xa2, "wrong", 0};
    const RegistryEntry records[3] = {
        {&first, kAliasRecordKind}, {&again, kAliasRecordKind}, {&wrongKind, 0x1}};
    RegistryEntryList list{3, records};
    NameRegistry::RegisterInGroup(kPrimary, kAliasGroupKey, &list);
    RebuildIndexes();
    const PooledHashMap* aliases = &Shared()->aliasIndex;
    const PooledHashNode* found = PooledHashMap::Find(aliases, 0xa1);
    // A failed search returns the map's sentinel node, not null, so that is what has to be
    // compared before the value is read.
    ASSERT_NE(found, aliases->sentinel);
    EXPECT_EQ(static_cast<const PooledWordNode*>(found)->value, reinterpret_cast<uint64_t>(&first));
    EXPECT_EQ(PooledHashMap::Find(aliases, 0xa2), aliases->sentinel);
}

TEST_F(DefinitionScopesTest, PerformersReResolveTheirReferencesWhenTheDefinitionsChange) {
    FileKinds({{"m", kMember, kGroup, 0, 0, 0, nullptr, 0, 0}});
    const DefinitionDetail details[2] = {{0xd1, 0, 0, nullptr}, {0xd2, 0, 0, nullptr}};
    DefinitionEntry contributed{kMember, 0, 0, 2, details};
    ResponseDefinition definition = Definition(0x72);
    FileDefinition(kPrimary, &definition);
    DefinitionRef ref{};
    ref.responseKey = 0x72;
    ref.settingsKey = kMember;
    ref.nameKey = 0xd2;
    // No entry for kMember exists yet, as the definition has none and no item is registered.
    FamilyBPerformer* performer = SpawnPerformer(ref);
    ASSERT_NE(performer, nullptr);

    uint8_t used[2];
    uint64_t keys[2];
    void* entries[2];
    NamedTable table;
    NamedTable::Init(&table, 2, used, keys, entries);
    NamedTable::Insert(&table, 0x72, &contributed);
    // Adding the item is enough to make the performer resolve again; no rebuild is needed. Its
    // name key 0xd2 leads to details[1].
    RegisteredItems::Add({kMember, 0, &table, nullptr, nullptr});
    EXPECT_EQ(performer->definitionRef.definition, &definition);
    EXPECT_EQ(performer->definitionRef.detail, &details[1]);
    EXPECT_EQ(performer->definitionRef.detailIndex, 1);

    RegisteredItems::Remove({kMember, 0, &table, nullptr, nullptr});
    EXPECT_EQ(performer->definitionRef.definition, nullptr);  // nothing contributes the entry now

    // A rebuild finds each performer's kind record again.
    EXPECT_EQ(performer->settings, nullptr);
    RebuildIndexes();
    ASSERT_NE(performer->settings, nullptr);
    EXPECT_EQ(performer->settings->memberKey, kMember);
}

TEST_F(DefinitionScopesTest, ARelocationShiftsThePointersOfItemsAndPerformersInsideTheBlock) {
    alignas(16) unsigned char block[256];
    alignas(16) unsigned char outside[16];
    unsigned char* inside = block + 32;
    const intptr_t delta = 4096;
    // The block is a half-open range: a pointer equal to its end must stay, while one to its first
    // byte moves.
    unsigned char* end = block + sizeof(block);  // the end is outside the block
    RegisteredItems::Add({0x1, 0, inside, end, outside});
    FamilyBPerformer* performer = SpawnPerformer();
    ASSERT_NE(performer, nullptr);
    // These are bare addresses with no records behind them, chosen to lie at different offsets in
    // the block. They may be compared but not followed.
    performer->definitionRef.definition = reinterpret_cast<const ResponseDefinition*>(block);
    performer->definitionRef.entry = reinterpret_cast<const DefinitionEntry*>(block + 64);
    performer->definitionRef.detail = reinterpret_cast<const DefinitionDetail*>(block + 96);
    performer->settings = reinterpret_cast<const FamilyB::KindRecord*>(block + 128);

    // Adds delta to the pointers that lie inside the block: inside, at block + 32, becomes block +
    // 4128. No bytes are copied.
    RelocateDefinitionPointers(delta, block, block + sizeof(block));
    // Compared as integers, because the shifted addresses do not point at any object.
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const RegisteredItem& item = Shared()->registeredItems[0];
    EXPECT_EQ(at(item.first), at(inside) + delta);
    EXPECT_EQ(item.second, end);
    EXPECT_EQ(item.third, outside);
    EXPECT_EQ(at(performer->definitionRef.definition), at(block) + delta);
    EXPECT_EQ(at(performer->definitionRef.entry), at(block + 64) + delta);
    EXPECT_EQ(at(performer->definitionRef.detail), at(block + 96) + delta);
    EXPECT_EQ(at(performer->settings), at(block + 128) + delta);
    // Put back before the pointers are read again.
    performer->definitionRef = {};
    performer->settings = nullptr;
    // The stored pointer has been shifted, so the item is removed by its new address and not by
    // the one it was added with.
    RegisteredItems::Remove({0x1, 0, reinterpret_cast<void*>(at(inside) + delta), nullptr, nullptr});
}

TEST_F(DefinitionScopesTest, ARebuildForgetsAliasesAndGroupsTheRegistryNoLongerHolds) {
    AliasRecord alias{0xa1, "first", 0};
    const RegistryEntry records[1] = {{&alias, kAliasRecordKind}};
    RegistryEntryList list{1, records};
    NameRegistry::RegisterInGroup(kPrimary, kAliasGroupKey, &list);
    RebuildIndexes();
    const PooledHashMap* aliases = &Shared()->aliasIndex;
    ASSERT_NE(PooledHashMap::Find(aliases, 0xa1), aliases->sentinel);
    // The registry holds the list by address, so emptying it here is seen by the next rebuild.
    list.count = 0;
    RebuildIndexes();
    EXPECT_EQ(PooledHashMap::Find(aliases, 0xa1), aliases->sentinel);

    // The cycle table keeps at most 64 groups.
    std::vector<FamilyB::KindRecord> kinds;
    // Makes 65 groups of one member each, one more than the table's capacity, with member keys
    // from 0x9001 to 0x9041. The surplus group is dropped and the count stays at 64.
    for (uint64_t g = 1; g <= ChoiceCycleTable::kCapacity + 1; ++g)
        kinds.push_back({"k", 0x9000 + g, 0x8000 + g, 0, 0, 0, nullptr, 0, 0});
    FileKinds(kinds);
    RebuildIndexes();
    EXPECT_EQ(GetChoiceCycleTable()->count, static_cast<uint32_t>(ChoiceCycleTable::kCapacity));
    EXPECT_EQ(KindIndex::Classify(0x9001), 1);
    // Lowering the flag alone makes the same key classify as 0, with the indexes left as built; it
    // is raised again for what follows.
    Shared()->setUp = 0;
    EXPECT_EQ(KindIndex::Classify(0x9001), 0) << "not set up";
    Shared()->setUp = 1;

    uint64_t single = 1;
    // Starts from 1 so that the 0 written for an unknown definition can be seen. The detail output
    // may be null when just the key is wanted.
    FindSingleDetail(&single, 0x9999, nullptr, nullptr);
    EXPECT_EQ(single, 0u) << "no definition";
}

}  // namespace
