#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/frame/frame_record.h"
#include "app/frame/phase_jobs.h"
#include "app/frame/tests/frame_world.h"
#include "app/render/frame_handover.h"
#include "app/render/frame_snapshot.h"
#include "app/render/frame_submission.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/render_records.h"
#include "engine/render/render_side.h"
#include "world/entity_pool.h"

// Phase 6 with 128 characters in the pool: the snapshot alone, the whole hand-over (snapshot,
// the render job's start and the pacing wait for the last frame's render on a worker), and the
// render job's submission steps alone. Then the snapshot's frame-memory blocks, taken and given
// back with their frame, beside glibc's malloc and free of the same sizes.

namespace {

constexpr int32_t kCharacters = 128;

// The pool's records stop being pending, as the world's first update makes them, so the
// snapshot's walks reach every character.
void SettlePool(FrameWorld& world) {
    EntityPoolIterator it;
    for (EntityPoolIterator::InitUnfiltered(&it, &world.manager()->entityPool); !it.AtEnd();
         EntityPoolIterator::NextSetBit(&it))
        EntityPoolIterator::Record(&it)->pending = 0;
}

// The clock and the engine's frame number move on together, as the frame end moves them.
void NextFrame(FrameWorld& world) {
    world.clock()->frameCounter++;
    EngineFrameEndStep();
}

void Snapshot(benchmark::State& state) {
    FrameWorld world(kCharacters);
    SettlePool(world);
    for (auto _ : state) {
        FrameRecord* record = GetFrameRecord(static_cast<int64_t>(world.clock()->frameCounter));
        BuildFrameSnapshot(record);
        benchmark::DoNotOptimize(record->frameSettings);
        // The frame's memory comes back as it would once the render side had finished it.
        BeginRenderFrameMemory(record->frameIndex + 1, record->frameIndex - 1);
        NextFrame(world);
    }
    state.counters["characters"] = kCharacters;
}
BENCHMARK(Snapshot);

void HandOver(benchmark::State& state) {
    FrameWorld world(kCharacters);
    SettlePool(world);
    for (auto _ : state) {
        FrameRecord* record = GetFrameRecord(static_cast<int64_t>(world.clock()->frameCounter));
        SetCurrentFrameRecord(record);
        FramePhase6();
        SetCurrentFrameRecord(nullptr);
        NextFrame(world);
    }
    WaitForRenderJobs();
    state.counters["characters"] = kCharacters;
}
BENCHMARK(HandOver);

void Submission(benchmark::State& state) {
    FrameWorld world(kCharacters);
    FrameRecord* record = GetFrameRecord(0);
    BuildFrameSnapshot(record);
    SetCurrentRenderRecord(record);
    for (auto _ : state) {
        RenderSceneSubmit(record->frameView0, record, record->frameSettings, record->postProcess);
        RenderLightingSetup(record);
        RenderCommandSubmit(record, GetAsyncJobPair(&RenderFrameBeginCallback, &BackgroundJobControl));
    }
    SetCurrentRenderRecord(nullptr);
}
BENCHMARK(Submission);

// The sizes of the blocks one snapshot takes from frame memory.
const std::vector<size_t>& SnapshotBlockSizes() {
    static const std::vector<size_t> sizes = {sizeof(RenderSettingsBlock),
                                              sizeof(ViewOptionsRecord),
                                              sizeof(RenderViewOptions),
                                              64,
                                              sizeof(ViewRecord),
                                              sizeof(ViewRecord),
                                              sizeof(PostProcessRecord),
                                              sizeof(LightSlotRecord) * kLightSlotCount,
                                              sizeof(LightingRecord),
                                              sizeof(LightingRecord),
                                              sizeof(ScreenOutputRecord),
                                              sizeof(ExtraShapeRecord) * 4,
                                              sizeof(void*) * 8,
                                              sizeof(DrawRequestRecord) * 4,
                                              sizeof(RenderWorkerSnapshot),
                                              sizeof(RenderWorkerSetup),
                                              kRenderWorkerBufferBytes,
                                              kRenderWorkerStateBytes,
                                              kRenderWorkerBlockBytes,
                                              32,
                                              32};
    return sizes;
}

void FrameMemoryBlocks(benchmark::State& state) {
    RenderFrameHeap heap("bench frame memory");
    int64_t frame = 0;
    for (auto _ : state) {
        for (size_t size : SnapshotBlockSizes()) benchmark::DoNotOptimize(heap.Alloc(size, 16));
        ++frame;
        heap.BeginFrame(frame, frame - 1);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(SnapshotBlockSizes().size()));
}
BENCHMARK(FrameMemoryBlocks);

void MallocBlocks(benchmark::State& state) {
    std::vector<void*> blocks(SnapshotBlockSizes().size());
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i] = std::malloc(SnapshotBlockSizes()[i]);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (void* block : blocks) std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(SnapshotBlockSizes().size()));
}
BENCHMARK(MallocBlocks);

}  // namespace

BENCHMARK_MAIN();
