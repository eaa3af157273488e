/*
 * Tests the heap start-up and teardown by running StartUp with a made-up argument list and looking
 * at the result through the heap registry. Engine modes, region kinds and region sizes must be set
 * before Start. All this state is global, so the fixture's TearDown puts it back and SetUp applies
 * the default sizes again; tests that start several times in one body call both by hand.
 */
#include "app/memory/heap_startup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame/frame_record.h"
#include "app/memory/memory_regions.h"
#include "app/memory/memory_settings.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/render/frame_callbacks.h"
#include "engine/startup/engine_main.h"
#include "options/frame_state.h"
#include "tables/heap_table.h"

namespace {

// The registry takes the id by address, so the by-value parameter lets tests pass plain numbers.
Allocator* Registered(int32_t id) {
    return HeapRegistry::Get(&id);
}

// Null both for an id with no allocator and for an allocator that is not a Heap.
Heap* RegisteredHeap(int32_t id) {
    return dynamic_cast<Heap*>(Registered(id));
}

// Counts the checks it is asked for; registered under an id the start-up leaves alone.
class CountingAllocator : public Allocator {
public:
    void* Alloc(size_t, size_t) override { return nullptr; }
    void Free(void*, size_t, size_t) override {}
    bool Check() override {
        ++checks;
        return true;
    }
    void Destroy() override { ++destroys; }
    int checks = 0;
    int destroys = 0;
};

class HeapStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetLogQuiet(true);
        // Runs before the test body, so a test that wants a region without memory sets its size to
        // 0 afterwards.
        ApplyDefaultMemoryRegionSizes();
    }

    void TearDown() override {
        // The heaps go first, while the regions and ranges they are bound to still exist. This
        // also runs after tests that never started or have already torn down.
        TearDownHeaps();
        // Drops whatever is still registered, such as heap 67, which TearDownHeaps leaves in
        // place.
        HeapRegistry::Reset();
        ReleaseMemoryRegions();
        ReleaseFixedRanges();
        ResetEngineMemoryForTests();
        SetEngineModeForTests(0, false);
        SetEngineModeForTests(1, false);
        *GetMemorySettings() = {};
        ServiceLocator::Reset();
        SetLogQuiet(false);
    }

    void Start(std::vector<std::string> arguments = {}) {
        // As with main, the first argument is the program name. The insertion may move the
        // strings, so it has to come before their addresses are taken.
        arguments.insert(arguments.begin(), "game");
        std::vector<char*> argv;
        // The pointers lead into the strings of the by-value parameter, which live until StartUp
        // has returned.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        StartUp(static_cast<int>(argv.size()), argv.data());
    }

    // While this member lives, a failed engine check throws AssertionFailure; the test of region
    // 148 relies on it.
    ScopedAssertThrow throwOnFailedCheck;
};

// Ids expected after a plain start, apart from those of the heap table. 43 and 59 are missing
// because the test expects them to be empty.
constexpr int32_t kDirectIds[] = {7,  6,  5,  9,  8,  10, 11, 12,  13,  14, 16,  18,  19,  20,  42,
                                  50, 52, 55, 65, 66, 64, 60, 107, 108, 89, 103, 104, 105, 106, 110};

