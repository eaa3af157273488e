/*
 * Checks the resource cache and the two slot pools under it, using the live and created counts of
 * RenderResources to see what was really made and freed. Acquiring the same data again shares one
 * ref and adds a reference, and the last release frees the resource and its view. Uncached refs
 * bypass the cache map, are released with the same uncached flag and then need a call of their own
 * to free the ref. The fixture resets RenderResources before each test, so the expected counts
 * start from zero.
 */
#include "app/util/resource_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/assert.h"

namespace {

// A data block the engine takes as a resource, with or without a view beside it.
std::vector<uint8_t> ResourceData(bool wantsView, uint8_t fill) {
    // The fill byte only shows behind the header, which is copied over the start of the block. The
    // flag in that header decides whether a ref made from the block has a view.
    std::vector<uint8_t> data(64, fill);
    ResourceDataHeader header = {kResourceDataTag, wantsView ? kResourceDataWantsView : 0u, "test"};
    std::memcpy(data.data(), &header, sizeof(header));
    return data;
}

// The description points into the vector, so the vector must stay alive and keep its size while
// the description is in use.
ResourceDescription Describe(const std::vector<uint8_t>& data, uint8_t flags = 0) {
    return {data.data(), static_cast<uint32_t>(data.size()), nullptr, flags};
}

class ResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderResources::Reset();
        ASSERT_TRUE(cache_->Init());
    }
    // The cache is a fixture member and is destroyed after this reset, not before it.
    void TearDown() override { RenderResources::Reset(); }

    // Declared before the cache, so it is in place before the cache is built and goes after it.
    // Tests that expect AssertionFailure depend on it.
    ScopedAssertThrow assertThrow_;
    std::unique_ptr<ResourceCache> cache_ = std::make_unique<ResourceCache>();
};

TEST_F(ResourceCacheTest, SameDataSharesOneRefUntilTheLastRelease) {
    std::vector<uint8_t> data = ResourceData(true, 1);
    const CachedResourceRef* first = cache_->AcquireKind1(Describe(data), false);
    const CachedResourceRef* second = cache_->AcquireKind1(Describe(data), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->kind, 1);
    EXPECT_NE(first->view, nullptr);
    EXPECT_EQ(first->resource->creationFlags, 0x24u);
    // Entries count distinct resources and references count acquisitions, so two calls on the same
    // data give 1 and 2. Bytes go with the entry: 64 here, not 128.
    EXPECT_EQ(cache_->Cached(0, 1).entries, 1u);
    EXPECT_EQ(cache_->Cached(0, 1).references, 2u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::ReferencesIndex(0, 1)), 2u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::BytesIndex(0, 1)), data.size());
    EXPECT_EQ(cache_->Views().Stats().references, 2u);
    EXPECT_EQ(RenderResources::CreatedResourceCount(), 1);

    cache_->Release(first, false);
    EXPECT_EQ(RenderResources::LiveResourceCount(1), 1) << "one reference still holds it";
    EXPECT_EQ(RenderResources::LiveViewCount(), 1);

    cache_->Release(second, false);
    EXPECT_EQ(RenderResources::LiveResourceCount(1), 0);
    EXPECT_EQ(RenderResources::LiveViewCount(), 0);
    EXPECT_EQ(cache_->Size(), 0u);
    EXPECT_EQ(cache_->Cached(0, 1).entries, 0u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::EntriesIndex(0, 1)), 0u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::BytesIndex(0, 1)), 0u);
    EXPECT_EQ(cache_->Views().Stats().entries, 0u);

    EXPECT_THROW(cache_->Release(first, false), AssertionFailure) << "released once after the last reference";
}

