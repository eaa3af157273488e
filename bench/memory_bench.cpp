#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/cpu_pause.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/block_alloc_scope.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/block_heap_ex.h"
#include "engine/memory/general_heap.h"
#include "engine/memory/linear_arena.h"
#include "engine/memory/linear_heap.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/paged_heap.h"
#include "engine/memory/zone_scope.h"

// Every heap kind of the engine beside the C library's malloc and free and beside mimalloc, on
// the same sizes and threads: a block taken and given back at once, a batch of 10,000 given back
// in a shuffled order, and blocks given back on another thread than took them. Each engine kind is
// timed directly and through MemAlloc/MemFree with the heap current (the default heap with no
// scope pushed). "Time" is the wall time per pair (per batch for the batches) on each thread.
// mimalloc is loaded with dlopen and called by name, so that it does not replace malloc for the
// process; its rows are skipped where it is not installed.

namespace {

constexpr size_t kMb = size_t{1} << 20;
constexpr int32_t kBatch = 10000;
constexpr int32_t kFirstBenchHeapId = 20;
constexpr size_t kBlockHeapReserve = size_t{4} << 30;
constexpr size_t kArenaReserve = 2048 * kMb;

enum class Kind {
    kBlock,
    kBlockEx,
    kGeneralA,
    kGeneralB,
    kFreeStore,
    kPaged,
    kLinear,
    kArena,
    kDefault,
    kLibc,
    kMimalloc
};

struct KindInfo {
    Kind kind;
    const char* name;
    bool bump;  // hands out fresh memory until turned over: blocks are not written, see TouchBlock
};

constexpr KindInfo kKinds[] = {
    {Kind::kBlock, "BlockHeap", false},        {Kind::kBlockEx, "BlockHeapEx", false},
    {Kind::kGeneralA, "GeneralHeapA", false},  {Kind::kGeneralB, "GeneralHeapB", false},
    {Kind::kFreeStore, "GeneralHeapC", false}, {Kind::kPaged, "PagedHeap", false},
    {Kind::kLinear, "LinearHeap", true},       {Kind::kArena, "LinearArena", true},
    {Kind::kDefault, "default heap", false},   {Kind::kLibc, "glibc malloc", false},
    {Kind::kMimalloc, "mimalloc", false},
};

// The sizes every row runs: the small classes, a page, and the next class up.
constexpr int64_t kSizes[] = {16, 64, 256, 1024, 4096, 8192};

bool IsPeer(Kind kind) {
    return kind == Kind::kLibc || kind == Kind::kMimalloc;
}

// The engine heaps, built once over reserved memory large enough for four threads' batches.
struct BenchHeaps {
    BlockHeap block{"bench block"};
    BlockHeapEx blockEx{"bench block-ex"};
    GeneralHeapA generalA{"bench general A"};
    GeneralHeapB generalB{"bench general B"};
    GeneralHeapC freeStore{"bench free store"};
    PagedHeap paged{"bench paged"};
    LinearHeap linear{"bench linear"};
    LinearArena arena{"bench arena"};

    // A block heap's carved blocks keep their class, and four threads' batches hold 40,000 blocks
    // of each size's class at once: 640 MB of the 16 KB class, 320 MB of the 8 KB one and so on,
    // over a gigabyte for all sizes. The block heaps are reserved as large as the default heap's,
    // so that no row times failed requests because an earlier row used the range up.
    BenchHeaps() {
        block.Init(AllocateRegionBlock(kBlockHeapReserve, 250), kBlockHeapReserve);
        blockEx.Init(AllocateRegionBlock(kBlockHeapReserve, 250), kBlockHeapReserve);
        generalA.Init(AllocateRegionBlock(512 * kMb, 250), 512 * kMb);
        generalB.Init(AllocateRegionBlock(512 * kMb, 250), 512 * kMb);
        paged.Init(GetMainPageManager(), GetSecondPageManager(), 0, nullptr, "bench paged", 4, 4, 1);
        linear.InitDoubleBuffered(AllocateRegionBlock(256 * kMb, 250), AllocateRegionBlock(256 * kMb, 250),
                                  256 * kMb, 1);
        arena.Init(AllocateRegionBlock(kArenaReserve, 250), kArenaReserve, kMb, 0, true);
        for (const KindInfo& info : kKinds) {
            const int32_t id = IdOf(info.kind);
            if (Allocator* heap = Of(info.kind)) HeapRegistry::Register(&id, heap);
        }
    }

