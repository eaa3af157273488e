/*
 * Takes the event service through its life: set-up, frame steps, level reset, shutdown and a fresh
 * set-up, along with its tables, teams, key latch, pooled maps and performers. Most of the state
 * lies in shared globals and not in the service object, so tests may pass a bare local instance,
 * or even null, and read the results from the globals. Set-up registers the service, spawns its
 * entity and then builds the maps; it counts as done only when the entity survives. Named
 * callbacks drive the level reset and the shutdown. Each test starts and ends with the service and
 * the world reset.
 */
#include "events/event_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/key_latch.h"
#include "engine/core/named_callback.h"
#include "engine/core/services.h"
#include "engine/data/resources.h"
#include "engine/platform/stats_service.h"
#include "engine/world/frame_update_object.h"
#include "engine/world/world.h"
#include "events/event_requests.h"
#include "events/family_b_performer.h"
#include "events/name_references.h"
#include "events/response_rules.h"
#include "events/service_entity.h"
#include "options/frame_state.h"

namespace {

// The id under which the mode reset looks for the statistics service; the test registers its own
// instance there.
constexpr int32_t kStatisticsService = 9;

class EventServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        EventService::ResetForTests();
    }
    // The spawn hook is cleared first, so one that destroys service entities cannot stay installed
    // for a later test.
    void TearDown() override {
        SetSpawnHook(nullptr, nullptr);
        EventService::ResetForTests();
        ResetWorldState();
    }

    // Resolves the stored handle afresh on each call and gives null once the entity is gone, so a
    // test sees a change in the handle by calling it again.
    static ServiceEntity* Entity() {
        return ServiceEntity::Cast(GetEventServiceShared()->serviceEntity.Resolve());
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(EventServiceTest, TablesTeamsAndTheLatchKeepTheirState) {
    EventService service;
    // Sized once and never grown, so the addresses registered with the service stay valid while
    // the test runs. The keys run from 1000 to 1041.
    std::vector<ResponseTable> tables(42);
    for (size_t i = 0; i < tables.size(); ++i) tables[i].key = 1000 + i;
    for (size_t i = 0; i < 40; ++i) EventService::AddTable(&service, tables[i].key, &tables[i]);
    EventServiceGlobals* globals = GetEventServiceGlobals();
    EXPECT_EQ(EventService::AddTable(&service, tables[40].key, &tables[40]), nullptr);  // a 41st
    EXPECT_EQ(globals->tableCount, 40);
    // A table with a known key takes over the existing place, so it is accepted even with all 40
    // places in use, and neither the position nor the count changes.
    ResponseTable replacement{tables[3].key, {}};
    EventService::AddTable(&service, replacement.key, &replacement);
    EXPECT_EQ(globals->responseTables[3], &replacement);
    EXPECT_EQ(globals->tableCount, 40);
    // The last table moves into the gap: entry 39 goes to index 0 and the count drops to 39. Table
    // order is not kept across a removal.
    EventService::RemoveTable(&service, tables[0].key);
    EXPECT_EQ(globals->responseTables[0], &tables[39]);
    EXPECT_EQ(globals->tableCount, 39);
    EXPECT_TRUE(EventService::IsDirty());

    EventService::SetTeamEnabled(&service, 5, false);
    // Team 200 lies outside the tracked range, so disabling it has no effect and it still reads as
    // enabled below.
    EventService::SetTeamEnabled(&service, 200, false);
    EXPECT_FALSE(EventService::IsTeamEnabled(&service, 5));
    EXPECT_TRUE(EventService::IsTeamEnabled(&service, 4));
    EXPECT_TRUE(EventService::IsTeamEnabled(&service, 200));

    // The first key takes the latch. Key 9 is refused while 7 holds it, and asking for 7 again
    // succeeds. The published record still names 7, together with the address of the latch itself.
    EXPECT_TRUE(EventService::LatchKey(&service, 7));
    EXPECT_FALSE(EventService::LatchKey(&service, 9));
    EXPECT_TRUE(EventService::LatchKey(&service, 7));
    const KeyLatchPublication* published = KeyLatch::LastPublished(EventService::kLatchChannel);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->key, 7u);
    EXPECT_EQ(published->latch, &globals->latchedKey);
}

