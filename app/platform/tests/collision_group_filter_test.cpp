/*
 * Checks how the 32-layer and 64-layer filters decide whether two packed collision infos may
 * collide. The first tests fix the packed bit positions and the pair rule itself. The fixture
 * tests then run that rule over a body collection's pair list, both by a direct call and through
 * the installed filter during a step. The remaining filter tests build objects in raw storage and
 * watch a recording heap, reached through the thread's memory router, to see which block sizes
 * come back. A last table covers the name filter, which shares no state with the rest.
 */
#include "app/platform/collision_group_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "engine/memory/memory.h"
#include "engine/memory/memory_router.h"
#include "engine/spatial/body_collection.h"

namespace {

// Raw numbers serve as packed infos here: a value below 32 (or 64 for the wide filter) fills only
// the layer bits, so the group is 0 and the layer masks alone decide.
TEST(CollisionGroupFilter, FreshFiltersLetEveryLayerCollideWithEveryLayer) {
    const CollisionGroupFilter narrow;
    const CollisionGroupFilter64 wide;
    for (uint32_t a = 0; a < 32; ++a)
        for (uint32_t b = 0; b < 32; ++b) ASSERT_TRUE(narrow.Allows(a, b)) << a << " " << b;
    for (uint32_t a = 0; a < 64; ++a)
        for (uint32_t b = 0; b < 64; ++b) ASSERT_TRUE(wide.Allows(a, b)) << a << " " << b;
    // The upper half is the reference count, here 1, and the lower 16 bits hold the allocation
    // size. 0xffff there is the marker that makes the deleting destructor fall back on the class
    // size.
    EXPECT_EQ(narrow.sizeAndCount, 0x1ffffu);
    EXPECT_EQ(narrow.filterFlag, 0);
    EXPECT_EQ(narrow.value, 0u);
}

// Each field is packed alone at its largest value, so a wrong shift or width shows up as a
// different bit pattern.
TEST(CollisionGroupFilter, TheLayoutsPlaceEachFieldWhereItsWidthSays) {
    // 32 layers: layer 0..4, sub-system 5..9, not-collide 10..14, group 15..30; bit 31 is no field.
    EXPECT_EQ(kLayout32.Pack({31, 0, 0, 0}), 0x1fu);
    EXPECT_EQ(kLayout32.Pack({0, 31, 0, 0}), 0x1fu << 5);
    EXPECT_EQ(kLayout32.Pack({0, 0, 31, 0}), 0x1fu << 10);
    EXPECT_EQ(kLayout32.Pack({0, 0, 0, 0xffff}), 0xffffu << 15);
    // The 16-bit group ends at bit 30, so a value with only bit 31 set must unpack to group 0.
    EXPECT_EQ(kLayout32.Unpack(0x80000000u).systemGroup, 0u);
    // 64 layers: layer 0..5, sub-system 6..12, not-collide 13..19, group 20..31.
    EXPECT_EQ(kLayout64.Pack({63, 0, 0, 0}), 0x3fu);
    EXPECT_EQ(kLayout64.Pack({0, 127, 0, 0}), 0x7fu << 6);
    EXPECT_EQ(kLayout64.Pack({0, 0, 127, 0}), 0x7fu << 13);
    EXPECT_EQ(kLayout64.Pack({0, 0, 0, 0xfff}), 0xfffu << 20);
    // All four fields are filled with different values, so a field that spilled into its neighbour
    // would change what comes back. 100 and 77 need seven bits and would not fit the narrow
    // layout's five.
    const CollisionInfoFields back = kLayout64.Unpack(kLayout64.Pack({45, 100, 77, 3000}));
    EXPECT_EQ(back.layer, 45u);
    EXPECT_EQ(back.subSystemId, 100u);
    EXPECT_EQ(back.notCollideWith, 77u);
    EXPECT_EQ(back.systemGroup, 3000u);
}

// The infos list layer, sub-system id, not-collide id and group in that order: {1, 4, 6, 7} is
// layer 1, sub-system 4, not colliding with sub-system 6, in group 7.
struct RuleCase {
    const char* what;
    CollisionInfoFields a;
    CollisionInfoFields b;
    bool blockLayerPair;  // the mask of layer 2 drops layer 9 (and nothing else)
    bool collides;
};

// Every case is asked both ways round: the answer must not depend on which body comes first.
const RuleCase kRuleCases[] = {
    {"same group, equal sub-system ids", {1, 4, 0, 7}, {1, 4, 0, 7}, false, true},
    {"same group, A names B as not-collide", {1, 4, 6, 7}, {1, 6, 0, 7}, false, false},
    {"same group, B names A as not-collide", {1, 4, 0, 7}, {1, 6, 4, 7}, false, false},
    {"same group overrides a blocked layer pair", {2, 1, 0, 7}, {9, 2, 0, 7}, true, true},
    {"group 0 on A uses the masks", {2, 1, 0, 0}, {9, 1, 0, 7}, true, false},
    {"group 0 on both uses the masks", {2, 1, 1, 0}, {9, 1, 1, 0}, true, false},
    {"different groups use the masks", {2, 1, 1, 5}, {9, 1, 1, 6}, true, false},
    {"different groups, open layers", {2, 1, 1, 5}, {3, 1, 1, 6}, true, true},
    {"group 0 ignores sub-system ids", {2, 4, 4, 0}, {3, 4, 4, 0}, true, true},
};

// Runs the whole table against one filter width. The same rows serve both layouts because their
// layers and ids stay below 32 and their groups fit the narrower 12-bit field.
template <typename Filter>
void RunRuleCases(const CollisionInfoLayout& layout) {
    for (const RuleCase& c : kRuleCases) {
        // A new filter for each row starts with open masks, so a pair blocked in one row cannot
        // affect the next.
        Filter filter;
        // Only layer 2's mask drops layer 9: layer 9's mask still takes layer 2.
        using Mask = std::remove_reference_t<decltype(filter.layerMasks[0])>;
        // The 1 must have the mask's own width. With a 32-bit 1, the inverted value would be
        // widened with zeros and would also clear layers 32 to 63 of the wide filter.
        if (c.blockLayerPair) filter.layerMasks[2] &= ~(Mask{1} << 9);
        const uint32_t a = layout.Pack(c.a);
        const uint32_t b = layout.Pack(c.b);
        EXPECT_EQ(filter.Allows(a, b), c.collides) << c.what;
        // With only layer 2's mask closed, a rule that read just the first body's mask would
        // refuse 2 against 9 but allow 9 against 2. Both masks have to agree.
        EXPECT_EQ(filter.Allows(b, a), c.collides) << c.what << " (reversed)";
        EXPECT_EQ(filter.IsCollisionEnabled(nullptr, nullptr, a, b), c.collides) << c.what;
        // The query carries the first body's packed info as its second member, so this entry point
        // must give the same answer as the two above.
        const CollisionQuery query{0, a};
        EXPECT_EQ(filter.IsCollisionEnabledWithBody(nullptr, &query, b), c.collides) << c.what;
    }
}

TEST(CollisionGroupFilter, TheRuleHoldsForBothWidthsAndEitherOrder) {
    RunRuleCases<CollisionGroupFilter>(kLayout32);
    RunRuleCases<CollisionGroupFilter64>(kLayout64);
}

TEST(CollisionGroupFilter, RayAndShapeCastsAreLetThroughWhateverTheMasks) {
    CollisionGroupFilter narrow;
    CollisionGroupFilter64 wide;
    narrow.layerMasks[0] = 0;
    wide.layerMasks[0] = 0;
    // Info 0 means layer 0 in group 0. With layer 0's mask emptied, the pair rule would refuse it
    // against another info of 0, yet the casts must still pass.
    const CollisionQuery query{1, 0};
    EXPECT_TRUE(narrow.IsRayCastEnabled(&query, 0));
    EXPECT_TRUE(narrow.IsShapeCastEnabled(&query, 0));
    EXPECT_TRUE(wide.IsRayCastEnabled(&query, 0));
    EXPECT_TRUE(wide.IsShapeCastEnabled(&query, 0));
}

TEST(CollisionGroupFilter, TheWideFilterReachesLayersAboveThirtyOne) {
    CollisionGroupFilter64 filter;
    // The 64-bit 1 is required, since shifting a 32-bit value by 63 is undefined. Layer 62, tried
    // below, shows that the neighbouring bit stays set.
    filter.layerMasks[40] &= ~(uint64_t{1} << 63);
    EXPECT_FALSE(filter.Allows(kLayout64.Pack({40, 0, 0, 0}), kLayout64.Pack({63, 0, 0, 0})));
    EXPECT_TRUE(filter.Allows(kLayout64.Pack({40, 0, 0, 0}), kLayout64.Pack({62, 0, 0, 0})));
}

// Bodies placed in the collection at the given layers, all in one broad-phase cell.
class FilterPairsTest : public ::testing::Test {
protected:
    void SetUp() override { collection_.Clear(); }

