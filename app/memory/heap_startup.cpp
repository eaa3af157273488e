#include "app/memory/heap_startup.h"

#include <source_location>

#include "app/frame/frame_record.h"
#include "app/memory/memory_settings.h"
#include "engine/core/assert.h"
#include "engine/core/command_line.h"
#include "engine/core/engine_main.h"
#include "engine/core/log.h"
#include "options/frame_state.h"
#include "tables/heap_table.h"

namespace {

GeneralHeapA g_heap5("general 5");
GeneralHeapB g_heap6("general 6");
GeneralHeapC g_heap7("general 7");
LinearHeap g_heap8("linear 8");
GeneralHeapB g_heap9("general 9");
LinearHeap g_heap10("linear 10");
BlockHeapEx g_heap11("block 11");
GeneralHeapB g_heap12("general 12");
BlockHeap g_heap13("block 13");
BlockHeapEx g_heap14Own("block 14");
BlockHeap g_heap16("block 16");
PagedHeap g_heap18("paged 18");
PagedHeap g_heap19("paged 19");
PagedHeap g_heap20("paged 20");
BlockHeap g_heap42("block 42");
BlockHeap g_heap43("block 43");
BlockHeap g_heap50("block 50");
BlockHeap g_heap52("block 52");
LinearHeap g_heap55("linear 55");
BlockHeap g_heap60("block 60");
BlockHeap g_heap64("block 64");
BlockHeap g_heap65("block 65");
BlockHeap g_heap66("block 66");
PagedHeap g_heap89("paged 89");
LinearHeap g_heap103("frame 103");
LinearHeap g_heap104("frame 104");
LinearHeap g_heap105("frame 105");
LinearHeap g_heap106("frame 106");
BlockHeap g_heap107("block 107");
BlockHeap g_heap108("block 108");
LinearHeap g_heap110("frame 110");
LinearArena g_arenas[kLinearArenaCount] = {LinearArena("arena A"), LinearArena("arena B"),
                                           LinearArena("arena C"), LinearArena("arena D"),
                                           LinearArena("arena E")};

HeapRecord g_heapRecords[kHeapIdCount];
bool g_started = false;

// Byte counts are reported in MB: bytes times the scale, twice.
constexpr double kReportScale = 1.0 / 1024.0;

void RegisterHeap(int32_t id, Allocator* allocator) {
    HeapRegistry::Register(&id, allocator);
}

Allocator* RegisteredHeap(int32_t id) {
    return HeapRegistry::Get(&id);
}

double Mb(uint64_t bytes) {
    return static_cast<double>(bytes) * kReportScale * kReportScale;
}

void FillRegionRecord(RegionRecord* record, int32_t region) {
    uint64_t info = 0;
    record->size = GetMemoryRegionSize(region);
    record->info = *GetMemoryRegionInfo(&info, region);
    record->base = AllocateMemoryRegion(region);
}

size_t RangeBytes(FixedRange* range) {
    return size_t{range->SizeMb()} << 20;
}

template <typename HeapKind>
void InitOverRange(HeapKind* heap, FixedRangeId id) {
    FixedRange* range = GetFixedRange(id);
    heap->Init(range->Base(), RangeBytes(range));
}

void InitPagedHeap(PagedHeap* heap, const char* name, int32_t n, int32_t a, int32_t b) {
    // The frame job's diagnostics word: no frame has run yet, so it is 0.
    const int32_t diagnostics = 0;
    heap->Init(GetMainPageManager(), GetSecondPageManager(), 0, CreatePageSource(n, 1, diagnostics), name, a,
               b, n);
}

void InitDoubleBufferedFromRegion(LinearHeap* heap, int32_t region) {
    char* base = static_cast<char*>(AllocateMemoryRegion(region));
    const size_t half = GetMemoryRegionSize(region) / 2;
    heap->InitDoubleBuffered(base, base + half, half, 3);
}

void InitBlockHeapFromHeap5(BlockHeap* heap, int32_t region, size_t alignment) {
    const int32_t heap5 = 5;
    const size_t size = GetMemoryRegionSize(region);
    heap->Init(AllocateFromHeap(size, &heap5, alignment), size);
}

void InitTableHeaps(bool m0) {
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        TableHeap& entry = table[i];
        Heap* allocator = TableHeapAllocator(&entry);
        if (!allocator) continue;
        allocator->SetName(entry.name);
        uint32_t kind = 0;
        GetMemoryRegionKind(&kind, entry.region);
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

template <typename Action>
void ForEachRegisteredHeap(Action action) {
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (Allocator* heap = RegisteredHeap(id)) action(heap);
    }
}

bool FrameStepIsZero() {
    const FrameState* clock = GetFrameState();
    return clock && clock->frameStepSeconds == 0.0f;
}

void PrintRange(const char* label, FixedRangeId id) {
    FixedRange* range = GetFixedRange(id);
    const uint32_t sizeMb = range->SizeMb();
    auto base = reinterpret_cast<uintptr_t>(range->Base());
    const uintptr_t last = base + (uintptr_t{sizeMb} << 20) - 1;
    ConsolePrintf("  range %-8s %6u MB  %#014zx - %#014zx", label, sizeMb, static_cast<size_t>(base),
                  static_cast<size_t>(last));
}

}  // namespace

