#include "engine/jobs/job_local.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/jobs/jobs.h"
#include "engine/jobs/tests/bounded_wait.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned char kTravellerStamp = 0x5a;
constexpr unsigned char kBlockerStamp = 0xb1;
constexpr int32_t kTravellerHeapId = 41;

JobLocalSlot StampSlot() {
    static const JobLocalSlot slot = RegisterJobLocal(16);
    return slot;
}

// A job that stamps its storage, waits on a gate and reads the storage again after it goes on,
// by then on another worker: the two workers' jobs that keep it off its first one stamp theirs too.
struct Journey {
    JobCounter* gate = nullptr;
    std::atomic<int> firstBlockerRunning{0};
    std::atomic<int> releaseFirstBlocker{0};
    std::atomic<int> travellerWaiting{0};
    std::atomic<int> secondBlockerRunning{0};
    std::atomic<int> travellerDone{0};
    std::thread::id before;
    std::thread::id after;
    void* storageBefore = nullptr;
    void* storageAfter = nullptr;
    unsigned char stampAfter[16] = {};
    int32_t heapIdAfter = -1;
    BlockHeap* heap = nullptr;  // registered under kTravellerHeapId
    bool blockFromItsHeap = false;
    void* keptAcross = nullptr;  // taken through MemAlloc before the wait, freed after it
    bool keptFromItsHeap = false;
    void* freedBefore = nullptr;  // left in the first worker's cache of the heap
    void* takenAfter = nullptr;   // taken straight from the heap on the second worker
};

Journey* g_journey = nullptr;

// The thread's id, asked anew: the compiler may keep one thread's answer across a wait.
[[gnu::noinline]] std::thread::id ThisThread() {
    asm volatile("" ::: "memory");
    return std::this_thread::get_id();
}

void StampOwnStorage(unsigned char stamp) {
    std::memset(GetJobLocal(StampSlot()), stamp, 16);
}

void TravellerJob(uint64_t) {
    Journey& journey = *g_journey;
    journey.before = ThisThread();
    journey.storageBefore = GetJobLocal(StampSlot());
    StampOwnStorage(kTravellerStamp);
    HeapScope::Push(&kTravellerHeapId);
    journey.keptAcross = MemAlloc(64);
    journey.keptFromItsHeap = journey.heap->Owns(journey.keptAcross);
    journey.freedBefore = journey.heap->Alloc(64, 16);
    journey.heap->Free(journey.freedBefore, 64, 16);
    journey.travellerWaiting = 1;
    WaitForCounter(&journey.gate, 0);
    journey.takenAfter = journey.heap->Alloc(64, 16);
    journey.heap->Free(journey.takenAfter, 64, 16);
    journey.after = ThisThread();
    journey.storageAfter = GetJobLocal(StampSlot());
    std::memcpy(journey.stampAfter, journey.storageAfter, sizeof(journey.stampAfter));
    journey.heapIdAfter = HeapScope::CurrentId();
    void* block = MemAlloc(64);
    journey.blockFromItsHeap = block && journey.heap->Owns(block);
    MemFree(block, 64);
    MemFree(journey.keptAcross, 64);
    HeapScope::Pop();
    journey.travellerDone = 1;
}

// Holds worker 1 until released, so that the traveller starts on worker 0.
void FirstBlockerJob(uint64_t) {
    StampOwnStorage(kBlockerStamp);
    g_journey->firstBlockerRunning = 1;
    while (g_journey->releaseFirstBlocker.load() == 0) std::this_thread::yield();
}

// Runs on worker 0 once the traveller has set itself aside there, and holds it until the
// traveller has gone on elsewhere.
void SecondBlockerJob(uint64_t) {
    StampOwnStorage(kBlockerStamp);
    g_journey->secondBlockerRunning = 1;
    while (g_journey->travellerDone.load() == 0) std::this_thread::yield();
}

void WaitUntilSet(const std::atomic<int>& flag) {
    while (flag.load() == 0) std::this_thread::yield();
}

JobCounter* KickOn(JobEntry entry, uint64_t mask) {
    JobDescriptor descriptor{};
    JobCounter* counter = nullptr;
    KickJob(PrepareJob(&descriptor, entry, 0), 1, &counter, 0, mask);
    return counter;
}

}  // namespace

TEST(JobLocalTest, AJobThatGoesOnOnAnotherWorkerFindsItsOwnStorage) {
    JobSystem::Stop();
    JobSystemStartRecord record = {};
    record.workerCount = 2;
    ASSERT_EQ(JobSystem::StartWith(record), 2);
    BlockHeap heap("traveller's");
    heap.Init(AllocateRegionBlock(size_t{1} << 20, 203), size_t{1} << 20);
    HeapRegistry::Register(&kTravellerHeapId, &heap);
    Journey journey;
    journey.heap = &heap;
    g_journey = &journey;
    journey.gate = CreateCounter(1);
    FinishesWithin(20s, [&] {
        JobCounter* firstBlocker = KickOn(&FirstBlockerJob, 0b10);
        WaitUntilSet(journey.firstBlockerRunning);
        JobCounter* traveller = KickOn(&TravellerJob, 0b11);
        WaitUntilSet(journey.travellerWaiting);
        // Worker 0 takes the second blocker only once the traveller has set itself aside there.
        JobCounter* secondBlocker = KickOn(&SecondBlockerJob, 0b01);
        WaitUntilSet(journey.secondBlockerRunning);
        journey.releaseFirstBlocker = 1;
        WaitAndReleaseCounter(&firstBlocker);
        AddToCounter(journey.gate, -1);
        WaitAndReleaseCounter(&traveller);
        WaitAndReleaseCounter(&secondBlocker);
    });
    JobSystem::Stop();
    ReleaseCounter(journey.gate);
    g_journey = nullptr;
    HeapRegistry::Register(&kTravellerHeapId, nullptr);
    const size_t heapUse = heap.BytesInUse();
    heap.Release();
    ReleaseRegionBlocks();

    ASSERT_NE(journey.before, journey.after) << "the traveller went on on the worker it began on";
    EXPECT_EQ(journey.storageAfter, journey.storageBefore);
    for (unsigned char byte : journey.stampAfter) EXPECT_EQ(byte, kTravellerStamp);
    EXPECT_EQ(journey.heapIdAfter, kTravellerHeapId);
    EXPECT_TRUE(journey.keptFromItsHeap);
    EXPECT_TRUE(journey.blockFromItsHeap) << "MemAlloc reached the job's own scope";
    EXPECT_NE(journey.takenAfter, journey.freedBefore) << "a take reached the first worker's cache";
    EXPECT_EQ(heapUse, 0u);
}
