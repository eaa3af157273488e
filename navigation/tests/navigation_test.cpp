/*
 * Exercises the reference record that points at a place, entity, object or parameter record, the
 * copying of an agent record, the pool of areas with their visits, and the queue of script
 * requests. The pool, the visits and the entity clock are shared, so the area tests empty the pool
 * before and after their work, and the visit test also restores the clock. An area is filed first
 * and then reached through the handle that Add gives out, an id with a slot. Requests wait in a
 * queued list until a publish in a frame with a time step moves them to the published one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/world.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "navigation/nav_agent.h"
#include "navigation/nav_reference.h"
#include "navigation/queued_script_requests.h"
#include "options/frame_state.h"

namespace {

// Adds nothing to WorldEntity; the tests need only its handle and its script id.
class Target : public WorldEntity {};

// The identity fills in the rest of the transform, so the tests' transforms differ in x alone.
Transform At(float x) {
    Transform t;
    Transform::InitIdentity(&t);
    t.position = {x, 0.0f, 0.0f, 1.0f};
    return t;
}

// One record goes through the setters in turn, so the checks also show that nothing of the
// previous reference is left: x is 4 after the transform and 0 again after the entity.
TEST(NavReferenceTest, EachSetterRebuildsTheReferenceAndClearsTheMode) {
    ScopedAssertThrow assertThrow;
    Target target;
    target.scriptId = 0x5151;
    const EntityHandle live = target.GetHandle();
    int object = 0;

    NavReference record{};
    EXPECT_FALSE(NavReference::IsSet(&record));

    // A mode left from earlier use; setting a reference has to bring it back to 0.
    record.mode = 3;
    NavReference::SetTransform(&record, At(4.0f), 1.5f);
    EXPECT_EQ(record.reference.header, NavReferenceKind::Transform);
    EXPECT_EQ(record.reference.transform.position.x, 4.0f);
    EXPECT_EQ(record.reference.value, 1.5f);
    EXPECT_EQ(record.mode, 0);
    EXPECT_TRUE(NavReference::IsSet(&record));

    NavReference::SetEntity(&record, live, 2.0f);
    EXPECT_EQ(record.reference.header, NavReferenceKind::Entity);
    EXPECT_EQ(record.reference.transform.position.x, 0.0f) << "an entity reference starts from the identity";
    // The target is the entity's script id, found through the handle, so it depends on the handle
    // still resolving.
    EXPECT_EQ(record.target, 0x5151u);
    EXPECT_EQ(record.handle, live);

    NavReference::SetEntityRange(&record, live, 6.0f, 9);
    EXPECT_EQ(record.reference.header, NavReferenceKind::EntityRange);
    EXPECT_EQ(record.reference.value, 6.0f);
    EXPECT_EQ(record.reference.value2, 9u);
    EXPECT_EQ(record.target, 0x5151u);

    NavReference::SetObject(&record, &object);
    EXPECT_EQ(NavReference::TargetObject(&record), &object);
    // An object reference names no entity, so the handle of the one set before is emptied.
    EXPECT_EQ(record.handle, EntityHandle{});

    // Unlike the setters, Adjust changes a field of the reference in place, so the object set
    // above stays.
    NavReference::Adjust(&record, 0.25f);
    EXPECT_EQ(record.reference.adjustment, 0.25f);
    EXPECT_EQ(NavReference::TargetObject(&record), &object);

    // A stale handle leaves no target but keeps the handle with the reference.
    const EntityHandle stale{live.slot, live.id + 1};
    // The slot is right but the id is one too high, so the handle resolves to nothing.
    NavReference::SetEntity(&record, stale, 2.0f);
    EXPECT_EQ(record.target, 0u);
    EXPECT_EQ(record.handle, stale);
    // The object set earlier must not show through once an entity reference has replaced it.
    EXPECT_EQ(NavReference::TargetObject(&record), nullptr);
}

// Values in the table win over the record's own id and the radius passed in. Without a table, or
// with an empty one, the result is 0x77 and 1.0; with both keys filed it is 0x99 and 3.5. The
// position is the record's own in each case.
TEST(NavReferenceTest, RecordValuesComeFromItsTableOrItsOwnValue) {
    ScopedAssertThrow assertThrow;
    auto table = std::make_unique<SpawnParameterSet>();
    const NavParameterRecord withoutTable{0x77, At(8.0f), nullptr};
    const NavParameterRecord emptyTable{0x77, At(8.0f), table.get()};
    auto filled = std::make_unique<SpawnParameterSet>();
    SpawnParameterSet::Set(filled.get(), NavReference::kTargetKey, TypedValue::MakeKey(0x99));
    SpawnParameterSet::Set(filled.get(), NavReference::kRadiusKey, TypedValue::MakeFloat(3.5f));
    const NavParameterRecord keyed{0x77, At(8.0f), filled.get()};

    struct Case {
        const NavParameterRecord* parameters;
        uint64_t target;
        float radius;
    };
    for (const Case& c :
         {Case{&withoutTable, 0x77, 1.0f}, Case{&emptyTable, 0x77, 1.0f}, Case{&keyed, 0x99, 3.5f}}) {
        NavReference record{};
        NavReference::SetFromRecord(&record, c.parameters, 1.0f);
        EXPECT_EQ(record.reference.header, NavReferenceKind::Record);
        EXPECT_EQ(record.target, c.target);
        EXPECT_EQ(record.reference.value, c.radius);
        EXPECT_EQ(record.reference.transform.position.x, 8.0f);
    }
}

// The record starts in mode 0, so setting 0 is no change and target 5 stays; going to 2 is a
// change and clears it.
TEST(NavReferenceTest, OnlyANewModeClearsTheTarget) {
    NavReference record{};
    const NavParameterRecord parameters{5, At(0), nullptr};
    NavReference::SetFromRecord(&record, &parameters, 1.0f);
    NavReference::SetMode(&record, 0);
    EXPECT_EQ(record.target, 5u);
    NavReference::SetMode(&record, 2);
    EXPECT_EQ(record.mode, 2);
    EXPECT_EQ(record.target, 0u);
}

// A copied agent keeps whom it travels beside, its size, filter word and path, and its trail
// lives in its own storage.
TEST(NavAgentRecordTest, CopiesKeepTheCompanionAndOwnTheirTrail) {
    Target companion;
    NavAgentRecord agent;
    EXPECT_FALSE(agent.companion.IsSet());
    agent.companion = companion.GetHandle();
    agent.extents[2] = 1.5f;
    agent.filterWord = 7;
    // The agent holds only a pointer to this path and its copies take the same pointer, so the
    // path must outlive them.
    const NavPath path;
    agent.path = &path;
    agent.extra.inlineStorage[0].x = 9.0f;
    agent.extra.trailCount = 1;

    // Copy construction and assignment are separate code paths, and each has to point the trail at
    // the new object's own array.
    const NavAgentRecord built(agent);
    NavAgentRecord assigned;
    assigned = agent;
    const NavAgentRecord* copies[] = {&built, &assigned};
    for (const NavAgentRecord* copy : copies) {
        EXPECT_EQ(copy->companion, companion.GetHandle());
        // A plain copy of the pointer would leave it aimed at the source agent's array, which
        // would dangle once that agent is gone.
        EXPECT_EQ(copy->extra.storage, copy->extra.inlineStorage);
        EXPECT_EQ(copy->extra.storage[0].x, 9.0f);
        EXPECT_EQ(copy->extra.trailCount, 1);
        EXPECT_EQ(copy->extents[2], 1.5f);
        EXPECT_EQ(copy->filterWord, 7);
        EXPECT_EQ(copy->path, &path);
    }
}

TEST(AreaPoolTest, HandlesAreValidOnlyWhileTheirSlotHoldsTheirId) {
    AreaPool* pool = GetAreaPool();
    *pool = AreaPool{};
    AreaHandle a{};
    ASSERT_TRUE(AreaPool::Add(pool, 40, At(2.0f), &a));
    EXPECT_EQ(AreaPool::Get(pool, a)->transform.position.x, 2.0f);

    struct Case {
        AreaHandle handle;
        bool valid;
    };
    // Id and slot must both match what Add gave out: id 41 in the right slot fails, and so does id
    // 40 with slot 64 or slot 1.
    for (const Case& c :
         {Case{a, true}, Case{{41, a.slot}, false}, Case{{40, 64}, false}, Case{{40, 1}, false}}) {
        EXPECT_EQ(IsAreaHandleValid(c.handle), c.valid) << c.handle.id << " " << c.handle.slot;
    }
    AreaPool::Remove(pool, a);
    EXPECT_FALSE(IsAreaHandleValid(a));

    // The slot freed above can be used again, so the pool takes kSlotCount areas, and one more is
    // refused.
    for (uint16_t i = 0; i < AreaPool::kSlotCount; ++i) ASSERT_TRUE(AreaPool::Add(pool, i, At(0), &a));
    EXPECT_FALSE(AreaPool::Add(pool, 99, At(0), &a));
    *pool = AreaPool{};
}

TEST(AreaPoolTest, CollectHandlesGivesTheOccupiedSlotsInOrderUpToTheCapacity) {
    AreaPool* pool = GetAreaPool();
    *pool = AreaPool{};
    AreaHandle a{}, b{}, c{};
    ASSERT_TRUE(AreaPool::Add(pool, 10, At(0), &a));
    ASSERT_TRUE(AreaPool::Add(pool, 11, At(0), &b));
    ASSERT_TRUE(AreaPool::Add(pool, 12, At(0), &c));
    // Removing the middle area leaves a gap. The walk skips it, and the area behind it keeps its
    // slot, so c's handle stays good.
    AreaPool::Remove(pool, b);
    AreaHandle out[AreaPool::kSlotCount];
    ASSERT_EQ(AreaPool::CollectHandles(pool, out, AreaPool::kSlotCount), 2);
    EXPECT_EQ(out[0].id, 10u);
    EXPECT_EQ(out[1].id, 12u);
    EXPECT_EQ(out[1].slot, c.slot);
    // Two slots are occupied but there is room for one: the result counts the handles written, not
    // the areas present.
    EXPECT_EQ(AreaPool::CollectHandles(pool, out, 1), 1);
    *pool = AreaPool{};
}

TEST(AreaAssignmentTest, VisitsGoIntoTheAreasRingNewestFirstWithTheOutwardDirection) {
    AreaPool* pool = GetAreaPool();
    *pool = AreaPool{};
    // The visits have a clear call of their own, separate from emptying the pool.
    AreaAssignment::ClearAssignments();
    AreaHandle area{};
    ASSERT_TRUE(AreaPool::Add(pool, 5, At(0), &area));
    // The box reaches 4 to each side of the origin. A visit at x = 3 is 1 away from the +x side
    // and at least 3.2 from the z sides, so its outward direction is +x.
    AreaPool::Edit(pool, area)->halfExtents = Vec4{4.0f, 4.0f, 4.0f, 0.0f};
    // Id 6 in the slot that holds id 5 is a stale handle, so no visit is recorded.
    EXPECT_FALSE(AreaAssignment::RecordVisit(AreaHandle{6, area.slot}, Vec4{}));
    const GameTime saved = GetEntityClock()->now;
    GetEntityClock()->now = GameTime{100} << 32;
    // One visit more than the ring holds, each a unit later than the last. The newest has i = 8
    // and z = 0.8; the first, with z = 0, is overwritten, so the oldest one kept has z = 0.1.
    for (int32_t i = 0; i <= AreaAssignment::kVisitRingCapacity; ++i) {
        GetEntityClock()->now += GameTime{1} << 32;
        ASSERT_TRUE(AreaAssignment::RecordVisit(area, Vec4{3.0f, 0.0f, static_cast<float>(i) * 0.1f, 1.0f}));
    }
    AreaAssignment::AreaVisit visits[16];
    ASSERT_EQ(AreaAssignment::GetRecentVisits(area, visits, 16), AreaAssignment::kVisitRingCapacity);
    EXPECT_EQ(visits[0].time, GetEntityClock()->now);
    // Exact comparison works because multiplying 0.1f by 8, a power of two, loses nothing and
    // gives 0.8f itself.
    EXPECT_EQ(visits[0].position.z, 0.8f);
    EXPECT_EQ(visits[AreaAssignment::kVisitRingCapacity - 1].position.z, 0.1f) << "the oldest went";
    EXPECT_GT(visits[0].outward.x, 0.9f) << "towards the nearest side of the box";
    AreaAssignment::ClearAssignments();
    EXPECT_EQ(AreaAssignment::GetRecentVisits(area, visits, 16), 0);
    GetEntityClock()->now = saved;
    *pool = AreaPool{};
}

// Gives the queue a frame state of its own, registered as the service, so that a test can choose
// the time step Publish goes by.
class QueuedScriptRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Built inside the aligned member block, so TearDown has to call the destructor itself and
        // has no memory to free.
        clock_ = FrameState::Construct(&clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        queue_ = std::make_unique<QueuedScriptRequests>();
    }
    void TearDown() override {
        // Unregistered before it is destroyed, so the locator never hands out a dead frame state.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    std::unique_ptr<QueuedScriptRequests> queue_;
};

TEST_F(QueuedScriptRequestsTest, PublishesTheFramesRequestsOnlyWhileTheGameSteps) {
    ScriptRequestRecord record{};
    for (int i = 0; i < QueuedScriptRequests::kCapacity; ++i) {
        // The index goes into the first byte, so that the order can be checked after publishing:
        // record 31 must come out at place 31.
        record.bytes[0] = static_cast<uint8_t>(i);
        ASSERT_TRUE(QueuedScriptRequests::Append(queue_.get(), record));
    }
    EXPECT_FALSE(QueuedScriptRequests::Append(queue_.get(), record));

    // With a step of 0 the requests are neither published nor dropped; the full queue waits for a
    // frame that steps.
    clock_->frameStepSeconds = 0.0f;
    QueuedScriptRequests::Publish(queue_.get());
    EXPECT_EQ(queue_->publishedCount, 0);
    EXPECT_EQ(queue_->queuedCount, QueuedScriptRequests::kCapacity);

    clock_->frameStepSeconds = 1.0f / 30.0f;
    QueuedScriptRequests::Publish(queue_.get());
    EXPECT_EQ(queue_->publishedCount, QueuedScriptRequests::kCapacity);
    EXPECT_EQ(queue_->published[31].bytes[0], 31);
    EXPECT_EQ(queue_->queuedCount, 0);

    // The next frame publishes what that frame queued, nothing being queued.
    QueuedScriptRequests::Publish(queue_.get());
    EXPECT_EQ(queue_->publishedCount, 0);
}

}  // namespace