    // Bodies share one position and radius, so a step offers each pair of them. The returned index
    // is what pairs are made from: after a clear the first body is 0 and the next 1. The
    // generation is dropped because these tests remove no body.
    uint32_t AddBody(uint32_t info) {
        uint32_t generation = 0;
        return static_cast<uint32_t>(collection_.Add(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f, info, &generation));
    }

    BodyCollection collection_;
};

TEST_F(FilterPairsTest, KeepsThePairsThatMayCollideInPlaceAndInOrder) {
    CollisionGroupFilter filter;
    // Layer 1 refuses layer 3, while layer 3's own mask stays open. Of the five pairs below, the
    // second and fourth join those layers and must go, whichever body is named first.
    filter.layerMasks[1] = ~(1u << 3);
    const uint32_t open0 = AddBody(0);
    const uint32_t open1 = AddBody(1);
    const uint32_t blocked = AddBody(3);
    const uint32_t open2 = AddBody(2);
    std::vector<uint64_t> pairs = {
        CollisionPairs::Make(open0, open1),   CollisionPairs::Make(open1, blocked),
        CollisionPairs::Make(open0, open2),   CollisionPairs::Make(blocked, open1),
        CollisionPairs::Make(blocked, open2),
    };
    // Filtering compacts the list in place, so the expected order has to be copied beforehand.
    // Positions 0, 2 and 4 move up to 0, 1 and 2.
    const std::vector<uint64_t> original = pairs;

    // The collection's bodies are read under its lock during a step; no step runs here.
    const int32_t kept = filter.FilterPairs(&collection_, pairs.data(), static_cast<int32_t>(pairs.size()));

    ASSERT_EQ(kept, 3);
    EXPECT_EQ(pairs[0], original[0]);
    EXPECT_EQ(pairs[1], original[2]);
    EXPECT_EQ(pairs[2], original[4]);
}

TEST_F(FilterPairsTest, NoPairsGiveZeroAndLeaveTheListAlone) {
    CollisionGroupFilter64 filter;
    // 7 and 9 are plain markers, not made pairs; a count of 0 must leave them as they are.
    uint64_t pairs[2] = {7, 9};
    EXPECT_EQ(filter.FilterPairs(&collection_, pairs, 0), 0);
    EXPECT_EQ(pairs[0], 7u);
    EXPECT_EQ(pairs[1], 9u);
}

TEST_F(FilterPairsTest, TheInstalledFilterDecidesWhichOfAStepsPairsStay) {
    CollisionGroupFilter filter;
    // Three overlapping bodies give the pairs (0,1), (0,2) and (1,2). Body 2 is the one in layer
    // 4, so three pairs are offered and only (0,1) is kept.
    filter.layerMasks[4] = 0;  // layer 4 collides with nothing
    AddBody(0);
    AddBody(1);
    AddBody(4);
    InstallCollisionFilter(&filter);
    const int32_t kept = collection_.Step();
    // Uninstalled before the first ASSERT, which could return early, so that no pointer to this
    // local filter stays behind for a later step.
    InstallCollisionFilter(nullptr);

    EXPECT_EQ(kept, 1);
    EXPECT_EQ(collection_.Totals().pairsOffered, 3u);
    EXPECT_EQ(collection_.Totals().pairsKept, 1u);
    ASSERT_EQ(collection_.KeptPairs().size(), 1u);
    EXPECT_EQ(collection_.KeptPairs()[0], CollisionPairs::Make(0, 1));
}

// A heap that records what it is given back, as the kit's router would see it.
class CountingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        return ::operator new (size, std::align_val_t{alignment});
    }
    // The size is only recorded; the block is released by alignment, matching the aligned operator
    // new in Alloc. The tests compare the recorded sizes.
    void Free(void* block, size_t size, size_t alignment) override {
        freedSizes.push_back(size);
        ::operator delete (block, std::align_val_t{alignment});
    }
    std::vector<size_t> freedSizes;
};

