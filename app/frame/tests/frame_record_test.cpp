/*
 * Checks the small building blocks of a frame: colour packing, record set-up and copying, bitset
 * helpers, render worker set-up, engine objects, shutdown steps and the frame-begin callback. Most
 * tests fill a record with values that a missed or extra write would disturb, make one call and
 * compare the fields. Frames, the simulation, tiered records and state words are global, so the
 * tests that use them reset them before or after. Where a call takes or releases memory, the test
 * also follows that memory's ownership to the end.
 */
#include "app/frame/frame_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/memory/memory.h"
#include "engine/render/frame.h"
#include "engine/render/view.h"
#include "engine/spatial/simulation.h"
#include "engine/startup/engine_main.h"
#include "options/tiered_records.h"

namespace {

// Each channel is clamped to 0..1, multiplied by 255 and cut off, not rounded: 0.5 gives 127.5 and
// so 127, 0.999 gives 254.7 and so 254. NaN and negative infinity both end as 0.
TEST(ColorToRGBA8Test, ClampsScalesTruncatesAndReorders) {
    const struct {
        float colour[4];
        uint8_t expected[4];
    } cases[] = {
        {{1.0f, 0.0f, 0.5f, 1.0f}, {255, 0, 127, 255}},
        {{-0.5f, 2.0f, 0.999f, 0.25f}, {0, 255, 254, 63}},
        {{NAN, 0.1f, 0.0f, -INFINITY}, {0, 25, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starting from ones makes an expected 0 prove that the byte was written.
        uint8_t out[4] = {1, 1, 1, 1};
        EXPECT_EQ(ColorToRGBA8(out, c.colour), out);
        EXPECT_EQ(0, std::memcmp(out, c.expected, 4))
            << int(out[0]) << " " << int(out[1]) << " " << int(out[2]) << " " << int(out[3]);
    }
}

TEST(SettingsWithTransformTest, InitOverwritesEveryField) {
    SettingsWithTransform record;
    // The 0xab fill makes any field that Init skips stand out, the padding word included. A zeroed
    // record would hide a missed zero.
    std::memset(static_cast<void*>(&record), 0xab, sizeof record);
    EXPECT_EQ(SettingsWithTransform::Init(&record), &record);
    EXPECT_EQ(record.ids[1].value, 0u);
    EXPECT_EQ(record.vectors[2].w, 0.0f);
    EXPECT_EQ(record.spawnRange, 200.0f);
    EXPECT_EQ(record.rangePad, 0u);
    EXPECT_EQ(record.spawnLimit, -1.0f);
    EXPECT_EQ(record.spawnScale, 1.0f);
    EXPECT_EQ(record.lastWord, 0u);
    EXPECT_EQ(record.spawnTransform.rotation.w, 1.0f);
    EXPECT_EQ(record.spawnTransform.rotation.x, 0.0f);
    EXPECT_EQ(record.tailByte, 0);
    EXPECT_EQ(record.spawnIndex, -1);
}

TEST(ResetRenderWorkerTest, FreesSlotsWithNewGenerations) {
    RenderWorkerState state{};
    state.useCount = 4;
    state.firstWord = 9;
    state.useFields[1] = 3;
    state.slots[0] = {1, 7};
    // The generation is 16 bits wide, so adding one to 0xffff gives 0.
    state.slots[31] = {1, 0xffff};
    ResetRenderWorker(&state);
    EXPECT_EQ(state.endMarker, -1);
    EXPECT_EQ(state.markers[2], -1);
    // The use count is the field that survives a reset: it goes up from 4 to 5 while the words
    // around it are cleared.
    EXPECT_EQ(state.useCount, 5u);
    EXPECT_EQ(state.firstWord, 0u);
    EXPECT_EQ(state.useFields[1], 0u);
    EXPECT_EQ(state.slots[0].flag, 0);
    EXPECT_EQ(state.slots[0].generation, 8);
    EXPECT_EQ(state.slots[31].generation, 0);  // the generation wraps
    // Slot 15 was never in use, yet its generation also moves from 0 to 1: the reset does not look
    // at the flag first.
    EXPECT_EQ(state.slots[15].generation, 1);
}

TEST(FrameWordHelpersTest, BitsetAndNotAndClamp) {
    uint64_t a[kBitsetWords];
    uint64_t b[kBitsetWords] = {};
    uint64_t out[kBitsetWords];
    // With every bit of a set, the result is simply the inverse of b, so each expected word can be
    // read straight from b.
    for (int i = 0; i < kBitsetWords; ++i) a[i] = ~0ull;
    b[0] = 0xf0;
    // The top bit of the last word shows that the loop covers the whole bitset.
    b[kBitsetWords - 1] = 1ull << 63;
    BitsetAndNot(out, a, b);
    EXPECT_EQ(out[0], ~0xf0ull);
    EXPECT_EQ(out[17], ~0ull);
    EXPECT_EQ(out[kBitsetWords - 1], ~(1ull << 63));

    EXPECT_EQ(ClampU32(5, 10, 20), 10u);
    EXPECT_EQ(ClampU32(25, 10, 20), 20u);
    EXPECT_EQ(ClampU32(0xffffffffu, 0, 7), 7u);  // unsigned: the largest value stays largest
}

// AssignCore copies the fields and flags but leaves the destination's ownBit and tail words alone.
// Assign copies the tail as well and still keeps ownBit.
TEST(ViewRecordTest, AssignKeepsTheEighthFlagBitAndCoreKeepsTheTail) {
    ViewRecord source{};
    source.fieldOfView = 75.0f;
    source.split = 1;
    source.hidden = 1;
    source.ownBit = 0;
    source.state = 0x1234;
    for (uint32_t i = 0; i < 4; ++i) source.tailWords[i] = 10 + i;

    ViewRecord destination{};
    destination.ownBit = 1;
    // The source has primary at 0, so this bit must be cleared by the copy. Merging the flags with
    // OR would leave it set.
    destination.primary = 1;
    destination.tailWords[3] = 99;
    ViewRecord::AssignCore(&destination, &source);
    EXPECT_EQ(destination.fieldOfView, 75.0f);
    EXPECT_EQ(destination.split, 1);
    EXPECT_EQ(destination.primary, 0);
    EXPECT_EQ(destination.hidden, 1);
    EXPECT_EQ(destination.ownBit, 1);
    EXPECT_EQ(destination.state, 0x1234);
    EXPECT_EQ(destination.tailWords[3], 99u);

    EXPECT_EQ(ViewRecord::Assign(&destination, &source), &destination);
    EXPECT_EQ(destination.ownBit, 1);
    // The source's tail words are 10 to 13, so the 99 that AssignCore kept is now replaced by 13.
    EXPECT_EQ(destination.tailWords[3], 13u);
}

TEST(ViewOptionsRecordTest, AssignCopiesEveryMemberAndTheArray) {
    ViewOptionsRecord source{};
    source.pending = 1;
    source.mode = 2;
    source.streamState = 0xabcdef;
    source.tint = {0.5f, 0.25f, 1.0f, 1.0f};
    // Layers hold 1, 2, 3 and so on, so a skipped element would stay 0 and a shifted one would
    // carry its neighbour's value.
    for (int i = 0; i < ViewOptionsRecord::kLayerCount; ++i) source.layers[i] = static_cast<uint8_t>(i + 1);
    ViewOptionsRecord destination{};
    ViewOptionsRecord::Assign(&destination, &source);
    EXPECT_EQ(destination.pending, 1);
    EXPECT_EQ(destination.mode, 2);
    EXPECT_EQ(destination.streamState, 0xabcdefu);
    EXPECT_EQ(destination.tint.y, 0.25f);
    EXPECT_EQ(destination.layers[7], 8);
}

TEST(TicksToSecondsAltTest, UsesTheSecondFrequency) {
    const uint64_t f = GetTickFrequencyAlt();
    // The tick count is built from the frequency itself, so the expected 7.5 seconds does not
    // depend on the machine's clock rate.
    EXPECT_FLOAT_EQ(TicksToSecondsAlt(f * 7 + f / 2), 7.5f);
    EXPECT_FLOAT_EQ(TicksToSecondsAlt(0), 0.0f);
}

TEST(FrameWordHelpersTest, CopyStateWordsAndNamedLockUnlockOnce) {
    EngineStateWords[0] = 0x1111;
    EngineStateWords[1] = 0xfffe;
    uint16_t out[2] = {};
    CopyStateWords(out);
    EXPECT_EQ(out[0], 0x1111);
    EXPECT_EQ(out[1], 0xfffe);
    // The words are global, so they go back to zero for later tests.
    EngineStateWords[0] = EngineStateWords[1] = 0;

    Mutex mutex;
    mutex.Lock();
    // The guard is given a mutex that is already locked. Unlock releases it and sets the guard's
    // pointer to null, and that null is what makes the second Unlock do nothing.
    ScopedNamedLock guard{&mutex, std::source_location::current()};
    ScopedNamedLock::Unlock(&guard);
    ScopedNamedLock::Unlock(&guard);  // a second unlock must not touch the mutex again
    EXPECT_EQ(guard.mutex, nullptr);
    mutex.Lock();  // free again
    mutex.Unlock();
}

TEST(WalkSetDifferenceTest, WalksSecondSetWithoutTheFirstAndThird) {
    ResetSimulationForTests();
    Simulation* simulation = GetSimulation();
    // Set 1 has members 0 to 3. Set 0 takes out member 1 and set 2 takes out member 3, which
    // leaves 0 and 2.
    simulation->objectSets[1][0] = 0b1111;
    // A member's number is its word index times 64 plus its bit, so this one is 35 * 64 + 63 =
    // 2303.
    simulation->objectSets[1][35] = 1ull << 63;
    simulation->objectSets[0][0] = 0b0010;
    simulation->objectSets[2][0] = 0b1000;
    std::vector<uint32_t> members;
    WalkSetDifference(
        simulation,
        [](uint32_t member, void* context) {
            // The callback captures nothing, so the result vector reaches it through the context
            // pointer.
            static_cast<std::vector<uint32_t>*>(context)->push_back(member);
        },
        &members);
    EXPECT_EQ(members, (std::vector<uint32_t>{0, 2, 35 * 64 + 63}));
    ResetSimulationForTests();
}

}  // namespace

namespace {

struct CallbackLog {
    int32_t calls = 0;
    int32_t lastWorker = -1;
};
// The worker callback is a plain function with no argument for test data, so it counts its calls
// here. The test clears the log before it starts.
CallbackLog g_callbackLog;

FrameRecord g_workerFrame = {};

void CountWorkerCallback(const FrameRecord* frame, int32_t worker, void* state, uint64_t settings,
                         float* out) {
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(settings, 0x51u);
    EXPECT_EQ(frame, &g_workerFrame);
    // Each worker's output pointer must be the block owned by that same worker's state.
    EXPECT_EQ(static_cast<void*>(out), static_cast<RenderWorkerState*>(state)->block);
    g_callbackLog.calls++;
    g_callbackLog.lastWorker = worker;
}

// Worker i got the node when it appears in the context's pairings.
std::vector<int32_t> WorkersOf(const RenderWorkerContext& context, const RenderSnapshotNode* node) {
    std::vector<int32_t> workers;
    for (int32_t i = 0; i < context.addCount; ++i) {
        if (context.adds[i].node == node) workers.push_back(context.adds[i].worker);
    }
    return workers;
}

}  // namespace

// A node goes to worker i when bit i modulo 32 of its mask is set, so workers past 31 start again
// at bit 0.
TEST(RenderWorkerSetupJobTest, MakesEveryWorkerAndWorker32FollowsTheBitOfWorker0) {
    auto snapshot = std::make_unique<RenderWorkerSnapshot>();
    auto context = std::make_unique<RenderWorkerContext>();
    RenderSnapshotNode second = {nullptr, 0x2u};
    // Bits 0 and 31 select workers 0 and 31, and worker 32 comes along through bit 0. The second
    // node's bit 1 selects workers 1 and 33 in the same way.
    RenderSnapshotNode first = {&second, 0x80000001u};
    snapshot->nodes = &first;
    snapshot->settingsValue = 0x51;
    snapshot->renderValue = 0x77;
    snapshot->frame = &g_workerFrame;
    g_callbackLog = {};
    // Thirty-four workers are two more than the mask has bits, just enough to show the wrap on
    // both nodes.
    RenderWorkerSetup setup = {snapshot.get(), 34, context.get(), &CountWorkerCallback};

    // The job takes its argument as an integer holding the address of setup. The call runs on this
    // thread, so a setup on the stack lives long enough.
    RenderWorkerSetupJob(reinterpret_cast<uint64_t>(&setup));

    EXPECT_EQ(context->bufferCount, 34);
    EXPECT_EQ(context->registeredCount, 34);
    EXPECT_EQ(context->buffers[33].index, 33);
    EXPECT_EQ(context->buffers[33].renderValue, 0x77u);
    EXPECT_EQ(g_callbackLog.calls, 34);
    EXPECT_EQ(g_callbackLog.lastWorker, 33);
    for (int32_t i = 0; i < 34; ++i) {
        ASSERT_NE(snapshot->workerStates[i], nullptr);
        EXPECT_NE(snapshot->workerStates[i]->block, nullptr);
        EXPECT_EQ(snapshot->workerStates[i]->useCount, 1u);  // reset once on set-up
        EXPECT_EQ(snapshot->workerStates[i]->endMarker, -1);
    }
    EXPECT_EQ(WorkersOf(*context, &first), (std::vector<int32_t>{0, 31, 32}));
    EXPECT_EQ(WorkersOf(*context, &second), (std::vector<int32_t>{1, 33}));
    // Nodes are handed over in list order.
    EXPECT_EQ(context->adds[0].node, &first);
    EXPECT_EQ(context->adds[context->addCount - 1].node, &second);

    // The count matches the one used for set-up, so the states and buffers of the last two workers
    // are released too.
    ReleaseRenderWorkers(snapshot.get(), 34);
    EXPECT_EQ(snapshot->workerStates[0], nullptr);
    EXPECT_EQ(snapshot->workerBuffers[33], nullptr);
}

// Covers three ways to ask for an object: made on a given heap, made with its data copied in, or
// posted as a request that is only queued.
TEST(EngineObjectTest, MadeFromItsHeapInitialisedOrPostedToTheQueue) {
    ResetFramesForTests();
    const int32_t heap = 40;
    EngineDataObject* object = MakeEngineObject(&heap, 0xabc);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % EngineDataObject::kAlignment, 0u);
    EXPECT_EQ(object->constructed, 1u);
    EXPECT_EQ(object->size, 96u);
    EXPECT_EQ(object->argument, 0xabcu);
    // The object goes back with the same heap id it was made from.
    ReleaseEngineObject(object, &heap);

    uint8_t value[EngineDataObject::kDataSize];
    // Each byte holds its own index, so a copy that is shifted or cut short fails the comparison.
    for (size_t i = 0; i < sizeof(value); ++i) value[i] = static_cast<uint8_t>(i);
    EngineDataObject* withValue = MakeEngineObjectWithValue(5, value);
    ASSERT_NE(withValue, nullptr);
    EXPECT_EQ(std::memcmp(withValue->data, value, sizeof(value)), 0);
    EXPECT_EQ(withValue->argument, 5u);
    // Freed by hand with the type's own size and alignment, as this object was made without naming
    // a heap.
    MemFreeAligned(withValue, sizeof(EngineDataObject), EngineDataObject::kAlignment);

    const uint8_t record[24] = {9, 8, 7};
    PostEngineObject(12, 0x99, record);
    ASSERT_EQ(GetEngineObjectRequestCount(), 1);
    const EngineObjectRequest& posted = GetEngineObjectRequests()[0];
    EXPECT_EQ(posted.heapId, 12);
    EXPECT_EQ(posted.kind, 36);
    EXPECT_EQ(posted.value, 0x99u);
    EXPECT_EQ(posted.record[2], 7);
}

TEST(ShutdownStepsTest, RenderSubmissionAndFrameDriverAreReleasedOnce) {
    ResetFramesForTests();
    RenderSubmission submission = {};
    const int32_t heap = kRenderSubmissionHeapId;
    // The resources are allocated under the submission's heap because the release frees them with
    // that heap in scope. The scope is popped before the release, so the later check for -1 shows
    // that the release leaves no scope behind.
    HeapScope::Push(&heap);
    submission.resources[0] = MemAlloc(64);
    submission.resourceBytes[0] = 64;
    submission.resources[1] = MemAlloc(32);
    submission.resourceBytes[1] = 32;
    HeapScope::Pop();
    submission.resourceCount = 2;
    SetRenderSubmission(&submission);

    // The submission itself is on the stack: the release gives up its resources, marks it released
    // and clears the global pointer, and its fields can still be read afterwards.
    ReleaseRenderSubmission(GetRenderSubmission());
    EXPECT_TRUE(submission.released);
    EXPECT_EQ(submission.resourceCount, 0);
    EXPECT_EQ(submission.resources[0], nullptr);
    EXPECT_EQ(GetRenderSubmission(), nullptr);
    EXPECT_EQ(HeapScope::CurrentId(), -1);  // the scope it pushed is gone
    // The global pointer is null after a release, so a repeated shutdown would pass null here.
    // That must be harmless.
    ReleaseRenderSubmission(nullptr);

    StopFrameDriverObject();  // never set up: nothing to stop
    EXPECT_EQ(GetFrameDriverTable()->stops, 0);
    SetUpFrameDriver();
    StopFrameDriverObject();
    // The driver is already stopped, so this call must not raise the stop count above 1.
    StopFrameDriverObject();
    EXPECT_EQ(GetFrameDriverTable()->setUps, 1);
    EXPECT_EQ(GetFrameDriverTable()->stops, 1);
}

TEST(RenderFrameBeginCallbackTest, StampsBothTimingRecordsAndRunsDebugStepsInDevelopmentMode) {
    ResetFramesForTests();
    // A non-zero start value shows that the callback clears the counter.
    GetRenderFrameBeginState().counters[0] = 5;
    RenderFrameBeginCallback(1, 2);
    // This is a reference to the live state, so the checks after the second callback see its new
    // values.
    const RenderFrameBeginState& state = GetRenderFrameBeginState();
    ASSERT_NE(state.timing[0], nullptr);
    ASSERT_NE(state.timing[1], nullptr);
    EXPECT_EQ(state.timing[0]->scopeId, 116);
    EXPECT_EQ(state.timing[1]->scopeId, 117);
    EXPECT_EQ(state.timing[0]->frameNumber, GetFrameNumber());
    EXPECT_EQ(state.counters[0], 0);
    EXPECT_EQ(state.lastArguments[1], 2u);
    EXPECT_EQ(state.debugSteps, 0);

    SetEngineModeForTests(0, true);
    RenderFrameBeginCallback(3, 4);
    // The mode is global, so it is switched back before the checks and does not reach later tests.
    SetEngineModeForTests(0, false);
    // The count was 0 after the first callback, so both steps come from the single call made in
    // development mode.
    EXPECT_EQ(state.debugSteps, 2);
    EXPECT_EQ(state.renderRecordSteps, 2);
}

TEST(RenderFrameBeginCallbackTest, EndsWithTheTieredRecordsStatus) {
    TieredRecords::Reset();
    // Sets entry 1 to tier 3, which is the second number in the status text. The other four
    // entries stay at 0.
    TieredRecords::SetCurrentTier(1, 3);
    RenderFrameBeginCallback(0, 0);
    EXPECT_STREQ(TieredRecords::StatusText(), "tiers 0 3 0 0 0");
    // The tiers are global and would otherwise show up in later status texts.
    TieredRecords::Reset();
}
