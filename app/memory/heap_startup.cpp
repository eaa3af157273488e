/*
 * Holds the program's statically built heap allocators and brings them up, closes them and tears
 * them down as one set. StartUp registers allocators by heap id first, then gives them memory from
 * fixed ranges, memory regions or another heap, and finally configures whatever is registered. The
 * order matters: the arena block is cut from heap 6, and heaps 60, 107 and 108 from heap 5, so
 * those two must have memory earlier. g_started keeps a second start-up out until TearDownHeaps
 * has emptied the registry. Heaps 42 and 43 can also be released and rebuilt on their own in
 * between.
 */
#include "app/memory/heap_startup.h"

#include <source_location>

#include "app/frame/frame_record.h"
#include "app/memory/memory_settings.h"
#include "engine/core/assert.h"
#include "engine/core/command_line.h"
#include "engine/core/log.h"
#include "engine/render/frame_heaps.h"
#include "engine/startup/engine_main.h"
#include "options/frame_state.h"
#include "tables/heap_table.h"

namespace {

// The allocators StartUp makes itself, one array per kind, each beside the heap ids of its
// members in the same order: an allocator is reached by the id the program knows it by.
constexpr int32_t kGeneralAIds[] = {5};
// The position is the link to the allocator: 9 is at index 1 and so means g_generalB[1]. Find
// takes both arrays with one length, so a forgotten entry does not compile, but two swapped
// entries do and would give the wrong heap.
constexpr int32_t kGeneralBIds[] = {6, 9, 12};
constexpr int32_t kGeneralCIds[] = {7};
constexpr int32_t kLinearIds[] = {8, 10, 55, 103, 104, 105, 106, 110};
constexpr int32_t kBlockExIds[] = {11, 14};  // 14: heap 14's own allocator
constexpr int32_t kBlockIds[] = {13, 16, 42, 43, 50, 52, 60, 64, 65, 66, 107, 108};
constexpr int32_t kPagedIds[] = {18, 19, 20, 89};

GeneralHeapA g_generalA[] = {GeneralHeapA("general 5")};
GeneralHeapB g_generalB[] = {GeneralHeapB("general 6"), GeneralHeapB("general 9"),
                             GeneralHeapB("general 12")};
GeneralHeapC g_generalC[] = {GeneralHeapC("general 7")};
LinearHeap g_linear[] = {LinearHeap("linear 8"),  LinearHeap("linear 10"), LinearHeap("linear 55"),
                         LinearHeap("frame 103"), LinearHeap("frame 104"), LinearHeap("frame 105"),
                         LinearHeap("frame 106"), LinearHeap("frame 110")};
BlockHeapEx g_blockEx[] = {BlockHeapEx("block 11"), BlockHeapEx("block 14")};
BlockHeap g_block[] = {BlockHeap("block 13"), BlockHeap("block 16"),  BlockHeap("block 42"),
                       BlockHeap("block 43"), BlockHeap("block 50"),  BlockHeap("block 52"),
                       BlockHeap("block 60"), BlockHeap("block 64"),  BlockHeap("block 65"),
                       BlockHeap("block 66"), BlockHeap("block 107"), BlockHeap("block 108")};
PagedHeap g_paged[] = {PagedHeap("paged 18"), PagedHeap("paged 19"), PagedHeap("paged 20"),
                       PagedHeap("paged 89")};

// Returns N, one past the last index, when the id is not listed. Being constexpr, the same search
// serves HeapOf at compile time and Find at run time.
template <size_t N>
constexpr size_t IndexOf(const int32_t (&ids)[N], int32_t id) {
    for (size_t i = 0; i < N; ++i) {
        if (ids[i] == id) return i;
    }
    return N;
}

template <size_t N>
constexpr bool Lists(const int32_t (&ids)[N], int32_t id) {
    return IndexOf(ids, id) < N;
}

// The allocator StartUp made for the heap id, of its own kind; an id it makes none for does
// not compile.
template <int32_t Id>
auto& HeapOf() {
    // The chain has to be if constexpr: the branches return different types, and only the chosen
    // one may take part in deducing the return type. HeapOf<9>() keeps just the second branch and
    // returns a GeneralHeapB&.
    if constexpr (Lists(kGeneralAIds, Id))
        return g_generalA[IndexOf(kGeneralAIds, Id)];
    else if constexpr (Lists(kGeneralBIds, Id))
        return g_generalB[IndexOf(kGeneralBIds, Id)];
    else if constexpr (Lists(kGeneralCIds, Id))
        return g_generalC[IndexOf(kGeneralCIds, Id)];
    else if constexpr (Lists(kLinearIds, Id))
        return g_linear[IndexOf(kLinearIds, Id)];
    else if constexpr (Lists(kBlockExIds, Id))
        return g_blockEx[IndexOf(kBlockExIds, Id)];
    else if constexpr (Lists(kBlockIds, Id))
        return g_block[IndexOf(kBlockIds, Id)];
    else {
        static_assert(Lists(kPagedIds, Id), "StartUp makes no allocator for this heap id");
        return g_paged[IndexOf(kPagedIds, Id)];
    }
}

// Returns the common base Heap*, so the different kinds can be handled alike by run-time id.
template <typename Kind, size_t N>
Heap* Find(Kind (&heaps)[N], const int32_t (&ids)[N], int32_t id) {
    const size_t index = IndexOf(ids, id);
    return index < N ? &heaps[index] : nullptr;
}

// The same by a run-time id; null for an id StartUp makes no allocator for.
Heap* DirectHeap(int32_t id) {
    // An id stands in one table at most, so the order of these lookups does not change the result.
    // Ids such as 59 and 67 are in none and give null.
    if (Heap* heap = Find(g_generalA, kGeneralAIds, id)) return heap;
    if (Heap* heap = Find(g_generalB, kGeneralBIds, id)) return heap;
    if (Heap* heap = Find(g_generalC, kGeneralCIds, id)) return heap;
    if (Heap* heap = Find(g_linear, kLinearIds, id)) return heap;
    if (Heap* heap = Find(g_blockEx, kBlockExIds, id)) return heap;
    if (Heap* heap = Find(g_block, kBlockIds, id)) return heap;
    return Find(g_paged, kPagedIds, id);
}

// The direct heaps in the order they are registered; 42 and 43 get their allocators later,
// and 59 is registered empty.
constexpr int32_t kRegistrationOrder[] = {7,  6,  5,   9,   8,  10,  11,  12,  13,  14, 16,
                                          18, 19, 20,  42,  43, 50,  52,  55,  65,  66, 64,
                                          60, 59, 107, 108, 89, 103, 104, 105, 106, 110};
// The heaps that get flag A at the end of start-up, in this order (14: its own allocator).
constexpr int32_t kFlagAOrder[] = {7, 6, 5, 9, 8, 10, 12, 11, 13, 14, 108, 16, 18, 19, 20};
// The heaps ShutdownHeaps closes, in this order (14: its own allocator).
constexpr int32_t kShutdownOrder[] = {7,  6,  5,  9,  8,  10, 12, 11,  14,  13, 16,  18,  19,  20,  42,
                                      50, 65, 66, 52, 64, 60, 43, 107, 108, 89, 103, 104, 105, 106, 110};

// SetUpArenas gives memory to the first arena only and installs the first three with the engine.
// All five can be reached through GetLinearArena.
LinearArena g_arenas[kLinearArenaCount] = {LinearArena("arena A"), LinearArena("arena B"),
                                           LinearArena("arena C"), LinearArena("arena D"),
                                           LinearArena("arena E")};

// Indexed by heap id and filled by the last step of StartUp.
HeapRecord g_heapRecords[kHeapIdCount];
// Set at the beginning of StartUp, not at its end, so it is also true after a start-up that
// stopped halfway.
bool g_started = false;

// The registry takes the id by address; this wrapper lets callers pass a plain number.
void RegisterHeap(int32_t id, Allocator* allocator) {
    HeapRegistry::Register(&id, allocator);
}

Allocator* RegisteredHeap(int32_t id) {
    return HeapRegistry::Get(&id);
}

void FillRegionRecord(RegionRecord* record, int32_t region) {
    uint64_t info = 0;
    record->size = GetMemoryRegionSize(region);
    record->info = *GetMemoryRegionInfo(&info, region);
    record->base = AllocateMemoryRegion(region);
}

// The size is widened before the shift. In 32 bits a range of 4096 MB would shift out to 0 instead
// of 0x100000000 bytes.
size_t RangeBytes(FixedRange* range) {
    return size_t{range->SizeMb()} << 20;
}

template <typename HeapKind>
void InitOverRange(HeapKind* heap, FixedRangeId id) {
    FixedRange* range = GetFixedRange(id);
    heap->Init(range->Base(), RangeBytes(range));
}

// n is used twice, to choose the page source and as the heap's last argument, so each paged heap
// here passes its own n, from 1 to 4.
void InitPagedHeap(PagedHeap* heap, const char* name, int32_t n, int32_t a, int32_t b) {
    // The frame job's diagnostics word: no frame has run yet, so it is 0.
    const int32_t diagnostics = 0;
    heap->Init(GetMainPageManager(), GetSecondPageManager(), 0, CreatePageSource(n, 1, diagnostics), name, a,
               b, n);
}

// One region supplies both buffers: 0x200000 bytes give two halves of 0x100000, the second
// starting right where the first ends.
void InitDoubleBufferedFromRegion(LinearHeap* heap, int32_t region) {
    char* base = static_cast<char*>(AllocateMemoryRegion(region));
    const size_t half = GetMemoryRegionSize(region) / 2;
    heap->InitDoubleBuffered(base, base + half, half, 3);
}

// The region number only tells the size here. The memory itself comes from heap 5, which must have
// been initialised before.
void InitBlockHeapInStartUpHeap(BlockHeap* heap, int32_t region, size_t alignment) {
    const int32_t heap5 = 5;
    const size_t size = GetMemoryRegionSize(region);
    heap->Init(AllocateFromHeap(size, &heap5, alignment), size);
}

// Gives memory to the table's heaps. Each allocator gets its name before the checks, so a heap
// that is skipped below is still named, and it stays registered because RegisterTableHeaps ran
// earlier.
void InitTableHeaps(bool m0) {
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        TableHeap& entry = table[i];
        Heap* allocator = TableHeapAllocator(&entry);
        if (!allocator) continue;
        allocator->SetName(entry.name);
        uint32_t kind = 0;
        GetMemoryRegionKind(&kind, entry.region);
        // Regions of kind 11 are used in development mode only and those of kind 14 only in engine
        // mode 1; in other modes their heaps get no memory.
        if (kind == 11 && !m0) continue;
        if (kind == 14 && !IsEngineModeOn(1)) continue;
        const size_t size = GetMemoryRegionSize(entry.region);
        if (size == 0) continue;
        void* base = AllocateMemoryRegion(entry.region, entry.declaredAt);
        if (entry.kind == kTableHeapLinear) {
            entry.linear.Init(base, size);
        } else {
            entry.block.InitOverBlock(base, size);
        }
    }
}