void StartUp(int argc, char** argv) {
    if (g_started) {
        LogToChannel(1, "heaps already started; start-up ignored");
        return;
    }
    g_started = true;
    // 1.
    const bool m0 = IsEngineModeOn(0);

    // 2. Direct heaps.
    RegisterHeap(7, &g_heap7);
    RegisterHeap(6, &g_heap6);
    RegisterHeap(5, &g_heap5);
    RegisterHeap(9, &g_heap9);
    RegisterHeap(8, &g_heap8);
    RegisterHeap(10, &g_heap10);
    RegisterHeap(11, &g_heap11);
    RegisterHeap(12, &g_heap12);
    RegisterHeap(13, &g_heap13);
    RegisterHeap(14, m0 ? static_cast<Allocator*>(&g_heap11) : &g_heap14Own);
    RegisterHeap(16, &g_heap16);
    RegisterHeap(18, &g_heap18);
    RegisterHeap(19, &g_heap19);
    RegisterHeap(20, &g_heap20);
    RegisterHeap(42, nullptr);
    RegisterHeap(43, nullptr);
    RegisterHeap(50, &g_heap50);
    RegisterHeap(52, &g_heap52);
    RegisterHeap(55, &g_heap55);
    RegisterHeap(65, &g_heap65);
    RegisterHeap(66, &g_heap66);
    RegisterHeap(64, &g_heap64);
    RegisterHeap(60, &g_heap60);
    RegisterHeap(59, nullptr);
    RegisterHeap(107, &g_heap107);
    RegisterHeap(108, &g_heap108);
    RegisterHeap(89, &g_heap89);
    RegisterHeap(103, &g_heap103);
    RegisterHeap(104, &g_heap104);
    RegisterHeap(105, &g_heap105);
    RegisterHeap(106, &g_heap106);
    RegisterHeap(110, &g_heap110);

    // 3. Table heaps.
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        if (Heap* allocator = TableHeapAllocator(&table[i])) RegisterHeap(table[i].heapId, allocator);
    }

    // 4.
    CreateHeapsFromRegions();

    // 5.
    EngineMemoryRecords* records = GetEngineMemoryRecords();
    FillRegionRecord(&records->region125, 125);
    records->region125Base = records->region125.base;

    // 6.
    if (CommandLine(argc, argv).HasSwitch(kStartupMemorySwitch)) GetEngineStartupFlags()->startupSwitch = 1;

    // 7.
    const size_t arenaSize = GetMemoryRegionSize(187);
    void* arenaBlock = g_heap6.Allocate(arenaSize, 0x200000);
    g_arenas[0].Init(arenaBlock, arenaSize, 0x100000, 0, true);
    InstallEngineAllocator(5, &g_arenas[0]);
    records->arenaBlock = arenaBlock;
    InstallEngineAllocator(1, &g_arenas[0]);
    InstallEngineAllocator(4, &g_arenas[1]);
    InstallEngineAllocator(3, &g_arenas[2]);

    // 8.
    FillRegionRecord(&records->region126, 126);
    void* base148 = AllocateMemoryRegion(148);
    if (!Check(base148 != nullptr, "base148 != nullptr", "memory region 148 could not be reserved")) return;
    g_heap42.Init(base148, GetMemoryRegionSize(148));
    g_heap42.SetFlagA(true);
    RegisterHeap(42, &g_heap42);

    // 9.
    g_heap16.Init(AllocateMemoryRegion(34), GetMemoryRegionSize(34));

    // 10.
    InitPagedHeap(&g_heap18, "paged 18", 1, 1, 2);
    InitPagedHeap(&g_heap19, "paged 19", 2, 2, 3);
    InitPagedHeap(&g_heap20, "paged 20", 3, 2, 11);

    // 11.
    InitDoubleBufferedFromRegion(&g_heap103, 40);
    InitDoubleBufferedFromRegion(&g_heap104, 41);
    InitDoubleBufferedFromRegion(&g_heap105, 42);
    InitDoubleBufferedFromRegion(&g_heap110, 129);
    g_heap110.SetFlagB(false);

    // 12.
    g_heap106.InitSingle(AllocateMemoryRegion(43), GetMemoryRegionSize(43), 1);
    g_heap106.SetFlagB(false);

    // 13.
    InitTableHeaps(m0);

    // 14.
    if (Allocator* heap48 = RegisteredHeap(48)) records->heap48Statistic = heap48->GetStatistic();

    // 15.
    InitBlockHeapFromHeap5(&g_heap60, 84, 16);
    g_heap60.SetFlagB(false);
    InitBlockHeapFromHeap5(&g_heap107, 216, 128);
    InitBlockHeapFromHeap5(&g_heap108, 217, 128);

    // 16.
    InitPagedHeap(&g_heap89, "paged 89", 4, 1, 4);

    // 17 to 20.
    CreateHeaps50And52();
    CreateOptionalRegionHeaps();
    CreateHeap64();

    // 21.
    if (GetMemorySettings()->settings[kHeapCheckSetting])
        ForEachRegisteredHeap([](Allocator* heap) { heap->Check(); });

    // 22.
    const bool fixedStep = FrameStepIsZero();
    ForEachRegisteredHeap([fixedStep](Allocator* heap) { heap->Configure(fixedStep, 0, -1); });

    // 23.
    for (Heap* heap :
         {static_cast<Heap*>(&g_heap7), static_cast<Heap*>(&g_heap6), static_cast<Heap*>(&g_heap5),
          static_cast<Heap*>(&g_heap9), static_cast<Heap*>(&g_heap8), static_cast<Heap*>(&g_heap10),
          static_cast<Heap*>(&g_heap12), static_cast<Heap*>(&g_heap11), static_cast<Heap*>(&g_heap13),
          static_cast<Heap*>(&g_heap14Own), static_cast<Heap*>(&g_heap108), static_cast<Heap*>(&g_heap16),
          static_cast<Heap*>(&g_heap18), static_cast<Heap*>(&g_heap19), static_cast<Heap*>(&g_heap20)}) {
        heap->SetFlagA(true);
    }

    // 24 to 26.
    InstallEngineAllocator(2, &g_heap11);
    PrintHeapUsage();
    for (int32_t id = 0; id < kHeapIdCount; ++id) InitHeapRecord(&g_heapRecords[id], &id);
    // Objects the engine lets go of leave the engine's handle and object sets through these.
    RegisterObjectReleaseCallbacks();
}