    static int32_t IdOf(Kind kind) { return kFirstBenchHeapId + static_cast<int32_t>(kind); }

    Allocator* Of(Kind kind) {
        switch (kind) {
            case Kind::kBlock:
                return &block;
            case Kind::kBlockEx:
                return &blockEx;
            case Kind::kGeneralA:
                return &generalA;
            case Kind::kGeneralB:
                return &generalB;
            case Kind::kFreeStore:
                return &freeStore;
            case Kind::kPaged:
                return &paged;
            case Kind::kLinear:
                return &linear;
            case Kind::kArena:
                return &arena;
            case Kind::kDefault:
                return GetDefaultAllocator();
            case Kind::kLibc:
            case Kind::kMimalloc:
                return nullptr;
        }
        return nullptr;
    }
};

BenchHeaps& Heaps() {
    static BenchHeaps* heaps = new BenchHeaps;
    return *heaps;
}

// The ways of taking and giving back a block: the C library, a heap called directly (through its
// own type, so that a kind with inline fast paths is timed as its callers see it), or the heap
// made current and reached through MemAlloc/MemFree.
struct LibcPath {
    void* Take(size_t size) const { return std::malloc(size); }
    void Give(void* block, size_t) const { std::free(block); }
};

struct Mimalloc {
    void* (*take)(size_t) = nullptr;
    void (*give)(void*) = nullptr;
};

const Mimalloc& LoadedMimalloc() {
    static const Mimalloc loaded = [] {
        Mimalloc library;
        void* handle = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return library;
        library.take = reinterpret_cast<void* (*)(size_t)>(dlsym(handle, "mi_malloc"));
        library.give = reinterpret_cast<void (*)(void*)>(dlsym(handle, "mi_free"));
        if (!library.take || !library.give) library = {};
        return library;
    }();
    return loaded;
}

struct MimallocPath {
    void* (*take)(size_t);
    void (*give)(void*);
    void* Take(size_t size) const { return take(size); }
    void Give(void* block, size_t) const { give(block); }
};

// Inline into the loop, as the heap's own inline paths are in a caller's code.
template <typename H>
struct DirectPath {
    H* heap;
    [[gnu::always_inline]] void* Take(size_t size) const { return heap->Alloc(size, 16); }
    [[gnu::always_inline]] void Give(void* block, size_t size) const { heap->Free(block, size, 16); }
};

// Inline into the loop too: game code calls MemAlloc and MemFree straight, and their fast path
// is inline in its callers.
struct ScopePath {
    [[gnu::always_inline]] void* Take(size_t size) const { return MemAlloc(size); }
    [[gnu::always_inline]] void Give(void* block, size_t size) const { MemFree(block, size); }
};

// A row whose requests failed timed the failure path, not blocks: it reports an error instead.
void FailIfAnyFailed(benchmark::State& state, int64_t failed) {
    if (failed != 0) state.SkipWithError("requests failed: the heap ran out");
}

// Keeps the pair from being optimised away. A bump kind's block may be handed out again to
// another thread once its buffer turns over, so it is only kept, not written.
void TouchBlock(void* block, bool bump) {
    if (bump || !block) {
        benchmark::DoNotOptimize(block);
        return;
    }
    static_cast<volatile char*>(block)[0] = 1;
}

// The bump kinds give their memory back at a turnover: the frame heap's end of frame, the
// arena's reset. The arena is reset only where no other thread holds its blocks.
void TurnOver(const KindInfo& info, const benchmark::State& state, bool alone) {
    if (info.kind == Kind::kLinear && state.thread_index() == 0) Heaps().linear.EndFrame();
    if (info.kind == Kind::kArena && alone) Heaps().arena.Reset();
}

struct ScopeForThread {
    ScopeForThread(const KindInfo& info, bool throughScope)
        : pushed(throughScope && info.kind != Kind::kDefault && !IsPeer(info.kind)) {
        const int32_t id = BenchHeaps::IdOf(info.kind);
        if (pushed) HeapScope::Push(&id);
    }
    ~ScopeForThread() {
        if (pushed) HeapScope::Pop();
    }
    bool pushed;
};

// Each path's loop is a function of its own, starting on a cache line, so that the code of one
// path, or of whatever the linker lays before it, does not move the registers and placement of
// another's.
template <typename P>
[[gnu::noinline, gnu::aligned(64)]] void Pairs(benchmark::State& state, KindInfo info, bool throughScope,
                                               P path) {
    const auto size = static_cast<size_t>(state.range(0));
    const bool alone = state.threads() == 1;
    ScopeForThread scope(info, throughScope);
    int32_t sinceTurnover = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        void* block = path.Take(size);
        failed += block == nullptr;
        TouchBlock(block, info.bump);
        path.Give(block, size);
        if (info.bump && ++sinceTurnover == 4096) {
            sinceTurnover = 0;
            TurnOver(info, state, alone);
        }
    }
    if (info.kind == Kind::kArena && state.thread_index() == 0) Heaps().arena.Reset();
    state.SetItemsProcessed(state.iterations());
    FailIfAnyFailed(state, failed);
}

