#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "app/frame/tests/frame_world.h"
#include "bench/reference_pool.h"
#include "engine/jobs/jobs.h"

// Each workload runs on our job system, on oneTBB's work-stealing task scheduler and on a plain
// reference pool, with the same number of workers; the calling thread kicks and waits in all
// three (oneTBB's caller also runs tasks while it waits, as its design has it). Argument 0 is the
// worker count, where 0 stands for every processor this process may use but the caller's.

namespace {

int32_t AllWorkers() {
    return std::max(JobSystem::UsableProcessorCount() - 1, 1);
}

int32_t WorkersOf(const benchmark::State& state) {
    return state.range(0) > 0 ? static_cast<int32_t>(state.range(0)) : AllWorkers();
}

void UseWorkers(int32_t workers) {
    if (JobSystem::IsRunning() && JobSystem::GetWorkerCount() == workers) return;
    JobSystem::Stop();
    JobSystem::Start(workers);
}

constexpr int32_t kManyJobs = 10000;
constexpr int32_t kChunks = 48;
constexpr int32_t kChunkValues = 2048;
constexpr int32_t kTreeDepth = 3;
constexpr int32_t kFanOut = 8;
constexpr int64_t kTreeJobs = 1 + 8 + 64 + 512;

float g_values[kChunks * kChunkValues];
std::atomic<uint64_t> g_sink{0};

void EmptyJob(uint64_t) {}

// A chunk of a parallel-for: a little arithmetic over its own slice.
void ChunkJob(uint64_t chunk) {
    const float* values = g_values + chunk * kChunkValues;
    float sum = 0.0f;
    for (int32_t i = 0; i < kChunkValues; ++i) sum += values[i] * values[i];
    g_sink.fetch_add(static_cast<uint64_t>(sum), std::memory_order_relaxed);
}

void CountDownJob(uint64_t counter) {
    AddToCounter(reinterpret_cast<JobCounter*>(counter), -1);
}

// Tree jobs count themselves on a line per thread: one counter shared by every worker would
// time its own cache line bouncing between them rather than the scheduler.
struct alignas(64) TreeTally {
    std::atomic<int64_t> jobs{0};
};

constexpr int32_t kTreeTallies = 64;
TreeTally g_treeTallies[kTreeTallies];
std::atomic<int32_t> g_treeTalliesHanded{0};

// Read anew on each call (never inlined): a job may go on on another thread after a wait.
[[gnu::noinline]] void CountTreeJob() {
    static thread_local TreeTally* tally =
        &g_treeTallies[g_treeTalliesHanded.fetch_add(1, std::memory_order_relaxed) % kTreeTallies];
    tally->jobs.fetch_add(1, std::memory_order_relaxed);
}

void ResetTreeJobs() {
    for (TreeTally& tally : g_treeTallies) tally.jobs.store(0, std::memory_order_relaxed);
}

int64_t TreeJobs() {
    int64_t jobs = 0;
    for (const TreeTally& tally : g_treeTallies) jobs += tally.jobs.load(std::memory_order_relaxed);
    return jobs;
}

void TreeJob(uint64_t depth) {
    CountTreeJob();
    if (depth == kTreeDepth) return;
    JobDescriptor children[kFanOut] = {};
    for (JobDescriptor& child : children) PrepareJob(&child, &TreeJob, depth + 1);
    JobCounter* counter = nullptr;
    KickJob(children, kFanOut, &counter, 0, ~0ull);
    WaitAndReleaseCounter(&counter);
}

// ---- our job system ----

// Run and waited for from outside the pool: the calling thread runs the job itself, with no
// scheduling at all, so no peer row compares with it.
void BM_Jobs_SingleJob(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    for (auto _ : state) RunJobAndWait(&EmptyJob, 0, 0);
}

// Kicked from outside the pool and waited for: the waiting caller runs the job it kicked unless a
// worker has taken it, as oneTBB's caller runs its own task.
void BM_Jobs_SingleKick(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &EmptyJob, 0);
    for (auto _ : state) {
        JobCounter* counter = nullptr;
        KickJob(&descriptor, 1, &counter, 0, ~0ull);
        WaitAndReleaseCounter(&counter);
    }
}