// Visits heaps by id, not by allocator. In development mode ids 11 and 14 share one allocator, so
// an action reaches it twice.
template <typename Action>
void ForEachRegisteredHeap(Action action) {
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (Allocator* heap = RegisteredHeap(id)) action(heap);
    }
}

// Without a frame state the answer is false, the same as for a step that is not zero.
bool FrameStepIsZero() {
    const FrameState* clock = GetFrameState();
    return clock && clock->frameStepSeconds == 0.0f;
}

void PrintRange(const char* label, FixedRangeId id) {
    FixedRange* range = GetFixedRange(id);
    const uint32_t sizeMb = range->SizeMb();
    auto base = reinterpret_cast<uintptr_t>(range->Base());
    // The printed end is the last byte inside the range: 16 MB from 0x10000000 end at 0x10ffffff.
    const uintptr_t last = base + (uintptr_t{sizeMb} << 20) - 1;
    ConsolePrintf("  range %-8s %6u MB  %#014zx - %#014zx", label, sizeMb, static_cast<size_t>(base),
                  static_cast<size_t>(last));
}

void RegisterDirectHeaps(bool developmentMode) {
    for (int32_t id : kRegistrationOrder) {
        Allocator* allocator = DirectHeap(id);
        // 42 and 43 have allocator objects but no memory yet, so their ids are registered empty.
        // CreateReleasableHeap fills in 42 during start-up, RebuildHeap43 fills in 43.
        if (id == 42 || id == 43) allocator = nullptr;
        // In development mode id 14 is an alias of heap 11. Heap 14's own allocator gets memory
        // only in the other branch of CreateHeapsFromRegions.
        if (id == 14 && developmentMode) allocator = &HeapOf<11>();
        RegisterHeap(id, allocator);
    }
}