// Leaving the scope clears the thread's router rather than restoring an earlier one, so nesting
// two scopes would leave the outer one without its router.
struct RouterScope {
    explicit RouterScope(MemoryRouter* router) { MemoryRouter::SetForThisThread(router); }
    ~RouterScope() { MemoryRouter::SetForThisThread(nullptr); }
};

TEST(CollisionGroupFilterLife, TheClassSizesAreTheKitsAndCopiesStartWithOneReference) {
    EXPECT_EQ(sizeof(CollisionGroupFilter), 176u);
    EXPECT_EQ(sizeof(CollisionGroupFilter64), 560u);
    CollisionGroupFilter source;
    source.field = 0x1234;
    source.sizeAndCount = 0x30050;  // three references, 0x50 bytes
    source.filterFlag = 5;
    source.value = 77;
    source.layerMasks[6] = 0x0f0f;

    // Raw bytes get no constructor or destructor of their own, so the copies must be built and
    // destroyed by explicit calls.
    alignas(CollisionGroupFilter) unsigned char block[2 * sizeof(CollisionGroupFilter)];
    const CollisionGroupFilter sources[2] = {source, source};
    CollisionGroupFilter::CopyConstructArray(block, sources, nullptr, 2);
    auto* copies = reinterpret_cast<CollisionGroupFilter*>(block);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copies[i].field, 0x1234u);
        // The count and size describe the source's own allocation and are not copied: 0x30050
        // becomes 0x1ffff, while the other fields carry over.
        EXPECT_EQ(copies[i].sizeAndCount, 0x1ffffu);
        EXPECT_EQ(copies[i].filterFlag, 5);
        EXPECT_EQ(copies[i].value, 77u);
        EXPECT_EQ(copies[i].layerMasks[6], 0x0f0fu);
        EXPECT_EQ(copies[i].layerMasks[7], ~0u);
    }
    CollisionGroupFilter::DestroyArray(block, nullptr, 2);

    KitClassRef ref{};
    source.GetClassRef(&ref);
    EXPECT_EQ(ref.object, &source);
    EXPECT_EQ(ref.classRecord->size, 176u);
}

