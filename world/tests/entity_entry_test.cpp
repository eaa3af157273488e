/*
 * Exercises how entities enter, leave and are replaced in the world manager's fixed pool, along
 * with the records that must follow them: the admitted list, recent rings, remembered kinds,
 * registered objects and groups. Characters that the world may end are spawned through the engine
 * and tracked by handles, which go stale when it ends them; the others belong to the fixture or
 * the test. A newcomer stays pending, hidden from default walks, until the next Update. Between
 * HoldDeletions and DeleteHeld an ended entity leaves its handles at once but keeps its memory, so
 * a test may still read it.
 */
#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "knowledge/event_tracker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "character/class/tests/spawn_fixture.h"
#include "character/core/character_slot_registry.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/world/world.h"
#include "options/spawn_and_track.h"
#include "world/entity_entry.h"
#include "world/shared_entries.h"
#include "world/tests/population_fixture.h"

namespace {

// For characters the fixture or a test owns; setting down makes one count as out of action, the
// state that eviction looks for and targeting refuses.
class DownCharacter : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    bool down = false;
};

// The same, made by the engine's spawn as the world's characters are, so that leaving the
// world may end it. A plain character: a variant's spawn adds set-up these tests are not about.
class SpawnedDownCharacter : public Character {
public:
    static constexpr uint64_t kTypeHash = 0x5e17ed0000000001;
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // The static initializer registers the type just once, however many calls come in and from
        // whichever thread; the factory builds the object in the storage it is handed.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<SpawnedDownCharacter>(place); }, 0,
                Character::kTypeHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    SpawnedDownCharacter() {
        typeRecord = TypeRegistry::RecordOf(Descriptor());
        typeKey = kTypeHash;
    }
    bool IsOutOfAction() const override { return down; }
    bool down = false;
};
// Initialized before the tests start, so the type is registered by the time SpawnEntity needs its
// hash; no object has called Descriptor before the first spawn.
[[maybe_unused]] ClassDescriptor* const kSpawnedDownRegistered = SpawnedDownCharacter::Descriptor();

class EntityEntryTest : public PopulationFixture {
protected:
    // How many records a walk with `filter` visits right now.
    uint32_t Visited(uint32_t filter) {
        return WalkEntityPool(&manager_->entityPool, &manager_->worldLock, filter,
                              [](WorldEntity*) { return true; });
    }

    bool Admitted(const WorldEntity* entity) const {
        // The handle is read from the entity itself, so its memory must still exist; the eviction
        // test can ask about an ended character only because deletions are held.
        for (uint32_t i = 0; i < manager_->admittedEntities.count; ++i) {
            if (manager_->admittedEntities.storage[i].handle == entity->GetHandle()) return true;
        }
        return false;
    }

    std::vector<DownCharacter*> FillPool() {
        std::vector<DownCharacter*> all;
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) all.push_back(Spawn<DownCharacter>());
        return all;
    }

    void TearDown() override {
        // Held deletions are finished first. Handles of characters the world has ended resolve to
        // null by now, so only the survivors are left to destroy, before the base fixture's own
        // tear-down.
        Entity::DeleteHeld();
        for (const EntityHandle& handle : spawned_) Entity::Destroy(handle.Resolve());
        PopulationFixture::TearDown();
    }

    // A character the engine spawns; the test ends it if the world has not.
    SpawnedDownCharacter* SpawnThroughEngine(bool enter = true) {
        SpawnParams params;
        SpawnDataFixture::Describe(&params, SpawnedDownCharacter::kTypeHash);
        auto* character = static_cast<SpawnedDownCharacter*>(SpawnEntity(&params, nullptr));
        EXPECT_NE(character, nullptr);
        if (character == nullptr) return nullptr;
        // Kept as a handle because the world may end the character before TearDown, and a pointer
        // would dangle.
        spawned_.push_back(character->GetHandle());
        if (enter) {
            // The spawn has already entered the character, and a second entry keeps the one
            // record, so this mainly confirms that it got in.
            EXPECT_TRUE(WorldEntityManager::EnterEntity(manager_, character));
        }
        return character;
    }

    // Every live pool record's handle; a record whose entity is gone shows as a stale handle.
    std::vector<EntityHandle> PoolHandles() {
        std::vector<EntityHandle> handles;
        EntityPoolIterator it;
        // Unfiltered, so pending records are listed too. The handles are copied out, which lets a
        // caller destroy entities while it goes through the result.
        for (EntityPoolIterator::InitUnfiltered(&it, &manager_->entityPool); !it.AtEnd();
             EntityPoolIterator::NextSetBit(&it)) {
            handles.push_back(EntityPoolIterator::Record(&it)->handle);
        }
        return handles;
    }

    std::vector<EntityHandle> spawned_;
    SpawnDataFixture spawnData_;
};

