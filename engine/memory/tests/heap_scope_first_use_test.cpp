#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/jobs/jobs.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kJobHeapId = 70;

struct FirstJobSeen {
    BlockHeap* heap = nullptr;
    bool tookFromItsHeap = false;
};

// Pushes a scope and leaves it pushed: it goes with the job's storage.
void PushAndTake(uint64_t argument) {
    auto& seen = *reinterpret_cast<FirstJobSeen*>(argument);
    HeapScope::Push(&kJobHeapId);
    void* block = MemAlloc(64);
    seen.tookFromItsHeap = seen.heap->Owns(block);
    MemFree(block, 64);
}

// In a fresh process, where the job system has answered no lookup yet, the first heap scopes
// looked up are a job's: the job still gets scopes of its own, and the thread's stay empty.
TEST(HeapScopeFirstUseTest, AJobThatLooksFirstGetsScopesOfItsOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            BlockHeap heap{"first use"};
            heap.Init(AllocateRegionBlock(4 * kMb, 211), 4 * kMb);
            HeapRegistry::Register(&kJobHeapId, &heap);
            FirstJobSeen seen;
            seen.heap = &heap;
            RunJobAndWait(&PushAndTake, reinterpret_cast<uint64_t>(&seen), 0);
            const bool threadScopesEmpty = HeapScope::CurrentId() == -1;
            std::_Exit(seen.tookFromItsHeap && threadScopesEmpty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
