/*
 * Drives the job that turns pending interaction lists into requests, from the scan of the entity
 * pool through a ring of queued candidates to built requests and their release. WithLists enters a
 * character with filed lists and marks them pending; Run performs one update, notes the list
 * indexes made and releases the requests. Tests that look inside a request call the update and the
 * release themselves, since a request must not be read after its release. The point, kind and sink
 * tables are shared by the whole process, so the fixture resets them around each test. The last
 * test calls the list refresh directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <vector>

#include "character/variants/character_variants.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/interaction/interaction_query.h"
#include "engine/interaction/interaction_request.h"
#include "engine/interaction/player_sinks.h"
#include "engine/interaction/point_lists.h"
#include "engine/interaction/request_batch.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/events/event_post.h"
#include "knowledge/relation_table.h"
#include "targeting/interaction/interaction_set_cache.h"
#include "world/interaction_lists.h"
#include "world/shared_entries.h"
#include "world/tests/population_fixture.h"
#include "world/world_jobs_report.h"

namespace {

// A refresh of the list is pending from `stamp`, as a stale list's lookup leaves it.
void MarkPending(Character* character, int32_t index, GameTime stamp) {
    // One bit per list, 64 to a word: list 80 is bit 16 of word 1.
    character->interactionRefreshRequested[index / 64] |= uint64_t{1} << (index % 64);
    character->interactionRequestStamps[index] = stamp;
}

// Lets a test put a character out of action at a chosen moment, for instance between queueing and
// building.
class RequestingCharacter : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    bool down = false;
};

// A heap that says how much of it is in use and what it was asked for.
class TallyHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        // Counts allocations by size over the heap's whole life. Free lowers inUse but not these
        // counts, so a block that was taken and given back still shows.
        sizes[size]++;
        alignments.push_back(alignment);
        inUse += size;
        return ::operator new (size, std::align_val_t{alignment});
    }
    void Free(void* block, size_t size, size_t alignment) override {
        inUse -= size;
        ::operator delete (block, std::align_val_t{alignment});
    }
    // Claims whatever block it is asked about, since the test heap keeps no list of its own
    // blocks.
    BlockOwnership Claims(const void*) const override { return BlockOwnership::kMine; }
    size_t BytesInUse() const override { return inUse; }
    std::map<size_t, int32_t> sizes;
    std::vector<size_t> alignments;
    size_t inUse = 0;
};

constexpr int32_t kRequestHeap = 18;

// Characters outside the distance order with pending point lists, each list filed with one
// point of its own under the character's registry entry.
class InteractionRequestsTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // Points and lists filed by an earlier test would otherwise be found by this one.
        InteractionPointLists::Reset();
        InteractionPoints::Reset();
        PlayerResultSinks::Reset();
        ResetWorldJobTotals();
        HeapRegistry::Register(&kRequestHeap, &heap_);
        // Every list index is a known point kind, of any class and without query layers.
        for (int32_t kind = 0; kind < InteractionKindTable::kKindCount; ++kind) {
            InteractionKindDef definition;
            definition.kind = kind;
            definition.classMask = ~0u;
            InteractionKindTable::File(GetInteractionKindTable(), definition);
        }
    }
    void TearDown() override {
        InteractionPointLists::Reset();
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        InteractionSetCache::Reset(GetInteractionSetCache());
        PopulationFixture::TearDown();
        // Comes after the base teardown, so the heap stays registered while that runs. The heap is
        // a member of the fixture and dies with it, so the registry must not keep its address.
        HeapRegistry::Register(&kRequestHeap, nullptr);
    }

    // Enters a character with `count` lists from `first` on, all pending from time 0. Point ids
    // come from a running counter, so no two lists share a point, even across characters. A count
    // of 0 gives a character with a registry entry and no lists.
    RequestingCharacter* WithLists(int32_t first, int32_t count) {
        auto* character = EnterAt<RequestingCharacter>(0.0f, false);
        posts_.push_back(std::make_unique<EventPost>());
        // The fixture owns the entry, as the character holds a bare pointer to it.
        character->registryEntry = posts_.back().get();
        for (int32_t i = first; i < first + count; ++i) {
            const auto point = static_cast<uint16_t>(nextPoint_++);
            InteractionPointLists::File(character->registryEntry, i, &point, 1);
            MarkPending(character, i, 0);
        }
        return character;
    }

    // One run of the interaction job: the requests, then their release. The list indexes of the
    // requests it made, in order.
    std::vector<int32_t> Run() {
        WorldEntityManager::UpdateInteractionRequests(manager_);
        std::vector<int32_t> made;
        for (int32_t i = 0; i < manager_->interactionRequests.count; ++i)
            made.push_back(manager_->interactionRequests.records[i]->listIndex);
        WorldEntityManager::ReleaseInteractionRequests(manager_);
        return made;
    }

    // The number of candidates still waiting in the ring after a run.
    uint32_t Queued() const { return manager_->recordSlotWord[1]; }

    TallyHeap heap_;
    std::vector<std::unique_ptr<EventPost>> posts_;
    int32_t nextPoint_ = 1;
};

TEST_F(InteractionRequestsTest, SeventyListsQueueSixtyFourAndEachRunMakesThirtyTwoOldestFirst) {
    WithLists(0, 40);
    WithLists(0, 30);
    Settle();

    const std::vector<int32_t> first = Run();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 31);
    EXPECT_EQ(Queued(), 32u) << "the rest stay queued";
    EXPECT_EQ(GetInteractionRequestTotals().queued, 64u);
    // 40 + 30 lists are pending and the ring holds 64, so 6 find no room.
    EXPECT_EQ(GetInteractionRequestTotals().dropped, 6u);

    // The 32 left from the first run come first; 32 new candidates fill the ring behind them.
    const std::vector<int32_t> second = Run();
    ASSERT_EQ(second.size(), 32u);
    // The ring took the first character's lists 0 to 39 and then the second's 0 to 23. The first
    // run used up 0 to 31, which leaves eight lists of the first character at the head and the
    // second's list 0 in ninth place.
    EXPECT_EQ(second[0], 32) << "the first character's lists 32 to 39, then the second's";
    EXPECT_EQ(second[8], 0);
    EXPECT_EQ(Queued(), 32u);
    const std::vector<int32_t> third = Run();
    EXPECT_EQ(third.size(), 32u);
    EXPECT_EQ(GetInteractionRequestTotals().runs, 3u);
    // Three runs of 32 requests.
    EXPECT_EQ(GetInteractionRequestTotals().built, 96u);
    EXPECT_EQ(GetInteractionTotals().requestsRun, 96u) << "each batch ran its requests";
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 2u) << "only the characters' own entries stay held";
    EXPECT_EQ(heap_.inUse, 0u) << "released requests give back their blocks";
}

TEST_F(InteractionRequestsTest, NothingWithAnEmptyPoolOrAStoppedClock) {
    WorldEntityManager::UpdateInteractionRequests(manager_);
    // With no entity in the pool the update returns before it counts as a run.
    EXPECT_EQ(GetInteractionRequestTotals().runs, 0u);
    WithLists(0, 3);
    Settle();
    // A stopped clock neither queues nor builds, but leaves the pending bits alone, so the same
    // three lists are made once time moves again.
    clock_->timeScale = 0.0f;
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(Queued(), 0u);
    clock_->timeScale = 1.0f;
    EXPECT_EQ(Run().size(), 3u);
}

TEST_F(InteractionRequestsTest, ACharacterOutOfActionSinceItWasQueuedIsSkipped) {
    RequestingCharacter* late = WithLists(0, 40);
    Settle();
    EXPECT_EQ(Run().size(), 32u);
    ASSERT_EQ(Queued(), 8u);
    late->down = true;
    // The eight lists left from the first run are taken off the queue without becoming requests,
    // so they do not hold up the ring.
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(InteractionRequestsTest, PendingBitsAboveEightyTwoAndDistanceManagedCharactersAreNeverVisited) {
    RequestingCharacter* character = WithLists(80, 3);
    // Bit 19 of word 1 is list 64 + 19 = 83, so this sets the bits of lists 83 to 127 next to the
    // three that WithLists marked.
    character->interactionRefreshRequested[1] |= ~uint64_t{0} << 19;  // lists 83 and up
    RequestingCharacter* managed = WithLists(0, 2);
    managed->poolFlags |= kDistanceManagedFlag;
    Settle();
    EXPECT_EQ(Run(), (std::vector<int32_t>{80, 81, 82}));
    // The lists past 82 and the managed character's two are not even queued, rather than queued
    // and skipped later.
    EXPECT_EQ(GetInteractionRequestTotals().queued, 3u);
}

// A kind with query layers refuses the use when its layers find no candidate left: the list's
// point is not placed in the world, so the collection's query drops it.
TEST_F(InteractionRequestsTest, ARefusedRequestKeepsNoBlockAndABuiltOneIsSizedAsTheKitAsks) {
    RequestingCharacter* refused = WithLists(0, 1);
    InteractionKindDef layered;
    // Filed over the plain definition that the fixture gave kind 0.
    layered.kind = 0;
    layered.classMask = ~0u;
    layered.layerCount = 1;
    // The first number is the layer's index, which comes back below as bit 2 of the layer set and
    // as entry 2 of the runs.
    layered.layers[0] = {2, 0x4};
    InteractionKindTable::File(GetInteractionKindTable(), layered);
    Settle();
    EXPECT_TRUE(Run().empty());
    EXPECT_EQ(heap_.sizes[InteractionRequest::kWorkBlockSize], 1) << "the work block was taken";
    EXPECT_EQ(heap_.inUse, 0u) << "and given back when the use was refused";

    // A character with bit 1 of its state flags is given its request even when the use is refused.
    refused->stateFlags |= 0x2;
    // The refresh gave the list a newer stamp, so the new one has to be older still to leave it
    // stale. A negative stamp also shows in the age, which is now minus the stamp and so exceeds
    // the present time by 0x500000000.
    MarkPending(refused, 0, -0x500000000);  // the first run's refresh stored the list
    // Called directly because Run would release the request before it could be examined.
    WorldEntityManager::UpdateInteractionRequests(manager_);
    ASSERT_EQ(manager_->interactionRequests.count, 1);
    const InteractionRequest* request = manager_->interactionRequests.records[0];
    // The count covers both runs, so 1 also shows that the refused use took no request block.
    EXPECT_EQ(heap_.sizes[InteractionRequest::kAllocationSize], 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(request) % 16, 0u);
    EXPECT_EQ(request->work.limit, request->work.age + 0x12c00000000);
    EXPECT_EQ(request->work.age, NowOf(refused) + 0x500000000);
    EXPECT_EQ(request->mode, 0);
    EXPECT_EQ(request->runs, 1u);
    EXPECT_EQ(request->results[0].count, 1) << "the list's point";
    EXPECT_NE(request->results[0].entry, nullptr) << "and a reference to the character's entry";
    const auto* layers = static_cast<const InteractionLayerBlock*>(request->workBlock);
    EXPECT_EQ(layers->layerSet, 1u << 2) << "the work block holds the layers the use ran";
    EXPECT_EQ(layers->runs[2].ran, 1);
    WorldEntityManager::ReleaseInteractionRequests(manager_);
    // Release returns the work block as well as the request itself.
    EXPECT_EQ(heap_.inUse, 0u);
}

// A list of a kind the table does not know makes no request; a layered kind whose only point
// another character holds is refused, since the query drops the taken point.
TEST_F(InteractionRequestsTest, AListWhosePointIsTakenOrUnknownMakesNoRequest) {
    RequestingCharacter* character = WithLists(0, 3);
    // Drops the kinds the fixture filed. Kinds 0 and 1 are filed again below, which leaves list 2
    // with an unknown kind.
    InteractionKindTable::Reset(GetInteractionKindTable());
    InteractionKindDef plain;
    plain.kind = 0;
    plain.classMask = ~0u;
    InteractionKindDef layered = plain;
    layered.kind = 1;
    layered.layerCount = 1;
    layered.layers[0] = {0, 0x1};
    InteractionKindTable::File(GetInteractionKindTable(), plain);
    InteractionKindTable::File(GetInteractionKindTable(), layered);
    const InteractionPointList* taken = InteractionPointLists::Find(character->registryEntry, 1);
    Transform place;
    Transform::InitIdentity(&place);
    // The point is placed in the world so that the claim is what rules it out; an unplaced point
    // would be dropped by the query anyway.
    InteractionPoints::PlaceOnObject(taken->points[0], place, 1, 0);
    int other = 0;
    // A claim is held under an address, so any object other than the character will do as the
    // holder.
    ASSERT_TRUE(InteractionPoints::Claim(taken->points[0], &other));
    Settle();
    EXPECT_EQ(Run(), (std::vector<int32_t>{0})) << "kind 1's point is taken, kind 2 is unknown";
    EXPECT_EQ(heap_.inUse, 0u);
}

TEST_F(InteractionRequestsTest, ThePlayerSinkDependsOnTheRequestersClass) {
    RequestingCharacter* requester = WithLists(0, 1);
    Settle();
    CharacterVariantA player;
    SetPlayerCharacter(&player);
    Run();
    EXPECT_EQ(PlayerResultSinks::SecondCount(), 1u) << "a requester of another class";
    // The requester's test class counts as a plain Character here, so a plain Character as player
    // matches it.
    Character samePlayer;
    SetPlayerCharacter(&samePlayer);
    // Marked again so that the second run has a list to make a request from.
    MarkPending(requester, 0, 0);
    Run();
    EXPECT_EQ(PlayerResultSinks::FirstCount(), 1u) << "a requester of the player's own class";
    // The players are locals of this test, so the global pointer must be cleared before they go.
    SetPlayerCharacter(nullptr);
}

TEST_F(InteractionRequestsTest, TheDiagnosticSwitchClearsTheRequestMarkerAtTheRunsEnd) {
    WithLists(0, 1);
    Settle();
    // Any value but 0 will do, so that a clearing can be seen.
    InteractionRequestMarker = 5;
    Run();
    EXPECT_EQ(InteractionRequestMarker, 5u) << "the switch is off";
    InteractionDiagnosticSwitch = 1;
    Run();
    // Switched off before the check, since the switch is global and later tests expect it off.
    InteractionDiagnosticSwitch = 0;
    EXPECT_EQ(InteractionRequestMarker, 0u);
}

// A knowledge container whose primary and secondary entries the test names.
class KeyedKnowledge : public ActorKnowledge {
public:
    KeyedKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
};

// An entry whose validity and key are plain fields. The key leads the lookup to a record of the
// relation table.
class KeyedEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return valid; }
    IndexedHandle GetIndexKey() const override { return key; }
    bool valid = true;
    IndexedHandle key;
};

TEST_F(InteractionRequestsTest, TheRelationLookupFillsTheSecondSetFromThePrimaryRecordOrElseTheSecondary) {
    RequestingCharacter* character = WithLists(0, 1);
    Settle();
    auto table = std::make_unique<RelationTable>();
    RelationTable::Init(table.get(), nullptr);
    IndexedHandle primaryKey;
    IndexedHandle secondaryKey;
    // Records are created and filled under the exclusive lock; the returned pointers are written
    // through before it is released.
    table->recordLock.LockExclusive();
    RelationTable::CreateRecord(table.get(), character->GetHandle(), &primaryKey)->areaRefs[0] = 41;
    // The value goes into slot 1 with slot 0 left unset, yet it comes out as the set's first
    // point: unset slots are left out, not copied as zeros.
    RelationTable::CreateRecord(table.get(), character->GetHandle(), &secondaryKey)->areaRefs[1] = 42;
    table->recordLock.UnlockExclusive();
    auto* knowledge = new KeyedKnowledge;
    character->knowledge = knowledge;
    KeyedEntry primary;
    KeyedEntry secondary;
    primary.key = primaryKey;
    secondary.key = secondaryKey;
    knowledge->primary = &primary;
    knowledge->secondary = &secondary;

    auto second = [&]() {
        MarkPending(character, 0, 0);
        WorldEntityManager::UpdateInteractionRequests(manager_);
        EXPECT_EQ(manager_->interactionRequests.count, 1);
        // Copied by value, because the request is given back before the set is read. An empty set
        // is reported as 0.
        const InteractionResultSet set = manager_->interactionRequests.records[0]->results[1];
        WorldEntityManager::ReleaseInteractionRequests(manager_);
        return set.count > 0 ? set.points[0] : 0;
    };
    EXPECT_EQ(second(), 41);
    primary.valid = false;  // neither valid nor current: the secondary's record
    EXPECT_EQ(second(), 42);
    // A missing primary entry falls through to the secondary just as an invalid one does.
    knowledge->primary = nullptr;
    EXPECT_EQ(second(), 42);
}

TEST_F(InteractionRequestsTest, ACarrierWithAFlaggedFirstOrSecondOccupantGoesToTheFirstSink) {
    auto* carrier = EnterAt<CharacterVariantB>(0.0f, false);
    EventPost post;
    carrier->registryEntry = &post;
    // Filed by hand, since WithLists makes characters of another class.
    const uint16_t point = 900;
    InteractionPointLists::File(&post, 0, &point, 1);
    Character occupant;
    carrier->occupantSlots[0] = occupant.GetHandle();
    Settle();
    // The player's class differs from the carrier's, so by class alone the results would go to the
    // second sink. The flagged occupant is what sends them to the first.
    CharacterVariantA player;
    SetPlayerCharacter(&player);
    // One round without the flag and one with it, so each sink ends with one result.
    for (uint64_t flags : {uint64_t{0}, uint64_t{0x2}}) {
        occupant.stateFlags = flags;
        MarkPending(carrier, 0, 0);
        Run();
    }
    EXPECT_EQ(PlayerResultSinks::SecondCount(), 1u) << "an unflagged occupant";
    EXPECT_EQ(PlayerResultSinks::FirstCount(), 1u) << "a flagged one";
    SetPlayerCharacter(nullptr);
}

}  // namespace

namespace {

// The refresh runs the kind's placed points through the character's collection: a point
// another user holds is dropped, and the eight nearest of the rest make the list, nearest
// first; an unknown kind stays stale.
TEST_F(InteractionRequestsTest, TheRefreshListsTheNearestPointsTheCollectionKeeps) {
    RequestingCharacter* character = WithLists(0, 0);
    Transform place;
    Transform::InitIdentity(&place);
    for (uint16_t id = 1; id <= 12; ++id) {
        // Point 1 lies at x = 12 and point 12 at x = 1, so ids and distances run in opposite order
        // and a list sorted by id would not pass.
        place.position = Vec4{static_cast<float>(13 - id), 0, 0, 1};  // point 12 nearest
        InteractionPoints::PlaceOnObject(id, place, 5, 0);
    }
    place.position = Vec4{0.5f, 0, 0, 1};
    // At 0.5 it is nearer than the twelve others and would head the list if kinds were mixed.
    InteractionPoints::PlaceOnObject(20, place, 6, 0);  // another kind
    int other = 0;
    ASSERT_TRUE(InteractionPoints::Claim(11, &other));
    ResetInteractionListRefreshCount();
    RefreshInteractionList(character, 5);
    const InteractionCandidateList& list = character->interactionCandidates[5];
    ASSERT_EQ(list.count, 8u);
    // Without the claimed 11, eleven points remain; the nearest eight end at 4, and 3, 2 and 1 are
    // cut.
    const uint16_t expected[8] = {12, 10, 9, 8, 7, 6, 5, 4};
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(list.entries[i].pointId, expected[i]) << i;
    EXPECT_EQ(InteractionListRefreshCount(), 1);
    // Counts what the collection kept before the cut to eight entries.
    EXPECT_EQ(InteractionListPointsKept(), 11) << "all but the taken point";
    EXPECT_NE(character->interactionKindWords[5], -1) << "the kind remembers its set";
    place.position = Vec4{1, 0, 0, 1};
    InteractionPoints::PlaceOnObject(30, place, 0, 0);
    RefreshInteractionList(character, 0);
    EXPECT_EQ(character->interactionCandidates[0].count, 1u) << "kind 0 is a kind like any other";
    EXPECT_EQ(InteractionListRefreshCount(), 2);

    InteractionKindTable::Reset(GetInteractionKindTable());
    // Set to a known value first, so that an untouched stamp can be told from a stored one.
    character->interactionListStamps[7] = kNeverTime;
    RefreshInteractionList(character, 7);
    EXPECT_EQ(character->interactionListStamps[7], kNeverTime) << "an unknown kind is not stored";
    EXPECT_EQ(InteractionListRefreshCount(), 2);
}

}  // namespace