// The general and block heaps are the ones a developer may watch through a tracker.
void GiveTrackers() {
    for (Heap& heap : g_generalA) heap.SetTracked(true);
    for (Heap& heap : g_generalB) heap.SetTracked(true);
    for (Heap& heap : g_generalC) heap.SetTracked(true);
    for (Heap& heap : g_block) heap.SetTracked(true);
}

// Frame memory: the frame snapshot's copies stay until the render side has finished their frame.
void RegisterFrameMemoryHeaps() {
    for (int32_t id : {kSnapshotHeapId, kSnapshotSettingsHeapId}) RegisterHeap(id, GetRenderFrameHeap(id));
}

// A table entry without an allocator is passed over, which leaves its id as it was in the
// registry.
void RegisterTableHeaps() {
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        if (Heap* allocator = TableHeapAllocator(&table[i])) RegisterHeap(table[i].heapId, allocator);
    }
}

void RecordRegion125(EngineMemoryRecords* records) {
    FillRegionRecord(&records->region125, 125);
    records->region125Base = records->region125.base;
}

void ReadStartUpMemorySwitch(int argc, char** argv) {
    if (CommandLine(argc, argv).HasSwitch(kStartupMemorySwitch)) GetEngineStartupFlags()->startupSwitch = 1;
}

