/*
 * Follows a world entity manager from raw memory through construction, initialisation and reset,
 * and checks the state it holds after each stage. Many tests take the fixture's initialised
 * manager, fill some of its fields or the shared objects around it with odd values, make one call
 * and look for the start values again. Reset has the widest reach: it waits for jobs, destroys
 * pools and also clears the neighbouring world state. One further fixture builds a second manager
 * with the debug feature on, since that choice takes effect during initialisation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "character/core/character_group_registry.h"
#include "engine/core/fixed_string.h"
#include "engine/core/game_time.h"
#include "engine/core/scoped_service.h"
#include "engine/core/time.h"
#include "engine/data/keyed_values.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/spatial/named_handlers.h"
#include "engine/startup/engine_main.h"
#include "engine/world/world_hooks.h"
#include "engine/world/world_records.h"
#include "entities/base/attached_object_owner.h"
#include "gameplay/area_tracking_state.h"
#include "knowledge/knowledge_tables.h"
#include "world/candidate_record_pool.h"
#include "world/path_cost.h"
#include "world/spatial_cell_hash.h"
#include "world/tests/world_fixture.h"
#include "world/tracker/character_tracker.h"

namespace {

TEST(WorldEntityManagerConstruct, StartValues) {
    void* memory = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
    // The 0xab fill makes a field that construction skips show up as garbage; on memory that
    // happened to be zeroed the null and zero checks could pass by luck.
    std::memset(memory, 0xab, sizeof(WorldEntityManager));
    WorldEntityManager* m = WorldEntityManager::Construct(memory);

    EXPECT_EQ(m->entityPool.base, nullptr);
    EXPECT_EQ(m->entityPool.inUse, 0u);
    for (const PendingEntityAction& action : m->pendingActions) EXPECT_EQ(action.handle, EntityHandle{});
    EXPECT_EQ(m->periodLength, 0);
    EXPECT_EQ(m->stepContext, nullptr);
    EXPECT_EQ(m->pairTimeTable, nullptr);
    EXPECT_EQ(m->spatialHash, nullptr);
    EXPECT_EQ(m->requestEngineState.index, -1);
    EXPECT_EQ(m->weightTableRef, 0xebada5168620c5feull);
    EXPECT_EQ(m->weightTable, nullptr);
    EXPECT_EQ(m->weightTableFrame, -1);
    for (JobCounter* counter : m->jobCounters) EXPECT_EQ(counter, nullptr);
    for (uint32_t id : m->laneTable) EXPECT_EQ(id, UINT32_MAX);
    EXPECT_EQ(m->recordSlots, nullptr);
    EXPECT_EQ(m->slotGroups.first, m->slotGroups.groups);
    EXPECT_EQ(m->slotGroups.count, 16);
    for (const SlotGroup& group : m->slotGroups.groups) {
        EXPECT_EQ(group.word, 0u);
        for (const SlotGroupSlot& slot : group.slots) EXPECT_EQ(slot.tag, 255);
    }
    EXPECT_EQ(m->admissionTime, kNeverTime);
    // The storage points at entries inside the manager itself, as do the rings below, so a manager
    // copied byte for byte would still point into the old one.
    EXPECT_EQ(m->admittedEntities.storage, m->admittedEntities.inlineEntries);
    EXPECT_EQ(m->admittedEntities.capacity, 128u);
    EXPECT_EQ(m->admittedEntities.count, 0u);
    for (const EntityHandleRing& ring : m->recentEntities) {
        EXPECT_EQ(ring.storage, ring.entries);
        EXPECT_EQ(ring.capacity, 128u);
        EXPECT_EQ(ring.count, 0u);
    }
    EXPECT_EQ(m->recentEntityLimits[0], 1);
    EXPECT_EQ(m->recentEntityLimits[1], 1);
    EXPECT_EQ(m->worldTime, 0);
    EXPECT_EQ(m->recentEventCount, 0u);

    // The object was placed in memory taken by hand, so the destructor is called explicitly and
    // the delete repeats the 128-byte alignment of the new.
    m->~WorldEntityManager();
    ::operator delete (memory, std::align_val_t{128});
}

class WorldEntityManagerTest : public WorldFixture {};

TEST_F(WorldEntityManagerTest, InitMakesPoolsAndOwnedObjects) {
    WorldEntityManager* m = manager_;
    EXPECT_EQ(m->entityPool.capacity, 128u);
    EXPECT_EQ(m->entityPool.inUse, 0u);
    EXPECT_EQ(m->entityPool.occupancy.bitCount, 128u);
    EXPECT_EQ(m->entityPool.occupancy.wordCount, 2u);
    EXPECT_GE(m->entityPool.stride, sizeof(EntityPoolRecord));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->entityPool.base) % 16, 0u);
    EXPECT_EQ(m->sharedEntryPool.capacity, 48u);
    EXPECT_EQ(m->sharedEntryPool.inUse, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(m->sharedEntryPool.base) % 128, 0u);
    EXPECT_EQ(m->groupRecordPool.capacity, 34u);
    EXPECT_EQ(m->pendingActionCount, 0);
    EXPECT_EQ(m->recentEntityLimits[0], 2);
    EXPECT_EQ(m->recentEntityLimits[1], 4);
    // Times are fixed point with 32 fraction bits: 0xbb8 is 3000, so this is 3000 seconds, the
    // same length that SetPeriod stores for input it rejects.
    EXPECT_EQ(m->periodLength, 0xbb800000000);
    EXPECT_EQ(m->periodSwitch, 1);
    EXPECT_EQ(m->frameStepTime, kNeverTime);
    EXPECT_EQ(m->hookTime, kNeverTime);
    EXPECT_EQ(m->worldTime, kNeverTime);
    EXPECT_EQ(m->recordListCount, 0);
    // The first dispatch of a frame must resolve the weight table.
    EXPECT_EQ(m->weightTableFrame, 39);

    ASSERT_NE(m->spatialHash, nullptr);
    EXPECT_EQ(m->spatialHash->capacity, 256u);
    EXPECT_EQ(m->spatialHash->count, 0u);
    EXPECT_GT(m->spatialHash->cellSize, 0.0f);
    ASSERT_NE(m->stepContext, nullptr);
    EXPECT_EQ(m->stepContext->mode, 0);
    ASSERT_NE(m->pairTimeTable, nullptr);
    EXPECT_EQ(m->pairTimeTable->key, 0x2c0ab34f2d1dea4eull);
    EXPECT_EQ(m->pairTimeTable->count, 28);
    EXPECT_EQ(m->pairTimeTable->index, -1);
    ASSERT_NE(m->actorRecordTable, nullptr);
    for (const ActorRecordHalf& half : m->actorRecordTable->halves) {
        EXPECT_EQ(half.index, -1);
        EXPECT_EQ(half.blocks[7].stamps[31], kNeverTime);
    }
    ASSERT_NE(m->recordSlots, nullptr);
    EXPECT_EQ(m->recordSlotCapacity, 64u);
    // Slot 63 is the last of the 64, so its zero byte shows that the clearing reaches the end of
    // the array.
    EXPECT_EQ(m->recordSlots[63].bytes[31], 0);
    EXPECT_NE(m->pointSampler.holder, nullptr);
    for (const SlotPool& pool : m->navigationState.pools) EXPECT_EQ(pool.capacity, 1024u);
    EXPECT_EQ(EventMemoryGlobals::EventTime(), kNeverTime);
    EXPECT_TRUE(IsPathCostRegistered());
}

TEST_F(WorldEntityManagerTest, EmptyWorldWalksNothingAndCountsZero) {
    EntityPoolIterator it;
    // With no record in use the iterator already stands at the end after Init, even with pending
    // records asked for, yet it still names the world lock.
    EntityPoolIterator::Init(&it, manager_, EntityFilter::All | EntityFilter::IncludePending);
    EXPECT_EQ(it.index, EntityPool::End(manager_).index);
    EXPECT_EQ(it.lock, &manager_->worldLock);

    FixedStringOf<64> text;
    WorldEntityManager::AppendEntityCount(manager_, &text);
    EXPECT_NE(std::string(text.Text()).find('0'), std::string::npos);

    // These records are never settled, so the count of 2 includes pending entities.
    EnterAt(1.0f);
    EnterAt(2.0f);
    FixedStringOf<64> two;
    WorldEntityManager::AppendEntityCount(manager_, &two);
    EXPECT_NE(std::string(two.Text()).find('2'), std::string::npos);
}

// Delays the mark by 20 ms so that a reset that did not wait would return with the flag still 0.
// The argument is the address of an atomic on the test's stack, which must outlive the job.
void SleepThenMark(uint64_t argument) {
    SleepMs(20);
    *reinterpret_cast<std::atomic<int>*>(argument) = 1;
}

TEST_F(WorldEntityManagerTest, ResetWaitsForJobsAndDestroysPools) {
    std::atomic<int> done{0};
    JobDescriptor job{};
    PrepareJob(&job, SleepThenMark, reinterpret_cast<uint64_t>(&done));
    KickJob(&job, 1, &manager_->jobCounters[WorldJob::StateStream], 0, ~0ull);
    // The count and a single entry are both set, here entry 3 of a claimed five, so that zeroing
    // the count alone would not satisfy the checks after the reset.
    manager_->pendingActionCount = 5;
    manager_->pendingActions[3] = {EntityHandle{nullptr, 7}, PendingEntityAction::kReplace};
    manager_->registeredObjectCount = 2;
    manager_->registeredObjects[1] = this;
    manager_->periodLength = 1;
    manager_->recentEntities[1].count = 9;
    manager_->recentEntityCounts[1] = 3;

    WorldEntityManager::Reset(manager_);

    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(manager_->jobCounters[WorldJob::StateStream], nullptr);
    EXPECT_EQ(manager_->sharedEntryPool.base, nullptr);
    EXPECT_EQ(manager_->groupRecordPool.capacity, 0u);
    EXPECT_EQ(manager_->pendingActionCount, 0);
    EXPECT_EQ(manager_->pendingActions[3].action, 0);
    EXPECT_EQ(manager_->pendingActions[3].handle.id, 0);
    EXPECT_EQ(manager_->registeredObjectCount, 0);
    EXPECT_EQ(manager_->registeredObjects[1], nullptr);
    EXPECT_EQ(manager_->periodLength, 0xbb800000000);
    EXPECT_EQ(manager_->recentEntities[1].count, 0u);
    EXPECT_EQ(manager_->recentEntityCounts[1], 0);
    // The entity pool outlives a world change.
    EXPECT_EQ(manager_->entityPool.capacity, 128u);

    // With nothing outstanding it returns at once.
    WorldEntityManager::Reset(manager_);
    EXPECT_EQ(manager_->sharedEntryPool.base, nullptr);
}

TEST_F(WorldEntityManagerTest, SetPeriod) {
    struct Case {
        float seconds;
        bool periodSwitch;
        int64_t length;
        uint8_t storedSwitch;
    };
    // A length is the seconds times 2 to the 32nd: 1.5 gives 3 shifted left by 31. Zero is a valid
    // length and keeps the switch that was passed. Negative, NaN and too large values fall back to
    // 3000 seconds and store the switch as 0 although true was passed, so after such input the
    // stored switch is not the caller's choice.
    const Case cases[] = {
        {-1.0f, true, 0xbb800000000, 0},
        {0.0f, true, 0, 1},
        {0.0f, false, 0, 0},
        {1.5f, true, int64_t{3} << 31, 1},
        {10.0f, false, int64_t{10} << 32, 0},
        {std::numeric_limits<float>::quiet_NaN(), true, 0xbb800000000, 0},
        {std::numeric_limits<float>::max(), true, 0xbb800000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        WorldEntityManager::SetPeriod(manager_, c.seconds, c.periodSwitch);
        EXPECT_EQ(manager_->periodLength, c.length);
        EXPECT_EQ(manager_->periodSwitch, c.storedSwitch);
    }
}

TEST_F(WorldEntityManagerTest, SetWeightTableRecordsFrameBeforeCurrent) {
    WorldEntityManager::SetWeightTable(manager_, 0x1234);
    WorldEntityManager::SetWeightTable(manager_, 0x5678);
    EXPECT_EQ(manager_->weightTableRef, 0x5678u);
    // The fixture's clock stands at frame 40 and the stored frame is one less, so the table counts
    // as not yet resolved in the frame that set it.
    EXPECT_EQ(manager_->weightTableFrame, 39);
    clock_->frameCounter = 41;
    // Setting the same reference again is not skipped: it still moves the frame to 40, one before
    // 41.
    WorldEntityManager::SetWeightTable(manager_, 0x5678);
    EXPECT_EQ(manager_->weightTableFrame, 40);
}

TEST_F(WorldEntityManagerTest, FindRecordOfHandleSeesPendingAndStaleRecords) {
    Character* a = EnterAt(1.0f);
    Character* b = EnterAt(2.0f);
    // The handles are copied while both characters exist, because b is a dangling pointer after
    // the erase below.
    const EntityHandle ha = a->GetHandle();
    const EntityHandle hb = b->GetHandle();
    ASSERT_NE(WorldEntityManager::FindRecordOfHandle(manager_, ha), nullptr);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, ha)->pending, 1);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, hb)->handle, hb);

    characters_.erase(characters_.begin() + 1);  // b is gone, its record stays
    // The match is made on the stored handle, not on a living entity, so a record left behind can
    // still be found.
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, hb), nullptr);
    // The right slot with another id is a different entity, so both parts have to match.
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, EntityHandle{ha.slot, ha.id + 1}), nullptr);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, EntityHandle{}), nullptr);
}

TEST_F(WorldEntityManagerTest, ClearRecentEventsAndRecordList) {
    manager_->recentEventCount = 13;
    manager_->recentEvents[0] = {1, 2};
    manager_->recordListCount = 4;
    WorldEntityManager::ClearRecentEvents(manager_);
    WorldEntityManager::ClearRecordList(manager_);
    EXPECT_EQ(manager_->recentEventCount, 0u);
    EXPECT_EQ(manager_->recentEvents[0].kind, 0u);
    EXPECT_EQ(manager_->recordListCount, 0);
}

class PlainEntity : public WorldEntity {};

class MessageCountingCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override { lastMessage = message->id; }
    uint64_t lastMessage = 0;
};

TEST_F(WorldEntityManagerTest, InitWiresPathCostEventHookAndEngineRecords) {
    // The path search reaches the manager's step cost under its key.
    const Vec4 centre{5.0f, 0.0f, 0.0f, 1.0f};
    // The one centre sits at x = 5, halfway along the step from 0 to 10, so the step must cost
    // more than its plain length of 10.
    const PathCostContext context{1, &centre};
    const Vec4 from{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 to{10.0f, 0.0f, 0.0f, 1.0f};
    float cost = 0.0f;
    // The call goes through the registry by key, which shows that initialisation registered the
    // handler; the direct call below must give the identical float.
    ASSERT_TRUE(NamedCallbackRegistry::Call(kPathCostHandlerKey, &context, nullptr, &from, &to, &cost));
    EXPECT_EQ(cost, WorldEntityManager::PathCost(&context, &from, &to));
    EXPECT_GT(cost, 10.0f);

    // Entity events reach characters only.
    MessageCountingCharacter character;
    PlainEntity prop;
    NamedMessage event;
    event.id = 0x77;
    EXPECT_TRUE(WorldHooks::RaiseEntityEvent(&character, &event));
    EXPECT_EQ(character.lastMessage, 0x77u);
    // The hook returns true for the prop as well, so its result does not tell whether a character
    // took the event.
    EXPECT_TRUE(WorldHooks::RaiseEntityEvent(&prop, &event));
    // Both entities live on the stack, and the fixture's teardown forgets only the characters it
    // owns, so their state is given up here.
    Entity::ForgetState(&character);
    Entity::ForgetState(&prop);

    EXPECT_EQ(GetEngineWorldTable()->capacity, 32u);
    EXPECT_EQ(GetEngineWorldTable()->flags, 65u);
    EXPECT_EQ(GetEngineWorldList()->capacity, 32u);
    EXPECT_NE(GetEngineGlobalWorldRecord()->pool.base, nullptr);
    EXPECT_EQ(GetWorldAreaTracking()->pairs[4].time, kNeverTime);
    // Without the debug feature neither the optional pools nor the debug getters exist.
    for (const SlotPool& pool : manager_->auxPools) EXPECT_EQ(pool.capacity, 0u);
    EXPECT_EQ(manager_->bulkRecordPool.capacity, 0u);
}

TEST_F(WorldEntityManagerTest, ResetReturnsTheNeighboursWorldStateToItsStart) {
    // The table is copied by value before the reset, and the counters are noted, because they are
    // kept outside the manager and can already hold counts from earlier tests. What is checked is
    // the step of one.
    const EngineWorldTable table = *GetEngineWorldTable();
    const uint32_t tearDowns = GetEngineWorldState()->tearDowns;
    const uint32_t syncResets = GetEngineWorldSync()->resets;
    GetEngineWorldTable()->count = 3;
    EngineWorldState::SetUp(GetEngineWorldState());
    GetWorldAreaTracking()->pairs[2] = {9, 99};
    CandidateRecordPool::Init(GetCandidateRecordPool());
    GetCandidateRecordPool()->count = 4;
    Character member;
    CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), &member, 1, 1, 1, 0);
    AttachedObjectOwner* owner = GetAttachedObjectOwner();
    owner->slots[15] = {member.GetHandle(), 3.0f, 2.0f};
    owner->timedEntries[3] = {kNeverTime, 5.0f};
    owner->trackers[1].count = 6;
    // Timed entries restart at the entity clock's current time, not at the never value given
    // above, and a clock at 77 seconds tells the two apart.
    GetEntityClock()->now = SecondsToWorldTime(77);

    WorldEntityManager::Reset(manager_);

    EXPECT_EQ(GetEngineWorldTable()->count, 0u);
    EXPECT_EQ(GetEngineWorldTable()->resets, table.resets + 1);
    EXPECT_EQ(GetEngineWorldTable()->capacity, table.capacity);
    EXPECT_EQ(GetEngineWorldState()->live, 0);
    EXPECT_EQ(GetEngineWorldState()->tearDowns, tearDowns + 1);
    EXPECT_EQ(GetEngineWorldSync()->resets, syncResets + 1);
    EXPECT_EQ(GetWorldAreaTracking()->pairs[2].value, 0);
    EXPECT_EQ(GetWorldAreaTracking()->pairs[2].time, kNeverTime);
    EXPECT_EQ(GetCandidateRecordPool()->count, 0);
    EXPECT_EQ(GetCandidateRecordPool()->pool.base, nullptr);
    CharacterGroup* group = nullptr;
    EXPECT_FALSE(CharacterGroupRegistry::FindGroupOf(GetCharacterGroupRegistry(), &member, 1, &group));
    EXPECT_EQ(owner->slots[15].object, EntityHandle{});
    EXPECT_EQ(owner->slots[15].scale, 1.0f);
    EXPECT_EQ(owner->slots[15].marker, -1.0f);
    EXPECT_EQ(owner->timedEntries[3].time, SecondsToWorldTime(77));
    EXPECT_EQ(owner->timedEntries[3].value, -1.0f);
    EXPECT_EQ(owner->trackers[1].count, 0u);
    Entity::ForgetState(&member);
    // The entity clock is not part of the fixture, so it goes back to 0 for the tests that follow.
    GetEntityClock()->now = 0;
}

TEST_F(WorldEntityManagerTest, SetWeightTablePostsTheChangeOnTheKeyedChannel) {
    const uint64_t before = KeyedValueChannel::PostCount();
    WorldEntityManager::SetWeightTable(manager_, 0xabcdef);
    // One call makes exactly one post, and the newest post under the key carries the reference
    // just set.
    EXPECT_EQ(KeyedValueChannel::PostCount(), before + 1);
    KeyedValuePost post{};
    ASSERT_TRUE(KeyedValueChannel::Latest(0xf2d193de2d1b3cd4, &post));
    EXPECT_EQ(post.reference, 0xabcdefu);
    EXPECT_EQ(post.value, 100);
}

// A second manager made while the optional debug feature is on and service 15 exists.
class DebugFeatureInitTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The region size, the mode and service 15 are in place before Init, which sizes its pools
        // and hooks up the debug parts from them. The old size is kept because the region setting
        // outlasts the test.
        savedRegionSize_ = GetMemoryRegionSize(232);
        SetMemoryRegionSize(232, 448 * 200);  // b = 200, raised to 256
        SetEngineModeForTests(0, true);
        ServiceLocator::Register(15, &service_, sizeof(service_));
        debugMemory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        debugManager_ = WorldEntityManager::Construct(debugMemory_);
        WorldEntityManager::Init(debugManager_);
    }

    // The second manager goes while the debug settings it was made under still hold; the settings
    // and the shared registrations are undone next, and the base fixture, with its own manager,
    // goes last.
    void TearDown() override {
        WorldEntityManager::Release(debugManager_);
        debugManager_->~WorldEntityManager();
        ::operator delete (debugMemory_, std::align_val_t{128});
        ServiceLocator::Register(15, nullptr, 0);
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        // These getters would otherwise stay callable after the manager they return is gone.
        WorldHooks::SetDebugGetters(nullptr, nullptr);
        SetEngineModeForTests(0, false);
        SetMemoryRegionSize(232, savedRegionSize_);
        WorldFixture::TearDown();
    }

    size_t savedRegionSize_ = 0;
    EngineScopedService service_{};
    void* debugMemory_ = nullptr;
    WorldEntityManager* debugManager_ = nullptr;
};

TEST_F(DebugFeatureInitTest, MakesTheOptionalPoolsGettersAndServiceCallback) {
    const uint32_t capacities[3] = {32, 32, 128};
    const uint64_t strides[3] = {256, 256, 768};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(debugManager_->auxPools[i].capacity, capacities[i]);
        EXPECT_GE(debugManager_->auxPools[i].stride, strides[i]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(debugManager_->auxPools[i].base) % 128, 0u);
    }
    EXPECT_EQ(debugManager_->bulkRecordPool.capacity, 256u);
    EXPECT_NE(service_.callback, nullptr);

    // The second getter returns the manager registered under this service, so the registration has
    // to come before the calls.
    ServiceLocator::Register(kWorldEntityManagerServiceId, debugManager_, sizeof(WorldEntityManager));
    ASSERT_NE(WorldHooks::FirstDebugGetter(), nullptr);
    ASSERT_NE(WorldHooks::SecondDebugGetter(), nullptr);
    EXPECT_EQ(WorldHooks::FirstDebugGetter()(), nullptr);
    EXPECT_EQ(WorldHooks::SecondDebugGetter()(), debugManager_);

    // The reset destroys the optional pools with the others.
    WorldEntityManager::Reset(debugManager_);
    for (const SlotPool& pool : debugManager_->auxPools) EXPECT_EQ(pool.base, nullptr);
    EXPECT_EQ(debugManager_->bulkRecordPool.base, nullptr);
}

TEST(HandleAndTransform, InitGivesEmptyHandleAndIdentity) {
    HandleAndTransform record;
    // A made-up slot address that must only be overwritten, never followed.
    record.handle = {reinterpret_cast<HandleSlot*>(0x10), 3};
    record.transform.position = {1, 2, 3, 1};
    record.transform.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    HandleAndTransform::Init(&record);
    EXPECT_EQ(record.handle, EntityHandle{});
    EXPECT_EQ(record.transform.rotation.w, 1.0f);
    EXPECT_EQ(record.transform.rotation.x, 0.0f);
}

}  // namespace
