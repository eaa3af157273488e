/*
 * Tests the small state holders of the gameplay units one at a time: a fixed pointer list, area
 * pairs and stamps, a point sampler, double-buffered timed requests, a definition list and a saved
 * value snapshot. Many cases first fill the object with junk or nonzero values, so a field that
 * Init, Construct or Reset failed to write would show up. Those that use the frame clock or the
 * timed requests touch global state and put it back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/game_time.h"
#include "engine/core/services.h"
#include "engine/world/entity.h"
#include "entities/appstate/app_state.h"
#include "gameplay/area_stamp_table.h"
#include "gameplay/area_tracking_state.h"
#include "gameplay/definition_list.h"
#include "gameplay/named_point_sampler.h"
#include "gameplay/pointer_list64.h"
#include "gameplay/timed_requests.h"
#include "gameplay/value_snapshot.h"
#include "options/frame_state.h"

namespace {

TEST(PointerList64Test, CountSitsBehindTheInlineArray) {
    // Pins the layout: the count directly follows 64 pointers, which is byte 512 where pointers
    // take 8 bytes.
    EXPECT_EQ(offsetof(PointerList64, count), 64 * sizeof(void*));
    PointerList64 list = {};
    int a = 0;
    list.items[0] = &a;
    list.count = 1;
    EXPECT_EQ(PointerList64::Count(&list), 1);
    EXPECT_EQ(PointerList64::At(&list, 0), &a);
}

// An object with an entity handle after its first 48 bytes, as the listed objects have.
struct Listed {
    unsigned char head[PointerList64::kHandleOffset] = {};
    EntityHandle handle;
};

TEST(PointerList64Test, PushesUpTo64AndRefusesObjectsOfEntitiesInTheSingleEntryState) {
    // One object more than the list holds. The last push must change nothing, leaving the count at
    // 64 and objects[63] in the final place.
    static Listed objects[65];
    PointerList64 list{};
    for (Listed& object : objects) PointerList64::Push(&list, &object);
    EXPECT_EQ(PointerList64::Count(&list), 64);
    EXPECT_EQ(PointerList64::At(&list, 63), &objects[63]);

    PointerList64::Clear(&list);
    WorldEntity entity;
    // The push reaches this flag through the handle stored in the object. Clearing it lets the
    // same object in, so the refusal depends on the entity's state at the time of the push.
    entity.flags = 0x40;
    Listed owned;
    owned.handle = entity.GetHandle();
    EXPECT_FALSE(PointerList64::Push(&list, &owned));
    entity.flags = 0;
    EXPECT_TRUE(PointerList64::Push(&list, &owned));
}

TEST(PointerList64Test, RemoveTakesTheLastIntoThePlaceAndRelocateMovesOnlyInside) {
    Listed objects[3];
    PointerList64 list{};
    for (Listed& object : objects) PointerList64::Push(&list, &object);
    // Order is not kept: removing the first of 0, 1, 2 moves the last into its place and leaves 2,
    // 1. The second attempt finds nothing and reports false.
    EXPECT_TRUE(PointerList64::Remove(&list, &objects[0]));
    EXPECT_FALSE(PointerList64::Remove(&list, &objects[0]));
    ASSERT_EQ(PointerList64::Count(&list), 2);
    EXPECT_EQ(PointerList64::At(&list, 0), &objects[2]);

    // Entries from objects[2] up to, but not including, objects[3] move by 16 bytes. Entry 0 lies
    // in that range and shifts; entry 1 points at objects[1], below it, and stays. The end is only
    // an address one past the array and is never read.
    PointerList64::Relocate(&list, 16, &objects[2], &objects[3]);
    EXPECT_EQ(PointerList64::At(&list, 0), reinterpret_cast<char*>(&objects[2]) + 16);
    EXPECT_EQ(PointerList64::At(&list, 1), &objects[1]);
}

TEST(AreaTrackingStateTest, ResetClearsThePairsAndKeepsTheReference) {
    AreaTrackingState state;
    std::memset(&state, 0x5a, sizeof(state));
    AreaTrackingState::Init(&state, 0xabcdull);
    for (const AreaTrackingPair& pair : state.pairs) {
        EXPECT_EQ(pair.value, 0);
        EXPECT_EQ(pair.time, kNeverTime);
    }
    // Only one pair is dirtied before the Reset, which must clear it and yet leave the reference
    // given to Init.
    state.pairs[3] = {7, 100};
    AreaTrackingState::Reset(&state);
    EXPECT_EQ(state.pairs[3].value, 0);
    EXPECT_EQ(state.pairs[3].time, kNeverTime);
    EXPECT_EQ(state.namedReference, 0xabcdull);
}

TEST(AreaStampTableTest, ResetStampsTheClockAndRefusesIndicesOutsideTheTable) {
    alignas(16) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(block);
    clock->time = SecondsToTime(3000.0);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));

    AreaStampTable table = {};
    table.entries[2] = {9, 5};
    AreaStampTable::Reset(&table, 0, 2);
    EXPECT_EQ(table.entries[2].value, 0);
    // Times carry 32 fractional bits: 3000 seconds is 0xbb8, shifted left by 32. The cleared entry
    // gets the current time, not zero.
    EXPECT_EQ(table.entries[2].time, 0xbb800000000);

    AreaStampTable before = table;
    AreaStampTable::Reset(&table, 0, -1);
    // kCapacity is the first index past the end and -1 the last one before the start. Comparing
    // the whole table shows that neither call wrote to any entry.
    AreaStampTable::Reset(&table, 0, AreaStampTable::kCapacity);
    EXPECT_EQ(std::memcmp(&before, &table, sizeof(table)), 0);

    clock->~FrameState();
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

TEST(NamedPointSamplerTest, HolderPointsAtTheTableAndCountersClear) {
    NamedPointSampler sampler;
    NamedPointSampler::Construct(&sampler);
    EXPECT_EQ(sampler.holder, nullptr);
    sampler.sampledCount = 4;
    ASSERT_TRUE(NamedPointSampler::Init(&sampler));
    ASSERT_NE(sampler.holder, nullptr);
    EXPECT_EQ(sampler.holder->table, GetPointSamplerTable());
    EXPECT_EQ(sampler.sampledCount, 0);

    // Kept to show that Reset clears the counters but leaves the same holder in place; only
    // Release lets go of it.
    PointSamplerHolder* holder = sampler.holder;
    sampler.handedOverCount = 2;
    NamedPointSampler::Reset(&sampler);
    EXPECT_EQ(sampler.handedOverCount, 0);
    EXPECT_EQ(sampler.holder, holder);
    NamedPointSampler::Release(&sampler);
    EXPECT_EQ(sampler.holder, nullptr);
    NamedPointSampler::Release(&sampler);  // twice is harmless
}

TEST(TimedRequestsTest, StepFinishesTheGatheringBufferAndSwaps) {
    ResetTimedRequests();
    AddTimedRequest();
    AddTimedRequest();
    // Requests gather in the buffer that index names. This step turns its two pending ones into
    // finished ones and moves index to 1, so the next request lands in the other buffer.
    TimedRequestStep();
    TimedRequests* requests = GetTimedRequests();
    EXPECT_EQ(requests->index, 1);
    EXPECT_EQ(requests->buffers[0].finishedCount, 2);
    EXPECT_EQ(requests->buffers[0].pendingCount, 0);

    AddTimedRequest();
    TimedRequestStep();
    EXPECT_EQ(requests->index, 0);
    EXPECT_EQ(requests->buffers[1].finishedCount, 1);
    // Nothing was added since the last swap, so buffer 0 finishes with 0, replacing its earlier 2.
    // Its stepCount is 2 because it was the gathering buffer on the first and third steps.
    TimedRequestStep();
    EXPECT_EQ(requests->buffers[0].finishedCount, 0);
    EXPECT_EQ(requests->buffers[0].stepCount, 2);
    ResetTimedRequests();
}

TEST(DefinitionListTest, ConstructClearsWhatTheBlockHeld) {
    alignas(DefinitionList) unsigned char block[sizeof(DefinitionList)];
    std::memset(block, 0xcd, sizeof(block));
    DefinitionList* list = DefinitionList::Construct(block);
    EXPECT_EQ(list->lists[0].head, nullptr);
    EXPECT_EQ(list->lists[1].count, 0);
    EXPECT_EQ(list->tableCount, 0);
    EXPECT_EQ(list->keys[DefinitionList::kTableCapacity - 1], 0u);
}

TEST(ValueSnapshotTest, RestoresOnlyAValidSnapshot) {
    alignas(16) unsigned char block[sizeof(AppState)];
    AppState* state = AppState::Construct(block);
    ValueSnapshot out = {};
    // A marker: with nothing committed yet, Restore must return false and leave the output as it
    // was.
    out.count = -1;
    EXPECT_FALSE(ValueSnapshot::Restore(state, &out));
    EXPECT_EQ(out.count, -1);

    ValueSnapshot saved = {};
    saved.count = 3;
    saved.records[15][3] = 42;
    saved.bytes[7] = 9;
    ValueSnapshot::Commit(state, saved);
    EXPECT_EQ(state->savedValid, 1);
    ASSERT_TRUE(ValueSnapshot::Restore(state, &out));
    EXPECT_EQ(out.count, 3);
    EXPECT_EQ(out.records[15][3], 42);
    EXPECT_EQ(out.bytes[7], 9);
    // The state was constructed inside a plain byte block, so its destructor has to be called by
    // hand.
    state->~AppState();
}

}  // namespace
