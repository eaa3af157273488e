/*
 * Checks that a free sends a block back to the heap that owns it, whichever scope, tag or registry
 * entry is current at that moment. The tests register or push heaps, take blocks through the Mem
 * functions, free them under different conditions, and read BytesInUse to see which heap changed.
 * The registry and the region blocks are shared by the whole process, so the fixture clears them
 * around each test. Pointers that belong to no heap must instead end in a failed check.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/paged_heap.h"

namespace {

constexpr size_t kMb = size_t{1} << 20;
// Register and Push take the address of an id, so the ids need static storage and one address
// each.
constexpr int32_t kOwnerId = 30;
constexpr int32_t kOtherId = 31;

// How the heap that takes the block is made current, and how it is current at the free.
enum class Scope { kNone, kOwner, kOther };

struct OwnerKind {
    const char* name;
    // Builds the owner; null means the default heap.
    std::function<std::unique_ptr<Heap>(PageManager&)> make;
};

// Holds factories rather than heaps, so each round starts with an untouched owner. The paged heap
// draws on the PageManager it is given, which must therefore outlive it.
std::vector<OwnerKind> OwnerKinds() {
    return {
        {"default", [](PageManager&) { return std::unique_ptr<Heap>(); }},
        {"block",
         [](PageManager&) {
             auto heap = std::make_unique<BlockHeap>("block");
             heap->Init(AllocateRegionBlock(kMb, 201), kMb);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"general",
         [](PageManager&) {
             auto heap = std::make_unique<GeneralHeapB>("general");
             heap->Init(AllocateRegionBlock(kMb, 201), kMb);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"linear",
         [](PageManager&) {
             auto heap = std::make_unique<LinearHeap>("linear");
             heap->Init(AllocateRegionBlock(kMb, 201), kMb);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"paged",
         [](PageManager& pages) {
             auto heap = std::make_unique<PagedHeap>("paged");
             heap->Init(&pages, nullptr, 0, nullptr, "paged", 1, 0, 1);
             return std::unique_ptr<Heap>(std::move(heap));
         }},
        {"free store",
         [](PageManager&) { return std::unique_ptr<Heap>(std::make_unique<GeneralHeapC>("free store")); }},
    };
}

class FreeOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { HeapRegistry::Reset(); }
    // Runs after the test body's local heaps are destroyed, so none of them still sits on the
    // region blocks when these are released.
    void TearDown() override {
        HeapRegistry::Reset();
        ReleaseRegionBlocks();
    }
    // Turns a failed check into an AssertionFailure exception, which EXPECT_THROW can catch.
    ScopedAssertThrow throwOnFailedCheck;
};

void PushScope(Scope scope) {
    if (scope == Scope::kOwner) HeapScope::Push(&kOwnerId);
    if (scope == Scope::kOther) HeapScope::Push(&kOtherId);
}

// Must get the same value as the matching PushScope: kNone pushed nothing, so it pops nothing.
void PopScope(Scope scope) {
    if (scope != Scope::kNone) HeapScope::Pop();
}

// Runs 18 rounds, six kinds of owner times three scopes at the free, each with heaps of its own.
TEST_F(FreeOwnerTest, ABlockGoesBackToItsOwnerWhateverScopeIsCurrent) {
    const Scope scopes[] = {Scope::kNone, Scope::kOwner, Scope::kOther};
    // Parallel to `scopes`: both are indexed by `at`.
    const char* scopeNames[] = {"no scope", "owner current", "other heap current"};
    for (const OwnerKind& kind : OwnerKinds()) {
        for (int at = 0; at < 3; ++at) {
            SCOPED_TRACE(std::string(kind.name) + ", freed with " + scopeNames[at]);
            PageManager pages("test pages", 4 * kMb);
            // Declared after `pages`, so it is destroyed before the pages it may use.
            std::unique_ptr<Heap> owner = kind.make(pages);
            Allocator* ownerHeap = owner ? static_cast<Allocator*>(owner.get()) : GetDefaultAllocator();
            BlockHeap other("other");
            other.Init(AllocateRegionBlock(kMb, 202), kMb);
            HeapRegistry::Register(&kOwnerId, owner.get());  // null leaves the id to the default heap
            HeapRegistry::Register(&kOtherId, &other);
            // A baseline rather than zero, because the default heap can already hold blocks when
            // it is the owner.
            const size_t ownerBefore = ownerHeap->BytesInUse();

            HeapScope::Push(&kOwnerId);
            void* block = MemAllocAligned(48, 32);
            HeapScope::Pop();
            ASSERT_NE(block, nullptr);
            EXPECT_GT(ownerHeap->BytesInUse(), ownerBefore);

            PushScope(scopes[at]);
            MemFreeAligned(block, 48, 32);
            PopScope(scopes[at]);
            // The block is the only one taken from the owner since the baseline, so use must
            // return to exactly that figure.
            EXPECT_EQ(ownerHeap->BytesInUse(), ownerBefore) << "the owner took the block back";
            EXPECT_EQ(other.BytesInUse(), 0u) << "the other heap was not touched";
            EXPECT_TRUE(other.Check());
        }
    }
}

TEST_F(FreeOwnerTest, TaggedFreesAndHeapObjectScopesReachTheOwnerToo) {
    BlockHeap owner("owner");
    owner.Init(AllocateRegionBlock(kMb, 201), kMb);
    GeneralHeapB other("other");
    other.Init(AllocateRegionBlock(kMb, 202), kMb);
    HeapRegistry::Register(&kOwnerId, &owner);
    HeapRegistry::Register(&kOtherId, &other);

    const HeapTag ownerTag{kOwnerId, 0};
    const HeapTag otherTag{kOtherId, 0};
    void* tagged = MemAllocTagged(100, &ownerTag);
    MemFreeTagged(tagged, 100, &otherTag);
    EXPECT_EQ(owner.BytesInUse(), 0u) << "a free under the wrong tag still reaches the owner";
    EXPECT_EQ(other.BytesInUse(), 0u);

    // This scope is made from the heap object instead of an id; the free below then runs under the
    // other heap's id.
    HeapScope::Push(static_cast<Allocator*>(&other));
    void* scoped = MemAlloc(64);
    HeapScope::Pop();
    EXPECT_GT(other.BytesInUse(), 0u);
    HeapScope::Push(&kOwnerId);
    MemFree(scoped, 64);
    HeapScope::Pop();
    EXPECT_EQ(other.BytesInUse(), 0u) << "a block of a heap pushed as an object";
    EXPECT_EQ(owner.BytesInUse(), 0u);
}

// The block's address lies within the memory of both heaps, so the free has to pick the innermost
// one.
TEST_F(FreeOwnerTest, ABlockOfANestedHeapGoesToTheInnerHeap) {
    GeneralHeapB outer("outer");
    outer.Init(AllocateRegionBlock(kMb, 201), kMb);
    void* inside = outer.Alloc(256 * 1024, 16);
    BlockHeap inner("inner");
    inner.Init(inside, 256 * 1024);
    HeapRegistry::Register(&kOwnerId, &inner);
    HeapScope::Push(&kOwnerId);
    void* block = MemAlloc(40);
    HeapScope::Pop();

    // Already counts the 256 KB block under the inner heap, so it is not zero.
    const size_t outerBefore = outer.BytesInUse();
    MemFree(block, 40);
    EXPECT_EQ(inner.BytesInUse(), 0u);
    EXPECT_EQ(outer.BytesInUse(), outerBefore) << "the heap the inner one sits on kept its block";
    // The inner heap is torn down before the memory it sits on goes back to the outer one.
    inner.Destroy();
    outer.Free(inside, 0, 16);
}

TEST_F(FreeOwnerTest, APointerNoHeapOwnsIsAFailedCheckAndIsNotFreed) {
    // Aligned to 16 so that `local` and `local + 16` both look like plausible block addresses, and
    // misalignment can't be what fails the check.
    alignas(16) char local[64] = {};
    void* fromMalloc = std::malloc(64);
    BlockHeap heap("heap");
    heap.Init(AllocateRegionBlock(kMb, 201), kMb);
    HeapRegistry::Register(&kOwnerId, &heap);
    // No scope is pushed here, so this block comes from the default heap although `heap` is
    // registered.
    void* freed = MemAlloc(32);
    MemFree(freed, 32);

    for (Scope scope : {Scope::kNone, Scope::kOwner}) {
        PushScope(scope);
        EXPECT_THROW(MemFree(local + 16, 8), AssertionFailure) << "inside a stack buffer";
        EXPECT_THROW(MemFree(local, 8), AssertionFailure) << "at the start of a stack buffer";
        EXPECT_THROW(MemFree(fromMalloc, 64), AssertionFailure) << "a block of the C library";
        EXPECT_THROW(MemFree(freed, 32), AssertionFailure) << "a block freed already";
        PopScope(scope);
    }
    // Works only because the failed MemFree calls left the malloc block alone.
    std::free(fromMalloc);
    EXPECT_EQ(heap.BytesInUse(), 0u);
    EXPECT_TRUE(heap.Check());
}

// A pushed id follows its registry entry while the scope stands: each heap put under it takes
// the next block, and each block still goes back to the heap that took it.
TEST_F(FreeOwnerTest, AScopeFollowsTheHeapsRegisteredUnderItsId) {
    BlockHeap block("block");
    block.Init(AllocateRegionBlock(kMb, 201), kMb);
    LinearHeap linear("linear");
    linear.Init(AllocateRegionBlock(kMb, 202), kMb);
    // Nothing is registered under the id yet, so the first allocation falls to the default heap.
    // This one scope stands until the end of the test.
    HeapScope::Push(&kOwnerId);
    void* fromDefault = MemAlloc(48);
    HeapRegistry::Register(&kOwnerId, &block);
    void* fromBlock = MemAlloc(48);
    HeapRegistry::Register(&kOwnerId, &linear);
    void* fromLinear = MemAlloc(48);
    EXPECT_TRUE(block.Owns(fromBlock));
    EXPECT_TRUE(linear.Owns(fromLinear));
    EXPECT_FALSE(block.Owns(fromDefault) || linear.Owns(fromDefault));
    // 48 bytes don't fit the class of 32, so they take the class of 64; with 16 bytes of header
    // that makes 80.
    EXPECT_EQ(block.BytesInUse(), 80u) << "one block of the class of 64 bytes";

    MemFree(fromBlock, 48);
    EXPECT_EQ(block.BytesInUse(), 0u) << "freed while another heap stands under the id";
    // Null hands the id back to the default heap, so the linear heap's block is freed when no
    // entry names its owner.
    HeapRegistry::Register(&kOwnerId, nullptr);
    MemFree(fromLinear, 48);
    MemFree(fromDefault, 48);
    HeapRegistry::Register(&kOwnerId, &block);
    void* again = MemAlloc(48);
    EXPECT_TRUE(block.Owns(again)) << "the same heap registered again";
    MemFree(again, 48);
    HeapScope::Pop();
    EXPECT_EQ(block.BytesInUse(), 0u);
    EXPECT_TRUE(block.Check());
}

}  // namespace