template <typename P>
[[gnu::noinline, gnu::aligned(64)]] void Batches(benchmark::State& state, KindInfo info, bool throughScope,
                                                 P path) {
    const auto size = static_cast<size_t>(state.range(0));
    const bool alone = state.threads() == 1;
    ScopeForThread scope(info, throughScope);
    std::vector<void*> blocks(kBatch);
    std::vector<int32_t> order(kBatch);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(),
                 std::mt19937(1234u + static_cast<uint32_t>(state.thread_index())));
    int64_t failed = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kBatch; ++i) {
            blocks[i] = path.Take(size);
            failed += blocks[i] == nullptr;
            TouchBlock(blocks[i], info.bump);
        }
        for (int32_t i : order) path.Give(blocks[i], size);
        if (info.bump) TurnOver(info, state, alone);
    }
    if (info.kind == Kind::kArena && state.thread_index() == 0) Heaps().arena.Reset();
    state.SetItemsProcessed(state.iterations() * kBatch);
    FailIfAnyFailed(state, failed);
}

// Blocks taken on the benchmark's thread and given back on a thread of its own, a batch at a
// time: that thread gives back one batch while this one takes the next.
constexpr int32_t kCrossBatch = 1000;

template <typename P>
[[gnu::noinline, gnu::aligned(64)]] void CrossThreadFrees(benchmark::State& state, KindInfo info,
                                                          bool throughScope, P path) {
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<void*> batches[2] = {std::vector<void*>(kCrossBatch), std::vector<void*>(kCrossBatch)};
    std::atomic<int64_t> handed{0};
    std::atomic<int64_t> given{0};
    std::atomic<bool> done{false};
    std::thread giver([&] {
        ScopeForThread scope(info, throughScope);
        for (int64_t next = 0;; ++next) {
            while (handed.load(std::memory_order_acquire) <= next) {
                if (done.load(std::memory_order_acquire)) return;
                CpuPause();
            }
            for (void* block : batches[next % 2]) path.Give(block, size);
            given.store(next + 1, std::memory_order_release);
        }
    });
    ScopeForThread scope(info, throughScope);
    int64_t taken = 0;
    int64_t failed = 0;
    for (auto _ : state) {
        // The batch that used these places two turns ago has been given back.
        while (given.load(std::memory_order_acquire) < taken - 1) CpuPause();
        for (void*& block : batches[taken % 2]) {
            block = path.Take(size);
            failed += block == nullptr;
            TouchBlock(block, false);
        }
        handed.store(++taken, std::memory_order_release);
    }
    while (given.load(std::memory_order_acquire) < taken) CpuPause();
    done.store(true, std::memory_order_release);
    giver.join();
    state.SetItemsProcessed(state.iterations() * kCrossBatch);
    FailIfAnyFailed(state, failed);
}