TEST_F(EntityEntryTest, AFullPoolWithNobodyOutOfActionRefusesAndKeepsEverything) {
    FillPool();
    DownCharacter extra;
    // No record is free and no occupant is out of action, so there is nobody to evict; the refusal
    // must also leave the world lock released.
    EXPECT_FALSE(WorldEntityManager::EnterEntity(manager_, &extra));
    EXPECT_EQ(manager_->entityPool.inUse, kEntityPoolCapacity);
    EXPECT_EQ(manager_->admittedEntities.count, kEntityPoolCapacity);
    EXPECT_FALSE(manager_->worldLock.IsHeldExclusiveByThisThread());
}

// The evicted entity is torn down: within a frame it leaves every handle at once and stays in
// memory until the frame's safe point, as any destroyed entity does.
TEST_F(EntityEntryTest, AFullPoolEvictsAndEndsOnlyTheFirstOutOfActionEntity) {
    std::vector<SpawnedDownCharacter*> all;
    for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) all.push_back(SpawnThroughEngine());
    // Two candidates, so the test can tell that the search stops at the first, 70, and spares 90.
    all[70]->down = true;
    all[90]->down = true;
    const EntityHandle evicted = all[70]->GetHandle();
    // The character holds a reference to a shared entry so that its eviction has something to hand
    // back; the pool of those must be empty afterwards.
    auto* shared = WorldEntityManager::AcquireSlotRef(manager_, evicted, 0);
    all[70]->worldEntry = shared;
    const int32_t live = Character::liveCharacterCount;

    Entity::HoldDeletions();
    // The pool is full, so this spawn has to push a character out: one record freed and one taken
    // leaves inUse at the capacity.
    SpawnedDownCharacter* newcomer = SpawnThroughEngine();
    EXPECT_EQ(manager_->entityPool.inUse, kEntityPoolCapacity);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, evicted), nullptr);
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, all[90]->GetHandle()), nullptr);
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, newcomer->GetHandle()), nullptr);
    EXPECT_FALSE(Admitted(all[70]));
    EXPECT_TRUE(Admitted(newcomer));
    // The evicted character handed its shared entry back and is out of every handle.
    EXPECT_EQ(all[70]->worldEntry, nullptr);
    EXPECT_EQ(manager_->sharedEntryPool.inUse, 0u);
    EXPECT_EQ(evicted.Resolve(), nullptr);
    EXPECT_EQ(Character::liveCharacterCount, live + 1) << "still in memory until the safe point";

    // The live count rose by one for the newcomer; deleting the single held character brings it
    // back to the count before.
    EXPECT_EQ(Entity::DeleteHeld(), 1);
    EXPECT_EQ(Character::liveCharacterCount, live);
    EXPECT_TRUE(all[90]->GetHandle().IsValid());
}

TEST_F(EntityEntryTest, AnEnteredEntityIsPendingUntilTheNextWorldUpdate) {
    Spawn();
    EXPECT_EQ(Visited(EntityFilter::Default), 0u);
    EXPECT_EQ(Visited(EntityFilter::Default | EntityFilter::IncludePending), 1u);
    WorldEntityManager::Update(manager_);
    EXPECT_EQ(Visited(EntityFilter::Default), 1u);
}