TEST_F(HeapStartupTest, RegistersEveryDirectAndTableHeap) {
    Start();
    for (int32_t id : kDirectIds) EXPECT_NE(Registered(id), nullptr) << "heap " << id;
    // A plain start leaves 43 empty; RebuildHeap43 registers it in a later test.
    EXPECT_EQ(Registered(43), nullptr);
    EXPECT_EQ(Registered(59), nullptr);
    EXPECT_EQ(Registered(42), Heap42Allocator());

    TableHeap* table = GetHeapTable();
    int tableHeaps = 0;
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        SCOPED_TRACE(table[i].name);
        Heap* expected = TableHeapAllocator(&table[i]);
        // Stops the test here, as the pointer is dereferenced just below.
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(Registered(table[i].heapId), expected);
        EXPECT_STREQ(expected->Name(), table[i].name) << "start-up names the table heap";
        EXPECT_TRUE(expected->IsInitialised());
        ++tableHeaps;
    }
    // Fixes the table's length and, below, the heap ids at index 1 and at the last index, 31, so a
    // changed or reordered table shows up here.
    EXPECT_EQ(tableHeaps, 32);
    EXPECT_EQ(table[1].heapId, 40);
    EXPECT_EQ(table[31].heapId, 112);
    EXPECT_EQ(Registered(17), &table[26].block) << "entry 27 is a block heap";

    // A block from each kind of heap the game leans on.
    for (int32_t id : {5, 6, 7, 9, 16, 18, 20, 40, 17, 42, 50, 60, 64, 89, 103, 106, 107, 110}) {
        void* block = Registered(id)->Alloc(256, 64);
        EXPECT_NE(block, nullptr) << "heap " << id;
        Registered(id)->Free(block, 256, 64);
    }
    // 100 is not a multiple of 16, so heap 89 has to accept a size that the caller has not
    // rounded.
    EXPECT_NE(Registered(89)->Alloc(100, 16), nullptr);
}