// Calls `run` with the path of `kind`: a direct path holds the heap as its own kind.
template <typename F>
void WithPath(benchmark::State& state, Kind kind, bool throughScope, F run) {
    BenchHeaps& heaps = Heaps();
    if (kind == Kind::kLibc) return run(LibcPath{});
    if (kind == Kind::kMimalloc) {
        const Mimalloc& library = LoadedMimalloc();
        if (!library.take) return state.SkipWithError("libmimalloc.so.2 could not be loaded");
        return run(MimallocPath{library.take, library.give});
    }
    if (throughScope) return run(ScopePath{});
    switch (kind) {
        case Kind::kBlock:
            return run(DirectPath<BlockHeap>{&heaps.block});
        case Kind::kBlockEx:
            return run(DirectPath<BlockHeapEx>{&heaps.blockEx});
        case Kind::kGeneralA:
            return run(DirectPath<GeneralHeapA>{&heaps.generalA});
        case Kind::kGeneralB:
            return run(DirectPath<GeneralHeapB>{&heaps.generalB});
        case Kind::kFreeStore:
            return run(DirectPath<GeneralHeapC>{&heaps.freeStore});
        case Kind::kPaged:
            return run(DirectPath<PagedHeap>{&heaps.paged});
        case Kind::kLinear:
            return run(DirectPath<LinearHeap>{&heaps.linear});
        case Kind::kArena:
            return run(DirectPath<LinearArena>{&heaps.arena});
        case Kind::kDefault:
        case Kind::kLibc:
        case Kind::kMimalloc:
            return run(DirectPath<Allocator>{heaps.Of(kind)});
    }
}

// Whether blocks of the kind may be given back on another thread than took them: not a bump
// kind's, which its own turnover gives back.
bool GivenBackAnywhere(const KindInfo& info) {
    return !info.bump;
}

// An arena is reset only once its threads have stopped: the iterations of a row of four threads
// are bounded by what its range holds (with room for each block's rounding), so that the row
// times blocks, not failed requests.
int64_t ArenaIterations(int64_t size, int64_t blocksPerIteration, int64_t most) {
    const auto perIteration = static_cast<size_t>(4 * blocksPerIteration * (size + 64));
    return std::clamp<int64_t>(static_cast<int64_t>(kArenaReserve / 2 / perIteration), 1, most);
}

// Registers one workload of one kind on one path, at the sizes given.
template <typename Run>
benchmark::internal::Benchmark* RegisterRow(const std::string& name, const KindInfo& info, bool throughScope,
                                            Run run, std::span<const int64_t> sizes = kSizes) {
    auto* row = benchmark::RegisterBenchmark(name.c_str(), [info, throughScope,
                                                            run](benchmark::State& state) {
        WithPath(state, info.kind, throughScope, [&](auto path) { run(state, info, throughScope, path); });
    });
    for (int64_t size : sizes) row->Arg(size);
    return row->UseRealTime();
}