// Records each destructor's object in the order the destructors run.
std::vector<const void*> g_destroyed;
// Adds no data, so its array stride equals the base class's. Its destructor overrides a virtual
// one and therefore runs even when the base class destroys the array.
struct RecordingFilter : CollisionGroupFilter {
    ~RecordingFilter() override { g_destroyed.push_back(this); }
};

TEST(CollisionGroupFilterLife, ArraysAreBuiltInPlaceAndDestroyedLastFirst) {
    alignas(CollisionGroupFilter64) unsigned char block[3 * sizeof(CollisionGroupFilter64)];
    CollisionGroupFilter64::ConstructArray(block, nullptr, 3);
    auto* filters = reinterpret_cast<CollisionGroupFilter64*>(block);
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(filters[i].Allows(63, 0));
    CollisionGroupFilter64::DestroyArray(block, nullptr, 3);

    // The same stride, with destructors that say when they run.
    static_assert(sizeof(RecordingFilter) == sizeof(CollisionGroupFilter));
    alignas(RecordingFilter) unsigned char recorded[3 * sizeof(RecordingFilter)];
    auto* recording = reinterpret_cast<RecordingFilter*>(recorded);
    for (int32_t i = 0; i < 3; ++i) new (recording + i) RecordingFilter;
    // The record is a global, so entries from earlier destructions are dropped before counting.
    g_destroyed.clear();
    CollisionGroupFilter::DestroyArray(recorded, nullptr, 3);
    ASSERT_EQ(g_destroyed.size(), 3u);
    EXPECT_EQ(g_destroyed[0], &recording[2]);
    EXPECT_EQ(g_destroyed[1], &recording[1]);
    EXPECT_EQ(g_destroyed[2], &recording[0]);
}