void CreateHeapsFromRegions() {
    InitOverRange(&g_heap6, kRangeHeap6);
    InitOverRange(&g_heap9, kRangeHeap9);
    InitOverRange(&g_heap5, kRangeHeap5);
    InitOverRange(&g_heap8, kRangeHeap8);
    InitOverRange(&g_heap10, kRangeHeap10);
    if (IsEngineModeOn(0)) {
        InitOverRange(&g_heap12, kRangeHeap12);
        if (GetFixedRange(kRangeHeap11)->SizeMb() != 0) InitOverRange(&g_heap11, kRangeHeap11);
        if (GetFixedRange(kRangeHeap13)->SizeMb() != 0) InitOverRange(&g_heap13, kRangeHeap13);
    } else if (IsEngineModeOn(1)) {
        InitOverRange(&g_heap14Own, kRangeHeap11);
    }
}

void CreateHeaps50And52() {
    const size_t size108 = GetMemoryRegionSize(108);
    void* block108 = AllocateRegionBlock(size108, 108);
    GetEngineMemoryRecords()->region108Block = block108;
    g_heap50.InitOverBlock(block108, size108);
    g_heap50.SetFlagB(false);
    const size_t size229 = GetMemoryRegionSize(229);
    if (IsEngineModeOn(0) && size229 != 0) g_heap52.InitOverBlock(AllocateRegionBlock(size229, 229), size229);
    g_heap55.SetFlagB(false);
}