// Needs heap 6 to have memory. The block is aligned to 0x200000 bytes, and the one arena made over
// it serves two engine slots, 5 and 1.
void SetUpArenas(EngineMemoryRecords* records) {
    const size_t arenaSize = GetMemoryRegionSize(187);
    void* arenaBlock = HeapOf<6>().Allocate(arenaSize, 0x200000);
    g_arenas[0].Init(arenaBlock, arenaSize, 0x100000, 0, true);
    InstallEngineAllocator(5, &g_arenas[0]);
    records->arenaBlock = arenaBlock;
    InstallEngineAllocator(1, &g_arenas[0]);
    InstallEngineAllocator(4, &g_arenas[1]);
    InstallEngineAllocator(3, &g_arenas[2]);
}

// Records region 126 and makes heap 42 over region 148; false when the region cannot be had.
bool CreateReleasableHeap(EngineMemoryRecords* records) {
    FillRegionRecord(&records->region126, 126);
    void* base148 = AllocateMemoryRegion(148);
    // On failure heap 42 stays registered as empty and the caller ends start-up. Region 126 has
    // been recorded by then.
    if (!Check(base148 != nullptr, "base148 != nullptr", "memory region 148 could not be reserved"))
        return false;
    HeapOf<42>().Init(base148, GetMemoryRegionSize(148));
    // 42 is not in kFlagAOrder, so its flag is set here, and again in RebuildHeap42 after each
    // rebuild.
    HeapOf<42>().SetFlagA(true);
    RegisterHeap(42, &HeapOf<42>());
    return true;
}

void CreateLightingHeap() {
    HeapOf<16>().Init(AllocateMemoryRegion(34), GetMemoryRegionSize(34));
}

void InitFirstPagedHeaps() {
    InitPagedHeap(&HeapOf<18>(), "paged 18", 1, 1, 2);
    InitPagedHeap(&HeapOf<19>(), "paged 19", 2, 2, 3);
    InitPagedHeap(&HeapOf<20>(), "paged 20", 3, 2, 11);
}

void InitFrameHeaps() {
    InitDoubleBufferedFromRegion(&HeapOf<103>(), 40);
    InitDoubleBufferedFromRegion(&HeapOf<104>(), 41);
    // Region numbers and heap ids are separate series: region 42 backs heap 105, while heap 42
    // lies over region 148.
    InitDoubleBufferedFromRegion(&HeapOf<105>(), 42);
    InitDoubleBufferedFromRegion(&HeapOf<110>(), 129);
    HeapOf<110>().SetFlagB(false);
    HeapOf<106>().InitSingle(AllocateMemoryRegion(43), GetMemoryRegionSize(43), 1);
    HeapOf<106>().SetFlagB(false);
}

