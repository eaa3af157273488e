/*
 * Checks the allocation layer from the caller's side: the table from heap ids to heaps, the
 * per-thread stack of current heaps, allocation by tag, zone scopes, reserved regions and profile
 * records. CountingHeap shows by its counters which heap a call reached. The registry is shared
 * state, so the MemoryTest fixture empties it before and after its tests. Tests of refused input
 * hold a ScopedAssertThrow, which turns a failed check into an exception they can expect.
 */
#include "engine/memory/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/time.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"

namespace {

// Forwards to the default heap and counts what passes through it.
class CountingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        ++allocs;
        // Kept so that a test can see the requested alignment arrive, which the block's address
        // alone would not prove.
        lastAlignment = alignment;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        ++frees;
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    void EndFrame() override { ++endFrames; }
    bool Check() override {
        ++checks;
        return sound;
    }

    int allocs = 0;
    int frees = 0;
    int endFrames = 0;
    int checks = 0;
    bool sound = true;
    size_t lastAlignment = 0;
};

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { HeapRegistry::Reset(); }
    void TearDown() override { HeapRegistry::Reset(); }
};

TEST_F(MemoryTest, RegistryAcceptsIdsZeroTo113AndChecksTheRest) {
    CountingHeap heap;
    for (int32_t id : {0, 57, 113}) {
        HeapRegistry::Register(&id, &heap);
        EXPECT_EQ(HeapRegistry::Get(&id), &heap) << id;
        HeapRegistry::Register(&id, nullptr);
        EXPECT_EQ(HeapRegistry::Get(&id), nullptr) << id;
    }
    ScopedAssertThrow asserts;
    // 114 is the first id past the end; -1 matters because CurrentId answers it for an empty
    // stack, so it must not pass as an id.
    for (int32_t id : {-1, 114, 1 << 30}) {
        EXPECT_THROW(HeapRegistry::Register(&id, &heap), AssertionFailure) << id;
        EXPECT_THROW(HeapRegistry::Get(&id), AssertionFailure) << id;
        EXPECT_THROW(HeapScope::Push(&id), AssertionFailure) << id;
    }
    EXPECT_THROW(HeapRegistry::Get(nullptr), AssertionFailure);
    EXPECT_EQ(HeapScope::CurrentId(), -1) << "a refused push must not stay on the stack";
}

TEST_F(MemoryTest, HeapScopesNestPerThread) {
    CountingHeap outer;
    CountingHeap inner;
    const int32_t outerId = 3;
    const int32_t innerId = 5;
    const int32_t emptyId = 9;
    HeapRegistry::Register(&outerId, &outer);
    HeapRegistry::Register(&innerId, &inner);

    EXPECT_EQ(HeapScope::Current(), GetDefaultAllocator());
    HeapScope::Push(&outerId);
    EXPECT_EQ(HeapScope::Current(), &outer);
    HeapScope::Push(&innerId);
    EXPECT_EQ(HeapScope::Current(), &inner);
    EXPECT_EQ(HeapScope::CurrentId(), innerId);

    Allocator* seenElsewhere = nullptr;
    // The new thread has pushed nothing, so it sees the default heap although two scopes are open
    // here. The join makes it valid to read seenElsewhere afterwards.
    std::thread([&] { seenElsewhere = HeapScope::Current(); }).join();
    EXPECT_EQ(seenElsewhere, GetDefaultAllocator());

    void* block = MemAlloc(40);
    MemFree(block, 40);
    EXPECT_EQ(inner.allocs, 1);
    EXPECT_EQ(inner.frees, 1);
    EXPECT_EQ(outer.allocs, 0);

    HeapScope::Push(&emptyId);
    EXPECT_EQ(HeapScope::Current(), GetDefaultAllocator())
        << "an id without a heap allocates from the default";
    // Three pushes need three pops: the first uncovers inner, the second outer, and the third
    // leaves the stack empty.
    HeapScope::Pop();
    HeapScope::Pop();
    EXPECT_EQ(HeapScope::Current(), &outer);
    HeapScope::Pop();
    EXPECT_EQ(HeapScope::CurrentId(), -1);

    ScopedAssertThrow asserts;
    EXPECT_THROW(HeapScope::Pop(), AssertionFailure);
}

TEST_F(MemoryTest, AlignedBlocksHonourTheirAlignment) {
    for (size_t alignment = 16; alignment <= 4096; alignment *= 2) {
        void* block = MemAllocAligned(100, alignment);
        ASSERT_NE(block, nullptr) << alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << alignment;
        std::memset(block, 0xab, 100);
        MemFreeAligned(block, 100, alignment);
    }
    EXPECT_EQ(MemAllocAligned(16, 24), nullptr) << "alignment must be a power of two";
    EXPECT_EQ(MemAllocAligned(16, 0), nullptr);
    MemFree(nullptr, 0);
}