TEST_F(EventServiceTest, AModeResetEnablesEveryTeamAgainAndRefreshesTheStatistics) {
    EventService service;
    EventService::SetTeamEnabled(&service, 5, false);
    // With no statistics service registered the refresh is skipped, and the teams are still reset.
    EventService::ResetMode(&service, 0, 0);  // without a statistics service
    EXPECT_TRUE(EventService::IsTeamEnabled(&service, 5));

    auto statistics = std::make_unique<StatsService>();
    ServiceLocator::Register(kStatisticsService, statistics.get(), sizeof(StatsService));
    // The reset above enabled the team again, so it is disabled once more to give the team reset
    // something to undo.
    EventService::SetTeamEnabled(&service, 5, false);
    EventService::ResetTeams(&service, 0, 0);
    EXPECT_TRUE(EventService::IsTeamEnabled(&service, 5));
    EXPECT_EQ(statistics->refreshCount, 0) << "a team reset alone refreshes nothing";
    EventService::ResetMode(&service, 0, 0);
    EXPECT_EQ(statistics->refreshCount, 1);
    // Unregistered before the local instance is destroyed, because the locator holds just its
    // address.
    ServiceLocator::Register(kStatisticsService, nullptr, 0);
}

TEST_F(EventServiceTest, SetUpBuildsTheServiceOnceAndStartsItsState) {
    // Disabled before any service exists, through a null instance; the setting goes to the shared
    // globals, and set-up has to clear it.
    EventService::SetTeamEnabled(nullptr, 5, false);
    // What the last response of an earlier run left behind.
    int leftData = 0;
    GetEventServiceGlobals()->currentInstanceId = 9;
    GetEventServiceGlobals()->currentInstanceData = &leftData;

    EventService::SetUp();
    ASSERT_TRUE(EventService::IsSetUp());
    EXPECT_EQ(EventService::GetCurrentInstanceId(), 0u);
    EXPECT_EQ(EventService::GetCurrentInstanceData(), nullptr);
    EventService* service = EventService::Get();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(ServiceLocator::GetSize(kEventServiceId), 16u);
    EXPECT_TRUE(EventService::IsReady(service));
    EXPECT_TRUE(EventService::IsTeamEnabled(service, 5));  // the teams start afresh
    EXPECT_TRUE(KeyLatch::IsRegistered(&GetEventServiceGlobals()->latchedKey));
    ServiceEntity* entity = Entity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 1);

    const EventServiceShared* shared = GetEventServiceShared();
    struct Map {
        const PooledHashMap* map;
        uint64_t capacity;
        uint64_t nodeSize;
    };
    // Each map gets as many buckets as it has nodes. The node size is 32 bytes except for the name
    // references, whose larger payload takes 48.
    for (const Map& m : {Map{&shared->aliasIndex, 1024, 32}, Map{&shared->kindIndex, 128, 32},
                         Map{&shared->stampIndex, 100000, 32}, Map{&shared->pointerSlots, 16, 32},
                         Map{&shared->nameReferences, 128, 48}}) {
        EXPECT_TRUE(PooledHashMap::IsReady(m.map));
        EXPECT_EQ(m.map->capacity, m.capacity);
        EXPECT_EQ(m.map->bucketCount, m.capacity);
        EXPECT_EQ(m.map->nodeSize, m.nodeSize);
        EXPECT_EQ(m.map->count, 0u);
    }
    EXPECT_NE(shared->registeredItems, nullptr);
    EXPECT_EQ(NamedCallback::IsRegistered(shared->callbacks[0]) &&
                  NamedCallback::IsRegistered(shared->callbacks[1]),
              true);

    // A repeated set-up must not spawn again: the entity is the same one, and its group still
    // holds a single member.
    EventService::SetUp();  // a second call changes nothing
    EXPECT_EQ(Entity(), entity);
    EXPECT_EQ(WorldGroups::Count(WorldGroup::ServiceObjects), 1);
}