TEST_F(ResourceCacheTest, TheSameDataAskedForAsAnotherKindSharesTheFirstEntryAndItsCounters) {
    std::vector<uint8_t> data = ResourceData(true, 7);
    const CachedResourceRef* first = cache_->AcquireKind0(Describe(data), false);
    const CachedResourceRef* second = cache_->AcquireKind1(Describe(data), false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    // The lookup ignores the kind asked for, and the counters follow the kind the entry was made
    // with. A caller of AcquireKind1 can thus hold a ref of kind 0, and both releases are taken
    // off kind 0.
    EXPECT_EQ(cache_->Cached(0, 0).references, 2u);
    EXPECT_EQ(cache_->Cached(0, 1).references, 0u);
    cache_->Release(second, false);
    cache_->Release(first, false);
    EXPECT_EQ(cache_->Cached(0, 0).references, 0u);
    EXPECT_EQ(cache_->Cached(0, 0).entries, 0u);
    EXPECT_EQ(RenderResources::LiveResourceCount(0), 0);
}

TEST_F(ResourceCacheTest, OptionalDataNeedsFeatureZeroAndIsCountedApart) {
    std::vector<uint8_t> data = ResourceData(true, 2);
    RenderResources::SetFeatureForTests(0, false);
    // With the feature off, optional data is turned away before a resource is created, so a caller
    // has to expect null.
    EXPECT_EQ(cache_->AcquireKind0(Describe(data, kResourceOptional), false), nullptr);
    EXPECT_EQ(RenderResources::CreatedResourceCount(), 0);

    RenderResources::SetFeatureForTests(0, true);
    const CachedResourceRef* ref = cache_->AcquireKind0(Describe(data, kResourceOptional), false);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->resource->creationFlags, 0x25u);
    // The first index of Cached is 1 for optional data and 0 for the rest. Release is not told
    // which it was, yet the count below returns to zero in the right group.
    EXPECT_EQ(cache_->Cached(1, 0).entries, 1u);
    EXPECT_EQ(cache_->Cached(0, 0).entries, 0u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::EntriesIndex(1, 0)), 1u);
    cache_->Release(ref, false);
    EXPECT_EQ(cache_->Cached(1, 0).entries, 0u);
}

TEST_F(ResourceCacheTest, UncachedAcquisitionsMakeTheirOwnResources) {
    std::vector<uint8_t> data = ResourceData(true, 3);
    const CachedResourceRef* first = cache_->AcquireKind0(Describe(data), true);
    const CachedResourceRef* second = cache_->AcquireKind0(Describe(data), true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->resource, second->resource);
    EXPECT_EQ(first->resource->creationFlags, 0u);
    // Two resources but one view: the view has to outlast the first release and go with the
    // second.
    EXPECT_EQ(first->view, second->view) << "views are shared through the view pool";
    EXPECT_EQ(cache_->Size(), 0u) << "never entered in the cache map";
    EXPECT_EQ(RenderResources::LiveResourceCount(0), 2);
    EXPECT_EQ(cache_->Uncached(0).references, 2u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::UncachedLiveIndex(0)), 2u);
    // Each uncached resource counts its own bytes, so the same 64-byte block adds up to 128.
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::UncachedBytesIndex(0)), 2 * data.size());

    for (const CachedResourceRef* ref : {first, second}) {
        // Release gives back the resource and the view reference but leaves the ref itself, which
        // FreeUncachedRef then frees. The order matters because Release still needs the ref.
        cache_->Release(ref, true);
        cache_->FreeUncachedRef(ref);
    }
    EXPECT_EQ(RenderResources::LiveResourceCount(0), 0);
    EXPECT_EQ(RenderResources::LiveViewCount(), 0);
    EXPECT_EQ(cache_->Uncached(0).entries, 0u);
    EXPECT_EQ(cache_->Resources().Statistic(ResourceSlotPool::UncachedBytesIndex(0)), 0u);
}

