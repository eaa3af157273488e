/*
 * Checks CharacterTracker by placing characters in a populated world, running one step or a whole
 * Update and reading the tables it fills, and also checks the result ring it stores into. Follow
 * makes a character pursue another through an EventTracker the fixture owns, and the fixture's
 * Update calls Settle before the tracker's own. Characters keep plain pointers to items, task
 * nodes and trackers made by the tests, so those must not move while the world is walked. Several
 * scenes put near misses beside the cases that qualify.
 */
#include "world/tracker/character_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "character/class/character_snapshot.h"
#include "engine/actors/held_item.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/navigation/locomotion.h"
#include "engine/spatial/named_handlers.h"
#include "engine/tasks/task_node.h"
#include "knowledge/event_tracker.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"
#include "world/tests/population_fixture.h"

namespace {

// A character whose motion and held item the test sets.
class TestCharacter : public Character {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }
    void* GetHeldItem() const override { return held; }

    Vec4 motion{};
    HeldItem* held = nullptr;
};

// What a character follows: its event tracker's entity.
struct Pursuit {
    EventTracker tracker;
};

class CharacterTrackerTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        tracker_ = std::make_unique<CharacterTracker>();
        CharacterTracker::Init(tracker_.get());
        SetFrameDeltaTime(1.0f / 30.0f);
    }
    // Task heads may point at nodes that were locals of the test body and are already gone, and
    // event trackers belong to pursuits_. Both links are cut before the base fixture takes the
    // population down.
    void TearDown() override {
        for (TestCharacter* c : spawned_) {
            c->eventTracker = nullptr;
            if (c->taskController != nullptr) c->taskController->head = nullptr;
        }
        PopulationFixture::TearDown();
    }

    TestCharacter* At(float x, float y = 0.0f) {
        TestCharacter* c = Spawn<TestCharacter>(x);
        c->transform.position.y = y;
        spawned_.push_back(c);
        return c;
    }
    // `c` is after `target` from now on.
    void Follow(TestCharacter* c, const WorldEntity* target) {
        pursuits_.push_back(std::make_unique<Pursuit>());
        pursuits_.back()->tracker.tracked = target->GetHandle();
        c->eventTracker = &pursuits_.back()->tracker;
    }
    void Update() {
        Settle();
        CharacterTracker::Update(tracker_.get());
    }

    std::unique_ptr<CharacterTracker> tracker_;
    std::vector<TestCharacter*> spawned_;
    // Each Pursuit has its own allocation because characters point into it; stored by value, the
    // elements would move when the vector grows.
    std::vector<std::unique_ptr<Pursuit>> pursuits_;
};

TEST(ResultRingTest, TheThirtyThirdPushDropsTheOldestAndReadersGoNewestFirst) {
    int storage[32] = {};
    ResultRing<int> ring;
    ResultRing<int>::Init(&ring, storage, 32);
    for (int i = 1; i <= 33; ++i) ResultRing<int>::Push(&ring, i);
    EXPECT_EQ(ring.count, 32u);
    std::vector<int> seen;
    // The comma expression records the value and then yields false, so the search never matches,
    // visits everything and returns null.
    EXPECT_EQ(ResultRing<int>::FindNewest(&ring, [&](int v) { return seen.push_back(v), false; }), nullptr);
    ASSERT_EQ(seen.size(), 32u);
    EXPECT_EQ(seen.front(), 33);
    EXPECT_EQ(seen.back(), 2) << "1 was dropped";
    // The first match is the newest of equal keys.
    ResultRing<int>::Push(&ring, 30);
    const int* found = ResultRing<int>::FindNewest(&ring, [](int v) { return v == 30; });
    ASSERT_NE(found, nullptr);
    // Adding 31 modulo 32 steps back one slot without going negative: a write index of 2 gives 33
    // % 32 = 1. The older 30 is still stored, so this shows that the newer one was found.
    EXPECT_EQ(found, &storage[(ring.writeIndex + 31) % 32]);
    ResultRing<int>::Clear(&ring);
    // A predicate that accepts anything finds nothing only when no entry is left.
    EXPECT_EQ(ResultRing<int>::FindNewest(&ring, [](int) { return true; }), nullptr);
}