TEST_F(EntityEntryTest, RemovalFreesTheRecordOnceAndLeavesTheGroups) {
    Character* a = Spawn();
    Character* b = Spawn();
    CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), a, 1, 1, 1, 0);
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, a), 1);
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, a), 0);
    EXPECT_EQ(manager_->entityPool.inUse, 1u);
    EXPECT_FALSE(Admitted(a));
    EXPECT_TRUE(Admitted(b));
    CharacterGroup* group = nullptr;
    EXPECT_FALSE(CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), a, 1, &group));
}

TEST_F(EntityEntryTest, EnteringTwiceKeepsOneRecord) {
    Character* c = Spawn();
    EXPECT_TRUE(WorldEntityManager::EnterEntity(manager_, c));
    EXPECT_EQ(manager_->entityPool.inUse, 1u);
    EXPECT_EQ(manager_->admittedEntities.count, 1u);
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, c), 1);
    EXPECT_EQ(manager_->entityPool.inUse, 0u);
}

TEST_F(EntityEntryTest, ADestroyedCharacterLeavesThePoolAndTheAdmittedList) {
    Spawn();
    // Owned here and not by the fixture, so the test decides when the destructor runs; the handle
    // is copied first because the object is gone after the reset.
    auto doomed = std::make_unique<Character>();
    ASSERT_TRUE(WorldEntityManager::EnterEntity(manager_, doomed.get()));
    const EntityHandle handle = doomed->GetHandle();
    doomed.reset();
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, handle), nullptr);
    EXPECT_EQ(manager_->entityPool.inUse, 1u);
    EXPECT_EQ(manager_->admittedEntities.count, 1u);
}

TEST_F(EntityEntryTest, RemovalWaitsUntilARunningWalkIsOver) {
    Character* walked = Spawn();
    WorldEntityManager::Update(manager_);
    std::atomic<bool> walking{false};
    std::atomic<bool> removed{false};
    std::atomic<bool> sawRemoved{false};
    std::thread walker([&] {
        // The walk holds the world lock shared until its last visitor returns, and RemoveEntity
        // needs it exclusively.
        WalkEntityPool(&manager_->entityPool, &manager_->worldLock, EntityFilter::Default, [&](WorldEntity*) {
            walking = true;
            // The sleep gives the main thread time to reach RemoveEntity during the visit. If
            // removal did not wait, removed would be set before the load below and sawRemoved
            // would turn true.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sawRemoved = removed.load();
            return true;
        });
    });
    while (!walking) std::this_thread::yield();
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, walked), 1);
    removed = true;
    walker.join();
    EXPECT_FALSE(sawRemoved);

    // From inside a walk on the same thread it is a failed check rather than a deadlock.
    Character* other = Spawn();
    WorldEntityManager::Update(manager_);
    WalkEntityPool(&manager_->entityPool, &manager_->worldLock, EntityFilter::Default, [&](WorldEntity*) {
        EXPECT_THROW(WorldEntityManager::RemoveEntity(manager_, other), AssertionFailure);
        return false;
    });
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, other), 1);
}

TEST_F(EntityEntryTest, AdmittedEntitiesStayInIdOrderAndKeepOneEntryPerHandle) {
    Character lowId;
    Character highId;  // made second: the higher id
    AdmittedEntityVector& admitted = manager_->admittedEntities;
    // The high id goes in first, so the list must insert lowId ahead of it; the third call finds
    // highId's entry and changes its bank from 0 to 1 rather than adding another.
    WorldEntityManager::AdmitWithBank(&admitted, highId.GetHandle(), 0);
    WorldEntityManager::AdmitWithBank(&admitted, lowId.GetHandle(), 0);
    WorldEntityManager::AdmitWithBank(&admitted, highId.GetHandle(), 1);
    ASSERT_EQ(admitted.count, 2u);
    EXPECT_EQ(admitted.storage[0].handle, lowId.GetHandle());
    EXPECT_EQ(admitted.storage[1].handle, highId.GetHandle());
    EXPECT_EQ(admitted.storage[1].bank, 1);
}