TEST_F(EventServiceTest, ASetUpWhoseServiceEntityIsGoneRunsWholeAgainLater) {
    SetSpawnHook(
        [](void*, WorldEntity* entity) {
            // Destroys the service entity during its own spawn, so set-up finds it gone. Before
            // the double colon, Entity names the engine's type and not the fixture's function,
            // since that lookup ignores functions.
            if (ServiceEntity::Cast(entity) != nullptr) Entity::Destroy(entity);
        },
        nullptr);
    EventService::SetUp();
    // Set-up stops at the missing entity: the service is already registered, but the maps and the
    // registered items are not built. Callers must therefore ask IsSetUp, because a non-null Get
    // does not prove that set-up finished.
    EXPECT_FALSE(EventService::IsSetUp());
    EXPECT_NE(EventService::Get(), nullptr);  // registered before the spawn
    EXPECT_FALSE(PooledHashMap::IsReady(&GetEventServiceShared()->nameReferences));
    EXPECT_EQ(GetEventServiceShared()->registeredItems, nullptr);

    SetSpawnHook(nullptr, nullptr);
    // Because the failed attempt did not count as done, this call goes through all the steps again
    // and builds what was left out.
    EventService::SetUp();
    EXPECT_TRUE(EventService::IsSetUp());
    EXPECT_TRUE(PooledHashMap::IsReady(&GetEventServiceShared()->nameReferences));
}

TEST_F(EventServiceTest, MapsBucketByTheLowWordAndKeepTheirPeak) {
    EventService::SetUp();
    PooledHashMap* map = &GetEventServiceShared()->nameReferences;
    const uint64_t a = 0x0000000100000005;
    const uint64_t b = 0x0000000200000005;  // the same low 32 bits
    // Both keys have 5 as their low word, and 5 modulo 128 is 5, so they share a bucket and can be
    // told apart only by the full key.
    EXPECT_EQ(PooledHashMap::BucketOf(map, a), 5u % 128u);
    EXPECT_EQ(PooledHashMap::BucketOf(map, a), PooledHashMap::BucketOf(map, b));
    // The braces in front stand for the node's header. Inserting passes the address of variantA,
    // the first field after that header, because the map takes the payload and keeps links and key
    // itself.
    const NameReferenceNode value{{nullptr, nullptr, 0}, 11, 12, 1, 1};
    for (uint64_t key : {a, b, uint64_t{7}, uint64_t{8}, uint64_t{9}})
        ASSERT_NE(PooledHashMap::InsertOrAssign(map, key, &value.variantA), nullptr);
    EXPECT_EQ(PooledHashMap::Find(map, a)->key, a);
    EXPECT_EQ(PooledHashMap::Find(map, b)->key, b);
    EXPECT_EQ(static_cast<NameReferenceNode*>(PooledHashMap::Find(map, b))->variantB, 12u);
    // Removing one of two nodes in the same bucket must leave the other reachable. After five
    // inserts and two removals the count is 3, while the peak stays at 5.
    PooledHashMap::Erase(map, PooledHashMap::Find(map, a));
    PooledHashMap::Erase(map, PooledHashMap::Find(map, 8));
    // A missing key yields the map's sentinel and not null, so callers must compare with the
    // sentinel before they use the node.
    EXPECT_EQ(PooledHashMap::Find(map, a), map->sentinel);
    EXPECT_EQ(PooledHashMap::Find(map, b)->key, b);
    EXPECT_EQ(map->count, 3u);
    EXPECT_EQ(PooledHashMap::Peak(map), 5u);
    EXPECT_TRUE(PooledHashMap::IsReady(map));

    PooledHashMap* slots = &GetEventServiceShared()->pointerSlots;
    const uint64_t word = 1;
    // Sixteen keys use up the pool of this map. The next new key gets null, since the map does not
    // grow.
    for (uint64_t key = 0; key < 16; ++key)
        ASSERT_NE(PooledHashMap::InsertOrAssign(slots, key, &word), nullptr);
    EXPECT_EQ(PooledHashMap::InsertOrAssign(slots, 99, &word), nullptr);  // the pool is the limit
    EventService::ResetLevelState();
    EXPECT_EQ(slots->count, 0u);
    EXPECT_EQ(PooledHashMap::Find(slots, 3), slots->sentinel);
}

