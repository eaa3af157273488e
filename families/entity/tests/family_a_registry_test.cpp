/*
 * Exercises the registry that keeps entities in numbered slots: occupancy bits, locked walks, the
 * per-frame update, the round robin and the queries built on the slot table. A second fixture
 * places peers along the x axis and configures the spatial helper and one hostile team pair for
 * the radius, nearest and proximity queries. Entity, slot record and occupancy bit must agree, and
 * several tests break that agreement on purpose. Much of the state is global, such as clock,
 * selection, roster, memory regions and team relations, so what a test changes there has to be put
 * back.
 */
#include "families/entity/family_a_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "character/class/character.h"
#include "engine/actors/family_a_engine_table.h"
#include "engine/actors/family_a_slot_table.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/navigation/navigation_objects.h"
#include "engine/players/player_roster.h"
#include "engine/render/proxy_set.h"
#include "engine/world/developer_selection.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_gather_list.h"
#include "families/entity/family_a_run_counts.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "options/team_index.h"

namespace {

using FamilyARegistryTest = FamilyAFixture;

class SteppedFamilyA : public FamilyAEntity {
public:
    // Counts the calls instead of doing work, so a test can read how the round robin shared out
    // its budget.
    void RoundRobinStep(int32_t) override { ++steps; }
    int32_t steps = 0;
};

// An entity made stale: destroyed without leaving the registry.
void DestroyWithoutUnregistering(FamilyAEntity* entity) {
    // Unregistering ignores a negative slot, so the occupancy bit outlives the entity and the slot
    // now names something dead.
    entity->registrySlot = -1;
    Entity::Destroy(entity);
}

TEST_F(FamilyARegistryTest, RegisterSetsTheSlotBitAndANegativeSlotUnregistersNothing) {
    FamilyAEntity* entity = Make();
    EXPECT_EQ(entity->registrySlot, 0);
    EXPECT_EQ(registry_->occupancy[0], 1u);
    FamilyARegistry::Unregister(0, -1);
    EXPECT_EQ(registry_->occupancy[0], 1u);
    EXPECT_EQ(FamilyARegistry::Count(registry_), 1);
    EntityHandle handle;
    // The handle is written to the caller's variable and its address returned. An empty slot
    // yields an invalid handle, not a null pointer, so the result can be dereferenced either way.
    EXPECT_EQ(*FamilyARegistry::HandleAtSlot(registry_, &handle, 0), entity->GetHandle());
    EXPECT_FALSE(FamilyARegistry::HandleAtSlot(registry_, &handle, 1)->IsValid());
}

TEST_F(FamilyARegistryTest, WalksHoldTheLockSharedAndSkipStaleAndForeignSlots) {
    FamilyAEntity* first = Make();
    DestroyWithoutUnregistering(Make());
    Character foreign;
    const int32_t foreignSlot = FamilyASlotTable::Insert(GetFamilyASlotTable(), &foreign, 0, 0.0f, 255);
    // The occupancy is an array of 64-bit words, so slot 70 would be bit 6 of word 1. The bit is
    // set by hand because the character entered only the slot table and not the registry.
    registry_->occupancy[foreignSlot / 64] |= uint64_t{1} << (foreignSlot % 64);
    FamilyAEntity* last = Make();

    std::vector<FamilyAEntity*> visited;
    FamilyARegistry::ForEachLive(registry_, [&](FamilyAEntity* entity, int32_t) {
        // Checked inside the callback, since the lock is held only during the walk. The depth must
        // be back at 0 once the walk returns.
        EXPECT_EQ(registry_->lock.SharedDepthOfThisThread(), 1);
        EXPECT_EQ(entity->touched, 1);
        visited.push_back(entity);
    });
    EXPECT_EQ(visited, (std::vector<FamilyAEntity*>{first, last}));
    EXPECT_EQ(registry_->lock.SharedDepthOfThisThread(), 0);
}

TEST_F(FamilyARegistryTest, UpdateWithoutEntitiesStartsNoJobButCapturesTheView) {
    ViewRecord* view = GetViewRecord(0);
    view->position = {1, 2, 3, 1};
    view->forward = {0, 0, 1, 0};
    view->fieldOfView = 60.0f;
    view->farPlane = 100.0f;
    // The proxy set's counters are compared with their values from before the call, so the test
    // needs no assumption about how many frames ran earlier.
    const int64_t framesBefore = registry_->proxySet.framesEnded;
    const int64_t begunBefore = registry_->proxySet.frame;
    FamilyARegistry::Update(registry_);
    EXPECT_EQ(registry_->viewPosition, view->position);
    EXPECT_EQ(registry_->proxySet.frame, begunBefore + 1);
    EXPECT_EQ(registry_->proxySet.framesEnded, framesBefore + 1);
    // The proxy set begins and ends its frame even with nobody registered, but no proxy is
    // refreshed.
    EXPECT_EQ(registry_->proxySet.refreshesThisFrame.load(), 0u);
    // The far plane faces back toward the view: 103 along +z is its edge.
    EXPECT_FALSE(FamilyARegistry::IsBeyondFarPlane(registry_, {1, 2, 103.5f, 0}));  // within 1
    // The plane lies at 3 + 100 = 103. A point at 103.5 is past it by 0.5 and still tolerated,
    // while 104.5 is past it by 1.5 and counts as beyond.
    EXPECT_TRUE(FamilyARegistry::IsBeyondFarPlane(registry_, {1, 2, 104.5f, 0}));
    EXPECT_TRUE(FamilyARegistry::IsSphereInView(registry_, {1, 2, 50, 1}));
    EXPECT_FALSE(FamilyARegistry::IsSphereInView(registry_, {1, 2, -5, 1}));  // behind
    // The w lane is the sphere's radius: 10 units from the view less 2 gives 8. In the next check
    // the view is inside the sphere, and the result stops at 0 instead of going to -2.
    EXPECT_FLOAT_EQ(FamilyARegistry::ViewDistance(registry_, {1, 2, 13, 2}), 8.0f);
    EXPECT_EQ(FamilyARegistry::ViewDistance(registry_, {1, 2, 3, 2}), 0.0f);

    registry_->freezeView = 1;
    view->position = {9, 9, 9, 1};
    FamilyARegistry::Update(registry_);
    EXPECT_EQ(registry_->viewPosition, (Vec4{1, 2, 3, 1}));  // a frozen view keeps its capture
}

TEST_F(FamilyARegistryTest, APendingActionAsksTheSelectedEntityForItsReactionOnce) {
    FamilyAEntity* entity = Make();
    entity->scriptId = 0x5e1ec7;
    entity->motionController = FamilyAMotionController::Create(0);
    FamilyAMotionController::Init(entity->motionController, nullptr, entity);
    DebugContext* selection = GetDebugContext();
    DebugContext::ClearSelection(selection);
    // The selection stores script ids, so the entity needs one before the pending action can find
    // it.
    DebugContext::AddToSelection(selection, entity->scriptId);
    registry_->pendingAction = 1;
    registry_->pendingActionValue = 4;
    FamilyARegistry::Update(registry_);
    EXPECT_EQ(registry_->pendingAction, 0);
    EXPECT_EQ(entity->motionController->pendingReaction, 4);

    // Put back to -1 by hand, so that a second delivery of the same request would be visible.
    entity->motionController->pendingReaction = -1;
    FamilyARegistry::Update(registry_);
    EXPECT_EQ(entity->motionController->pendingReaction, -1) << "the request is one-shot";
    // The selection is global and would otherwise carry this entity's id into later tests.
    DebugContext::ClearSelection(selection);
}

TEST_F(FamilyARegistryTest, SixJobsUpdateEveryEntityExactlyOnce) {
    FamilyARunCounts::Reset();
    std::vector<FamilyAEntity*> entities;
    // Sized once up front: entities keep pointers to these elements, and a vector that grew would
    // move them.
    std::vector<RenderProxy> proxies(200);
    for (RenderProxy& proxy : proxies) {
        FamilyAEntity* entity = Make();
        RenderProxy::Construct(&proxy, 1);
        entity->renderProxy = &proxy;
        entity->transform.position = {0, 0, 10, 1};
        entities.push_back(entity);
    }
    FamilyARegistry::Update(registry_);
    for (size_t i = 0; i < entities.size(); ++i) {
        // Exactly 1 matters: an entity that fell between two jobs would show 0, and one handled by
        // two jobs would show 2.
        EXPECT_EQ(proxies[i].refreshes, 1u) << i;
        EXPECT_FLOAT_EQ(entities[i]->viewDistance, 9.0f) << i;  // the frame step measured it
    }
    EXPECT_EQ(registry_->proxySet.refreshesThisFrame.load(), 200u);
    const FamilyARunCounts::Counts counts = FamilyARunCounts::Read();
    EXPECT_EQ(counts.registered, 200u);
    EXPECT_EQ(counts.frames, 1u);
    EXPECT_EQ(counts.steps, 200u);
    // Only the sum is fixed, because each stepped entity is counted either as updated or as
    // asleep.
    EXPECT_EQ(counts.updated + counts.asleep, 200u);
    // Searching from position 0 and expecting 0 is a test for the beginning of the text. What
    // follows the prefix is left open.
    EXPECT_EQ(
        FamilyARunCounts::Describe().rfind("200 registered (200 now); 1 frames stepped 200 entities, ", 0),
        0u);

    // A registry update that finds nobody steps no frame.
    for (FamilyAEntity* entity : entities) Entity::Destroy(entity);
    FamilyARegistry::Update(registry_);
    EXPECT_EQ(FamilyARunCounts::Read().frames, 1u);
    FamilyARunCounts::Reset();
    EXPECT_EQ(FamilyARunCounts::Describe(), "") << "no line before anything registered";
}

TEST_F(FamilyARegistryTest, AnOccupancyBitWithoutALiveEntityIsFatal) {
    Make();
    DestroyWithoutUnregistering(Make());
    // The frame update is stricter than the walk above: where the walk passes over a stale slot,
    // this one raises an assertion.
    EXPECT_THROW(FamilyARegistry::Update(registry_), AssertionFailure);
    // The failed frame let its locks go.
    EXPECT_EQ(registry_->lock.SharedDepthOfThisThread(), 0);
    // Clears the bit the dead entity left at slot 1. The next update must then run without
    // throwing, which shows the registry is usable after a failed frame.
    FamilyARegistry::Unregister(0, 1);
    FamilyARegistry::Update(registry_);
}

TEST_F(FamilyARegistryTest, TheRoundRobinBudgetIsAnEighthClampedToTwoToSix) {
    const struct {
        int32_t count;
        int32_t budget;
    } cases[] = {{1, 1}, {23, 2}, {40, 5}, {100, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<SteppedFamilyA*> entities;
        for (int32_t i = 0; i < c.count; ++i) {
            entities.push_back(Make<SteppedFamilyA>());
            entities.back()->roundRobinFlag = 1;
        }
        FamilyARegistry::StepRoundRobin(registry_);
        int32_t steps = 0;
        for (SteppedFamilyA* entity : entities) steps += entity->steps;
        EXPECT_EQ(steps, c.budget);
        // The step counts are summed before this, since the entities are gone afterwards.
        FamilyARegistry::DestroyAll(registry_);
        // Returns the cursor to its starting value, so the next case does not resume in the middle
        // of the slots.
        registry_->roundRobinSlot = -1;
    }
}

TEST_F(FamilyARegistryTest, TheRoundRobinGoesOnWhereItStoppedAndSkipsUnflaggedEntities) {
    std::vector<SteppedFamilyA*> entities;
    for (int32_t i = 0; i < 5; ++i) entities.push_back(Make<SteppedFamilyA>());
    // Slot 1 is left without the flag. Five entities give a budget of 2, and the skipped entity
    // must not use up any of it.
    for (int32_t i : {0, 2, 3, 4}) entities[i]->roundRobinFlag = 1;
    FamilyARegistry::StepRoundRobin(registry_);  // slots 0 and 2 (1 has no flag)
    // The cursor holds the last slot that was stepped, not the next one to try, so the following
    // call begins its search at 3.
    EXPECT_EQ(registry_->roundRobinSlot, 2);
    FamilyARegistry::StepRoundRobin(registry_);  // 3 and 4
    FamilyARegistry::StepRoundRobin(registry_);  // wraps: 0 and 2
    const std::vector<int32_t> steps = {entities[0]->steps, entities[1]->steps, entities[2]->steps,
                                        entities[3]->steps, entities[4]->steps};
    // Three calls of two steps make six: slots 0 and 2 are stepped twice, 3 and 4 once, and the
    // unflagged slot 1 never.
    EXPECT_EQ(steps, (std::vector<int32_t>{2, 0, 2, 1, 1}));

    clock_->timeStep = 0;  // paused: nobody is touched
    for (SteppedFamilyA* entity : entities) entity->touched = 0;
    FamilyARegistry::StepRoundRobin(registry_);
    for (SteppedFamilyA* entity : entities) EXPECT_EQ(entity->touched, 0);
}

TEST_F(FamilyARegistryTest, TheProxySetIsRebuiltFromTheRegisteredProxiesUnlessSuspended) {
    RenderProxy proxies[10];
    for (RenderProxy& proxy : proxies) {
        RenderProxy::Construct(&proxy, 1);
        Make()->renderProxy = &proxy;
    }
    FamilyARegistry::RebuildProxySet(registry_);
    EXPECT_EQ(registry_->proxySet.count, 10);
    // Ten proxies at eight to a leaf need two leaves, the second holding two.
    EXPECT_EQ(registry_->proxySet.leafCount, 2);  // leaves of eight
    // Suspending does more than skip the rebuild: the next call empties the set, so the ten
    // proxies from before do not linger.
    registry_->suspendProxySet = 1;
    FamilyARegistry::RebuildProxySet(registry_);
    EXPECT_EQ(registry_->proxySet.count, 0);
}

TEST_F(FamilyARegistryTest, SetUpEmptiesTheRegistryOnlyWhenRegionOneFortyTwoHasASize) {
    // The region's size is saved because both values used below are changes to global
    // configuration, undone at the end.
    const size_t configured = GetMemoryRegionSize(FamilyARegistry::kRegion);
    const int32_t heapId = FamilyARegistry::kSetUpHeap;
    // The default allocator serves as the set-up heap while the test runs, and registering null
    // under the same id takes it out again.
    HeapRegistry::Register(&heapId, GetDefaultAllocator());
    FamilyAEntity* kept = Make();
    const EntityHandle handle = kept->GetHandle();

    const int32_t initialisations = GetFamilyAEngineTable()->initialisations;
    SetMemoryRegionSize(FamilyARegistry::kRegion, 0);
    FamilyARegistry::SetUp(registry_);
    EXPECT_TRUE(handle.IsValid());
    EXPECT_EQ(FamilyARegistry::Count(registry_), 1);
    // With a size of 0 the set-up changes nothing: the entity stays alive and registered, and the
    // engine table's counter does not move.
    EXPECT_EQ(GetFamilyAEngineTable()->initialisations, initialisations);

    SetMemoryRegionSize(FamilyARegistry::kRegion, 4096);
    FamilyARegistry::SetUp(registry_);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(FamilyARegistry::Count(registry_), 0);
    EXPECT_NE(GetFamilyASpatialHelper(), nullptr);
    // The second set-up, with a size of 4096, initialises the engine table exactly once and
    // destroys whatever was registered before.
    EXPECT_EQ(GetFamilyAEngineTable()->initialisations, initialisations + 1);

    // The callbacks it registered reach registered entities.
    FamilyAEntity* entity = Make();
    // Only the address counts here: the removal notice matches it against the entity's reference,
    // so any local variable will do.
    int navigationObject = 0;
    entity->navReference = &navigationObject;
    NavigationObjects::NotifyRemoved(&navigationObject);
    EXPECT_EQ(entity->navReference, nullptr);

    FamilyARegistry::Release(registry_);
    HeapRegistry::Register(&heapId, nullptr);
    SetMemoryRegionSize(FamilyARegistry::kRegion, configured);
}

TEST_F(FamilyARegistryTest, DestroyAllDestroysEveryRegisteredEntity) {
    const EntityHandle a = Make()->GetHandle();
    const EntityHandle b = Make()->GetHandle();
    // An entity outside the registry is not destroyed with the others, so the test destroys it
    // itself at the end.
    FamilyAEntity* unregistered = Make(false);
    FamilyARegistry::DestroyAll(registry_);
    EXPECT_FALSE(a.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(FamilyARegistry::Count(registry_), 0);
    EXPECT_EQ(Make()->registrySlot, 0);  // the slots are free again
    Entity::Destroy(unregistered);
}

}  // namespace

// Peers placed through their slots, hostile teams 3 -> 4, the spatial helper configured.
class FamilyARegistryQueryTest : public FamilyAFixture {
protected:
    void SetUp() override {
        FamilyAFixture::SetUp();
        // Radius queries answer with nothing unless the helper is configured, so this has to come
        // before any of them.
        ConfigureFamilyASpatialHelper(2, 0, 0, 8.0f, 64.0f, 1);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    }
    void TearDown() override {
        // The relation table is shared by the whole process, so the hostile pair is taken back.
        TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
        ResetFamilyASpatialHelper();
        FamilyAFixture::TearDown();
    }
    FamilyAEntity* Place(float x, uint8_t team, float radius, uint64_t key) {
        FamilyAEntity* entity = Make();
        // The position is set before the slot is updated, because the queries work on the slot
        // table's records and not on the entity.
        entity->transform.position = Vec4{x, 0.0f, 0.0f, 1.0f};
        entity->team = team;
        entity->scriptId = key;
        // A stamp of never marks the entity as unclaimed, so the nearest search may return it.
        entity->claimedTime = NeverStamp;
        entity->clock = GetEntityClock();
        FamilyARegistry::UpdateSlot(entity, 0, radius);
        // The table keeps the team and the key it was registered with.
        GetFamilyASlotTable()->records[entity->registrySlot].team = team;
        GetFamilyASlotTable()->records[entity->registrySlot].key = key;
        return entity;
    }
    // Both groups lie in one array, the first countA entries followed by countB more. The second
    // group is therefore read by passing countA as the start.
    static std::vector<uint64_t> Keys(const FamilyAGatherList& list, int32_t first, int32_t count) {
        std::vector<uint64_t> keys;
        for (int32_t i = first; i < first + count; ++i) keys.push_back(list.entries[i].key);
        return keys;
    }
};

TEST_F(FamilyARegistryQueryTest, GatherNearSplitsByHostilityAndKeepsOnlyWhatIsStrictlyInside) {
    Place(1.0f, 4, 1.0f, 0xa0);  // hostile
    Place(2.0f, 4, 1.0f, 0xa1);  // hostile
    Place(1.0f, 3, 1.0f, 0xb0);  // own team
    Place(1.5f, 5, 1.0f, 0xb1);  // unrelated
    Place(5.0f, 4, 1.0f, 0xc0);  // exactly on the radius
    Place(3.0f, 4, 0.0f, 0xd0);  // hostile of radius 0
    FamilyASlotTable* table = GetFamilyASlotTable();
    const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    FamilyAGatherList list;

    // Four of six remain: the one at exactly 5 is outside because the test is strict, and the one
    // with radius 0 is left out while the first flag is false.
    EXPECT_EQ(FamilyARegistry::GatherNear(table, &list, 3, -1, origin, 5.0f, false, false), 4);
    EXPECT_EQ(Keys(list, 0, list.countA), (std::vector<uint64_t>{0xa0, 0xa1}));
    EXPECT_EQ(Keys(list, list.countA, list.countB), (std::vector<uint64_t>{0xb0, 0xb1}));

    FamilyARegistry::GatherNear(table, &list, 3, -1, origin, 5.0f, true, false);
    EXPECT_EQ(Keys(list, 0, list.countA), (std::vector<uint64_t>{0xa0, 0xa1, 0xd0}));

    // Team 255 relates to nobody: every record is in the second group.
    FamilyARegistry::GatherNear(table, &list, FamilyASlotTable::kNoTeam, -1, origin, 5.0f, true, false);
    // With no team nothing can be hostile, so the first group is empty and hostile peers appear in
    // the second.
    EXPECT_EQ(list.countA, 0);
    EXPECT_EQ(Keys(list, 0, list.countB), (std::vector<uint64_t>{0xa0, 0xa1, 0xb0, 0xb1, 0xd0}));

    // The own slot is skipped; a small list fills its first group first.
    FamilyARegistry::GatherNear(table, &list, 3, 0, origin, 5.0f, false, false);
    // Slot 0 belongs to the first entity placed, 0xa0, so excluding it leaves only 0xa1 among the
    // hostile ones.
    EXPECT_EQ(Keys(list, 0, list.countA), (std::vector<uint64_t>{0xa1}));
    // Room for three: the two hostile entries go in first, and only one of the other two still
    // fits.
    list.capacity = 3;
    FamilyARegistry::GatherNear(table, &list, 3, -1, origin, 5.0f, false, false);
    EXPECT_EQ(list.countA, 2);
    EXPECT_EQ(list.countB, 1);

    // Without the spatial helper the wrappers leave the list as it was.
    ResetFamilyASpatialHelper();
    // The 7 is a marker. The query must return 0 without clearing the list, so callers have to go
    // by the return value and not by the counts.
    list.countA = 7;
    EXPECT_EQ(FamilyARegistry::QueryInRadius(&list, 3, origin, 5.0f, -1.0f), 0);
    EXPECT_EQ(list.countA, 7);
}

TEST_F(FamilyARegistryQueryTest, FindNearestSkipsItselfClaimedAndUnrelatedPeers) {
    const int64_t savedNow = GetEntityClock()->now;
    // The clock runs at 2^32 units a second: 0x100 in the upper part is 256 s, and 0x28 is 40 s.
    GetEntityClock()->now = 0x10000000000;  // 256 s
    FamilyAEntity* seeker = Place(0.0f, 3, 1.0f, 0x1);
    FamilyAEntity* claimed = Place(1.0f, 4, 1.0f, 0x2);
    claimed->claimedTime = GetEntityClock()->now - 0x2800000000;  // 40 s ago: still within the window
    Place(1.5f, 5, 1.0f, 0x3);                                    // not hostile
    Place(3.0f, 4, 1.0f, 0x4);
    Place(2.5f, 4, 1.0f, 0x5);
    FamilyAEntity* nearest = FamilyARegistry::FindNearest(seeker, 10.0f);
    ASSERT_NE(nearest, nullptr);
    // The peer at 1 is claimed and the one at 1.5 is not hostile, so of 2.5 and 3 the nearer wins.
    // The order of placing does not matter, since the one at 3 was placed first.
    EXPECT_EQ(nearest->scriptId, 0x5u);

    // 0x4000 units more than 40 s, under four microseconds, is enough to end the claim. Exactly 40
    // s still counts as claimed.
    claimed->claimedTime = GetEntityClock()->now - 0x2800004000;  // the window has passed
    EXPECT_EQ(FamilyARegistry::FindNearest(seeker, 10.0f), claimed);
    // Only the seeker itself lies within 0.5, so null also shows that it never finds itself.
    EXPECT_EQ(FamilyARegistry::FindNearest(seeker, 0.5f), nullptr);
    GetEntityClock()->now = savedNow;
}

TEST_F(FamilyARegistryQueryTest, TheWatchListKeepsTheLargerReachAndForgetsOnlyWhatItHolds) {
    FamilyAEntity* watched = Make(false);
    const EntityHandle handle = watched->GetHandle();
    FamilyAWatchList& list = registry_->watchList;
    // Two zeros ask for removal, and removing something that is not on the list reports false.
    EXPECT_FALSE(FamilyARegistry::SetWatch(handle, 0.0f, 0.0f));  // not watched
    EXPECT_FALSE(FamilyARegistry::SetWatch(EntityHandle{}, 2.0f, 5.0f));
    struct Case {
        float value, second, reach;
    };
    // The reach is the larger of the two numbers: (2, 5) and (5, 2) both give 5, and (3, 0) gives
    // 3. Setting the same handle again rewrites entry 0 and takes no second one.
    for (const Case& c : {Case{2.0f, 5.0f, 5.0f}, Case{5.0f, 2.0f, 5.0f}, Case{3.0f, 0.0f, 3.0f}}) {
        ASSERT_TRUE(FamilyARegistry::SetWatch(handle, c.value, c.second));
        EXPECT_EQ(list.values[0], c.value);
        EXPECT_EQ(list.reaches[0], c.reach);
    }
    EXPECT_EQ(FamilyAWatchList::CountActive(&list), 1u);
    float maxValue = 0.0f, maxReach = 0.0f;
    FamilyAWatchList::MaxValues(&list, &maxValue, &maxReach);
    EXPECT_EQ(maxValue, 3.0f);
    EXPECT_EQ(maxReach, 3.0f);
    // A value below zero with no second number also removes the entry, and the result is true
    // because there was one to remove.
    EXPECT_TRUE(FamilyARegistry::SetWatch(handle, -1.0f, 0.0f));
    EXPECT_FALSE(list.handles[0].IsValid());
    EXPECT_EQ(FamilyAWatchList::CountActive(&list), 0u);

    // Eight other live entries leave no room; a stale one gives its place up.
    std::vector<FamilyAEntity*> others;
    for (int32_t i = 0; i < FamilyAWatchList::kCapacity; ++i) {
        others.push_back(Make(false));
        ASSERT_TRUE(FamilyARegistry::SetWatch(others.back()->GetHandle(), 1.0f, 1.0f));
    }
    EXPECT_FALSE(FamilyARegistry::SetWatch(handle, 1.0f, 1.0f));
    // Destroying the entity makes the handle in entry 3 stale. The refused watch now succeeds and
    // must land in that same entry.
    Entity::Destroy(others[3]);
    EXPECT_TRUE(FamilyARegistry::SetWatch(handle, 1.0f, 1.0f));
    EXPECT_EQ(list.handles[3], handle);
    for (int32_t i = 0; i < FamilyAWatchList::kCapacity; ++i)
        if (i != 3) Entity::Destroy(others[i]);
    Entity::Destroy(watched);
    // The list belongs to the registry and still holds handles to entities just destroyed, so it
    // is emptied for the next test.
    list = FamilyAWatchList{};
}

struct Alerts {
    std::vector<uint64_t> senders;
    std::vector<float> distances;
};

void HearAlert(void* context, NamedMessage* message) {
    auto* alerts = static_cast<Alerts*>(context);
    // A sender that no longer resolves is recorded as 0, which keeps the senders and distances
    // lists the same length.
    alerts->senders.push_back(message->sender.Resolve() != nullptr ? message->sender.Resolve()->scriptId : 0);
    alerts->distances.push_back(message->Arg(2).GetFloat());
}

TEST_F(FamilyARegistryQueryTest, EntitiesNearTheWatchedPlayerHearOfItWithinTheirThreshold) {
    constexpr uint64_t kAlert = 0xbab8a56adc34c47c;
    Alerts alerts;
    RegisterNamedMessageListener(kAlert, &HearAlert, &alerts);
    // The player is made without registering, so it holds no slot and cannot turn up among the
    // entities that are alerted.
    WorldEntity* player = Make(false);
    player->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    WorldEntity* savedPlayer = GetPlayerCharacter();
    SetPlayerCharacter(player);
    // The value 2 is the normal hearing threshold and 6 is the reach for entities that carry the
    // flag used below.
    ASSERT_TRUE(FamilyARegistry::SetWatch(player->GetHandle(), 2.0f, 6.0f));

    Place(1.0f, 255, 1.0f, 0x1);                  // within the value
    Place(4.0f, 255, 1.0f, 0x2);                  // beyond the value only
    Place(5.0f, 255, 1.0f, 0x3)->flagsE |= 0x02;  // hears out to the reach
    Place(9.0f, 255, 1.0f, 0x4);                  // beyond the reach
    FamilyARegistry::AlertWatchedProximity(registry_);
    // At distance 1 the entity is within 2, and at 5 the flagged one is within 6. The one at 4
    // lies inside the reach too, but without the flag only the value applies to it.
    EXPECT_EQ(alerts.senders, (std::vector<uint64_t>{0x1, 0x3}));
    ASSERT_EQ(alerts.distances.size(), 2u);
    EXPECT_FLOAT_EQ(alerts.distances[1], 5.0f);

    // Without the spatial helper, and without a watched reach, nothing is told.
    ResetFamilyASpatialHelper();
    FamilyARegistry::AlertWatchedProximity(registry_);
    EXPECT_EQ(alerts.senders.size(), 2u);
    // The helper is configured again first, so that the missing watch is the only reason left for
    // silence in the next call.
    ConfigureFamilyASpatialHelper(2, 0, 0, 8.0f, 64.0f, 1);
    FamilyARegistry::SetWatch(player->GetHandle(), 0.0f, 0.0f);
    FamilyARegistry::AlertWatchedProximity(registry_);
    EXPECT_EQ(alerts.senders.size(), 2u);

    // Exactly at its threshold an entity still hears.
    ASSERT_TRUE(FamilyARegistry::SetWatch(player->GetHandle(), 2.0f, 6.0f));
    alerts = Alerts{};
    Place(2.0f, 255, 1.0f, 0x5);
    FamilyARegistry::AlertWatchedProximity(registry_);
    // The threshold is inclusive here, unlike the strict radius of the gather query. Only 0x5 is
    // counted, because the entities placed earlier are still around.
    EXPECT_EQ(std::count(alerts.senders.begin(), alerts.senders.end(), 0x5u), 1);

    // The listener was given the address of a local, so it must be removed before the body ends.
    UnregisterNamedMessageListener(kAlert, &HearAlert, &alerts);
    SetPlayerCharacter(savedPlayer);
    Entity::Destroy(player);
}

TEST_F(FamilyARegistryQueryTest, LookupsByScriptIdSlotAndKeyAnswerOnlyLiveFamilyAEntities) {
    FamilyAEntity* a = Place(1.0f, 255, 1.0f, 0x71);
    FamilyAEntity* b = Place(2.0f, 255, 1.0f, 0x72);
    EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, 0x72), b);
    EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, 0x73), nullptr);
    EXPECT_EQ(FamilyARegistry::EntityAtSlot(a->registrySlot), a);
    EXPECT_EQ(FamilyARegistry::EntityAtSlot(400), nullptr);
    EXPECT_EQ(FamilyARegistry::EntityAtKey(0x71), a);
    // A key with all bits set finds no entity.
    EXPECT_EQ(FamilyARegistry::EntityAtKey(static_cast<uint64_t>(int64_t{-1})), nullptr);

    // The primary player's key names the player's entity only when it is of family A.
    EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, FamilyARegistry::kPrimaryPlayerKey), nullptr);
    PlayerRosterEntry player;
    player.entity = b->GetHandle();
    PlayerRoster::Set(PlayerRoster::kPrimary, &player);
    EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, FamilyARegistry::kPrimaryPlayerKey), b);
    // This entity is alive and its handle is good, but it is of another type, so the lookup must
    // give null and not a wrongly typed pointer.
    WorldEntity* plain = new WorldEntity;
    plain->engineOwned = 1;
    player.entity = plain->GetHandle();
    PlayerRoster::Set(PlayerRoster::kPrimary, &player);
    EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, FamilyARegistry::kPrimaryPlayerKey), nullptr);
    // The roster still refers to the plain entity, so it is reset before that entity is destroyed.
    PlayerRoster::Reset();
    Entity::Destroy(plain);
}