TEST_F(EntityEntryTest, LevelsFileCharactersUnderTheirBank) {
    Character* c = Spawn();
    WorldEntityManager::SetEntityLevel(manager_, c, 2);
    EXPECT_EQ(c->currentTier, 2);
    ASSERT_TRUE(Admitted(c));
    EXPECT_EQ(manager_->admittedEntities.storage[0].bank, WorldEntityManager::BankOfLevel(2));
    // Level 3 has no place in the admitted list: the character leaves it, though it keeps its pool
    // record.
    WorldEntityManager::SetEntityLevel(manager_, c, 3);
    EXPECT_FALSE(Admitted(c));
    EXPECT_EQ(WorldEntityManager::BankOfLevel(-1), EntityEntry::kNoBank);
    EXPECT_EQ(WorldEntityManager::BankOfLevel(99), EntityEntry::kNoBank);
}

TEST_F(EntityEntryTest, TheRecentRingTakesNewHandlesThenTheKeptOnesAndNeverOverflows) {
    std::vector<Character*> bankOne;
    for (int i = 0; i < 3; ++i) {
        bankOne.push_back(Spawn());
        WorldEntityManager::SetEntityLevel(manager_, bankOne.back(), 2);
    }
    WorldEntityManager::RebuildRecentRing(manager_, 1);
    EntityHandleRing& ring = manager_->recentEntities[1];
    ASSERT_EQ(ring.count, 3u);
    // Walked from the last admitted (highest id) to the first.
    EXPECT_EQ(ring.storage[0], bankOne[2]->GetHandle());
    EXPECT_EQ(ring.storage[2], bankOne[0]->GetHandle());
    WorldEntityManager::RebuildRecentRing(manager_, 1);
    // A rebuild puts the 3 admitted handles first and then keeps the 3 from before, without
    // dropping repeats: 3 + 3 = 6.
    EXPECT_EQ(ring.count, 6u);
    EXPECT_EQ(manager_->recentEntityCounts[1], 6);

    // Starts at 3 for the characters already entered, so the pool becomes exactly full. The next
    // rebuild then has at least as many handles as the ring holds, and the count must stop at
    // kCapacity.
    for (uint32_t i = 3; i < kEntityPoolCapacity; ++i) {
        WorldEntityManager::SetEntityLevel(manager_, Spawn(), 2);
    }
    WorldEntityManager::RebuildRecentRing(manager_, 1);
    EXPECT_EQ(ring.count, EntityHandleRing::kCapacity);
    EXPECT_EQ(manager_->recentEntityCounts[1], static_cast<uint8_t>(EntityHandleRing::kCapacity));
}

TEST_F(EntityEntryTest, KindIdsAreTranslatedRememberedAndLookedForInThePool) {
    const KindTranslationTable::Pair pairs[] = {{10, 11}};
    KindTranslationTable table{1, pairs};
    NameRegistry::Register(EntityEntry::kKindTranslationKey, &table);
    uint64_t out = 0;
    EXPECT_EQ(*WorldEntityManager::ResolveKindId(&out, 10), 11u);
    // An id without a pair comes back unchanged, as does 10 itself once the table is unregistered.
    EXPECT_EQ(*WorldEntityManager::ResolveKindId(&out, 12), 12u);

    WorldEntityManager::RememberKind(manager_, 10);
    EXPECT_EQ(manager_->recentEvents[0].resolvedKind, 11u);
    EXPECT_EQ(manager_->recentEvents[0].kind, 10u);
    // The last argument decides whether remembered events count: 10 was just remembered but no
    // entity in the pool has that kind, so it is taken with true and free with false.
    EXPECT_FALSE(WorldEntityManager::IsKindIdFree(manager_, 10, true));
    EXPECT_TRUE(WorldEntityManager::IsKindIdFree(manager_, 10, false));

    Character* c = Spawn();
    c->typeKey = 12;
    WorldEntityManager::Update(manager_);  // no longer pending
    EXPECT_FALSE(WorldEntityManager::IsKindIdFree(manager_, 12, false));
    NameRegistry::Unregister(EntityEntry::kKindTranslationKey);
    EXPECT_EQ(*WorldEntityManager::ResolveKindId(&out, 10), 10u);

    // The ring has 12 places. The call above took place 0, ids 100 to 110 take 1 to 11, and 111
    // wraps round to place 0.
    for (int i = 0; i < 12; ++i) WorldEntityManager::RememberKind(manager_, 100 + i);
    EXPECT_EQ(manager_->recentEvents[0].kind, 111u);  // the 13th overwrote the first
}