void BM_Jobs_ManySingleKicks(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    JobDescriptor descriptor = {};
    for (auto _ : state) {
        JobCounter* all = CreateCounter(kManyJobs);
        PrepareJob(&descriptor, &CountDownJob, reinterpret_cast<uint64_t>(all));
        for (int32_t i = 0; i < kManyJobs; ++i) KickJob(&descriptor, 1, nullptr, 0, ~0ull);
        WaitAndReleaseCounter(&all);
    }
    state.SetItemsProcessed(state.iterations() * kManyJobs);
}

void BM_Jobs_ParallelFor(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    JobDescriptor chunks[kChunks] = {};
    for (int32_t i = 0; i < kChunks; ++i) PrepareJob(&chunks[i], &ChunkJob, static_cast<uint64_t>(i));
    for (auto _ : state) {
        JobCounter* counter = nullptr;
        KickJob(chunks, kChunks, &counter, 0, ~0ull);
        WaitAndReleaseCounter(&counter);
    }
}

// The root is kicked, so that it runs on a worker as the reference pool's root does.
void BM_Jobs_NestedTree(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    ResetTreeJobs();
    JobDescriptor root = {};
    PrepareJob(&root, &TreeJob, 0);
    for (auto _ : state) {
        JobCounter* counter = nullptr;
        KickJob(&root, 1, &counter, 0, ~0ull);
        WaitAndReleaseCounter(&counter);
    }
    if (TreeJobs() != kTreeJobs * static_cast<int64_t>(state.iterations())) state.SkipWithError("lost jobs");
}

// The game's whole frame through every phase, with an empty pool and with moving characters.
void BM_Jobs_Frame(benchmark::State& state) {
    UseWorkers(WorkersOf(state));
    const int32_t characters = static_cast<int32_t>(state.range(1));
    FrameWorld world(characters);
    int32_t frame = 0;
    for (auto _ : state) {
        if (characters > 0) world.MoveCharacters(frame++);
        world.RunFrame();
    }
}

// ---- the reference pool ----

struct PeerTree {
    ReferencePool* pool;
};
PeerTree g_peerTree{nullptr};

void PeerTreeJob(uint64_t depth) {
    CountTreeJob();
    if (depth == kTreeDepth) return;
    ReferencePool::Latch latch{kFanOut};
    for (int32_t i = 0; i < kFanOut; ++i) g_peerTree.pool->Submit(&PeerTreeJob, depth + 1, &latch);
    g_peerTree.pool->Wait(&latch);
}

// Our pool sleeps while the reference pool runs, and the reference pool is gone while ours runs.
std::unique_ptr<ReferencePool> StartPeer(const benchmark::State& state) {
    JobSystem::Stop();
    return std::make_unique<ReferencePool>(WorkersOf(state));
}

void BM_Peer_SingleKick(benchmark::State& state) {
    auto pool = StartPeer(state);
    for (auto _ : state) {
        ReferencePool::Latch latch{1};
        pool->Submit(&EmptyJob, 0, &latch);
        pool->Wait(&latch);
    }
}

void BM_Peer_ManySingleKicks(benchmark::State& state) {
    auto pool = StartPeer(state);
    for (auto _ : state) {
        ReferencePool::Latch latch{kManyJobs};
        for (int32_t i = 0; i < kManyJobs; ++i) pool->Submit(&EmptyJob, 0, &latch);
        pool->Wait(&latch);
    }
    state.SetItemsProcessed(state.iterations() * kManyJobs);
}

void BM_Peer_ParallelFor(benchmark::State& state) {
    auto pool = StartPeer(state);
    for (auto _ : state) {
        ReferencePool::Latch latch{kChunks};
        for (int32_t i = 0; i < kChunks; ++i) pool->Submit(&ChunkJob, static_cast<uint64_t>(i), &latch);
        pool->Wait(&latch);
    }
}

void BM_Peer_NestedTree(benchmark::State& state) {
    auto pool = StartPeer(state);
    g_peerTree.pool = pool.get();
    ResetTreeJobs();
    for (auto _ : state) {
        ReferencePool::Latch latch{1};
        pool->Submit(&PeerTreeJob, 0, &latch);
        pool->Wait(&latch);
    }
    if (TreeJobs() != kTreeJobs * static_cast<int64_t>(state.iterations())) state.SkipWithError("lost jobs");
}

// ---- oneTBB ----

