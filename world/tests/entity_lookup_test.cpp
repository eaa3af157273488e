/*
 * Exercises the lookups, nearest searches, counts and rotating selections that run over the entity
 * pool, together with the admitted list and the per-bank rings of recent entities. Tests enter
 * characters one after another, and that order is the pool order that settles first matches and
 * ties. Several call Settle between placing entities and querying them. A derived fixture admits
 * entities to two banks and turns the handles it takes back into bank numbers, so the ring tests
 * can compare plain lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/players/player_registry.h"
#include "engine/world/world_queries.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "world/entity_lookup.h"
#include "world/tests/world_fixture.h"

namespace {

// A valid entry about one subject whose current test answers as set.
class CurrentEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool CurrentTest() const override { return current; }

    EntityHandle subject;
    // Read on each query, so a test can flip the result of an entry that is already appended.
    bool current = false;
};

class EntityLookupTest : public WorldFixture {
protected:
    void TearDown() override {
        // Tests write hostile and allied pairs into a shared table; left there, they would change
        // which candidates a later test accepts.
        TeamRelations::Reset(TeamRelations::GetTable());
        ResetWorldQueries();
        WorldFixture::TearDown();
    }

    template <typename T = Character>
    T* Named(uint64_t name, uint64_t scriptId, float x = 0.0f) {
        // The character enters first and gets its identifiers afterwards, so tests that search the
        // pool by them call Settle once all are written.
        T* c = EnterAt<T>(x);
        c->nameHash = name;
        c->scriptId = scriptId;
        return c;
    }
};

TEST_F(EntityLookupTest, NameHashLookupTakesTheFirstMatchInPoolOrderByNameOrScriptId) {
    Character* a = Named(0x10, 0x20);
    Named(0x10, 0x21);  // same name, later slot
    Character* c = Named(0x30, 0x40);
    Named(0x40, 0x50);  // its name equals c's script id, but c is earlier
    Character* pending = Named(0x60, 0x61);
    Settle();
    EntityPoolRecord* record = WorldEntityManager::FindRecordOfHandle(manager_, pending->GetHandle());
    // Set by hand on the pool record. A search with All then passes over this entity, and only the
    // added bit 8 lets it through.
    record->pending = 1;

    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x10, EntityFilter::All), a);
    // Each slot is tested for both name and script id before the walk moves on. Key 0x40 therefore
    // stops at c, the third slot, by script id, and never reaches the fourth slot, whose name is
    // 0x40. Searching all names first would give the other answer.
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x40, EntityFilter::All), c);
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x99, EntityFilter::All), nullptr);
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x60, EntityFilter::All), nullptr);
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x60, EntityFilter::All | 8), pending);
    // Hits and misses have both run by now, so a depth of 0 shows that neither path leaves the
    // shared lock held on this thread.
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);

    EntityHandle out;
    WorldEntityManager::FindEntityHandleByScriptId(manager_, &out, 0x40);
    EXPECT_EQ(out, c->GetHandle());
    // out still holds c's handle from the call above, so the empty handle shows that a miss
    // overwrites the argument.
    WorldEntityManager::FindEntityHandleByScriptId(manager_, &out, 0x99);
    EXPECT_EQ(out, EntityHandle{});
}

TEST_F(EntityLookupTest, EngineKeysFindDormantEntitiesButScriptIdHandlesSkipThem) {
    Character* dormant = Named(0x10, 0x20);
    dormant->poolFlags |= kDormantFlag;
    dormant->engineKey = 0x5;
    // Shares script id 0x20 with the dormant character in the earlier slot. A plain first match
    // would return that one, so getting this one proves the skip.
    Character* awake = Named(0x11, 0x20);
    awake->engineKey = 0x6;
    Settle();

    EXPECT_EQ(WorldEntityManager::FindEntityByEngineKey(manager_, 0x5), dormant);
    EXPECT_EQ(WorldEntityManager::FindEntityByEngineKey(manager_, 0x6), awake);
    EXPECT_EQ(WorldEntityManager::FindEntityByEngineKey(manager_, 0x7), nullptr);
    EntityHandle out;
    EXPECT_EQ(*WorldEntityManager::FindEntityHandleByScriptId(manager_, &out, 0x20), awake->GetHandle());
}

TEST_F(EntityLookupTest, LocalPlayerNameAnswersWithTheControlledCharacterEvenOnAnEmptyPool) {
    const uint64_t key = WorldEntityManager::kLocalPlayerName;
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, key, EntityFilter::All), nullptr);

    Character player;
    WorldEntity notACharacter;
    PlayerObject local;
    PlayerRegistry::Add(GetPlayerRegistry(), &local, true);
    // The handle is live but its entity is no Character, so the lookup has to check the type and
    // answer null.
    local.controlled = notACharacter.GetHandle();
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, key, EntityFilter::All), nullptr);

    local.controlled = player.GetHandle();
    // player was never entered into the pool, so the answer can only come from the controlled
    // handle of the registered local player.
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, key, EntityFilter::All), &player);
    EntityHandle out;
    EXPECT_EQ(*WorldEntityManager::FindEntityHandleByScriptId(manager_, &out, key), player.GetHandle());
}

TEST_F(EntityLookupTest, IndexAndInteractionRecordsFollowThePoolRecord) {
    // Takes the slot ahead of b, so an index that was always 0 would not pass.
    EnterAt(1.0f);
    Character* b = EnterAt(2.0f);
    Character outside;

    EXPECT_EQ(WorldEntityManager::IndexOfEntityHandle(manager_, b->GetHandle()),
              static_cast<int32_t>(SlotPool::IndexOf(
                  &manager_->entityPool, WorldEntityManager::FindRecordOfHandle(manager_, b->GetHandle()))));
    // A live entity without a pool record gives -1, so a caller must test the index before using
    // it.
    EXPECT_EQ(WorldEntityManager::IndexOfEntityHandle(manager_, outside.GetHandle()), -1);

    InteractionRecord record;
    InteractionRecord::Init(&record);
    record.pointId = 7;
    WorldEntityManager::SetEntityInteractionRecord(manager_, b->GetHandle(), record);
    // With no pool record to hold it, this write has no effect, and the read at the end of the
    // test gives null.
    WorldEntityManager::SetEntityInteractionRecord(manager_, outside.GetHandle(), record);
    ASSERT_NE(WorldEntityManager::GetEntityInteractionRecord(manager_, b->GetHandle()), nullptr);
    EXPECT_EQ(WorldEntityManager::GetEntityInteractionRecord(manager_, b->GetHandle())->pointId, 7);
    EXPECT_EQ(WorldEntityManager::GetEntityInteractionRecord(manager_, outside.GetHandle()), nullptr);
}

TEST_F(EntityLookupTest, HeldInteractionRecordsKeepStaleAndNonHostileEntriesOnly) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 1, true);
    Character* friendly = EnterAt(0.0f);  // team 0: not hostile to team 1
    Character* hostile = EnterAt(0.0f);
    hostile->team = 3;
    Character* dormant = EnterAt(0.0f);
    dormant->poolFlags |= kDormantFlag;
    Character* excluded = EnterAt(0.0f);
    Enter(std::make_unique<Character>());
    characters_.pop_back();  // destroyed: its record stays with a stale handle
    // Numbers the records 1 to 4 in the order friendly, hostile, dormant, excluded, so a gathered
    // pointId tells which entity it came from. The stale record is not in the loop and keeps its
    // default.
    int16_t point = 1;
    for (Character* c : {friendly, hostile, dormant, excluded}) {
        InteractionRecord r;
        InteractionRecord::Init(&r);
        r.pointId = static_cast<uint16_t>(point++);
        WorldEntityManager::SetEntityInteractionRecord(manager_, c->GetHandle(), r);
    }

    InteractionRecord out[8];
    const int32_t n =
        WorldEntityManager::GatherHeldInteractionRecords(manager_, out, 8, excluded->GetHandle(), 1);
    // Of the five records, those numbered 2, 3 and 4 drop out as hostile, dormant and excluded.
    // The stale one has no entity left to test and is kept.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].pointId, 1);                            // the friendly one
    EXPECT_EQ(out[1].pointId, InteractionRecord::kNoPoint);  // the stale record's default
    // Two records qualify, but the capacity of 1 bounds both the writes and the returned count.
    EXPECT_EQ(WorldEntityManager::GatherHeldInteractionRecords(manager_, out, 1, excluded->GetHandle(), 1),
              1);
}

TEST_F(EntityLookupTest, NearestCharacterAppliesItsTestsAndPrefersTheLaterOfEqualDistances) {
    TeamRelations::SetHostile(TeamRelations::GetTable(), 2, 1, true);
    Character* query = EnterAt(0.0f);
    query->team = 1;
    // The search needs a snapshot controller on the querying character; the last check of this
    // test takes it away.
    GiveSnapshot(query, 1, 0.0f);
    Character* first = EnterAt(5.0f);
    Character* second = EnterAt(-5.0f);  // same distance, later in the pool
    Character* far = EnterAt(50.0f);
    Character* friendly = EnterAt(1.0f);  // team 0: not hostile
    for (Character* c : {first, second, far}) c->team = 2;
    Settle();
    const uint8_t any = WorldQuery::kAnyTeam;

    const WorldEntity* nearest = WorldEntityManager::FindNearestCharacter(manager_, query, 10.0f, 0, any);
    // Both candidates are 5 away, so one that equals the best distance so far replaces it. The
    // friendly character at distance 1 would win if the team test were missing.
    EXPECT_EQ(nearest, second);
    EXPECT_NE(nearest, friendly);
    // The limit of 4 lies below the nearest hostile distance of 5.
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 4.0f, 0, any), nullptr);
    // The last argument narrows the search to one team. The candidates are on teams 0 and 2, so 7
    // matches none even at range 100.
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 100.0f, 0, 7), nullptr);
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, nullptr, 100.0f, 0, any), nullptr);

    // Flag 1: only a candidate holding a current entry about the query passes.
    auto* knowledge = new CharacterKnowledge;
    // first and second are nearer but hold no knowledge, so the flagged search goes past them to
    // this one at 50, within the limit of 100.
    far->knowledge = knowledge;
    CurrentEntry entry;
    entry.subject = query->GetHandle();
    entry.current = true;
    knowledge->AppendEntry(&entry);
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 100.0f, NearestFlag::KnowsQuery, any),
              far);
    entry.current = false;
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 100.0f, NearestFlag::KnowsQuery, any),
              nullptr);

    // Flag 8 drops candidates that hold a distinguished lookup entry.
    second->lookupEntry = 1;
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 10.0f,
                                                       NearestFlag::NoDistinguishedEntry, any),
              first);

    // A query without a valid snapshot controller finds nothing.
    query->attachedState = nullptr;
    EXPECT_EQ(WorldEntityManager::FindNearestCharacter(manager_, query, 100.0f, 0, any), nullptr);
}

TEST_F(EntityLookupTest, SnapshotQueriesMeasureToTheSnapshotAndCountsSkipUncountedOnes) {
    TeamRelations::SetAllied(TeamRelations::GetTable(), 4, 5, true);
    // Never entered into the pool, so the searches cannot return the origin itself.
    Character origin;
    origin.team = 4;
    Character* ally = EnterAt(0.0f);
    // Everyone is entered at position 0; the distances that decide the results are the last
    // arguments given here: 30, 60, 150 and 1.
    GiveSnapshot(ally, 5, 30.0f);
    auto* carrierNear = EnterAt<CharacterVariantB>(0.0f);
    // Team 9 has no alliance with the origin's team 4, yet this one is found below, because that
    // search selects by type and not by relation.
    GiveSnapshot(carrierNear, 9, 60.0f);
    auto* carrierFar = EnterAt<CharacterVariantB>(0.0f);
    GiveSnapshot(carrierFar, 9, 150.0f);
    Character* uncounted = EnterAt(0.0f);
    GiveSnapshot(uncounted, 5, 1.0f)->flags = CharacterSnapshot::kUncountedFlag;
    Settle();

    // The uncounted snapshot at 1 beats the ally at 30: the flag keeps it out of the counts but
    // not out of the nearest search.
    EXPECT_EQ(WorldEntityManager::FindNearestAlliedSnapshot(manager_, &origin, 100.0f), uncounted);
    // A maximum of 0 searches up to the default limit.
    EXPECT_EQ(WorldEntityManager::FindNearestVariantB(manager_, &origin, 0.0f), carrierNear);
    EXPECT_EQ(WorldEntityManager::FindNearestVariantB(manager_, &origin, 200.0f), carrierNear);
    EXPECT_EQ(WorldEntityManager::FindNearestVariantB(manager_, &origin, 10.0f), nullptr);
    // Two snapshots belong to team 5, which is allied to 4, but one carries the uncounted flag,
    // leaving 1. The count for group 5 below is 1 for the same reason.
    EXPECT_EQ(WorldEntityManager::CountAlliedSnapshots(manager_, 4), 1);
    EXPECT_EQ(WorldEntityManager::CountObjectsInGroup(manager_, 9), 2);
    EXPECT_EQ(WorldEntityManager::CountObjectsInGroup(manager_, 5), 1);
}

TEST_F(EntityLookupTest, SelectFromBankRotatesFromTheOffsetAndWritesEachOnce) {
    uint32_t offsetBefore = manager_->rotationOffsets[2];
    // With no entities there is nothing to wrap the offset by, so it must stay as it was.
    WorldEntityManager::AdvanceRotation(manager_, 2, 5);  // empty pool: unchanged
    EXPECT_EQ(manager_->rotationOffsets[2], offsetBefore);

    Character* c[3] = {EnterAt(0.0f), EnterAt(1.0f), EnterAt(2.0f)};
    c[1]->modeWord = 3;
    Settle();
    // The offset wraps at the number of entities present, not at the pool's capacity, which would
    // have left it at 4.
    WorldEntityManager::AdvanceRotation(manager_, 2, 4);  // 4 mod 3
    ASSERT_EQ(manager_->rotationOffsets[2], 1u);

    EntityHandle out[5];
    // The walk starts at offset 1 and wraps once, giving slots 1, 2, 0. It ends after one full
    // round, so the two spare places in out are not filled with repeats.
    ASSERT_EQ(WorldEntityManager::SelectFromBank(manager_, 2, out, 5, -1), 3);
    EXPECT_EQ(out[0], c[1]->GetHandle());
    EXPECT_EQ(out[1], c[2]->GetHandle());
    EXPECT_EQ(out[2], c[0]->GetHandle());

    // The last argument is a mask with one bit per modeWord value. -1 has every bit set and
    // accepts all three; 1 << 3 accepts only the character whose modeWord is 3, and 1 << 6 matches
    // none.
    ASSERT_EQ(WorldEntityManager::SelectFromBank(manager_, 2, out, 5, 1 << 3), 1);
    EXPECT_EQ(out[0], c[1]->GetHandle());
    EXPECT_EQ(WorldEntityManager::SelectFromBank(manager_, 2, out, 5, 1 << 6), 0);
}

TEST_F(EntityLookupTest, AFullPoolIsWalkedWholeAndRefusesAFurtherEntry) {
    std::vector<Character*> all;
    // Names run from 0x1000 and script ids from 0x2000, and with 128 entities the two ranges do
    // not meet, so each key has a single match.
    for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) all.push_back(Named(0x1000 + i, 0x2000 + i));
    Settle();
    ASSERT_TRUE(manager_->entityPool.IsFull());
    EXPECT_EQ(SlotPool::Alloc(&manager_->entityPool), nullptr);

    // Index 127 is the last slot, so an early end to the walk would miss it.
    EXPECT_EQ(WorldEntityManager::FindEntityByNameHash(manager_, 0x1000 + 127, EntityFilter::All), all[127]);
    std::vector<EntityHandle> out(200);
    // There is room for 200, but a round over the pool yields each of its 128 entities once. Bank
    // 0 is not advanced in this test, and the handles come out in pool order.
    ASSERT_EQ(WorldEntityManager::SelectFromBank(manager_, 0, out.data(), 200, -1), 128);
    for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) EXPECT_EQ(out[i], all[i]->GetHandle());
}

TEST_F(EntityLookupTest, RemoveFromAdmittedErasesFromTheVectorAndEveryRingEntry) {
    Character* a = EnterAt(0.0f);
    Character* b = EnterAt(0.0f);
    Character* c = EnterAt(0.0f);
    AdmittedEntityVector& admitted = manager_->admittedEntities;
    // Written straight into the storage, so the ring filled below holds exactly what this test
    // puts there.
    for (Character* x : {a, b, c}) admitted.storage[admitted.count++] = {x->GetHandle(), 0};

    EntityHandleRing& ring = manager_->recentEntities[1];
    // With a capacity of 128, the four handles b, a, b, c land at 126, 127, 0 and 1.
    ring.head = 126;  // the entries wrap at the capacity
    const EntityHandle entries[] = {b->GetHandle(), a->GetHandle(), b->GetHandle(), c->GetHandle()};
    for (const EntityHandle& h : entries) {
        ring.storage[ring.tail = (ring.head + ring.count) % ring.capacity] = h;
        ++ring.count;
    }
    // Inside the loop tail was the slot being written; here it becomes the slot after the last
    // entry, (126 + 4) % 128 = 2.
    ring.tail = (ring.head + ring.count) % ring.capacity;
    manager_->recentEntityCounts[1] = 4;

    WorldEntityManager::RemoveFromAdmitted(manager_, b->GetHandle());
    ASSERT_EQ(admitted.count, 2u);
    EXPECT_EQ(admitted.storage[0].handle, a->GetHandle());
    EXPECT_EQ(admitted.storage[1].handle, c->GetHandle());
    // Both entries for b are gone and the survivors close up from the head in their old order: a
    // stays for 126 and c moves back to 127. The tail follows to (126 + 2) % 128 = 0.
    ASSERT_EQ(ring.count, 2u);
    EXPECT_EQ(ring.storage[126], a->GetHandle());
    EXPECT_EQ(ring.storage[127], c->GetHandle());
    EXPECT_EQ(ring.tail, 0u);
    // Goes down by one for the removed entity, from 4 to 3, although two ring entries were erased,
    // so this number does not follow ring.count.
    EXPECT_EQ(manager_->recentEntityCounts[1], 3);

    Character outside;
    // A handle found in neither container leaves both counts as they were.
    WorldEntityManager::RemoveFromAdmitted(manager_, outside.GetHandle());
    EXPECT_EQ(admitted.count, 2u);
    EXPECT_EQ(ring.count, 2u);
}

TEST_F(EntityLookupTest, HandleReadsGiveZeroForAStaleHandle) {
    Character* a = Named(0x77, 0x88);
    EntityHandle stale;
    {
        Character gone;
        stale = gone.GetHandle();
    }
    uint64_t out = 1;
    EXPECT_EQ(*EntityHandles::GetNameHash(a->GetHandle(), &out), 0x77u);
    EXPECT_EQ(*EntityHandles::GetScriptId(a->GetHandle(), &out), 0x88u);
    EXPECT_EQ(EntityHandles::GetValidId(a->GetHandle()), a->id);
    // out holds 0x88 from the read above, so the 0 was written by this call and is not left over.
    EXPECT_EQ(*EntityHandles::GetNameHash(stale, &out), 0u);
    EXPECT_EQ(*EntityHandles::GetScriptId(stale, &out), 0u);
    EXPECT_EQ(EntityHandles::GetValidId(stale), 0);
}

// Admits fresh entities to the two banks; the rings start empty and are rebuilt on demand.
class RecentRingTest : public EntityLookupTest {
protected:
    void Admit(uint32_t bank0, uint32_t bank1) {
        for (uint32_t i = 0; i < bank0 + bank1; ++i) {
            Character* c = EnterAt(0.0f);
            // The first bank0 characters go to bank 0 and the rest to bank 1. banks_ and handles_
            // grow in step, so one index gives both the handle and its bank.
            WorldEntityManager::AdmitWithBank(&manager_->admittedEntities, c->GetHandle(), i < bank0 ? 0 : 1);
            banks_.push_back(i < bank0 ? 0 : 1);
            handles_.push_back(c->GetHandle());
        }
    }

    // The bank each taken handle came from, in the order taken.
    std::vector<int32_t> Take(uint32_t n) {
        EntityHandleRing out{};
        // The ring does not point at its own entries by itself. Storage and capacity must be set
        // before the call, which checks the capacity.
        out.storage = out.entries;
        out.capacity = EntityHandleRing::kCapacity;
        WorldEntityManager::TakeFromRecentRings(manager_, n, &out);
        std::vector<int32_t> taken;
        for (uint32_t i = 0; i < out.count; ++i) {
            // Reads from the head and wraps at the capacity, so the order is the order of taking
            // wherever the ring begins.
            const EntityHandle& h = out.storage[(out.head + i) % out.capacity];
            const auto at = std::find(handles_.begin(), handles_.end(), h);
            // -1 stands for a handle the test never admitted, which makes any comparison with
            // expected banks fail.
            taken.push_back(at == handles_.end() ? -1 : banks_[at - handles_.begin()]);
        }
        return taken;
    }

    std::vector<int32_t> banks_;
    std::vector<EntityHandle> handles_;
};

TEST_F(RecentRingTest, EachBankGivesUpHandlesInProportionAndCarriesTheFraction) {
    EXPECT_TRUE(Take(8).empty());  // nothing admitted: no share, nothing moved

    Admit(2, 4);  // limits 2 and 4: both banks have share 1
    // Two equal shares of four are two handles each, bank 0 first. That is everything bank 0 has,
    // so the handle it pays at the end of this test must repeat one of its two entities.
    EXPECT_EQ(Take(4), (std::vector<int32_t>{0, 0, 1, 1}));
    // One handle split over two banks leaves half a handle in each, paid out next time.
    EXPECT_TRUE(Take(1).empty());
    // Each bank adds another half to the half it carried, 0.5 + 0.5 = 1, and pays one handle. This
    // call returns two for a request of one, and the two calls together give the two that were
    // asked for.
    EXPECT_EQ(Take(1), (std::vector<int32_t>{0, 1}));
}

TEST_F(RecentRingTest, AFullOrSmallOutRingAndABankWithoutALimitAreFailedChecks) {
    Admit(1, 1);
    EntityHandleRing out{};
    out.storage = out.entries;
    out.capacity = EntityHandleRing::kCapacity;
    // A single entry is enough to fail the check: the out ring must arrive empty.
    out.count = 1;
    EXPECT_THROW(WorldEntityManager::TakeFromRecentRings(manager_, 2, &out), AssertionFailure);
    out.count = 0;
    // 64 places would hold the two handles asked for, yet the check fails, so the required
    // capacity does not depend on the request.
    out.capacity = 64;
    EXPECT_THROW(WorldEntityManager::TakeFromRecentRings(manager_, 2, &out), AssertionFailure);

    // Take passes a well-formed out ring, so this failure comes from the zero limit of bank 1,
    // which has an admitted entity.
    manager_->recentEntityLimits[1] = 0;
    EXPECT_THROW(Take(2), AssertionFailure);
}

TEST_F(EntityLookupTest, GroupMembersMarkTheirFirstListEntry) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    Character* a = EnterAt(0.0f);
    Character* b = EnterAt(0.0f);
    Character* c = EnterAt(0.0f);
    Character* d = EnterAt(0.0f);
    uint64_t id = 0;
    for (Character* member : {a, b, c, d}) member->scriptId = ++id;  // members are told apart by id
    // a joins once alongside b and once alongside d, so it shares one group with each and the
    // marking has to cover both.
    CharacterGroupRegistry::JoinGroupLocked(registry, a, 1, 0, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, b, 1, 0, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, a, 2, 2, 1, 0);
    CharacterGroupRegistry::JoinGroupLocked(registry, d, 2, 2, 1, 0);

    // b stands at 1 and again at 3; only its first place may be marked.
    WorldEntity* const list[] = {c, b, d, b, a};
    uint64_t bits[1] = {0};
    WorldEntityManager::MarkGroupMembers(list, 5, bits, a);
    // Bit i stands for list[i]: 2 + 4 + 16 = 22, which is 0b10110.
    EXPECT_EQ(bits[0], 0b10110u);  // b first at 1, d at 2, a itself at 4; c is in no group
    bits[0] = 0;
    WorldEntityManager::MarkGroupMembers(list, 5, bits, c);
    // c is in the list at 0 but in no group, so even its own entry stays unmarked.
    EXPECT_EQ(bits[0], 0u);
    CharacterGroupRegistry::Shutdown(registry);
}

TEST_F(EntityLookupTest, ResetQueryResultEmptiesTheSnapshotAndSetsTheHeader) {
    WorldSnapshot snapshot;
    // Fills the snapshot with nonzero bytes, so each zero found afterwards was written by the
    // reset.
    std::memset(static_cast<void*>(&snapshot), 0xab, sizeof(snapshot));
    WorldSnapshotHeader header{7, 9};
    WorldEntityManager::ResetQueryResult(&snapshot, &header);
    EXPECT_EQ(snapshot.entryCount, 0);
    EXPECT_EQ(snapshot.extendedCount, 0);
    const auto* trailing = reinterpret_cast<const uint8_t*>(snapshot.records);
    EXPECT_TRUE(std::all_of(trailing, trailing + WorldSnapshot::kTrailingBytes,
                            [](uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(header.mode, 2);
    EXPECT_EQ(header.second, 0);
    // The header is optional; with null only the snapshot is reset.
    WorldEntityManager::ResetQueryResult(&snapshot, nullptr);
}

}  // namespace