TEST_F(MemoryTest, ZeroSizeBlocksAreUniqueAndFreeable) {
    // Both blocks are live at once, so equal addresses would mean that the second call handed out
    // the first block again.
    void* a = MemAlloc(0);
    void* b = MemAlloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    MemFree(a, 0);
    MemFree(b, 0);
}

TEST_F(MemoryTest, TaggedAllocationUsesTheTaggedHeap) {
    CountingHeap tagged;
    const int32_t id = 7;
    HeapRegistry::Register(&id, &tagged);
    const HeapTag tag{id, 0};
    void* block = MemAllocTaggedAligned(64, &tag, 256);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
    EXPECT_EQ(tagged.lastAlignment, 256u);
    // The free names the same size, tag and alignment as the allocation; the tag leads it back to
    // the heap that counted the block.
    MemFreeTagged(block, 64, &tag, 256);
    block = MemAllocTagged(8, &tag);
    MemFreeTagged(block, 8, &tag);
    EXPECT_EQ(tagged.allocs, 2);
    EXPECT_EQ(tagged.frees, 2);

    const HeapTag unregistered{8, 0};
    // Id 8 is in range but has no heap, which is allowed; 200 below is out of range and a failed
    // check, as is a missing tag.
    block = MemAllocTagged(8, &unregistered);
    EXPECT_NE(block, nullptr) << "an id without a heap falls back to the default";
    MemFreeTagged(block, 8, &unregistered);

    ScopedAssertThrow asserts;
    const HeapTag outOfRange{200, 0};
    EXPECT_THROW(MemAllocTagged(8, &outOfRange), AssertionFailure);
    EXPECT_THROW(MemAllocTagged(8, nullptr), AssertionFailure);
}

TEST_F(MemoryTest, EndFrameTurnsEachHeapOverOnce) {
    CountingHeap shared;
    CountingHeap single;
    const int32_t ids[] = {1, 2, 40};
    HeapRegistry::Register(&ids[0], &shared);
    HeapRegistry::Register(&ids[1], &shared);
    HeapRegistry::Register(&ids[2], &single);
    // The heap shared sits under ids 1 and 2; a walk that went by id would end its frame twice.
    HeapRegistry::EndFrame();
    EXPECT_EQ(shared.endFrames, 1);
    EXPECT_EQ(single.endFrames, 1);
}

// The end-of-run check asks each heap once, however many ids it sits under, and counts the
// ones whose bookkeeping broke apart from the sound ones.
TEST_F(MemoryTest, CheckAllAsksEachHeapOnceAndCountsTheBrokenOnes) {
    EXPECT_EQ(HeapRegistry::CheckAll().heaps, 0);
    CountingHeap shared;
    CountingHeap broken;
    broken.sound = false;
    const int32_t ids[] = {3, 4, 90};
    HeapRegistry::Register(&ids[0], &shared);
    HeapRegistry::Register(&ids[1], &broken);
    HeapRegistry::Register(&ids[2], &shared);
    const HeapRegistry::CheckCounts counts = HeapRegistry::CheckAll();
    // Three ids, two heaps: shared sits under 3 and 90 with another heap between them, so
    // comparing neighbouring entries alone would count it twice.
    EXPECT_EQ(counts.heaps, 2);
    EXPECT_EQ(counts.sound, 1);
    EXPECT_EQ(shared.checks, 1);
    EXPECT_EQ(broken.checks, 1);
}

TEST(ZoneScopeTest, TemporaryBlocksLiveUntilTheirScopeEnds) {
    EXPECT_EQ(TempAlloc(16), nullptr) << "no scope open";
    ZoneRecord zone{"test", 0, 0};
    ZoneScope outer;
    ZoneScope::Begin(&outer, 1, &zone);
    char* kept = static_cast<char*>(TempAlloc(32));
    ASSERT_NE(kept, nullptr);
    std::memset(kept, 1, 32);
    {
        ZoneScope inner;
        ZoneScope::Begin(&inner, 1, &zone);
        for (int i = 0; i < 10; ++i) {
            void* block = TempAlloc(100);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            std::memset(block, 2, 100);
        }
        // Only requested sizes count, not block headers: 32 from the outer scope plus 10 * 100
        // from the inner one.
        EXPECT_EQ(zone.bytesUsed, 32u + 1000u);
        ZoneScope::End(&inner);
    }
    // Ending the inner scope gives back its 1000 bytes and leaves the outer 32; the peak stays at
    // 32 + 1000.
    EXPECT_EQ(zone.bytesUsed, 32u);
    EXPECT_EQ(zone.peakBytes, 1032u);
    EXPECT_EQ(kept[31], 1) << "the outer scope's block outlives the inner scope";
    ZoneScope::End(&outer);
    EXPECT_EQ(zone.bytesUsed, 0u);
    EXPECT_EQ(TempAlloc(16), nullptr);
}