// An arena of the workers plus the calling thread, which takes part as oneTBB's callers do.
struct TbbArena {
    explicit TbbArena(const benchmark::State& state) : arena(WorkersOf(state) + 1) {
        JobSystem::Stop();
        arena.initialize();
    }
    tbb::task_arena arena;
};

// Kicks from a thread that is in no arena, as ours come from a thread outside the pool: oneTBB
// gives the thread a place in its default arena, limited here to the workers plus the caller.
struct TbbOutside {
    explicit TbbOutside(const benchmark::State& state)
        : parallelism(tbb::global_control::max_allowed_parallelism,
                      static_cast<size_t>(WorkersOf(state)) + 1) {
        JobSystem::Stop();
    }
    tbb::global_control parallelism;
};

void BM_Tbb_SingleKick(benchmark::State& state) {
    TbbOutside tbb(state);
    tbb::task_group group;
    for (auto _ : state) {
        group.run([] { EmptyJob(0); });
        group.wait();
    }
}

void BM_Tbb_ManySingleKicks(benchmark::State& state) {
    TbbOutside tbb(state);
    tbb::task_group group;
    for (auto _ : state) {
        for (int32_t i = 0; i < kManyJobs; ++i) group.run([] { EmptyJob(0); });
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kManyJobs);
}

void BM_Tbb_ParallelFor(benchmark::State& state) {
    TbbArena tbb(state);
    tbb.arena.execute([&] {
        for (auto _ : state) {
            tbb::parallel_for(
                tbb::blocked_range<int32_t>(0, kChunks, 1),
                [](const tbb::blocked_range<int32_t>& range) {
                    for (int32_t i = range.begin(); i != range.end(); ++i) ChunkJob(static_cast<uint64_t>(i));
                },
                tbb::simple_partitioner());
        }
    });
}

void TbbTreeJob(uint64_t depth) {
    CountTreeJob();
    if (depth == kTreeDepth) return;
    tbb::task_group children;
    for (int32_t i = 0; i < kFanOut; ++i) children.run([depth] { TbbTreeJob(depth + 1); });
    children.wait();
}

void BM_Tbb_NestedTree(benchmark::State& state) {
    TbbArena tbb(state);
    ResetTreeJobs();
    tbb.arena.execute([&] {
        tbb::task_group root;
        for (auto _ : state) {
            root.run([] { TbbTreeJob(0); });
            root.wait();
        }
    });
    if (TreeJobs() != kTreeJobs * static_cast<int64_t>(state.iterations())) state.SkipWithError("lost jobs");
}

void WorkerCounts(benchmark::internal::Benchmark* b) {
    b->ArgName("workers")->Arg(1)->Arg(2)->Arg(5)->Arg(0)->UseRealTime()->MeasureProcessCPUTime();
}

void FrameCounts(benchmark::internal::Benchmark* b) {
    b->ArgNames({"workers", "characters"})->UseRealTime()->MeasureProcessCPUTime();
    for (int64_t characters : {0, 128}) {
        for (int64_t workers : {1, 4, 0}) b->Args({workers, characters});
    }
}

BENCHMARK(BM_Jobs_SingleJob)->Apply(WorkerCounts);
BENCHMARK(BM_Jobs_SingleKick)->Apply(WorkerCounts);
BENCHMARK(BM_Tbb_SingleKick)->Apply(WorkerCounts);
BENCHMARK(BM_Peer_SingleKick)->Apply(WorkerCounts);
BENCHMARK(BM_Jobs_ManySingleKicks)->Apply(WorkerCounts);
BENCHMARK(BM_Tbb_ManySingleKicks)->Apply(WorkerCounts);
BENCHMARK(BM_Peer_ManySingleKicks)->Apply(WorkerCounts);
BENCHMARK(BM_Jobs_ParallelFor)->Apply(WorkerCounts);
BENCHMARK(BM_Tbb_ParallelFor)->Apply(WorkerCounts);
BENCHMARK(BM_Peer_ParallelFor)->Apply(WorkerCounts);
BENCHMARK(BM_Jobs_NestedTree)->Apply(WorkerCounts);
BENCHMARK(BM_Tbb_NestedTree)->Apply(WorkerCounts);
BENCHMARK(BM_Peer_NestedTree)->Apply(WorkerCounts);
BENCHMARK(BM_Jobs_Frame)->Apply(FrameCounts);

}  // namespace

BENCHMARK_MAIN();