TEST_F(HeapStartupTest, EngineModesDecideHeaps11To14) {
    struct Case {
        bool development;
        bool modeOne;
        bool heap14IsHeap11;
        bool heap11Ready;
        bool heap12Ready;
        bool heap14OwnReady;
    };
    // The four combinations of the two modes. With development on, heap 14 is heap 11, even if
    // mode 1 is on too; with mode 1 alone it has its own allocator; with neither it is registered
    // but its own allocator is not initialised.
    const Case cases[] = {
        {false, false, false, false, false, false},
        {true, false, true, true, true, false},
        {false, true, false, false, false, true},
        {true, true, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "development " << c.development << " mode 1 " << c.modeOne);
        SetEngineModeForTests(0, c.development);
        SetEngineModeForTests(1, c.modeOne);
        Start();
        for (int32_t id : {11, 12, 13, 14}) EXPECT_NE(Registered(id), nullptr) << "registered either way";
        EXPECT_EQ(Registered(14) == Registered(11), c.heap14IsHeap11);
        EXPECT_EQ(RegisteredHeap(11)->IsInitialised(), c.heap11Ready);
        EXPECT_EQ(RegisteredHeap(12)->IsInitialised(), c.heap12Ready);
        // Heap 13 shares the column of heap 11: the two are expected to be ready in the same
        // modes.
        EXPECT_EQ(RegisteredHeap(13)->IsInitialised(), c.heap11Ready);
        EXPECT_EQ(Heap14OwnAllocator()->IsInitialised(), c.heap14OwnReady);
        EXPECT_EQ(RegisteredHeap(52)->IsInitialised(), c.development) << "heap 52 is a development heap";
        // The engine's allocator 2 is heap 11 in each case, even where that heap is not
        // initialised.
        EXPECT_EQ(GetEngineAllocator(2), RegisteredHeap(11));
        // StartUp does nothing while the heaps are up, so each case needs a full teardown before
        // the next. The closing SetUp leaves the fixture ready for the TearDown that the test
        // framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(HeapStartupTest, OnlyTheExactSwitchSetsTheStartUpFlag) {
    // The switch counts in any position, as the third row shows. The near misses are one letter
    // too many, a cut-off word and a missing dash.
    const struct {
        std::vector<std::string> arguments;
        uint8_t expected;
    } cases[] = {
        {{}, 0},
        {{"-startupmemory"}, 1},
        {{"-other", "-startupmemory"}, 1},
        {{"-startupmemoryx"}, 0},
        {{"-startupmem"}, 0},
        {{"startupmemory"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments.back());
        Start(c.arguments);
        EXPECT_EQ(GetEngineStartupFlags()->startupSwitch, c.expected);
        TearDown();
        SetUp();
    }
}

TEST_F(HeapStartupTest, TableEntriesFollowTheirRegionKindAndSize) {
    TableHeap* table = GetHeapTable();
    TableHeap& developerOnly = table[1];  // region 94
    TableHeap& modeOneOnly = table[2];    // region 130
    TableHeap& unsized = table[3];        // region 61
    // Both modes are off in this first run, so neither kind gets memory. Region 61 is the third
    // way to stay empty: it has no size at all.
    SetMemoryRegionKind(developerOnly.region, 11);
    SetMemoryRegionKind(modeOneOnly.region, 14);
    SetMemoryRegionSize(unsized.region, 0);
    Start();
    EXPECT_FALSE(TableHeapAllocator(&developerOnly)->IsInitialised()) << "kind 11 needs the development mode";
    EXPECT_FALSE(TableHeapAllocator(&modeOneOnly)->IsInitialised()) << "kind 14 needs mode 1";
    EXPECT_FALSE(TableHeapAllocator(&unsized)->IsInitialised());
    // Being registered does not depend on being initialised, so a lookup by id still finds the
    // heap.
    EXPECT_EQ(Registered(developerOnly.heapId), TableHeapAllocator(&developerOnly)) << "still registered";
    TearDown();

    // Same kinds as before, this time with both modes on. SetUp also gives region 61 its default
    // size back, since 0 counts as unset.
    SetUp();
    SetMemoryRegionKind(developerOnly.region, 11);
    SetMemoryRegionKind(modeOneOnly.region, 14);
    SetEngineModeForTests(0, true);
    SetEngineModeForTests(1, true);
    Start();
    EXPECT_TRUE(TableHeapAllocator(&developerOnly)->IsInitialised());
    EXPECT_TRUE(TableHeapAllocator(&modeOneOnly)->IsInitialised());
}

TEST_F(HeapStartupTest, UnsizedOptionalRegionsLeaveTheirHeapsRegisteredButEmpty) {
    // Heap 52 needs the development mode as well; without it the test could not tell a missing
    // region from a missing mode.
    SetEngineModeForTests(0, true);
    for (int32_t region : {163, 164, 229}) SetMemoryRegionSize(region, 0);
    Start();
    for (int32_t id : {66, 65, 52}) {
        ASSERT_NE(RegisteredHeap(id), nullptr) << id;
        EXPECT_FALSE(RegisteredHeap(id)->IsInitialised()) << id;
        // A registered heap without memory answers null to a request instead of failing a check.
        EXPECT_EQ(Registered(id)->Alloc(16, 16), nullptr) << id;
    }
    // The contrast: heap 64 does not depend on the three regions cleared above.
    EXPECT_TRUE(RegisteredHeap(64)->IsInitialised());
}

TEST_F(HeapStartupTest, Region148WithoutMemoryStopsTheStartUp) {
    SetMemoryRegionSize(148, 0);
    // Start-up stops partway here, so the fixture's TearDown also has to cope with a half-finished
    // start.
    EXPECT_THROW(Start(), AssertionFailure);
}

TEST_F(HeapStartupTest, FillsTheEngineRecordsRolesAndHeapFlags) {
    // Service 1 is built in local storage and registered before Start, because the fixed-step
    // setting of heap 5, checked below, is decided during start-up.
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    ServiceLocator::Register(1, FrameState::Construct(clockBlock), sizeof(FrameState));
    Start();
    EngineMemoryRecords* records = GetEngineMemoryRecords();
    EXPECT_NE(records->region125.base, nullptr);
    EXPECT_EQ(records->region125.size, GetMemoryRegionSize(125));
    EXPECT_EQ(records->region125Base, records->region125.base);
    EXPECT_EQ(records->region126.size, GetMemoryRegionSize(126));
    EXPECT_NE(records->region108Block, nullptr);
    // 0x200000 is 2 MB; a remainder of 0 means that the arena block starts on a 2 MB boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(records->arenaBlock) % 0x200000, 0u);
    EXPECT_TRUE(RegisteredHeap(6)->Owns(records->arenaBlock)) << "arena A sits on heap 6";

    // Engine allocators 1 and 5 share arena A, 4 is arena B and 3 is arena C.
    EXPECT_EQ(GetEngineAllocator(1), GetLinearArena(0));
    EXPECT_EQ(GetEngineAllocator(5), GetLinearArena(0));
    EXPECT_EQ(GetEngineAllocator(4), GetLinearArena(1));
    EXPECT_EQ(GetEngineAllocator(3), GetLinearArena(2));
    EXPECT_NE(GetLinearArena(0)->Alloc(64, 16), nullptr);

    for (int32_t id : {7, 6, 5, 9, 8, 10, 16, 18, 19, 20, 42, 64, 65, 66, 108}) {
        EXPECT_TRUE(RegisteredHeap(id)->FlagA()) << id;
    }
    EXPECT_TRUE(RegisteredHeap(66)->FlagB());
    // Heap 66 is the exception with flag B; the heaps listed here must not have it.
    for (int32_t id : {50, 55, 60, 64, 65, 106, 110}) EXPECT_FALSE(RegisteredHeap(id)->FlagB()) << id;
    EXPECT_TRUE(RegisteredHeap(5)->ConfiguredFixedStep()) << "service 1 exists and no frame has stepped";

    // Holds for unregistered ids too, so a record can be found by using the heap id as the index.
    for (int32_t id = 0; id < kHeapIdCount; ++id) EXPECT_EQ(GetHeapRecords()[id].heapId, id);
}

TEST_F(HeapStartupTest, RegistersTheObjectReleaseCallbacks) {
    // Emptied first, so that callbacks set by an earlier test cannot make this one pass.
    SetObjectReleaseCallbacks({});
    Start();
    const ObjectReleaseCallbacks& callbacks = GetObjectReleaseCallbacks();
    EXPECT_EQ(callbacks.releaseHandle, &ReleaseObjectHandle);
    EXPECT_EQ(callbacks.removeFromSets, &RemoveObjectFromSets);
    EXPECT_EQ(callbacks.removeFromLateSets, &RemoveObjectFromLateSets);
}

TEST_F(HeapStartupTest, PrintsTheMemoryReportWithEveryRangeButHeap10s) {
    // Must exist before Start, because the report is printed during start-up.
    ScopedLogCapture capture;
    Start();
    EXPECT_TRUE(capture.Contains("Memory at start-up"));
    EXPECT_TRUE(capture.Contains("End of memory report"));
    EXPECT_TRUE(capture.Contains("region blocks"));
    // The space after each number keeps a label from matching a longer one: "heap 5 " is not found
    // in "heap 55 ".
    for (auto [label, id] : {std::pair{"heap 6 ", kRangeHeap6}, std::pair{"heap 5 ", kRangeHeap5},
                             std::pair{"heap 9 ", kRangeHeap9}, std::pair{"heap 8 ", kRangeHeap8},
                             std::pair{"heap 12 ", kRangeHeap12}, std::pair{"heap 11 ", kRangeHeap11},
                             std::pair{"heap 13 ", kRangeHeap13}}) {
        FixedRange* range = GetFixedRange(id);
        auto base = reinterpret_cast<uintptr_t>(range->Base());
        char last[32];
        // The last address is the base plus the size in bytes, less one. A 16 MB range at
        // 0x10000000 ends at 0x10ffffff, printed as 0x000010ffffff: 14 characters with the prefix.
        std::snprintf(last, sizeof(last), "%#014zx",
                      static_cast<size_t>(base + (uintptr_t{range->SizeMb()} << 20) - 1));
        EXPECT_TRUE(capture.Contains(std::string("range ") + label)) << label;
        EXPECT_TRUE(capture.Contains(last)) << label << " last address";
    }
    EXPECT_FALSE(capture.Contains("range heap 10"));
}

TEST_F(HeapStartupTest, CheckAllHeapsRunsEveryCheckOnlyWhenTheSettingIsOn) {
    Start();
    CountingAllocator counting;
    int32_t id = 3;
    HeapRegistry::Register(&id, &counting);
    CheckAllHeaps();
    // The setting is still off, so the call must not reach the allocator. It is read again at each
    // call, which is why switching it on after Start is enough.
    EXPECT_EQ(counting.checks, 0);
    GetMemorySettings()->settings[kHeapCheckSetting] = 1;
    CheckAllHeaps();
    EXPECT_EQ(counting.checks, 1);
    // The counting allocator is a local object; left registered, it would be reached by the
    // fixture's teardown after its lifetime has ended.
    HeapRegistry::Register(&id, nullptr);
}

TEST_F(HeapStartupTest, TearDownShutsEverythingAndUnregistersAllButHeap67) {
    CountingAllocator engineHeap;
    int32_t id67 = 67;
    // Registered by the test before Start, standing for a heap that the start-up does not own.
    HeapRegistry::Register(&id67, &engineHeap);
    Start();
    // Kept now, because the registry no longer knows heap 5 after the teardown.
    Allocator* heap5 = Registered(5);
    TearDownHeaps();
    EXPECT_EQ(Registered(67), &engineHeap);
    // Heap 67 is destroyed once like the others, but keeps its place in the registry.
    EXPECT_EQ(engineHeap.destroys, 1);
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (id == 67) continue;
        EXPECT_EQ(Registered(id), nullptr) << id;
    }
    // The heap object outlives the teardown and answers null once its memory is gone.
    EXPECT_EQ(heap5->Alloc(16, 16), nullptr) << "shut down and destroyed";
    EXPECT_FALSE(HeapsStarted());
    HeapRegistry::Register(&id67, nullptr);
}

TEST_F(HeapStartupTest, StartingTwiceKeepsTheLiveHeapsAndTearDownWithoutStartIsHarmless) {
    TearDownHeaps();  // nothing started
    EXPECT_FALSE(HeapsStarted());
    Start();
    // A live block makes the bytes in use differ from those of a fresh heap, so a rebuild by the
    // second Start would show.
    void* live = Registered(5)->Alloc(1000, 16);
    const size_t inUse = Registered(5)->BytesInUse();
    Start();
    EXPECT_EQ(Registered(5)->BytesInUse(), inUse) << "the second start-up did not rebuild heap 5";
    EXPECT_TRUE(RegisteredHeap(5)->Owns(live));
    Registered(5)->Free(live, 1000, 16);

    TearDownHeaps();
    Start();
    EXPECT_NE(Registered(5)->Alloc(16, 16), nullptr) << "a start-up after teardown works again";
}

TEST_F(HeapStartupTest, Heaps42And43CanBeReleasedAndRebuilt) {
    Start();
    ReleaseHeap42();
    EXPECT_EQ(Registered(42), nullptr);
    // Releasing ends the heap's use of its memory and unregisters it; the allocator object itself
    // remains and can be asked.
    EXPECT_FALSE(Heap42Allocator()->IsInitialised());
    // Heap 43 works inside this buffer of 65,536 bytes, so the vector must outlive it;
    // ReleaseHeap43 runs before the test ends.
    std::vector<unsigned char> memory(64 * 1024);
    RebuildHeap43(memory.data(), memory.size());
    EXPECT_EQ(Registered(43), Heap43Allocator());
    EXPECT_TRUE(Heap43Allocator()->FlagA());
    void* block = Registered(43)->Alloc(100, 16);
    EXPECT_TRUE(block >= memory.data() && block < memory.data() + memory.size());
    EXPECT_EQ(BucketHeapCapacity(Heap43Allocator()), memory.size());
    // 100 bytes take blocks of the class of 128 and its header, 144 bytes. Where the memory
    // starts on a cache line a refill carves a few on to the end of a line, so the heap's use is
    // a whole number of them (the vector's alignment is the C library's to choose).
    const size_t used = BucketHeapStat1(Heap43Allocator());
    EXPECT_GE(used, 144u);
    EXPECT_EQ(used % 144, 0u);
    // Used and free bytes add up to the capacity: with a single block of 144 in use, 65,392 are
    // free.
    EXPECT_EQ(BucketHeapFreeBytes(Heap43Allocator()), memory.size() - used);
    ReleaseHeap43();
    EXPECT_EQ(Registered(43), nullptr);
}

TEST_F(HeapStartupTest, QueryFirstHeapAsksTheLowestRegisteredId) {
    EXPECT_FALSE(QueryFirstHeapBool(0)) << "no heap registered";
    Start();
    void* block = Registered(5)->Alloc(64, 16);
    EXPECT_TRUE(QueryFirstHeapBool(reinterpret_cast<uintptr_t>(block))) << "heap 5 is the lowest id";
    EXPECT_EQ(QueryFirstHeap(reinterpret_cast<uintptr_t>(block)), Registered(5));
    // Address 1 lies in no heap, so the query must fail although heaps are registered.
    EXPECT_FALSE(QueryFirstHeapBool(1));
    Registered(5)->Free(block, 64, 16);
}

TEST_F(HeapStartupTest, CommittedMemoryOfTheWholeStartUpStaysUnderOneGib) {
    // With the development mode on, heaps that otherwise stay empty, such as 11, 12 and 52, take
    // their memory too.
    SetEngineModeForTests(0, true);
    Start();
    for (int32_t id : {5, 6, 40, 17, 103}) {
        void* block = Registered(id)->Alloc(1 << 20, 16);
        ASSERT_NE(block, nullptr) << id;
        // Regions are only reserved address space; writing the whole megabyte makes its pages
        // resident, so that they count below.
        std::memset(block, 1, 1 << 20);
    }
    EXPECT_LT(GetResidentBytes(), size_t{1} << 30);
    EXPECT_GT(GetResidentBytes(), 0u);
}

// Each double-buffered frame heap gets two separate buffers: a block taken before a turnover
// keeps its bytes while the other buffer is handed out.
TEST_F(HeapStartupTest, EachFrameHeapTakesTurnsBetweenTwoSeparateBuffers) {
    Start();
    constexpr size_t kBytes = 256;
    for (int32_t id : {103, 104, 105, 110}) {
        SCOPED_TRACE(id);
        auto* heap = dynamic_cast<LinearHeap*>(Registered(id));
        ASSERT_NE(heap, nullptr);
        auto* first = static_cast<unsigned char*>(heap->Alloc(kBytes, 16));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0xa5, kBytes);
        const int32_t buffer = heap->CurrentBuffer();
        // Calls EndFrame until the buffer changes, at most three times; the assertion after it
        // catches a heap that never turns over.
        for (int32_t frame = 0; frame < 3 && heap->CurrentBuffer() == buffer; ++frame) heap->EndFrame();
        ASSERT_NE(heap->CurrentBuffer(), buffer);

        auto* second = static_cast<unsigned char*>(heap->Alloc(kBytes, 16));
        ASSERT_NE(second, nullptr);
        std::memset(second, 0x5a, kBytes);
        // The two blocks must not overlap. A second block starting 256 bytes after the first
        // passes; one starting 255 bytes after it does not.
        EXPECT_TRUE(second + kBytes <= first || first + kBytes <= second);
        EXPECT_TRUE(heap->Owns(first));
        EXPECT_TRUE(heap->Owns(second));
        const std::vector<unsigned char> expected(kBytes, 0xa5);
        // 0xa5 and 0x5a differ in every bit, so any byte of the first block overwritten by the
        // second fill would be noticed.
        EXPECT_EQ(std::memcmp(first, expected.data(), kBytes), 0);
    }
}

}  // namespace