TEST_F(CharacterTrackerTest, InitRegistersThePathCostAndResetKeepsThePursuitResults) {
    EXPECT_TRUE(IsPathCostRegistered());
    const Vec4 from{0, 0, 0, 1}, to{3, 4, 0, 1};
    float cost = 0.0f;
    // The offset is (3, 4, 0), so the straight distance is the square root of 9 + 16, which is 5.
    ASSERT_TRUE(NamedCallbackRegistry::Call(CharacterTracker::kPathCostCallbackId, nullptr, nullptr, &from,
                                            &to, &cost));
    EXPECT_FLOAT_EQ(cost, 5.0f);

    PursuitResult kept;
    kept.flags = PursuitResult::kComputedFlag;
    ResultRing<PursuitResult>::Push(&tracker_->pursuitResults, kept);
    ResultRing<TargetGroupResult>::Push(&tracker_->groupResults, TargetGroupResult{});
    // With all three at 2, the sum checked after the second Init is zero only if each has been
    // reset.
    tracker_->groupCount = tracker_->groupLaunchCursor = tracker_->groupHarvestCursor = 2;
    tracker_->smoothedPlayerMotion = {1, 2, 3, 0};
    tracker_->smoothedPlayerMotionRate = {1, 1, 1, 0};
    tracker_->aimLaneCount = 3;

    CharacterTracker::Init(tracker_.get());  // a second Init registers nothing new and resets
    EXPECT_EQ(tracker_->pursuitResults.count, 1u);
    EXPECT_EQ(tracker_->groupResults.count, 0u);
    EXPECT_EQ(tracker_->groupCount + tracker_->groupLaunchCursor + tracker_->groupHarvestCursor, 0u);
    EXPECT_EQ(tracker_->smoothedPlayerMotion, Vec4{});
    EXPECT_EQ(tracker_->smoothedPlayerMotionRate, Vec4{});
    // The lane count is left alone as well, so Init does not empty the lane table of a tracker
    // already in use.
    EXPECT_EQ(tracker_->aimLaneCount, 3u);
}