TEST_F(EventServiceTest, FrameStepServesNameRequestsOnceNotDeferredAndTicksTheEntity) {
    EventService::SetUp();
    // Declares the resource that the name stands for in the current mode, so that the request can
    // be served once it is let through.
    Resource::Declare(NameReferences::VariantKey(NameReferences::PrefixOf(ModeIndex::Get()), "crowd"));
    ASSERT_EQ(DeferNameRequest(0, "crowd", false), DeferResult::kQueued);
    EXPECT_EQ(DeferNameRequest(0, "crowd", false), DeferResult::kAlreadyWaiting);
    // While this is non-zero a frame step leaves the request waiting. Set back to 0, the next step
    // serves it once and takes it off the list.
    NameRequestDeferral = 1;
    EventService::FrameStep();
    EXPECT_EQ(GetDeferredNameRequests()->count, 1);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 0);
    NameRequestDeferral = 0;
    EventService::FrameStep();
    EXPECT_EQ(GetDeferredNameRequests()->count, 0);
    EXPECT_EQ(NameReferenceTable::ReferenceCount("crowd"), 1);
    // Both steps ticked the entity, so holding name requests back does not hold back the tick.
    EXPECT_EQ(Entity()->ticks, 2u);
    Resource::ResetForTests();

    // Each tick notes the frame's time.
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(&block);
    clock->time = GameTime{40} << 32;
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    EventService::FrameStep();
    EXPECT_EQ(Entity()->lastTickTime, clock->time);
    // The clock lives in a local block, so it is unregistered before that block goes out of scope.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

// The service keeps the handle of the entity it spawned until that entity goes or the handle is
// given up; another service entity leaving changes nothing, and a refused spawn leaves none.
TEST_F(EventServiceTest, TheServiceEntitysHandleLastsAsLongAsItsEntity) {
    EventService::SetUp();
    ServiceEntity* spawned = Entity();
    ASSERT_NE(spawned, nullptr);
    // A second service entity that comes and goes must not clear a handle that names another one.
    delete new ServiceEntity;
    EXPECT_EQ(Entity(), spawned) << "another service entity went";
    Entity::Destroy(spawned);
    EXPECT_EQ(Entity(), nullptr);

    WorldEntity* again = ServiceEntityOps::Spawn();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Entity(), again);
    // Giving up the handle forgets the entity without destroying it, which is why the test still
    // has to destroy it afterwards.
    EXPECT_EQ(ServiceEntityOps::ReleaseHandle(), 0);
    EXPECT_FALSE(GetEventServiceShared()->serviceEntity.IsLive());
    EXPECT_EQ(again->GetHandle().Resolve(), again) << "giving the handle up leaves the entity";
    Entity::Destroy(again);

    SpawnParams refused;
    SpawnParams::ConstructWithOwner(&refused, EventService::kServiceEntityType, WorldGroup::ServiceObjects);
    SpawnParams::Init(&refused, 0);
    // This parameter makes the spawn fail with its value as the code, 3. The caller gets null, and
    // the service's handle must stay empty.
    SpawnParameterSet::Set(&refused.parameters, kSpawnRefusedKey, TypedValue::MakeInt(3));
    EXPECT_EQ(SpawnEntity(&refused), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), 3);
    EXPECT_EQ(Entity(), nullptr);
}

