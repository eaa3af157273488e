#include <benchmark/benchmark.h>

#include "app/frame/tests/frame_world.h"

namespace {

// Whole frames through every phase, with an empty pool and with a full pool whose
// characters move between frames.
void RunFrames(benchmark::State& state, int32_t entities) {
    FrameWorld world(entities);
    int32_t frame = 0;
    for (auto _ : state) {
        if (entities > 0) world.MoveCharacters(frame++);
        world.RunFrame();
    }
}

void BM_EmptyFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
void BM_FrameWithFullPool(benchmark::State& state) {
    RunFrames(state, 128);
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_FrameWithFullPool);

}  // namespace

BENCHMARK_MAIN();