TEST_F(CharacterTrackerTest, TheMotionFollowerTakesOneStepOfTheSpring) {
    TestCharacter* player = At(0.0f);
    player->motion = {2.0f, 0.0f, -1.0f, 0.0f};
    SetPlayerCharacter(player);
    tracker_->smoothedPlayerMotion = {0.5f, 1.0f, 0.0f, 0.0f};
    tracker_->smoothedPlayerMotionRate = {0.25f, 0.0f, 0.0f, 0.0f};

    // A frame step of 0 changes nothing.
    SetFrameDeltaTime(0.0f);
    CharacterTracker::StepMotionFollower(tracker_.get());
    EXPECT_EQ(tracker_->smoothedPlayerMotion, (Vec4{0.5f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(tracker_->smoothedPlayerMotionRate, (Vec4{0.25f, 0.0f, 0.0f, 0.0f}));

    // One step by hand for the x component: d = 0.5 - 2, r = 0.25.
    const float dt = 0.1f;
    SetFrameDeltaTime(dt);
    CharacterTracker::StepMotionFollower(tracker_.get());
    const float e = std::exp(-MotionFollowDecay * dt);
    const float d = 0.5f - 2.0f, r = 0.25f;
    const float t = (r + MotionFollowStiffness * d) * dt;
    // The offset d and the rate r are both carried through the shared term t and damped by the
    // same e. With a step of 0, t is 0 and e is 1, so the motion stays at 2 + (0.5 - 2) = 0.5, as
    // checked above.
    EXPECT_FLOAT_EQ(tracker_->smoothedPlayerMotionRate.x, (r - MotionFollowStiffness * t) * e);
    EXPECT_FLOAT_EQ(tracker_->smoothedPlayerMotion.x, 2.0f + (d + t) * e);

    // Without a player character the target is zero, and the motion decays towards it.
    SetPlayerCharacter(nullptr);
    // The step is still 0.1, so 200 rounds cover 20 units of time, enough for the remainder to
    // fall below the tolerance.
    for (int i = 0; i < 200; ++i) CharacterTracker::StepMotionFollower(tracker_.get());
    EXPECT_NEAR(tracker_->smoothedPlayerMotion.x, 0.0f, 1e-4f);
    EXPECT_NEAR(tracker_->smoothedPlayerMotion.z, 0.0f, 1e-4f);
    EXPECT_NEAR(tracker_->smoothedPlayerMotionRate.x, 0.0f, 1e-4f);
}

TEST_F(CharacterTrackerTest, ABindingHoldsWhileItsSnapshotIsInUse) {
    WorldEntity a, b;
    CharacterSnapshot snapshot;
    a.attachedState = &snapshot;

    EXPECT_TRUE(TryBindObjectHandle(tracker_.get(), a.GetHandle())) << "nothing bound yet";
    EXPECT_TRUE(TryBindObjectHandle(tracker_.get(), a.GetHandle())) << "the active binding itself";
    EXPECT_FALSE(TryBindObjectHandle(tracker_.get(), b.GetHandle()));
    // A refused handle must leave the earlier binding in place.
    EXPECT_EQ(tracker_->boundObjectHandle, a.GetHandle());

    // Marking the snapshot out of use releases the binding although the entity itself is still
    // there.
    snapshot.flags = CharacterSnapshot::kOutOfUseFlag;
    EXPECT_TRUE(TryBindObjectHandle(tracker_.get(), b.GetHandle()));
    EXPECT_EQ(tracker_->boundObjectHandle, b.GetHandle());

    // b has no snapshot: any handle binds over it; so does any over an object that is gone.
    CharacterSnapshot goneSnapshot;
    auto gone = std::make_unique<WorldEntity>();
    gone->attachedState = &goneSnapshot;
    EXPECT_TRUE(TryBindObjectHandle(tracker_.get(), gone->GetHandle()));
    EXPECT_FALSE(TryBindObjectHandle(tracker_.get(), b.GetHandle())) << "the new binding is active";
    gone.reset();
    EXPECT_TRUE(TryBindObjectHandle(tracker_.get(), b.GetHandle()));
    EXPECT_EQ(tracker_->boundObjectHandle, b.GetHandle());
}

// Counts the blocks asked of the current heap.
class CountingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        ++allocations;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    int allocations = 0;
};

TEST_F(CharacterTrackerTest, RanksFollowTheDistanceToTheSharedTarget) {
    TestCharacter* target = At(0.0f);
    TestCharacter* far = At(3.0f);           // squared distance 9
    TestCharacter* near = At(1.0f);          // 1
    TestCharacter* middle = At(0.0f, 2.0f);  // 4
    TestCharacter* alone = At(50.0f);
    TestCharacter* idle = At(60.0f);
    for (TestCharacter* c : {far, near, middle}) Follow(c, target);
    Follow(alone, idle);
    // A stale record in the walk is passed over.
    {
        // This character ends at the closing brace while its pool record stays behind, which
        // leaves a record whose handle no longer resolves.
        TestCharacter gone;
        // Taking a slot changes the pool, so the world lock is held exclusively.
        const ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        ASSERT_NE(record, nullptr);
        record->pending = 0;
        EntityHandle::FromEntity(&record->handle, &gone);
        InteractionRecord::Init(&record->interaction);
    }

    idle->trackedEntityRank = 7;  // last frame's rank goes
    // Zeroed here so that the later check for 1 shows that the step touches each character once,
    // followers and non-followers alike.
    for (TestCharacter* c : {target, far, near, middle, alone, idle}) c->touched.store(0);
    CountingHeap heap;
    // Settling is done before the counting heap goes in, so only allocations of the rank step
    // itself are counted.
    Settle();
    HeapScope::Push(&heap);
    CharacterTracker::UpdateTrackedEntityRanks();
    HeapScope::Pop();
    EXPECT_EQ(heap.allocations, 0) << "map nodes come from the slot pool, arrays from the zone";

    // Ranks start at 0 and rise with squared distance: 1, 4 and 9 give 0, 1 and 2. The character
    // with a target of its own is ranked in a separate group and gets 0 there.
    EXPECT_EQ(far->trackedEntityRank, 2);
    EXPECT_EQ(near->trackedEntityRank, 0);
    EXPECT_EQ(middle->trackedEntityRank, 1);
    EXPECT_EQ(alone->trackedEntityRank, 0);
    EXPECT_EQ(idle->trackedEntityRank, Character::kNoTrackedEntityRank);
    EXPECT_EQ(target->trackedEntityRank, Character::kNoTrackedEntityRank);
    for (TestCharacter* c : {target, far, near, middle, alone, idle}) EXPECT_EQ(c->touched.load(), 1);

    // Next frame the near one stops following: the others move up.
    near->eventTracker = nullptr;
    Update();
    EXPECT_EQ(near->trackedEntityRank, Character::kNoTrackedEntityRank);
    EXPECT_EQ(middle->trackedEntityRank, 0);
    EXPECT_EQ(far->trackedEntityRank, 1);
}

TEST_F(CharacterTrackerTest, RankStepsOfSeveralCallersAtOnceEachRankEveryCharacter) {
    TestCharacter* target = At(0.0f);
    std::vector<TestCharacter*> followers;
    for (int32_t i = 1; i <= 12; ++i) followers.push_back(At(static_cast<float>(i)));
    for (TestCharacter* c : followers) Follow(c, target);
    Settle();
    // Each caller resets the shared map's nodes when it begins; under the shared world lock
    // alone a second caller would reset them beneath the first.
    std::vector<std::thread> callers;
    for (int32_t t = 0; t < 4; ++t)
        callers.emplace_back([] {
            for (int32_t frame = 0; frame < 50; ++frame) CharacterTracker::UpdateTrackedEntityRanks();
        });
    for (std::thread& caller : callers) caller.join();
    // The followers stand at 1 to 12 from the target in the order of the vector, so index and rank
    // agree. Every call works out the same ranks, so it does not matter which thread finishes
    // last.
    for (size_t i = 0; i < followers.size(); ++i) EXPECT_EQ(followers[i]->trackedEntityRank, i) << i;
}

// An armed character of the lane scene: what it holds, how it moves and what it is after.
struct LaneCase {
    const char* name;
    float targetX;
    bool ownItem;
    uint8_t itemClass;
    bool lane;
    float laneEndX;
};

TEST_F(CharacterTrackerTest, AimLanesRunAlongTheMotionAndStopShortOfTheTarget) {
    const LaneCase cases[] = {
        {"ahead", 10.0f, true, 0, true, 2.0f},                        // the full reach: motion x reach/2/2
        {"close", 1.5f, true, 0, true, 1.0f},                         // cut AimLaneTargetMargin short
        {"at the margin", AimLaneTargetMargin, true, 0, true, 0.0f},  // length 0, kept
        {"behind", -5.0f, true, 0, false, 0.0f},
        {"another carrier", 10.0f, false, 0, false, 0.0f},
        {"class 16", 10.0f, true, 16, false, 0.0f},
        {"class 18", 10.0f, true, 18, false, 0.0f},
    };
    const ItemPart part{1.0f, 5.0f};  // reach 4
    std::vector<HeldItemDefinition> definitions(std::size(cases));
    // Sized in advance because characters keep pointers to the items and items to the definitions;
    // growing either vector later would leave those pointers dangling.
    std::vector<HeldItem> items(std::size(cases));
    std::vector<TestCharacter*> shooters;
    // Stands in as the holder for the case of another carrier. It holds nothing itself, so it does
    // not add to the armed count.
    TestCharacter* bystander = At(0.0f, -100.0f);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float base = 1000.0f * static_cast<float>(i + 1);  // far apart
        TestCharacter* c = At(base);
        TestCharacter* target = At(base + cases[i].targetX);
        Follow(c, target);
        c->motion = {2.0f, 0.0f, 0.0f, 0.0f};
        definitions[i].itemClass = cases[i].itemClass;
        items[i].definition = &definitions[i];
        items[i].parts[1] = &part;
        items[i].holder = (cases[i].ownItem ? c : bystander)->GetHandle();
        c->held = &items[i];
        shooters.push_back(c);
    }
    Update();

    for (size_t i = 0; i < std::size(cases); ++i) {
        const AimLane* lane = nullptr;
        // Lanes are matched by character handle, so the test does not depend on the order in which
        // the pool is walked.
        for (uint32_t l = 0; l < tracker_->aimLaneCount; ++l)
            if (tracker_->aimLanes[l].character == shooters[i]->GetHandle()) lane = &tracker_->aimLanes[l];
        EXPECT_EQ(lane != nullptr, cases[i].lane) << cases[i].name;
        if (lane == nullptr) continue;
        const float base = shooters[i]->transform.position.x;
        EXPECT_EQ(lane->start.x, base) << cases[i].name;
        EXPECT_FLOAT_EQ(lane->end.x - base, cases[i].laneEndX) << cases[i].name;
        EXPECT_FLOAT_EQ(lane->radius, NavAgent::GetRadius(shooters[i]) * HalfFactor);
    }
    // Only the first three cases produce a lane, the one of length 0 included.
    EXPECT_EQ(tracker_->aimLaneCount, 3u);
    EXPECT_EQ(tracker_->armedCount, std::size(cases)) << "every one of them holds an item";
}

TEST_F(CharacterTrackerTest, EngagementLinesStayNearOrForItemsThatReachFar) {
    // One unit beyond the range, so distance alone cannot give the far pairs a line and only their
    // items can.
    const float far = std::sqrt(EngagementRangeSq) + 1.0f;
    ItemCategoryRecord kind20{20};
    HeldItemDefinition category20{};
    category20.categoryRecord = &kind20;
    HeldItemDefinition plain{};

    TestCharacter* near = At(0.0f);
    TestCharacter* nearTarget = At(1.0f);
    TestCharacter* unarmed = At(1000.0f);
    TestCharacter* reaching = At(2000.0f);
    TestCharacter* recorded = At(3000.0f);
    TestCharacter* halfRecorded = At(4000.0f);
    WorldEntity notAnActor;
    // Its target is only 1 away, well inside the range, but is not an actor, so no line is
    // expected.
    TestCharacter* atProp = At(5000.0f);
    notAnActor.transform.position = {5001.0f, 0, 0, 1};
    Follow(near, nearTarget);
    Follow(atProp, &notAnActor);
    std::vector<TestCharacter*> farTargets;
    for (TestCharacter* c : {unarmed, reaching, recorded, halfRecorded}) {
        farTargets.push_back(At(c->transform.position.x + far));
        Follow(c, farTargets.back());
    }
    HeldItem reachItem{}, recordItem{}, halfItem{};
    reachItem.definition = &category20;
    recordItem.definition = &plain;
    recordItem.entityRecords[0].entity = recorded->GetHandle();
    // Index 2 is the target of the recorded character, third in the loop above. Its item names
    // both ends of the pair and earns a line, while halfItem names only its holder and does not.
    recordItem.entityRecords[1].entity = farTargets[2]->GetHandle();
    halfItem.definition = &plain;
    halfItem.entityRecords[0].entity = halfRecorded->GetHandle();
    reaching->held = &reachItem;
    recorded->held = &recordItem;
    halfRecorded->held = &halfItem;
    // Only the three characters expected to have lines are given ids here, so a line for any other
    // would show up as an extra entry in the list.
    near->scriptId = 11;
    reaching->scriptId = 22;
    recorded->scriptId = 33;
    Update();

    std::vector<uint64_t> ids(tracker_->engagementIds, tracker_->engagementIds + tracker_->engagementCount);
    // Sorted because the order of the lines is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint64_t>{11, 22, 33}));
    for (uint32_t i = 0; i < tracker_->engagementCount; ++i) {
        if (tracker_->engagementIds[i] != 11) continue;
        EXPECT_EQ(tracker_->engagementLines[i].from.x, 0.0f);
        EXPECT_EQ(tracker_->engagementLines[i].to.x, 1.0f);
    }
}

TEST_F(CharacterTrackerTest, ArmedAndFlaggedCounts) {
    TestCharacter* holding = At(0.0f);
    TestCharacter* arming = At(1.0f);
    TestCharacter* otherTask = At(2.0f);
    TestCharacter* flagged = At(3.0f);
    HeldItem item{};
    holding->held = &item;

    struct Node : TaskNode {
        explicit Node(uint64_t type) { TaskNode::Construct(this, type); }
        ~Node() override { TaskNode::Destroy(this); }
    };
    // The arming character counts through the TaskDDC6 node beneath its head. The other one has a
    // head of the same type with nothing beneath it and must not count.
    Node top(Task78BB::kTypeId), sub(TaskDDC6::kTypeId), lone(Task78BB::kTypeId);
    top.subTask = &sub;  // arming further down the running chain
    arming->taskController->head = &top;
    otherTask->taskController->head = &lone;
    flagged->statusFlags[3] = 0x08;
    Update();
    EXPECT_EQ(tracker_->armedCount, 2u);
    EXPECT_EQ(tracker_->flaggedCount, 1u);

    flagged->statusFlags[3] = 0xf7;  // every bit but bit 3
    holding->held = nullptr;
    Update();
    // The arming character alone remains, since its task chain has not changed.
    EXPECT_EQ(tracker_->armedCount, 1u);
    EXPECT_EQ(tracker_->flaggedCount, 0u);
}

TEST_F(CharacterTrackerTest, FortyQualifyingCharactersFillThirtyTwoLanesAndLines) {
    const ItemPart part{0.0f, 4.0f};
    HeldItemDefinition definition{};
    std::vector<HeldItem> items(40);
    TestCharacter* target = At(10.0f);
    for (int i = 0; i < 40; ++i) {
        TestCharacter* c = At(0.0f, static_cast<float>(i) * 0.1f);
        Follow(c, target);
        c->motion = {1.0f, 0.0f, 0.0f, 0.0f};
        items[i].definition = &definition;
        items[i].parts[1] = &part;
        items[i].holder = c->GetHandle();
        c->held = &items[i];
        c->scriptId = 1000 + i;
    }
    const EntityHandle bound = target->GetHandle();
    // Serves as a marker: if filling the tables ran on into this field, the comparison after the
    // update would fail.
    tracker_->boundObjectHandle = bound;
    Update();
    EXPECT_EQ(tracker_->aimLaneCount, CharacterTracker::kLaneCapacity);
    EXPECT_EQ(tracker_->engagementCount, CharacterTracker::kLineCapacity);
    // The armed count is not limited by the capacity of the tables and covers all 40.
    EXPECT_EQ(tracker_->armedCount, 40u);
    EXPECT_EQ(tracker_->boundObjectHandle, bound) << "nothing written past the tables";
    EXPECT_EQ(tracker_->updateCount, 1u);
}

// Without a world to walk the steps leave the tracker's tables as they are.
TEST(CharacterTrackerWithoutAWorld, TheStepsLeaveTheTablesAlone) {
    // Registering null leaves the steps with no world entity manager to find. This test does
    // without the population fixture for that reason.
    ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    // Values other than 0, so a step that cleared the tables before noticing the missing world
    // would be caught.
    tracker->engagementCount = 3;
    tracker->aimLaneCount = 2;
    CharacterTracker::UpdateEngagementLines(tracker.get());
    CharacterTracker::UpdateAimLanes(tracker.get());
    CharacterTracker::Update(tracker.get());
    EXPECT_EQ(tracker->engagementCount, 3u);
    EXPECT_EQ(tracker->aimLaneCount, 2u);
    // Update leaves its own counter alone too when there is no world.
    EXPECT_EQ(tracker->updateCount, 0u);
}

}  // namespace