void RecordEngineHeapStatistic(EngineMemoryRecords* records) {
    // Nothing in this code makes a direct heap 48, so the id may be empty; the statistic then
    // keeps its former value.
    if (Allocator* heap48 = RegisteredHeap(48)) records->heap48Statistic = heap48->GetStatistic();
}

void CreateHeapsInStartUpHeap() {
    InitBlockHeapInStartUpHeap(&HeapOf<60>(), 84, 16);
    HeapOf<60>().SetFlagB(false);
    InitBlockHeapInStartUpHeap(&HeapOf<107>(), 216, 128);
    InitBlockHeapInStartUpHeap(&HeapOf<108>(), 217, 128);
}

void InitFrameRecordHeap() {
    InitPagedHeap(&HeapOf<89>(), "paged 89", 4, 1, 4);
}

// Runs after the steps that create heaps, because it reaches only what is registered at that
// moment. Heap 43 is still empty then and is passed over.
void ConfigureEveryHeap(bool fixedStep) {
    ForEachRegisteredHeap([fixedStep](Allocator* heap) { heap->Configure(fixedStep, 0, -1); });
}

void SetFlagAOnDirectHeaps() {
    // The result of DirectHeap is used unchecked, so an id added to kFlagAOrder must also stand in
    // one of the id tables. 14 means its own allocator here, whatever the registry holds for that
    // id.
    for (int32_t id : kFlagAOrder) DirectHeap(id)->SetFlagA(true);
}

void FinishStartUp() {
    InstallEngineAllocator(2, &HeapOf<11>());
    PrintHeapUsage();
    for (int32_t id = 0; id < kHeapIdCount; ++id) InitHeapRecord(&g_heapRecords[id], &id);
    // Objects the engine lets go of leave the engine's handle and object sets through these.
    RegisterObjectReleaseCallbacks();
}

}  // namespace

void StartUp(int argc, char** argv) {
    // A second call changes nothing and leaves one log line; the arguments of the first call stay
    // in force.
    if (g_started) {
        LogToChannel(1, "heaps already started; start-up ignored");
        return;
    }
    g_started = true;
    const bool developmentMode = IsEngineModeOn(0);
    EngineMemoryRecords* records = GetEngineMemoryRecords();
    RegisterDirectHeaps(developmentMode);
    GiveTrackers();
    RegisterTableHeaps();
    RegisterFrameMemoryHeaps();
    CreateHeapsFromRegions();
    RecordRegion125(records);
    ReadStartUpMemorySwitch(argc, argv);
    SetUpArenas(records);
    // Start-up ends here without the later heaps, yet g_started remains true. Another StartUp is
    // ignored until TearDownHeaps has run.
    if (!CreateReleasableHeap(records)) return;
    CreateLightingHeap();
    InitFirstPagedHeaps();
    InitFrameHeaps();
    InitTableHeaps(developmentMode);
    RecordEngineHeapStatistic(records);
    CreateHeapsInStartUpHeap();
    InitFrameRecordHeap();
    CreateHeaps50And52();
    CreateOptionalRegionHeaps();
    CreateHeap64();
    CheckAllHeaps();
    ConfigureEveryHeap(FrameStepIsZero());
    SetFlagAOnDirectHeaps();
    FinishStartUp();
}

