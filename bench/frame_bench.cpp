#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame/tests/frame_world.h"
#include "engine/jobs/jobs.h"

// Whole frames through every phase with a pool of N characters that move between frames.
// N is the benchmark's argument: 0, 32 and 128 unless `--characters=N,M,...` names others.
// The per-character cost is the difference of two frame times over the difference of their N.
//
// `--alternate=W,X,...` instead runs, in one process, rounds of frames at each of those worker
// counts in turn (0: every processor but the caller's) and prints the 10th percentile and the
// median frame of each count: the host moves its processors about every few milliseconds, so
// counts compared in separate runs meet different machines.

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

// Takes every `<name>N,M,...` out of the command line; the rest goes to the benchmark library.
std::vector<int64_t> CountsOf(const char* name, int64_t limit, int* argc, char** argv) {
    std::vector<int64_t> counts;
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], name, std::strlen(name)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        for (const char* at = argv[i] + std::strlen(name); *at != '\0';) {
            char* end = nullptr;
            const long count = std::strtol(at, &end, 10);
            if (end == at || count < 0 || count > limit) {
                std::fprintf(stderr, "frame_bench: %s takes counts from 0 to %lld, separated by commas\n",
                             name, static_cast<long long>(limit));
                std::exit(1);
            }
            counts.push_back(count);
            at = *end == ',' ? end + 1 : end;
        }
    }
    *argc = kept;
    return counts;
}

constexpr int32_t kRoundFrames = 300;
constexpr int32_t kRounds = 40;

int32_t WorkersFor(int64_t count) {
    return count > 0 ? static_cast<int32_t>(count) : std::max(JobSystem::UsableProcessorCount() - 1, 1);
}

double Percentile(std::vector<double>* samples, double fraction) {
    const auto at = static_cast<size_t>(fraction * static_cast<double>(samples->size() - 1));
    std::nth_element(samples->begin(), samples->begin() + static_cast<std::ptrdiff_t>(at), samples->end());
    return (*samples)[at];
}

void AlternateWorkers(const std::vector<int64_t>& workers, const std::vector<int64_t>& characters) {
    for (int64_t count : characters) {
        FrameWorld world(static_cast<int32_t>(count));
        std::vector<std::vector<double>> frames(workers.size());
        int32_t frame = 0;
        for (int32_t round = 0; round < kRounds; ++round) {
            for (size_t w = 0; w < workers.size(); ++w) {
                DrainFrameLoopCounters();
                JobSystem::Stop();
                JobSystem::Start(WorkersFor(workers[w]));
                for (int32_t i = 0; i < kRoundFrames; ++i) {
                    if (count > 0) world.MoveCharacters(frame++);
                    const auto start = std::chrono::steady_clock::now();
                    world.RunFrame();
                    const std::chrono::duration<double, std::micro> took =
                        std::chrono::steady_clock::now() - start;
                    // The first frames after a start find cold workers.
                    if (i >= kRoundFrames / 10) frames[w].push_back(took.count());
                }
            }
        }
        for (size_t w = 0; w < workers.size(); ++w) {
            std::printf("characters %lld workers %d: p10 %.1f us, median %.1f us\n",
                        static_cast<long long>(count), WorkersFor(workers[w]), Percentile(&frames[w], 0.1),
                        Percentile(&frames[w], 0.5));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int64_t> counts = CountsOf("--characters=", kEntityPoolCapacity, &argc, argv);
    if (counts.empty()) counts = {0, 32, 128};
    const std::vector<int64_t> alternate = CountsOf("--alternate=", 64, &argc, argv);
    if (!alternate.empty()) {
        AlternateWorkers(alternate, counts);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    auto* frames = benchmark::RegisterBenchmark("BM_Frame", RunFrames);
    for (int64_t count : counts) frames->Arg(count);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