void CreateOptionalRegionHeaps() {
    if (const size_t size = GetMemoryRegionSize(163)) {
        g_heap66.Init(AllocateRegionBlock(size, 163), size);
        g_heap66.SetFlagA(true);
        g_heap66.SetFlagB(true);
    }
    if (const size_t size = GetMemoryRegionSize(164)) {
        g_heap65.Init(AllocateRegionBlock(size, 164), size);
        g_heap65.SetFlagA(true);
        g_heap65.SetFlagB(false);
    }
}

void CreateHeap64() {
    const size_t size = GetMemoryRegionSize(210);
    g_heap64.Init(AllocateRegionBlock(size, 210), size);
    g_heap64.SetFlagA(true);
    g_heap64.SetFlagB(false);
}

void SetHeap60FlagA() {
    g_heap60.SetFlagA(true);
}

void MemoryFrameHook() {}

void PrintHeapUsage() {
    const MemoryStats stats = GetMemoryStats();
    ConsolePrintf("Memory at start-up");
    ConsolePrintf("  reserved          %10.2f MB", Mb(stats.counters[0]));
    ConsolePrintf("  region 6          %10.2f MB", Mb(GetMemoryRegionSize(6)));
    ConsolePrintf("  resident          %10.2f MB", Mb(stats.counters[1]));
    MemoryCategory categories[50];
    const int32_t count = ListMemoryCategories(categories, 50);
    for (int32_t i = 0; i < count; ++i)
        ConsolePrintf("  %10.2f MB  %s", Mb(categories[i].size), categories[i].name);
    PrintRange("heap 6", kRangeHeap6);
    PrintRange("heap 5", kRangeHeap5);
    PrintRange("heap 9", kRangeHeap9);
    PrintRange("heap 8", kRangeHeap8);
    PrintRange("heap 12", kRangeHeap12);
    PrintRange("heap 11", kRangeHeap11);
    PrintRange("heap 13", kRangeHeap13);
    ConsolePrintf("  page units taken  %10.2f MB", Mb(stats.counters[2]));
    ConsolePrintf("  region blocks     %10.2f MB", Mb(stats.counters[3]));
    ConsolePrintf("End of memory report");
}

void CheckAllHeaps() {
    if (!GetMemorySettings()->settings[kHeapCheckSetting]) return;
    ForEachRegisteredHeap([](Allocator* heap) { heap->Check(); });
}

