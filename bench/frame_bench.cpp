#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame/tests/frame_world.h"

// Whole frames through every phase with a pool of N characters that move between frames.
// N is the benchmark's argument: 0, 32 and 128 unless `--characters=N,M,...` names others.
// The per-character cost is the difference of two frame times over the difference of their N.

namespace {

void RunFrames(benchmark::State& state) {
    const auto characters = static_cast<int32_t>(state.range(0));
    FrameWorld world(characters);
    int32_t frame = 0;
    for (auto _ : state) {
        if (characters > 0) world.MoveCharacters(frame++);
        world.RunFrame();
    }
    state.counters["characters"] = characters;
}

// Takes `--characters=...` out of the command line; the rest goes to the benchmark library.
std::vector<int64_t> CharacterCounts(int* argc, char** argv) {
    std::vector<int64_t> counts;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        constexpr const char* kSwitch = "--characters=";
        if (std::strncmp(argv[i], kSwitch, std::strlen(kSwitch)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        for (const char* at = argv[i] + std::strlen(kSwitch); *at != '\0';) {
            char* end = nullptr;
            const long count = std::strtol(at, &end, 10);
            if (end == at || count < 0 || count > kEntityPoolCapacity) {
                std::fprintf(stderr,
                             "frame_bench: --characters takes counts from 0 to %u, separated by commas\n",
                             kEntityPoolCapacity);
                std::exit(1);
            }
            counts.push_back(count);
            at = *end == ',' ? end + 1 : end;
        }
    }
    *argc = kept;
    if (counts.empty()) counts = {0, 32, 128};
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int64_t> counts = CharacterCounts(&argc, argv);
    benchmark::Initialize(&argc, argv);
    auto* frames = benchmark::RegisterBenchmark("BM_Frame", RunFrames);
    for (int64_t count : counts) frames->Arg(count);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