// Comes before the other creation steps because later ones allocate from heaps 5 and 6.
void CreateHeapsFromRegions() {
    InitOverRange(&HeapOf<6>(), kRangeHeap6);
    InitOverRange(&HeapOf<9>(), kRangeHeap9);
    InitOverRange(&HeapOf<5>(), kRangeHeap5);
    InitOverRange(&HeapOf<8>(), kRangeHeap8);
    InitOverRange(&HeapOf<10>(), kRangeHeap10);
    if (IsEngineModeOn(0)) {
        InitOverRange(&HeapOf<12>(), kRangeHeap12);
        // Ranges 11 and 13 may be 0 MB; their heaps then stay without memory. The five ranges
        // above are used without such a test.
        if (GetFixedRange(kRangeHeap11)->SizeMb() != 0) InitOverRange(&HeapOf<11>(), kRangeHeap11);
        if (GetFixedRange(kRangeHeap13)->SizeMb() != 0) InitOverRange(&HeapOf<13>(), kRangeHeap13);
    } else if (IsEngineModeOn(1)) {
        // Outside development mode heap 14 takes the range that heap 11 would have used. The
        // branches exclude each other, so the two never lie over the same memory.
        InitOverRange(&HeapOf<14>(), kRangeHeap11);
    }
}

void CreateHeaps50And52() {
    const size_t size108 = GetMemoryRegionSize(108);
    void* block108 = AllocateRegionBlock(size108, 108);
    GetEngineMemoryRecords()->region108Block = block108;
    HeapOf<50>().InitOverBlock(block108, size108);
    HeapOf<50>().SetFlagB(false);
    const size_t size229 = GetMemoryRegionSize(229);
    // Heap 52 gets memory only in development mode and only if region 229 has a size; otherwise
    // its allocator stays registered without any.
    if (IsEngineModeOn(0) && size229 != 0)
        HeapOf<52>().InitOverBlock(AllocateRegionBlock(size229, 229), size229);
    HeapOf<55>().SetFlagB(false);
}

void CreateOptionalRegionHeaps() {
    // A region of size 0 means the heap is not wanted: it gets neither memory nor flags. The same
    // holds for region 164 and heap 65 below.
    if (const size_t size = GetMemoryRegionSize(163)) {
        HeapOf<66>().Init(AllocateRegionBlock(size, 163), size);
        HeapOf<66>().SetFlagA(true);
        HeapOf<66>().SetFlagB(true);
    }
    if (const size_t size = GetMemoryRegionSize(164)) {
        HeapOf<65>().Init(AllocateRegionBlock(size, 164), size);
        HeapOf<65>().SetFlagA(true);
        HeapOf<65>().SetFlagB(false);
    }
}

void CreateHeap64() {
    const size_t size = GetMemoryRegionSize(210);
    HeapOf<64>().Init(AllocateRegionBlock(size, 210), size);
    HeapOf<64>().SetFlagA(true);
    HeapOf<64>().SetFlagB(false);
}

// Heap 60 is not in kFlagAOrder and start-up sets only its flag B, so in this code the call here
// is what turns flag A on.
void SetHeap60FlagA() {
    HeapOf<60>().SetFlagA(true);
}

void MemoryFrameHook() {}

// The scale is applied twice, once for each step from bytes to KB to MB.
double ReportMegabytes(uint64_t bytes) {
    return static_cast<double>(bytes) * kReportScale * kReportScale;
}

void PrintHeapUsage() {
    const MemoryStats stats = GetMemoryStats();
    ConsolePrintf("Memory at start-up");
    ConsolePrintf("  reserved          %10.2f MB", ReportMegabytes(stats.counters[0]));
    ConsolePrintf("  region 6          %10.2f MB", ReportMegabytes(GetMemoryRegionSize(6)));
    ConsolePrintf("  resident          %10.2f MB", ReportMegabytes(stats.counters[1]));
    // The listing holds 50 categories at most, the limit passed with the array.
    MemoryCategory categories[50];
    const int32_t count = ListMemoryCategories(categories, 50);
    for (int32_t i = 0; i < count; ++i)
        ConsolePrintf("  %10.2f MB  %s", ReportMegabytes(categories[i].size), categories[i].name);
    PrintRange("heap 6", kRangeHeap6);
    PrintRange("heap 5", kRangeHeap5);
    PrintRange("heap 9", kRangeHeap9);
    PrintRange("heap 8", kRangeHeap8);
    PrintRange("heap 12", kRangeHeap12);
    PrintRange("heap 11", kRangeHeap11);
    PrintRange("heap 13", kRangeHeap13);
    ConsolePrintf("  page units taken  %10.2f MB", ReportMegabytes(stats.counters[2]));
    ConsolePrintf("  region blocks     %10.2f MB", ReportMegabytes(stats.counters[3]));
    ConsolePrintf("End of memory report");
}