TEST(ZoneScopeTest, EndingOutOfOrderIsAFailedCheck) {
    ScopedAssertThrow asserts;
    ZoneScope outer;
    ZoneScope inner;
    ZoneScope::Begin(&outer, 1, nullptr);
    ZoneScope::Begin(&inner, 1, nullptr);
    EXPECT_NE(TempAlloc(8), nullptr);
    // The refused End changes nothing, so both scopes can still be ended in the right order. They
    // must be, or this thread would keep a pointer to a dead stack object.
    EXPECT_THROW(ZoneScope::End(&outer), AssertionFailure);
    ZoneScope::End(&inner);
    ZoneScope::End(&outer);
}

TEST(MemoryRegionTest, ReservesOnceAndReleases) {
    constexpr int32_t kRegion = 12;
    constexpr size_t kSize = size_t{1} << 32;  // reserved, not committed
    EXPECT_EQ(AllocateMemoryRegion(kRegion), nullptr) << "not configured";
    SetMemoryRegionSize(kRegion, kSize);
    EXPECT_EQ(GetMemoryRegionSize(kRegion), kSize);
    char* base = static_cast<char*>(AllocateMemoryRegion(kRegion));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(AllocateMemoryRegion(kRegion), base);
    base[0] = 1;
    // Writing the first and the last byte shows that the range is usable from end to end, while
    // only the touched pages need memory.
    base[kSize - 1] = 2;
    {
        ScopedAssertThrow asserts;
        EXPECT_THROW(SetMemoryRegionSize(kRegion, 4096), AssertionFailure) << "resizing a reserved region";
        EXPECT_THROW(AllocateMemoryRegion(kMemoryRegionCount), AssertionFailure);
        EXPECT_THROW(SetMemoryRegionSize(-1, 4096), AssertionFailure);
    }
    // Asking the size of a bad index answers 0 instead of failing a check, unlike setting it.
    EXPECT_EQ(GetMemoryRegionSize(-1), 0u);
    ReleaseMemoryRegions();
    EXPECT_EQ(GetMemoryRegionSize(kRegion), kSize) << "release keeps the configuration";
    char* again = static_cast<char*>(AllocateMemoryRegion(kRegion));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[0], 0) << "a fresh reservation is zeroed";
    ReleaseMemoryRegions();
    // Back to unconfigured, so that the first expectation of this test also holds when it is
    // repeated in one process.
    SetMemoryRegionSize(kRegion, 0);
}

TEST(ProfileScopeTest, AccumulatesTicksAndCalls) {
    SetManualTicks(true, 1000);
    ProfileRecord record{"test"};
    for (int i = 0; i < 3; ++i) {
        const uint64_t start = ProfileScope::Begin(&record);
        AdvanceManualTicks(25);
        // Begin hands its start to the caller and End takes it back: 3 rounds of 25 ticks add up
        // to 75.
        ProfileScope::End(&record, start);
    }
    SetManualTicks(false);
    EXPECT_EQ(record.totalTicks, 75u);
    EXPECT_EQ(record.count, 3u);
}

// Two jobs inside one scope at once: the later start must not shorten the earlier scope.
TEST(ProfileScopeTest, OverlappingScopesOfOneRecordEachCountTheirOwnTime) {
    SetManualTicks(true, 1000);
    ProfileRecord record{"overlap"};
    const uint64_t outer = ProfileScope::Begin(&record);
    AdvanceManualTicks(10);
    {
        const ScopedProfile inner(&record);
        AdvanceManualTicks(5);
    }
    // The outer scope spans 10 + 5 + 20 = 35 ticks and the inner one 5; the record sums both, so
    // nested time counts twice.
    AdvanceManualTicks(20);
    ProfileScope::End(&record, outer);
    SetManualTicks(false);
    EXPECT_EQ(record.totalTicks, 35u + 5u);
    EXPECT_EQ(record.count, 2u);
}

TEST(ProfileScopeTest, OneRecordEnteredFromManyThreadsKeepsEveryScope) {
    constexpr int kThreads = 4;
    constexpr int kScopes = 5000;
    constexpr uint64_t kStep = 3;
    ProfileRecord record{"shared"};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&record] {
            for (int i = 0; i < kScopes; ++i) {
                // The real clock runs here and may not move between two calls, so the start is set
                // back by 3 ticks to give each scope a known minimum.
                const uint64_t start = ProfileScope::Begin(&record) - kStep;
                ProfileScope::End(&record, start);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // A lost update between threads would leave the count under 4 * 5000 = 20000. The ticks have
    // only a lower bound, 60000, since real time adds to them.
    EXPECT_EQ(record.count, uint32_t{kThreads * kScopes});
    EXPECT_GE(record.totalTicks, uint64_t{kThreads * kScopes * kStep});
}

}  // namespace
