/*
 * Checks how the world entity manager lends, counts and takes back its pooled records, above all
 * its shared entries. An entry starts with one hold from AcquireSlotRef, gains another with
 * AcquireSharedEntry and goes back to the pool when ReleaseSharedEntry drops the last one. Key,
 * tag and count live in manager arrays beside the pool and are found by the entry's pool index.
 * Tests compare inUse with absolute numbers, so they rely on starting with an unused pool. Further
 * tests cover entries built in the caller's own storage, interaction requests that hold entries,
 * and small lists of fixed capacity.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/interaction/interaction_request.h"
#include "engine/interaction/result_set.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "knowledge/entries/actor_knowledge.h"
#include "world/shared_entries.h"
#include "world/tests/population_fixture.h"

namespace {

class SharedEntriesTest : public PopulationFixture {
protected:
    // The entry's index in the pool is also its index in sharedEntryKeys, sharedEntryTags and
    // sharedEntryCounts, which is how the tests reach an entry's bookkeeping.
    uint32_t IndexOf(const SharedWorldEntry* entry) const {
        return SlotPool::IndexOf(&manager_->sharedEntryPool, entry);
    }
};

TEST_F(SharedEntriesTest, LastReleaseFreesTheEntryAndClearsItsKey) {
    Character owner;
    const EntityHandle key = owner.GetHandle();
    // AcquireSlotRef already counts as the first hold, so the two acquisitions below bring the
    // count to 3 and three releases are needed to free the slot.
    SharedWorldEntry* entry = WorldEntityManager::AcquireSlotRef(manager_, key, 7);
    const uint32_t index = IndexOf(entry);
    EXPECT_EQ(manager_->sharedEntryKeys[index], key);
    EXPECT_EQ(manager_->sharedEntryTags[index], 7);
    WorldEntityManager::AcquireSharedEntry(manager_, entry, key);
    WorldEntityManager::AcquireSharedEntry(manager_, entry, key);
    EXPECT_EQ(manager_->sharedEntryCounts[index], 3);

    WorldEntityManager::ReleaseSharedEntry(manager_, entry);
    WorldEntityManager::ReleaseSharedEntry(manager_, entry);
    EXPECT_EQ(manager_->sharedEntryCounts[index], 1);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 1u);
    WorldEntityManager::ReleaseSharedEntry(manager_, entry);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 0u);
    // The index was taken while the entry was held. The key array belongs to the manager, so the
    // slot can still be inspected after the entry has gone back.
    EXPECT_EQ(manager_->sharedEntryKeys[index], EntityHandle{});

    SharedWorldEntry* again = WorldEntityManager::AcquireSlotRef(manager_, key, 0);
    EXPECT_EQ(IndexOf(again), index);
    WorldEntityManager::ReleaseSharedEntry(manager_, again);
    // A release or an acquisition on a free slot has to fail before it touches the count, which
    // stays at 0 instead of moving to -1 or 1.
    EXPECT_THROW(WorldEntityManager::ReleaseSharedEntry(manager_, again), AssertionFailure);
    EXPECT_THROW(WorldEntityManager::AcquireSharedEntry(manager_, again, key), AssertionFailure);
    EXPECT_EQ(manager_->sharedEntryCounts[index], 0);
}

TEST_F(SharedEntriesTest, ABuiltEntryHasItsTableAndAnEmptyList) {
    SharedWorldEntry* entry = WorldEntityManager::AcquireSlotRef(manager_, EntityHandle{}, 0);
    EXPECT_NE(entry->stateWord & SharedWorldEntry::kBuiltBit, 0u);
    EXPECT_EQ(entry->cellCount, 1024u);
    EXPECT_EQ(entry->tableEnd - entry->tableBegin, 1024);
    ASSERT_NE(entry->sentinel, nullptr);
    // An empty list is a sentinel whose next is itself, so a walk from sentinel->next that stops
    // at the sentinel visits nothing.
    EXPECT_EQ(entry->sentinel->next, entry->sentinel);
    // The pointer table has one slot more than there are cells: index 1024 lies past the last cell
    // and holds the sentinel, while an unused cell such as 0 holds null.
    EXPECT_EQ(entry->pointerTable[1024], entry->sentinel);
    EXPECT_EQ(entry->pointerTable[0], nullptr);
    // The table lies inside the entry's own arena.
    EXPECT_GE(reinterpret_cast<uint8_t*>(entry->pointerTable), entry->arena);
    EXPECT_LE(reinterpret_cast<uint8_t*>(entry->pointerTable + 1025),
              entry->arena + SharedWorldEntry::kArenaBytes);
    EXPECT_EQ(entry->innerPool.base, nullptr);
    WorldEntityManager::ReleaseSharedEntry(manager_, entry);
}

TEST_F(SharedEntriesTest, BuildingAnEntryTakesNoHeapMemoryButItsSentinelFromTheGeneralHeap) {
    constexpr int32_t kTagZero = 0;
    constexpr int32_t kCurrent = 45;
    // Two heaps of 1 MiB each stand in under tag 0 and tag 45, so that memory taken under either
    // tag during the build shows up in their counters.
    BlockHeap tagZero("tag zero");
    BlockHeap current("current");
    tagZero.Init(AllocateRegionBlock(1 << 20, 203), 1 << 20);
    current.Init(AllocateRegionBlock(1 << 20, 203), 1 << 20);
    // The registry is shared, so the allocator found under tag 0 is kept here and registered again
    // at the end.
    Allocator* tagZeroBefore = HeapRegistry::Get(&kTagZero);
    HeapRegistry::Register(&kTagZero, &tagZero);
    HeapRegistry::Register(&kCurrent, &current);
    HeapScope::Push(&kCurrent);
    SharedWorldEntry* entry = WorldEntityManager::AcquireSlotRef(manager_, EntityHandle{}, 0);
    HeapScope::Pop();
    // The high-water mark is read instead of the bytes in use because it would also betray a block
    // that was taken and given back during the build.
    EXPECT_EQ(tagZero.HighWater(), 0u) << "the inner pool lives in the entry's arena";
    EXPECT_EQ(current.HighWater(), 0u) << "the current heap gives nothing";
    EXPECT_EQ(GetDefaultAllocator()->Claims(entry->sentinel), BlockOwnership::kMine);

    // The release runs with the same heap current, to show that giving back the sentinel leaves
    // that heap untouched as well.
    HeapScope::Push(&kCurrent);
    WorldEntityManager::ReleaseSharedEntry(manager_, entry);
    HeapScope::Pop();
    EXPECT_EQ(current.BytesInUse(), 0u);
    // Both heaps are locals on region memory. The registry has to stop naming them before the
    // blocks are released and the objects end, or a later allocation under these tags would reach
    // a dead heap.
    HeapRegistry::Register(&kCurrent, nullptr);
    HeapRegistry::Register(&kTagZero, tagZeroBefore);
    ReleaseRegionBlocks();
}

TEST_F(SharedEntriesTest, The49thEntryIsAFailedCheckAndTheHeldOnesStay) {
    std::vector<SharedWorldEntry*> held;
    for (int i = 0; i < 48; ++i)
        held.push_back(WorldEntityManager::AcquireSlotRef(manager_, EntityHandle{}, 0));
    // The pool lends 48 entries. The request past that fails its check, and afterwards neither
    // inUse nor the count of a held entry may have moved.
    EXPECT_THROW(WorldEntityManager::AcquireSlotRef(manager_, EntityHandle{}, 0), AssertionFailure);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 48u);
    for (SharedWorldEntry* entry : held) EXPECT_EQ(manager_->sharedEntryCounts[IndexOf(entry)], 1);
    // The lock was let go on the failed path.
    for (SharedWorldEntry* entry : held) WorldEntityManager::ReleaseSharedEntry(manager_, entry);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 0u);
}

TEST_F(SharedEntriesTest, AnEntryHeldAcrossAWorldResetHasNothingLeftToRelease) {
    Character* holder = Spawn();
    SharedWorldEntry* entry = WorldEntityManager::AcquireSlotRef(manager_, holder->GetHandle(), 0);
    // The field is set by hand so that the holder still names the entry after the reset has
    // emptied the pool.
    holder->worldEntry = entry;
    // A pointer that is no record of the live pool is refused before any count is touched.
    SharedWorldEntry* foreign = reinterpret_cast<SharedWorldEntry*>(manager_->sharedEntryPool.base + 1);
    EXPECT_THROW(WorldEntityManager::ReleaseSharedEntry(manager_, foreign), AssertionFailure);
    EXPECT_THROW(WorldEntityManager::AcquireSharedEntry(manager_, foreign, EntityHandle{}), AssertionFailure);
    EXPECT_EQ(manager_->sharedEntryCounts[IndexOf(entry)], 1);

    // The reset frees the record's memory but not the list sentinel it allocated.
    MemFree(entry->sentinel, sizeof(SharedEntryListNode));
    WorldEntityManager::Reset(manager_);
    // RemoveEntity has to drop the stale pointer without failing: the hold went with the old pool,
    // so there is no count left to take down.
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, holder), 1);
    EXPECT_EQ(holder->worldEntry, nullptr);
}

TEST_F(SharedEntriesTest, GroupAndBulkPoolsLendUpToTheirCapacityThenAnswerNull) {
    std::vector<GroupRecord*> groups;
    while (GroupRecord* record = WorldEntityManager::AcquireGroupRecord(manager_)) groups.push_back(record);
    // This pool answers null when its 34 records are lent, which ends the loop above; the shared
    // entry pool throws at the same point.
    ASSERT_EQ(groups.size(), 34u);
    EXPECT_EQ(groups[5]->slotCount, 30u);
    // The slots pointer leads into the record's own storage. With 30 slots, index 29 is the last,
    // so the next check shows that the set-up reaches the end.
    EXPECT_EQ(groups[5]->slots, groups[5]->storage);
    EXPECT_EQ(groups[5]->slots[29].member.handle, EntityHandle{});
    WorldEntityManager::ReleaseGroupRecord(manager_, groups[3]);
    // The other 33 records are still lent, so the one just given back is the only one the pool can
    // answer with.
    EXPECT_EQ(WorldEntityManager::AcquireGroupRecord(manager_), groups[3]);

    // Without the optional feature the bulk pool has no records.
    EXPECT_EQ(WorldEntityManager::AcquireBulkRecord(manager_), nullptr);
    const HeapTag tag{0, 0};
    // The test sets the pool up itself, with 256 records, to reach the path that lends them.
    ASSERT_TRUE(SlotPool::Init(&manager_->bulkRecordPool, 256, sizeof(BulkRecord), &tag, 16));
    std::vector<BulkRecord*> bulk;
    while (BulkRecord* record = WorldEntityManager::AcquireBulkRecord(manager_)) bulk.push_back(record);
    ASSERT_EQ(bulk.size(), 256u);
    EXPECT_EQ(bulk[0]->mode, 3);
    // Index 255 is the last of the record's 256 entries, which shows that the mode is written
    // through to the end of the array.
    EXPECT_EQ(bulk[0]->entries[255].mode, 3);
    EXPECT_EQ(bulk[0]->entryCount, 256u);
}

// Counts the notices that its subject was released, so that the test can tell one notice from none
// or several.
class SubjectRecord : public KnowledgeEntryBase {
public:
    void OnSubjectReleased() override { ++released; }
    int released = 0;
};

// Knowledge whose primary entry the test chooses; while the pointer is null it answers that there
// is none.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// A character that is out of action from the start, so its request must be ended without being
// submitted again.
class DownCharacter : public Character {
public:
    bool IsOutOfAction() const override { return true; }
};

TEST_F(SharedEntriesTest, InteractionRequestsGiveBackTheirEntriesAndResubmitLiveRequesters) {
    Character requester;
    auto* knowledge = new PrimaryKnowledge;
    SubjectRecord subject;
    knowledge->primary = &subject;
    requester.knowledge = knowledge;
    DownCharacter down;

    SharedWorldEntry* shared = WorldEntityManager::AcquireSlotRef(manager_, requester.GetHandle(), 0);
    // One hold for each of the three result sets that name it.
    WorldEntityManager::AcquireSharedEntry(manager_, shared, requester.GetHandle());
    // With the hold from AcquireSlotRef this makes three, one for each result below. A missing
    // hold would make the third release fail, and a surplus one would keep the entry in the pool.
    WorldEntityManager::AcquireSharedEntry(manager_, shared, requester.GetHandle());
    InteractionRequest* live = InteractionRequest::Create();
    InteractionRequest* empty = InteractionRequest::Create();
    ASSERT_NE(live, nullptr);
    ASSERT_NE(empty, nullptr);
    live->requester = requester.GetHandle();
    live->results[0].entry = shared;
    live->results[0].key = 1;
    live->results[1].entry = shared;
    live->results[1].key = 2;
    live->results[2].entry = shared;
    live->results[2].key = 3;
    live->SetWorkBlock(InteractionRequest::AllocateWorkBlock());
    // This request carries no results, so the release also has to cope with result sets that name
    // no entry.
    empty->requester = down.GetHandle();
    manager_->interactionRequests.records[0] = live;
    manager_->interactionRequests.records[1] = empty;
    manager_->interactionRequests.count = 2;

    WorldEntityManager::ReleaseInteractionRequests(manager_);

    EXPECT_EQ(manager_->sharedEntryPool.inUse, 0u);
    EXPECT_EQ(manager_->interactionRequests.records[0], nullptr) << "the requests end with their release";
    // One notice is expected although the request named the entry in three results.
    EXPECT_EQ(subject.released, 1);
    EXPECT_EQ(Population::ResubmittedCount(), 1);  // the out-of-action requester is not
    EXPECT_EQ(Population::InteractionRoundsEnded(), 1);
    EXPECT_EQ(manager_->interactionRequests.count, 0);
    // The subject is declared after the requester and so is destroyed first. Cutting the link here
    // keeps the knowledge from naming a dead record while the requester is torn down.
    knowledge->primary = nullptr;
}

TEST_F(SharedEntriesTest, ListedRecordsAreReadOnlyBelowTheCount) {
    manager_->recordList[0] = 11;
    manager_->recordList[1] = 22;
    manager_->recordListCount = 2;
    uint64_t out = 0;
    EXPECT_EQ(*WorldEntityManager::GetListedRecord(manager_, &out, 1), 22u);
    // With a count of 2 the valid indexes are 0 and 1. Index 2 tests the upper bound exactly and
    // -1 the lower one.
    EXPECT_THROW(WorldEntityManager::GetListedRecord(manager_, &out, 2), AssertionFailure);
    EXPECT_THROW(WorldEntityManager::GetListedRecord(manager_, &out, -1), AssertionFailure);
}

// A private entry is built like a pool entry in the caller's storage; its head record holds
// the key bound to it, which only the same words of the same count match.
TEST_F(SharedEntriesTest, APrivateEntryIsBuiltInPlaceAndMatchesOnlyTheKeyBoundToIt) {
    // The 128 spare bytes leave room to round the address up to a multiple of 128. An address
    // ending in 0x90 plus 127 gives 0x10f, and clearing the low seven bits gives 0x100.
    std::vector<uint8_t> storage(sizeof(SharedWorldEntry) + 128, 0);
    auto* place =
        reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(storage.data()) + 127) & ~uintptr_t{127});
    SharedWorldEntry* entry = BuildPrivateEntry(place);
    ASSERT_EQ(static_cast<void*>(entry), place);
    EXPECT_EQ(entry->cellCount, SharedWorldEntry::kCellCount);
    ASSERT_NE(entry->sentinel, nullptr);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 0u) << "no pool record is taken";
    const uint64_t key[2] = {0x11, 0x22};
    // Differs from the key in the second word alone, so a comparison that stopped after the first
    // word would wrongly match.
    const uint64_t other[2] = {0x11, 0x23};
    EXPECT_TRUE(WorldEntry::Matches(entry, key, 0)) << "a new entry holds the empty key";
    WorldEntry::Bind(entry, key, 2);
    EXPECT_TRUE(WorldEntry::Matches(entry, key, 2));
    EXPECT_FALSE(WorldEntry::Matches(entry, key, 1)) << "another count";
    EXPECT_FALSE(WorldEntry::Matches(entry, other, 2));
    Character owner;
    owner.id = 41;
    InteractionResultSet route;
    InteractionResultSet::Init(&route);
    WorldEntry::Attach(&route, owner.GetHandle(), entry, &owner.navAgent);
    EXPECT_EQ(route.entry, entry);
    // Attach takes the set's key from the owner's handle, here the id 41 given above.
    EXPECT_EQ(route.key, 41u);
    EndPrivateEntry(entry);
    // Ending the entry gives back its sentinel but not the storage, which belongs to the vector;
    // that is why the entry can still be read here.
    EXPECT_EQ(entry->sentinel, nullptr);
    // Without storage there is nothing to build in, and the answer is null instead of a failed
    // check.
    EXPECT_EQ(BuildPrivateEntry(nullptr), nullptr);
}

TEST(UniquePointerList48Test, KeepsOneCopyAndAtMost48) {
    UniquePointerList48 list{};
    int values[60] = {};
    UniquePointerList48::Add(&list, &values[0]);
    UniquePointerList48::Add(&list, &values[0]);
    EXPECT_EQ(list.count, 1u);
    // The first value is listed already and values 1 to 47 fill the list. Values 48 to 59 find it
    // full and are dropped without a failure.
    for (int& value : values) UniquePointerList48::Add(&list, &value);
    EXPECT_EQ(list.count, 48u);
    EXPECT_EQ(list.pointers[47], &values[47]);

    FlaggedPointerList source{};
    source.count = 4;
    source.entries[0] = {&values[1], 1};
    source.entries[1] = {&values[2], 0};
    source.entries[2] = {&values[1], 1};
    source.entries[3] = {&values[3], 1};
    // The list is full when this starts, so it has to be emptied first. Of the four source
    // entries, values[2] lacks the flag and the second values[1] is a duplicate, which leaves
    // values 1 and 3 in source order.
    UniquePointerList48::CollectFlagged(&list, &source);
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.pointers[0], &values[1]);
    EXPECT_EQ(list.pointers[1], &values[3]);
}

}  // namespace