TEST_F(EntityEntryTest, RegisteredObjectsAreUniqueCappedAndUnregisteredByEntity) {
    Character entity;
    // One more than the 256 the list takes. The manager keeps pointers to the carriers, so the
    // vector is sized up front and does not grow.
    std::vector<EntityCarrier> carriers(257, EntityCarrier{&entity});
    EntityCarrier empty{nullptr};
    // A carrier without an entity is not registered; if it were, it would hold index 0 and
    // carriers[255] would not be at 255.
    WorldEntityManager::RegisterObject(manager_, &empty);
    for (EntityCarrier& carrier : carriers) WorldEntityManager::RegisterObject(manager_, &carrier);
    WorldEntityManager::RegisterObject(manager_, &carriers[0]);
    EXPECT_EQ(manager_->registeredObjectCount, 256);
    EXPECT_EQ(manager_->registeredObjects[255], &carriers[255]);
    // Removal goes by the carrier's entity and not its address: every carrier here shares one
    // entity, so naming one clears all 256.
    WorldEntityManager::UnregisterObject(manager_, &carriers[3]);
    EXPECT_EQ(manager_->registeredObjectCount, 0);
}

TEST_F(EntityEntryTest, TargetingNeedsAnActiveCharacterThatTheEngineDoesNotExclude) {
    DownCharacter c;
    c.team = 5;
    EXPECT_FALSE(WorldEntityManager::CanBeTargeted(manager_, nullptr));
    EXPECT_TRUE(WorldEntityManager::CanBeTargeted(manager_, &c));
    // A team that passes under the targeting key is refused until the character has an event
    // tracker; exclusion and being out of action refuse it even then.
    Population::SetTeamPasses(5, EntityEntry::kTargetTeamKey, true);
    EXPECT_FALSE(WorldEntityManager::CanBeTargeted(manager_, &c));
    EventTracker tracker;
    c.eventTracker = &tracker;
    EXPECT_TRUE(WorldEntityManager::CanBeTargeted(manager_, &c));
    Population::SetExcluded(&c, true);
    EXPECT_FALSE(WorldEntityManager::CanBeTargeted(manager_, &c));
    Population::SetExcluded(&c, false);
    c.down = true;
    EXPECT_FALSE(WorldEntityManager::CanBeTargeted(manager_, &c));
}

class ReplaceEntityTest : public EntityEntryTest {
protected:
    Character* SpawnEngineCharacter() { return SpawnThroughEngine(); }
};

TEST_F(ReplaceEntityTest, WithoutReplacementsTheEntityLeavesThePoolAndIsDestroyed) {
    Character* old = SpawnEngineCharacter();
    const EntityHandle handle = old->GetHandle();
    const int32_t live = Character::liveCharacterCount;
    // With replacements off, the call still retires the entity and returns null. No deletions are
    // held, so the live count drops at once.
    Population::SetReplacementsAllowed(false);
    EXPECT_EQ(WorldEntityManager::ReplaceEntity(manager_, old), nullptr);
    EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(manager_->entityPool.inUse, 0u);
    EXPECT_EQ(Character::liveCharacterCount, live - 1);
}