void ShutdownHeaps() {
    for (Heap* heap :
         {static_cast<Heap*>(&g_heap7),   static_cast<Heap*>(&g_heap6),   static_cast<Heap*>(&g_heap5),
          static_cast<Heap*>(&g_heap9),   static_cast<Heap*>(&g_heap8),   static_cast<Heap*>(&g_heap10),
          static_cast<Heap*>(&g_heap12),  static_cast<Heap*>(&g_heap11),  static_cast<Heap*>(&g_heap14Own),
          static_cast<Heap*>(&g_heap13),  static_cast<Heap*>(&g_heap16),  static_cast<Heap*>(&g_heap18),
          static_cast<Heap*>(&g_heap19),  static_cast<Heap*>(&g_heap20),  static_cast<Heap*>(&g_heap42),
          static_cast<Heap*>(&g_heap50),  static_cast<Heap*>(&g_heap65),  static_cast<Heap*>(&g_heap66),
          static_cast<Heap*>(&g_heap52),  static_cast<Heap*>(&g_heap64),  static_cast<Heap*>(&g_heap60),
          static_cast<Heap*>(&g_heap43),  static_cast<Heap*>(&g_heap107), static_cast<Heap*>(&g_heap108),
          static_cast<Heap*>(&g_heap89),  static_cast<Heap*>(&g_heap103), static_cast<Heap*>(&g_heap104),
          static_cast<Heap*>(&g_heap105), static_cast<Heap*>(&g_heap106), static_cast<Heap*>(&g_heap110)}) {
        heap->Shutdown(0);
    }
    TableHeap* table = GetHeapTable();
    for (int32_t i = 0; i < kTableHeapCount; ++i) {
        if (Heap* allocator = TableHeapAllocator(&table[i])) allocator->Shutdown(0);
    }
}

void TearDownHeaps() {
    // Nothing was started: closing heaps now would only leave them shut for a later start-up.
    if (!g_started) return;
    ShutdownHeaps();
    ForEachRegisteredHeap([](Allocator* heap) { heap->Destroy(); });
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (id != 67) RegisterHeap(id, nullptr);
    }
    g_started = false;
}

bool HeapsStarted() {
    return g_started;
}

void ReleaseHeap42() {
    RegisterHeap(42, nullptr);
    g_heap42.Release();
}

void ReleaseHeap43() {
    RegisterHeap(43, nullptr);
    g_heap43.Release();
}

void RebuildHeap42(void* block, size_t size) {
    g_heap42.Init(block, size);
    g_heap42.SetFlagA(true);
    RegisterHeap(42, &g_heap42);
}

void RebuildHeap43(void* block, size_t size) {
    g_heap43.Init(block, size);
    g_heap43.SetFlagA(true);
    RegisterHeap(43, &g_heap43);
}

void* QueryFirstHeap(uintptr_t value) {
    for (int32_t id = 0; id < kHeapIdCount; ++id) {
        if (Allocator* heap = RegisteredHeap(id)) return heap->Query(value);
    }
    return nullptr;
}

bool QueryFirstHeapBool(uintptr_t value) {
    return QueryFirstHeap(value) != nullptr;
}

uint64_t BucketHeapCapacity(const BlockHeap* heap) {
    return heap->Capacity();
}

uint64_t BucketHeapStat1(const BlockHeap* heap) {
    return heap->HighWater();
}

uint64_t BucketHeapFreeBytes(const BlockHeap* heap) {
    uint64_t used = heap->FurtherUsage();
    for (int32_t bucket = 0; bucket < BlockHeap::kBucketCount; ++bucket) used += heap->BucketUsage(bucket);
    return heap->Capacity() - used;
}

BlockHeapEx* Heap14OwnAllocator() {
    return &g_heap14Own;
}
BlockHeap* Heap42Allocator() {
    return &g_heap42;
}
BlockHeap* Heap43Allocator() {
    return &g_heap43;
}

LinearArena* GetLinearArena(int32_t index) {
    return index >= 0 && index < kLinearArenaCount ? &g_arenas[index] : nullptr;
}

const HeapRecord* GetHeapRecords() {
    return g_heapRecords;
}