TEST(CollisionGroupFilterLife, DeletingDestructorsGiveMemoryBackByTheRightSize) {
    CountingHeap heap;
    MemoryRouter router(&heap);
    const RouterScope scope(&router);
    struct Case {
        uint32_t flags;
        uint32_t sizeField;
        bool released;
        size_t size;
    };
    const Case cases[] = {
        {0x1, 0xffff, true, 176},  // the marker: the class size
        {0x1, 200, true, 200},     // the object's own allocation size
        {0x5, 0xffff, false, 0},   // bit 2 keeps the memory
        {0x0, 0xffff, false, 0},   // no delete bit: destroyed only
    };
    for (const Case& c : cases) {
        heap.freedSizes.clear();
        // The marker is not a real size, so it is mapped to 176 here. The 200 row gets a block of
        // 200 bytes, matching the size it will later report.
        void* memory = heap.Alloc(std::max<size_t>(c.sizeField == 0xffff ? 176 : c.sizeField, 176), 16);
        auto* filter = new (memory) CollisionGroupFilter;
        // Sets one reference in the upper half and the row's size below it; a size of 200 gives
        // 0x100c8.
        filter->sizeAndCount = 0x10000 | c.sizeField;
        CollisionGroupFilter::DeletingDestructor(filter, c.flags);
        if (c.released) {
            ASSERT_EQ(heap.freedSizes.size(), 1u);
            EXPECT_EQ(heap.freedSizes[0], c.size);
        } else {
            // The destructor has run but the block was not given back, so the test still owns it
            // and releases it itself.
            EXPECT_TRUE(heap.freedSizes.empty());
            ::operator delete (memory, std::align_val_t{16});
        }
    }
}

TEST(CollisionGroupFilterLife, AThreadWithoutARouterUsesTheGlobalOne) {
    EXPECT_EQ(MemoryRouter::ForThisThread(), MemoryRouter::Global());
    CountingHeap heap;
    MemoryRouter router(&heap);
    {
        const RouterScope scope(&router);
        EXPECT_EQ(MemoryRouter::ForThisThread(), &router);
        void* block = router.Allocate(RefCountedObject::kClassSizeB);
        auto* object = new (block) RefCountedObject;
        RefCountedObject::DeletingDestructorB(object, 0x1);
        void* second = router.Allocate(RefCountedObject::kClassSizeA);
        RefCountedObject::DeletingDestructorA(new (second) RefCountedObject, 0x1);
    }
    EXPECT_EQ(MemoryRouter::ForThisThread(), MemoryRouter::Global());
    // The class size differs by destructor: the B form gives back 24 bytes and the A form 32, in
    // the order they were called.
    EXPECT_EQ(heap.freedSizes, (std::vector<size_t>{24, 32}));
}

TEST(NameSuffixFilter, RefusesTheSuffixAndTheMarkerAndFlagOne) {
    struct Case {
        const char* name;
        int32_t flag;
        bool passes;
    };
    // The suffix and the marker count only with something in front of them: "crate.tmpl" is
    // refused but ".tmpl" passes. "door_backupX" passes because the marker needs its digits, and a
    // null name passes too.
    const Case cases[] = {
        {"crate", 0, true},          {"crate", 1, false},    {"crate.tmpl", 0, false},  {".tmpl", 0, true},
        {"door_backup01", 0, false}, {"_backup01", 0, true}, {"door_backupX", 0, true}, {nullptr, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameSuffixFilter(c.name, c.flag), c.passes) << (c.name ? c.name : "null");
}

}  // namespace