TEST_F(ReplaceEntityTest, AReplacementTakesOverTheCarriedValuesAndTheBinding) {
    Character* old = SpawnEngineCharacter();
    old->nameHash = 0x1234;
    old->scriptId = 77;
    old->bestHitTime = 50;
    old->bestHitValue = 2.5f;
    old->flagTable = 0xf0;
    old->stateFlags = EntityEntry::kRaiseReplacementFlagBit;
    old->keyedValues[11][15] = 9;
    old->flags2 = EntityEntry::kCarriedFlag2Bit;
    AnimationComponent animation{};
    BindingComponent component{};
    Entity::SetAnimationComponent(old, &animation);
    // Bound and filed under the retirement key so the test can see that replacing takes it off the
    // old character's animation component.
    auto* binding = AnimationBinding::Construct(MemAlloc(sizeof(AnimationBinding)));
    AnimationBinding::Bind(binding, &component);
    AnimationComponent::AddBinding(&animation, EntityEntry::kRetirementBindingKey, binding);

    const EntityHandle oldHandle = old->GetHandle();
    const int32_t live = Character::liveCharacterCount;
    Entity::HoldDeletions();  // as phase 7 runs: the retired entity stays whole until the safe point
    auto* made = Character::Cast(WorldEntityManager::ReplaceEntity(manager_, old));
    ASSERT_NE(made, nullptr);
    spawned_.push_back(made->GetHandle());
    EXPECT_NE(made, old);
    EXPECT_EQ(made->nameHash, 0x1234u);
    EXPECT_EQ(made->scriptId, 77u);
    EXPECT_EQ(made->bestHitTime, 50);
    EXPECT_EQ(made->bestHitValue, 2.5f);
    EXPECT_EQ(made->flagTable, 0xf0u);
    EXPECT_EQ(made->keyedValues[11][15], 9);
    EXPECT_EQ(made->flags2 & EntityEntry::kCarriedFlag2Bit, EntityEntry::kCarriedFlag2Bit);
    EXPECT_EQ(LastTrackedSpawn(), made->GetHandle());
    // Reading old is possible here only because deletions are held; without that its memory would
    // be gone after ReplaceEntity.
    EXPECT_NE(old->stateFlags & EntityEntry::kLeavingBit, 0u);
    EXPECT_EQ(AnimationComponent::FindBinding(&animation, EntityEntry::kRetirementBindingKey), nullptr);
    EXPECT_TRUE(Population::IsReplacementFlagRaised());
    // The replacement holds the pool's only record, pending like any newcomer; the retired
    // entity is out of every handle and ends at the safe point.
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, oldHandle), nullptr);
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, made->GetHandle()), nullptr);
    EXPECT_EQ(manager_->entityPool.inUse, 1u);
    EXPECT_TRUE(Admitted(made));
    EXPECT_EQ(oldHandle.Resolve(), nullptr);
    EXPECT_EQ(Character::liveCharacterCount, live + 1);
    EXPECT_EQ(Entity::DeleteHeld(), 1);
    EXPECT_EQ(Character::liveCharacterCount, live);
    ResetTrackedSpawns();
}

// A slot is taken over only by a restored character spawned from its restore request: a
// character's replacement leaves its predecessor's slot as it was, and the engine refreshes
// no slots.
TEST_F(ReplaceEntityTest, AReplacementCharacterLeavesThePredecessorsSlot) {
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    if (registry->slots == nullptr) CharacterSlotRegistry::Init(registry);
    // The registry is shared between tests; emptying it makes old land in slot 0, the one watched
    // below.
    CharacterSlotRegistry::ReleaseAll(registry);
    Character* old = SpawnEngineCharacter();
    old->scriptId = 77;
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(registry, old));
    // A reference, so the check after the replacement sees the slot as it then is. The handle in
    // it is stale by that time, but it must still be old's.
    const CharacterSlot& slot = registry->slots[0];
    const int32_t refreshes = Population::SlotRefreshCount();

    const EntityHandle oldHandle = old->GetHandle();
    auto* made = Character::Cast(WorldEntityManager::ReplaceEntity(manager_, old));
    ASSERT_NE(made, nullptr);
    spawned_.push_back(made->GetHandle());
    EXPECT_EQ(slot.character, oldHandle);
    EXPECT_EQ(Population::SlotRefreshCount(), refreshes);
    ResetTrackedSpawns();
    CharacterSlotRegistry::ReleaseAll(registry);
}