TEST_F(ResourceCacheTest, PartialAndFailedCreations) {
    std::vector<uint8_t> noView = ResourceData(false, 4);
    const CachedResourceRef* ref = cache_->AcquireKind0(Describe(noView), false);
    ASSERT_NE(ref, nullptr);
    // A missing view is not a failure: the ref is valid with a null view, and code that uses a ref
    // must check for that.
    EXPECT_EQ(ref->view, nullptr);
    EXPECT_NE(ref->resource, nullptr);
    EXPECT_EQ(cache_->AcquireKind0(Describe(noView), false), ref) << "a ref without a view is shared too";
    // Two releases match the two acquisitions above, the second of which returned the same ref.
    cache_->Release(ref, false);
    cache_->Release(ref, false);
    EXPECT_EQ(RenderResources::LiveResourceCount(0), 0);

    // No header is written into this block, so no resource can be made from it. Both ways of
    // acquiring answer null, and the cached way leaves no entry behind.
    std::vector<uint8_t> notAResource(64, 0);
    EXPECT_EQ(cache_->AcquireKind0(Describe(notAResource), false), nullptr);
    EXPECT_EQ(cache_->AcquireKind0(Describe(notAResource), true), nullptr);
    EXPECT_EQ(cache_->Size(), 0u);
}

TEST_F(ResourceCacheTest, RefsAndRecordsFromOutsideThePoolsAreFailedChecks) {
    // A ref on the stack is not one of the cache's own, and Release must notice that before it
    // changes a counter or frees anything.
    CachedResourceRef stray = {nullptr, nullptr, 0};
    EXPECT_THROW(cache_->Release(&stray, false), AssertionFailure);

    ResourceSlotPool pool;
    uint32_t statistics[ResourceSlotPool::kStatisticCount];
    ASSERT_TRUE(pool.Init(statistics));
    RenderResource outside = {};
    EXPECT_THROW(pool.ReleaseKind0(&outside, false), AssertionFailure);
    EXPECT_THROW(pool.ReleaseOfKind(5, &outside, false), AssertionFailure) << "kind 5 has no release";
}

TEST(ViewSlotPoolTest, ReleasingAViewPastItsLastReferenceIsQuiet) {
    // This test does not use the fixture, so it sets up throwing checks and the reset itself; the
    // throwing is what lets EXPECT_NO_THROW notice a failed check.
    ScopedAssertThrow assertThrow;
    RenderResources::Reset();
    ViewSlotPool pool;
    ASSERT_TRUE(pool.Init());
    std::vector<uint8_t> data = ResourceData(true, 5);
    ResourceView* view = pool.Acquire(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_NE(view, nullptr);
    pool.Release(view);
    // The view pool tolerates one release too many, where the cache fails a check, and its entry
    // count stays at 0 instead of wrapping below it.
    EXPECT_NO_THROW(pool.Release(view));
    EXPECT_EQ(pool.Stats().entries, 0u);
    EXPECT_EQ(RenderResources::LiveViewCount(), 0);
}

TEST_F(ResourceCacheTest, TheResourceAfterAFullPoolIsAFailedCheck) {
    std::vector<uint8_t> data = ResourceData(false, 6);
    ResourceDescription desc = Describe(data);
    for (uintptr_t i = 0; i < ResourceCache::kEntryCount; ++i) {
        // A new key each round makes the same bytes count as a new entry, and starting from 16
        // keeps the key from being null. Nothing is released, so the loop uses up all kEntryCount
        // places.
        desc.key = reinterpret_cast<const void*>((i + 1) * 16);
        ASSERT_NE(cache_->AcquireKind0(desc, false), nullptr);
    }
    desc.key = reinterpret_cast<const void*>((ResourceCache::kEntryCount + 1) * 16);
    EXPECT_THROW(cache_->AcquireKind0(desc, false), AssertionFailure);
}

TEST(FindFirstFreeSlotTest, LowestClearBitOrAllOnes) {
    uint64_t words[3] = {~uint64_t{0}, 0xffull, 0};
    // A set bit is a taken slot. Word 0 is full and word 1 has its low eight bits taken, so the
    // answer is 64 + 8 = 72, and the empty word 2 is not reached.
    EXPECT_EQ(FindFirstFreeSlot(words, 3), 72u);
    uint64_t full[2] = {~uint64_t{0}, ~uint64_t{0}};
    EXPECT_EQ(FindFirstFreeSlot(full, 2), kNoFreeSlot);
}

}  // namespace
