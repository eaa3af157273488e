/*
 * Runs the frame's callbacks directly on small hand-built records and checks the counters, sets
 * and run lists they leave behind. Some callbacks are reached through a global slot that a
 * Register function fills, others are called by name. The slots, release sets, debug state and
 * run-length table outlive a single test, so each test or fixture clears what it uses before or
 * after itself. Fixtures also keep a second object or view beside the one under test, so that
 * touching the wrong one shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "app/frame/frame_record.h"
#include "engine/render/frame_callbacks.h"
#include "engine/render/view.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity.h"

namespace {

// Clearing the slot before registering means the later null check can only pass because of this
// registration, not one left by an earlier test.
TEST(RenderJobStepTest, RegisteredStepRunsEveryViewAndTheSecondaryPass) {
    GetRenderJobSteps() = {};
    RenderJobStepSlot() = nullptr;
    RegisterRenderJobStep();
    ASSERT_NE(RenderJobStepSlot(), nullptr);
    RenderJobStepSlot()();
    const RenderJobSteps& steps = GetRenderJobSteps();
    for (int32_t view = 0; view < kViewCount; ++view) EXPECT_EQ(steps.viewSteps[view], 1) << view;
    EXPECT_EQ(steps.namedCalls, 1);
    EXPECT_EQ(steps.lastNamedKey, 0xe6c8713920c7919aull);
    RenderJobStepSlot() = nullptr;
}

// A reference is stepped only when its stored generation equals the component's and the component
// is live. The entries below fail one condition at a time.
TEST(ComponentWalkTest, StepsOnlyLiveComponentsOfTheirGeneration) {
    EngineComponent live{3, 1, 0};
    EngineComponent reused{4, 1, 0};
    EngineComponent dead{2, 0, 0};
    ComponentRefRecord record{};
    record.refs[0] = {&live, 3};
    record.refs[1] = {&reused, 3};  // taken before the component was reused
    // The generations match here (2 and 2), so only the component's zero live field keeps it from
    // being stepped.
    record.refs[2] = {&dead, 2};
    record.refs[3] = {nullptr, 0};
    // The same component is listed twice on purpose: the walk does not merge duplicates, so live
    // ends with two steps.
    record.refs[4] = {&live, 3};
    record.count = 5;
    RegisterComponentWalk();
    ComponentWalkSlot()(&record);
    EXPECT_EQ(live.steps, 2);
    EXPECT_EQ(reused.steps, 0);
    EXPECT_EQ(dead.steps, 0);

    // A count beyond the record's capacity walks the capacity only.
    record.count = 1000;
    ComponentWalkCallback(&record);
    // The second walk adds two more steps to the two already counted. Entries past the fifth are
    // null and add nothing.
    EXPECT_EQ(live.steps, 4);
    ComponentWalkSlot() = nullptr;
}

// Puts two objects into every handle set and object set. Tests release one and use the other to
// tell a targeted removal from a set being emptied.
class ObjectReleaseTest : public ::testing::Test {
protected:
    // Starts with a reset because tests also call it in mid-test to refill the sets.
    void SetUp() override {
        ObjectReleaseSets::Reset();
        for (const ReleasableObject* object : {&released, &kept}) {
            for (int32_t set = 0; set < ObjectReleaseSets::kHandleSetCount; ++set)
                ObjectReleaseSets::AddHandle(set, object->handle);
            for (int32_t set = 0; set < ObjectReleaseSets::kObjectSetCount; ++set)
                ObjectReleaseSets::Add(set, object);
        }
    }
    void TearDown() override {
        ObjectReleaseSets::Reset();
        SetObjectReleaseCallbacks({});
    }

    bool InObjectSet(int32_t set) const { return ObjectReleaseSets::Contains(set, &released); }

    ReleasableObject released{7};
    ReleasableObject kept{8};
};

TEST_F(ObjectReleaseTest, ReleaseLeavesEverySetWhicheverWayTheLateByteIsSet) {
    RegisterObjectReleaseCallbacks();
    for (uint8_t late : {0, 1}) {
        SetUp();
        // Set after SetUp, whose reset leaves the byte clear.
        ObjectReleaseSets::LateSetsByte() = late;
        ReleaseEngineObjectEntry(&released);
        for (int32_t set = 0; set < ObjectReleaseSets::kHandleSetCount; ++set) {
            EXPECT_FALSE(ObjectReleaseSets::HasHandle(set, released.handle)) << int(late);
            EXPECT_TRUE(ObjectReleaseSets::HasHandle(set, kept.handle)) << int(late);
        }
        for (int32_t set = 0; set < ObjectReleaseSets::kObjectSetCount; ++set) {
            EXPECT_FALSE(InObjectSet(set)) << int(late) << " set " << set;
            EXPECT_TRUE(ObjectReleaseSets::Contains(set, &kept)) << int(late) << " set " << set;
        }
    }
}

// With the byte at 1 the first callback empties sets 0 and 1 and leaves 2 and 3 to the second.
// With it at 0 the second callback does nothing, so exactly one of them handles the last two sets.
TEST_F(ObjectReleaseTest, TheLateByteDecidesWhichCallbackTakesTheLastTwoSets) {
    ObjectReleaseSets::LateSetsByte() = 1;
    RemoveObjectFromSets(&released);
    EXPECT_FALSE(InObjectSet(0));
    EXPECT_FALSE(InObjectSet(1));
    EXPECT_TRUE(InObjectSet(2));
    EXPECT_TRUE(InObjectSet(3));
    RemoveObjectFromLateSets(&released);
    EXPECT_FALSE(InObjectSet(2));
    EXPECT_FALSE(InObjectSet(3));

    SetUp();
    RemoveObjectFromLateSets(&released);  // byte clear: nothing to do here
    for (int32_t set = 0; set < ObjectReleaseSets::kObjectSetCount; ++set)
        EXPECT_TRUE(InObjectSet(set)) << set;
}

// Ties one entity, script id 41, to a debug component and a record that holds its handle. The
// component is a plain int because only its address is compared.
class DrawSelectedEntityDebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        DebugComponents::Reset();
        DebugContext::ClearSelection(GetDebugContext());
        entity = std::make_unique<WorldEntity>();
        entity->scriptId = 41;
        DebugComponents::Attach(entity.get(), &component);
        record.entity = entity->GetHandle();
        // The two views differ in every axis, so a y of 2 proves that view 0 was used and not view
        // 1, whose y is 9.
        views[0].position = {1.0f, 2.0f, 3.0f, 1.0f};
        views[1].position = {9.0f, 9.0f, 9.0f, 1.0f};
    }
    void TearDown() override {
        DebugComponents::Reset();
        DebugContext::ClearSelection(GetDebugContext());
    }

    std::unique_ptr<WorldEntity> entity;
    int component = 0;
    SelectedEntityDebugRecord record{};
    ViewRecord views[2]{};
};

TEST_F(DrawSelectedEntityDebugTest, DrawsUnlessASelectionLeavesTheEntityOut) {
    // An empty selection filters nothing out. Once it has ids, the entity's script id must be
    // among them: {5, 41} draws, {5} does not.
    const struct {
        std::vector<uint64_t> selection;
        int64_t steps;
    } cases[] = {{{}, 1}, {{41}, 1}, {{5, 41}, 1}, {{5}, 0}};
    for (const auto& c : cases) {
        // Resetting brings the step count back to zero for each case but also drops the component,
        // so it must be attached again.
        DebugComponents::Reset();
        DebugComponents::Attach(entity.get(), &component);
        DebugContext::ClearSelection(GetDebugContext());
        for (uint64_t id : c.selection) DebugContext::AddToSelection(GetDebugContext(), id);
        DrawSelectedEntityDebug(&record, views);
        EXPECT_EQ(DebugComponents::StepCount(), c.steps) << c.selection.size();
        if (c.steps == 0) continue;
        EXPECT_EQ(DebugComponents::LastComponent(), &component);
        EXPECT_EQ(DebugComponents::LastViewPosition().y, 2.0f) << "view 0's position";
    }
}

TEST_F(DrawSelectedEntityDebugTest, StaleHandleOrNoDebugComponentDrawsNothing) {
    DebugComponents::Attach(entity.get(), nullptr);
    DrawSelectedEntityDebug(&record, views);
    // The component is put back before the entity is destroyed, so the stale handle alone has to
    // stop the second draw.
    DebugComponents::Attach(entity.get(), &component);
    entity.reset();
    DrawSelectedEntityDebug(&record, views);
    EXPECT_EQ(DebugComponents::StepCount(), 0);
}

// Installs a four-slot table with linear probing, where a key's home slot is its remainder by 4.
class RunLengthWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(static_cast<void*>(records), 0, sizeof records);
        *GetRunLengthTable() = {records, kCapacity};
        ResetByteRuns();
    }
    // The table points into this fixture's own array, so it is detached before the fixture is
    // destroyed.
    void TearDown() override {
        *GetRunLengthTable() = {};
        ResetByteRuns();
    }

    // Writes the given slot without probing, which lets a test lay out collisions itself. The
    // bytes stay zero from SetUp until the caller fills them.
    RunLengthRecord& Put(uint32_t slot, uint64_t key, uint32_t first, uint32_t second) {
        RunLengthRecord& record = records[slot];
        record.key = key;
        record.counts[0] = first;
        record.counts[1] = second;
        record.occupied = 1;
        return record;
    }

    std::vector<std::pair<uint32_t, uint32_t>> Runs() const {
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        for (int32_t i = 0; i < GetByteRunCount(); ++i)
            runs.emplace_back(GetByteRuns()[i].start, GetByteRuns()[i].length);
        return runs;
    }

    static constexpr uint32_t kCapacity = 4;
    RunLengthRecord records[kCapacity];
};

TEST_F(RunLengthWalkTest, ProbesPastCollisionsAndHandsEachRunUpToTheSmallerCount) {
    Put(1, 5, 9, 9);  // key 9 has home slot 1 too
    // The smaller count, 8, limits the walk to bytes 0 to 7.
    RunLengthRecord& record = Put(2, 9, 20, 8);
    // A run is a stretch of non-zero bytes, equal or not: 1, 2 at index 1 is one run of length 2.
    // The three 4s start at index 7, so only the first is inside the limit.
    const uint8_t bytes[] = {0, 1, 2, 0, 0, 3, 0, 4, 4, 4};
    std::memcpy(record.bytes, bytes, sizeof bytes);
    EXPECT_TRUE(WalkRunLengths(9));
    using Runs_ = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(Runs(), (Runs_{{1, 2}, {5, 1}, {7, 1}})) << "the run at 7 is cut by the count of 8";
}

TEST_F(RunLengthWalkTest, WrapsAroundTheTableAndStopsAtAnEmptySlotOrTheEnd) {
    Put(3, 3, 4, 4);
    RunLengthRecord& wrapped = Put(0, 7, 4, 4);  // home slot 3, found after wrapping
    std::memset(wrapped.bytes, 1, 4);
    EXPECT_TRUE(WalkRunLengths(7));
    EXPECT_EQ(GetByteRunCount(), 1);
    EXPECT_FALSE(WalkRunLengths(11)) << "slot 3, then 0, then the empty slot 1";

    // Keys 100 to 103 fill every slot, so no empty slot can end the search for key 2. It starts at
    // slot 2 and must stop by itself after four probes.
    for (uint32_t slot = 0; slot < kCapacity; ++slot) Put(slot, 100 + slot, 0, 0);
    EXPECT_FALSE(WalkRunLengths(2)) << "a full table without the key ends after one pass";
}

TEST_F(RunLengthWalkTest, CountsBeyondTheByteArrayStopAtItsEnd) {
    RunLengthRecord& record = Put(1, 1, 1000, 1000);
    // Every byte is non-zero, so the single run's length shows exactly where the walk stopped.
    std::memset(record.bytes, 2, sizeof record.bytes);
    EXPECT_TRUE(WalkRunLengths(1));
    ASSERT_EQ(GetByteRunCount(), 1);
    EXPECT_EQ(GetByteRuns()[0].length, RunLengthRecord::kByteCount);

    *GetRunLengthTable() = {records, 0};
    // Key 1 is still in the array, so the lookup fails only because the capacity is 0.
    EXPECT_FALSE(WalkRunLengths(1)) << "an empty table has no home slot";
}

}  // namespace
