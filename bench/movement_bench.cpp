/*
 * Times one frame of movement for 128 characters, standing and moving, by calling
 * MovementWalkers::Frame once per iteration, and sets a plain loop over standard containers beside
 * them. The characters are built before the timed loop, so set-up stays out of the figures.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "bench/movement_walkers.h"
#include "bench/per_character.h"

namespace {

constexpr int32_t kCharacters = 128;

void BM_MovementStepsStanding(benchmark::State& state) {
    MovementWalkers walkers(kCharacters, MovementWalkers::Start::kStanding);
    for (auto _ : state) walkers.Frame();
    ReportPerCharacter(state, kCharacters);
}
BENCHMARK(BM_MovementStepsStanding);

void BM_MovementStepsMoving(benchmark::State& state) {
    MovementWalkers walkers(kCharacters, MovementWalkers::Start::kMoving);
    for (auto _ : state) walkers.Frame();
    ReportPerCharacter(state, kCharacters);
}
BENCHMARK(BM_MovementStepsMoving);

// The peer: a plain per-character step with the standard library's containers: steer a
// direction toward a wanted one and keep the last 30 placements in a std::deque.
struct PlainMover {
    Vec4 position;
    Vec4 steer{0.0f, 0.0f, 1.0f, 0.0f};
    std::deque<Transform> trail;
};

void BM_PlainSteerAndTrail(benchmark::State& state) {
    std::vector<PlainMover> movers(kCharacters);
    for (int32_t i = 0; i < kCharacters; ++i)
        movers[static_cast<size_t>(i)].position = {static_cast<float>(i), 0, 0, 1};
    const Vec4 wanted{0.6f, 0.0f, 0.8f, 0.0f};
    for (auto _ : state) {
        for (PlainMover& m : movers) {
            const float k = 0.2f;
            // A blend of two unit vectors that differ is shorter than 1, so it is scaled back to
            // unit length. The first step from (0, 0, 1) gives (0.12, 0, 0.96), of length about
            // 0.967, which becomes about (0.124, 0, 0.992).
            Vec4 g = m.steer * (1.0f - k) + wanted * k;
            const float length = std::sqrt(Dot3(g, g));
            m.steer = g * (1.0f / length);
            // The first 30 iterations only grow the trail; after that a step pays for one pop and
            // one push.
            if (m.trail.size() == 30) m.trail.pop_front();
            m.trail.push_back(Transform{m.position, Quat{}});
        }
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state, kCharacters);
}
BENCHMARK(BM_PlainSteerAndTrail);

}  // namespace

BENCHMARK_MAIN();