void RegisterAll() {
    const auto pairs = [](benchmark::State& state, KindInfo info, bool throughScope, auto path) {
        Pairs(state, info, throughScope, path);
    };
    const auto batches = [](benchmark::State& state, KindInfo info, bool throughScope, auto path) {
        Batches(state, info, throughScope, path);
    };
    const auto crossThread = [](benchmark::State& state, KindInfo info, bool throughScope, auto path) {
        CrossThreadFrees(state, info, throughScope, path);
    };
    for (const KindInfo& info : kKinds) {
        for (bool throughScope : {false, true}) {
            if (throughScope && IsPeer(info.kind)) continue;
            const std::string kind = std::string(info.name) + (IsPeer(info.kind) ? ""
                                                               : throughScope    ? "/MemAlloc"
                                                                                 : "/direct");
            for (int threads : {1, 4}) {
                if (info.kind == Kind::kArena && threads > 1) {
                    for (const int64_t& size : kSizes) {
                        const std::span<const int64_t> one(&size, 1);
                        RegisterRow("Pair/" + kind, info, throughScope, pairs, one)
                            ->Threads(threads)
                            ->Iterations(ArenaIterations(size, 1, 1 << 20));
                        RegisterRow("Batch10000Shuffled/" + kind, info, throughScope, batches, one)
                            ->Threads(threads)
                            ->Unit(benchmark::kMicrosecond)
                            ->Iterations(ArenaIterations(size, kBatch, 64));
                    }
                    continue;
                }
                RegisterRow("Pair/" + kind, info, throughScope, pairs)->Threads(threads);
                RegisterRow("Batch10000Shuffled/" + kind, info, throughScope, batches)
                    ->Threads(threads)
                    ->Unit(benchmark::kMicrosecond);
            }
            if (GivenBackAnywhere(info))
                RegisterRow("CrossThreadFree/" + kind, info, throughScope, crossThread)
                    ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The block heap made current inside a job, whose heap scopes are its own: MemAlloc and MemFree
// as a job's code sees them, beside the same pair on a thread that runs no job above.
void PairsJob(uint64_t argument) {
    benchmark::State& state = *reinterpret_cast<benchmark::State*>(argument);
    const auto size = static_cast<size_t>(state.range(0));
    const int32_t id = BenchHeaps::IdOf(Kind::kBlock);
    HeapScope::Push(&id);
    for (auto _ : state) {
        void* block = MemAlloc(size);
        TouchBlock(block, false);
        MemFree(block, size);
    }
    HeapScope::Pop();
    state.SetItemsProcessed(state.iterations());
}

// The job runs on the benchmark's own thread: a thread outside the pool runs the job it waits for.
void PairInAJob(benchmark::State& state) {
    Heaps();
    RunJobAndWait(&PairsJob, reinterpret_cast<uint64_t>(&state), 0);
}
BENCHMARK(PairInAJob)->Arg(16)->Arg(64)->Arg(256)->UseRealTime();

void TempAllocInZoneScope(benchmark::State& state) {
    ZoneRecord zone{"bench", 0, 0};
    for (auto _ : state) {
        ZoneScope scope;
        ZoneScope::Begin(&scope, 1, &zone);
        for (int i = 0; i < 16; ++i) benchmark::DoNotOptimize(TempAlloc(64));
        ZoneScope::End(&scope);
    }
}
BENCHMARK(TempAllocInZoneScope);

// A temporary scope over a caller's block, opened, used once and closed, as each view-profile
// build does: today's block scope, listed in no table, beside the shape it replaced, a heap over
// the block entered in the process-wide range table while it is current (one add and one removal
// under the table's lock per scope).
void BlockScopeOpenAndClose(benchmark::State& state) {
    alignas(64) char block[4096];
    for (auto _ : state) {
        BlockAllocScope scope;
        BlockAllocScope::Begin(&scope, block, sizeof(block));
        benchmark::DoNotOptimize(MemAlloc(64));
        BlockAllocScope::End(&scope);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BlockScopeOpenAndClose)->Threads(1)->Threads(4)->UseRealTime();

void ListedScopeOpenAndClose(benchmark::State& state) {
    alignas(64) char block[4096];
    for (auto _ : state) {
        LinearHeap heap{"listed scope"};
        heap.Init(block, sizeof(block));
        HeapScope::Push(&heap);
        benchmark::DoNotOptimize(MemAlloc(64));
        HeapScope::Pop();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListedScopeOpenAndClose)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