TEST_F(EventServiceTest, TheProgramsEndShutsTheServiceDownForAFreshSetUp) {
    EventService::SetUp();
    // Copied before the shutdown, so the test can ask whether the entity itself is gone and not
    // merely whether the service has dropped its handle.
    const EntityHandle entity = GetEventServiceShared()->serviceEntity;
    NamedCallback::Raise(kProgramEndCallbackKey);
    EXPECT_FALSE(EventService::IsSetUp());
    EXPECT_FALSE(entity.IsLive());
    EXPECT_EQ(EventService::Get(), nullptr);
    EXPECT_EQ(NamedCallback::Raise(kProgramEndCallbackKey), 0);  // nothing left registered
    // Shutdown also clears the mark that set-up is done; otherwise this call would return without
    // building anything.
    EventService::SetUp();
    EXPECT_TRUE(EventService::IsSetUp());
}

// Returns null when the spawn fails or yields another class, so callers assert the result. The
// flags are set after the spawn, on the finished object.
FamilyBPerformer* SpawnPerformer(uint8_t modeFlags) {
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, FamilyBPerformer::kClassKey, WorldGroup::ServiceObjects);
    SpawnParams::Init(&params, 0);
    FamilyBPerformer* performer = FamilyBPerformer::Cast(SpawnEntity(&params, nullptr));
    if (performer != nullptr) performer->modeFlags = modeFlags;
    return performer;
}

TEST_F(EventServiceTest, ALevelResetTellsEveryPerformerAndResetsTheFrameUpdateObject) {
    EventService::SetUp();
    FamilyBPerformer* first = SpawnPerformer(0);
    FamilyBPerformer* second = SpawnPerformer(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Cleared after the spawns, so the count checked below comes from the level end alone.
    FrameUpdateObject::ResetForTests();

    NamedCallback::Raise(kLevelEndCallbackKey);
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 1);
    EXPECT_EQ(FrameUpdateObject::ResetCount(), 1);
    EXPECT_EQ(FrameUpdateObject::LastResetFlags(), 0);
}

TEST_F(EventServiceTest, MarkingReleasesOnlyPerformersWhoseParticipantDoesNotChoose) {
    FamilyBPerformer* plain = SpawnPerformer(0x01);
    FamilyBPerformer* choosing = SpawnPerformer(FamilyBPerformer::kParticipantChooses);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(choosing, nullptr);

    // The release flag is added to the flags already present, so 0x01 stays set. The performer
    // whose participant chooses keeps its flags exactly as they were.
    EventService::MarkFamilyBEntities();
    EXPECT_EQ(plain->modeFlags, 0x01 | FamilyBPerformer::kReleaseWithoutStop);
    EXPECT_EQ(choosing->modeFlags, FamilyBPerformer::kParticipantChooses);
}

TEST_F(EventServiceTest, ModesFollowTheirKindAndTheReportCountsEveryListedEntry) {
    EventService service;
    const struct {
        int32_t kind;
        int32_t mode;
    } cases[] = {{0, 1}, {2, 1}, {3, 3}, {4, 2}, {1, 1}, {5, 1}, {-1, 1}};  // an unknown kind changes nothing
    for (const auto& k : cases) {
        EventService::SetMode(&service, k.kind, 0, 0);
        EXPECT_EQ(ResponseRules::GetStore()->mode, k.mode) << k.kind;
    }
    EventService::ResetMode(&service, 0, 0);

    EXPECT_EQ(EventService::ReportTables(&service), 0);
    ResponseTable table{0x51, {}};
    uint8_t used[2];
    uint64_t keys[2];
    void* entries[2];
    // The entry table works on the caller's arrays, here with room for two, so they must live as
    // long as the table is in use.
    NamedTable::Init(&table.entries, 2, used, keys, entries);
    ResponseEntry entry{};
    NamedTable::Insert(&table.entries, 0x61, &entry);
    EventService::AddTable(&service, table.key, &table);
    // The report counts entries and not tables: it gave 0 with no table registered and gives 1 for
    // this table's single entry.
    EXPECT_EQ(EventService::ReportTables(&service), 1);
    // The service holds the address of a local table, so the table is removed before it goes out
    // of scope.
    EventService::RemoveTable(&service, table.key);
}

}  // namespace