// Does nothing unless the setting is on. Ids with no allocator are passed over.
void CheckAllHeaps() {
    if (!GetMemorySettings()->settings[kHeapCheckSetting]) return;
    ForEachRegisteredHeap([](Allocator* heap) { heap->Check(); });
}

void ShutdownHeaps() {
    // Goes through DirectHeap and not the registry, so 42 and 43 are closed even while their ids
    // are empty, and 14's own allocator is closed in development mode too. An id without a direct
    // allocator, such as 59, must not be listed, as the result is not checked.
    for (int32_t id : kShutdownOrder) DirectHeap(id)->Shutdown(0);
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        if (Heap* allocator = TableHeapAllocator(&table[i])) allocator->Shutdown(0);
    }
}

void TearDownHeaps() {
    // Nothing was started: closing heaps now would only leave them shut for a later start-up.
    if (!g_started) return;
    ShutdownHeaps();
    // Destroy finds the heaps through the registry, so it has to run before the loop below empties
    // it.
    ForEachRegisteredHeap([](Allocator* heap) { heap->Destroy(); });
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        // Id 67 keeps its entry in the registry over a teardown; the other ids become empty.
        if (id != 67) RegisterHeap(id, nullptr);
    }
    g_started = false;
}

bool HeapsStarted() {
    return g_started;
}

// The id is emptied first, so a lookup during or after Release finds no heap instead of one whose
// memory is going away.
void ReleaseHeap42() {
    RegisterHeap(42, nullptr);
    HeapOf<42>().Release();
}

void ReleaseHeap43() {
    RegisterHeap(43, nullptr);
    HeapOf<43>().Release();
}

// The reverse of ReleaseHeap42: the heap is registered last, once it has memory and its flag. The
// block is the caller's and has to stay valid as long as the heap is used.
void RebuildHeap42(void* block, size_t size) {
    HeapOf<42>().Init(block, size);
    HeapOf<42>().SetFlagA(true);
    RegisterHeap(42, &HeapOf<42>());
}

void RebuildHeap43(void* block, size_t size) {
    HeapOf<43>().Init(block, size);
    HeapOf<43>().SetFlagA(true);
    RegisterHeap(43, &HeapOf<43>());
}

// Asks only the registered heap with the lowest id and returns its answer, even a null one; the
// search does not go on to the next heap.
void* QueryFirstHeap(uintptr_t value) {
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (Allocator* heap = RegisteredHeap(id)) return heap->Query(value);
    }
    return nullptr;
}

// False covers two cases, no heap registered and a null answer from the first one.
bool QueryFirstHeapBool(uintptr_t value) {
    return QueryFirstHeap(value) != nullptr;
}

uint64_t BucketHeapCapacity(const BlockHeap* heap) {
    return heap->Capacity();
}

uint64_t BucketHeapStat1(const BlockHeap* heap) {
    return heap->HighWater();
}

// Free is what neither the buckets nor the further usage take: with a capacity of 1000, further
// usage of 100 and buckets holding 200 and 50, 650 are left. The numbers are unsigned, so the sum
// must not exceed the capacity.
uint64_t BucketHeapFreeBytes(const BlockHeap* heap) {
    uint64_t used = heap->FurtherUsage();
    for (int32_t bucket = 0; bucket < BlockHeap::kBucketCount; ++bucket) used += heap->BucketUsage(bucket);
    return heap->Capacity() - used;
}

// Returns the allocator built for 14 itself, also in development mode, when a registry lookup of
// 14 gives heap 11's.
BlockHeapEx* Heap14OwnAllocator() {
    return &HeapOf<14>();
}
BlockHeap* Heap42Allocator() {
    return &HeapOf<42>();
}
BlockHeap* Heap43Allocator() {
    return &HeapOf<43>();
}

// Null for a negative index or one from kLinearArenaCount upwards, so callers can probe without
// knowing the count.
LinearArena* GetLinearArena(int32_t index) {
    return index >= 0 && index < kLinearArenaCount ? &g_arenas[index] : nullptr;
}

const HeapRecord* GetHeapRecords() {
    return g_heapRecords;
}