TEST_F(FamilyARegistryQueryTest, APlaneRangeTestWidensEachPlaneByItsMarginLane) {
    // Five planes facing +x at x = 0, 1, 2, 3, 4: a point is inside while x >= the plane's x.
    for (int32_t i = 0; i < 5; ++i) registry_->viewPlanes[i] = Vec4{1.0f, 0.0f, 0.0f, -static_cast<float>(i)};
    const Vec4 sphere{2.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{}, 0, 3));
    EXPECT_FALSE(FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{}, 0, 4));
    // Plane 3 takes its margin from the w lane: -0.5 + 1 is 0.5, so it passes.
    EXPECT_TRUE(FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0, 4));
    EXPECT_FALSE(
        FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0, 5));
    // The fifth plane starts again at the x lane: -1.5 + 2 is 0.5. Without that margin, in the
    // check before, it failed although w was set.
    EXPECT_TRUE(FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{2.0f, 0.0f, 0.0f, 1.0f}, 0, 5));
    // An empty range is always inside, even though plane 3 alone would reject this point.
    EXPECT_TRUE(FamilyARegistry::IsSphereInsidePlanes(registry_, sphere, Vec4{}, 3, 0));
}

TEST_F(FamilyARegistryQueryTest, ListsRefreshToTheLiveEntitiesTheirRelationKeeps) {
    FamilyAEntity* hostile = Place(1.0f, 3, 1.0f, 0x81);  // 3 -> 4 is hostile
    FamilyAEntity* friendly = Place(2.0f, 5, 1.0f, 0x82);
    FamilyAEntityList all;
    // A leftover handle beyond the new count: after the refresh only the first count entries have
    // meaning.
    all.handles[7] = friendly->GetHandle();
    all.count = 9;  // a stale count is replaced, not added to
    all.Refresh();
    ASSERT_EQ(all.count, 2u);
    EXPECT_EQ(all.handles[0].Resolve(), hostile);
    EXPECT_EQ(all.handles[1].Resolve(), friendly);

    // The second argument reads the opposite way to a boolean: 0 keeps the entities whose team is
    // hostile toward team 4, and 1 keeps all the others.
    FamilyARelationList related(4, 0);
    FamilyARelationList unrelated(4, 1);
    related.Refresh();
    unrelated.Refresh();
    ASSERT_EQ(related.count, 1u);
    EXPECT_EQ(related.handles[0].Resolve(), hostile);
    ASSERT_EQ(unrelated.count, 1u);
    EXPECT_EQ(unrelated.handles[0].Resolve(), friendly);

    uint8_t playerTeam = 0;
    GetTeamConst2(&playerTeam);
    // The shared relation lists are built for the player's team, so the expected number is asked
    // for at run time and not written down.
    EXPECT_EQ(FamilyARegistry::RelationTrueList()->team, playerTeam);
    EXPECT_EQ(FamilyARegistry::RelationTrueList()->wantRelation, 0);
    EXPECT_EQ(FamilyARegistry::RelationFalseList()->wantRelation, 1);
    FamilyARegistry::AllEntitiesList()->Refresh();
    EXPECT_EQ(FamilyARegistry::AllEntitiesList()->count, 2u);
    // This list is shared and outlives the test, so its count goes back to 0 before the entities
    // behind its handles are destroyed.
    FamilyARegistry::AllEntitiesList()->count = 0;
}