// Frames of spawning into a full pool, evicting and replacing: every character alive after a
// frame's safe point holds a pool record, every record names a live character, and when the
// world is cleared nothing is left (the sanitizer build checks the memory).
TEST_F(ReplaceEntityTest, ChurnLeavesEveryLiveCharacterInThePoolAndNothingBehind) {
    const int32_t baseline = Character::liveCharacterCount;
    uint32_t seed = 12345;
    // A small fixed-seed generator, so that a failing frame comes back on every run. The
    // multiplication wraps in 32 bits, and the shift drops the low bits, which repeat with short
    // periods.
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    int32_t evictions = 0;
    int32_t replacements = 0;
    for (int32_t frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        Entity::HoldDeletions();
        for (int32_t i = 0; i < 8; ++i) {
            // Read before the spawn: a spawn that succeeds although the pool was full must have
            // evicted someone.
            const bool full = manager_->entityPool.IsFull();
            // The spawn enters the world itself; with no room it is refused and leaves nothing.
            SpawnParams params;
            SpawnDataFixture::Describe(&params, SpawnedDownCharacter::kTypeHash);
            auto* c = static_cast<SpawnedDownCharacter*>(SpawnEntity(&params, nullptr));
            if (c == nullptr) {
                EXPECT_EQ(GetLastSpawnCode(), Character::kSpawnRefused);
                continue;
            }
            spawned_.push_back(c->GetHandle());
            // About a third go down here, and half of the replacements below, which keeps up a
            // supply of characters to evict.
            c->down = next(3) == 0;
            EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, c->GetHandle()), nullptr);
            if (full) ++evictions;
        }
        for (int32_t i = 0; i < 3; ++i) {
            // Listed anew for every replacement, since the one before changed the pool. Characters
            // that are still pending can be picked too.
            const std::vector<EntityHandle> pool = PoolHandles();
            auto* old =
                static_cast<SpawnedDownCharacter*>(pool[next(static_cast<uint32_t>(pool.size()))].Resolve());
            ASSERT_NE(old, nullptr);
            const EntityHandle oldHandle = old->GetHandle();
            auto* made = static_cast<SpawnedDownCharacter*>(WorldEntityManager::ReplaceEntity(manager_, old));
            ASSERT_NE(made, nullptr);
            spawned_.push_back(made->GetHandle());
            made->down = next(2) == 0;
            EXPECT_EQ(oldHandle.Resolve(), nullptr);
            EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, made->GetHandle()), nullptr);
            ++replacements;
        }
        Entity::DeleteHeld();

        const std::vector<EntityHandle> pool = PoolHandles();
        for (const EntityHandle& handle : pool) EXPECT_NE(handle.Resolve(), nullptr);
        // Evicted and replaced characters are gone after DeleteHeld, so what is alive beyond the
        // baseline must match the pool one for one.
        EXPECT_EQ(Character::liveCharacterCount - baseline, static_cast<int32_t>(pool.size()));
    }
    EXPECT_GT(evictions, 0);
    EXPECT_EQ(replacements, 120);

    for (const EntityHandle& handle : PoolHandles()) Entity::Destroy(handle.Resolve());
    EXPECT_EQ(manager_->entityPool.inUse, 0u);
    EXPECT_EQ(Character::liveCharacterCount, baseline);
    ResetTrackedSpawns();
}

}  // namespace
