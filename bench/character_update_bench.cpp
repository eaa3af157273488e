#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/per_character.h"
#include "character/class/character.h"
#include "engine/actors/signal_board.h"
#include "engine/spatial/area_volume.h"
#include "engine/spatial/point_query_service.h"

namespace {

// Characters spread over a row of area volumes, each with its point query on, so the update
// takes the membership and query paths as a crowd in the level would.
struct Crowd {
    explicit Crowd(int32_t count) {
        AreaVolumes::Reset();
        for (int32_t v = 0; v < 8; ++v) {
            const float x = static_cast<float>(v * 10);
            AreaVolumes::Add(static_cast<uint64_t>(v + 1), {x, -1.0f, -5.0f, 0.0f},
                             {x + 10.0f, 3.0f, 5.0f, 0.0f});
        }
        clock.now = GameTime{1000} << 32;
        for (int32_t i = 0; i < count; ++i) {
            auto c = std::make_unique<Character>();
            c->clock = &clock;
            c->flags |= Character::kFrameActiveFlag;
            c->queryFlags |= Character::kPointQueryEnabled;
            c->transform.position = {static_cast<float>(i % 80), 0.0f, 0.0f, 1.0f};
            characters.push_back(std::move(c));
        }
    }
    ~Crowd() {
        PointQueryService::Reset();
        SignalBoard::Clear();
        AreaVolumes::Reset();
    }
    // One frame: last frame's answers, then every character's entity tick.
    void Frame() {
        clock.now += GameTime{1} << 27;
        PointQueryService::Deliver();
        for (auto& c : characters) c->FrameUpdate();
    }

    EntityClock clock{};
    std::vector<std::unique_ptr<Character>> characters;
};

// The update and the six frame steps of the engine's entity tick.
void BM_CharacterFrameUpdate(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    Crowd crowd(count);
    for (auto _ : state) crowd.Frame();
    ReportPerCharacter(state, count);
}
BENCHMARK(BM_CharacterFrameUpdate)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Arg(512);

// The update alone, through the most derived override as the tick reaches it.
void BM_CharacterUpdate(benchmark::State& state) {
    Crowd crowd(128);
    for (auto _ : state) {
        PointQueryService::Deliver();
        for (auto& c : crowd.characters) c->Update();
    }
    ReportPerCharacter(state, 128);
}
BENCHMARK(BM_CharacterUpdate);

// The peer: the same walk over the same characters through an empty virtual step, the floor
// any per-character frame pays for dispatch and touching each character.
void BM_EmptyVirtualWalk(benchmark::State& state) {
    Crowd crowd(128);
    for (auto _ : state) {
        for (auto& c : crowd.characters) c->PoseStep();
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state, 128);
}
BENCHMARK(BM_EmptyVirtualWalk);

}  // namespace

BENCHMARK_MAIN();
