#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviour/modules/behaviour_module2.h"
#include "behaviour/modules/module_steps.h"
#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kCharacters = 128;

// A variant-E character and 127 characters of its own team in the world's pool, spread on a
// grid beside the line it tests: no one stands in the line, so every test walks the whole pool.
class LineWorld {
public:
    LineWorld() {
        auto owned = std::make_unique<CharacterVariantE>();
        closer = owned.get();
        closer->team = 1;
        characters.push_back(std::move(owned));
        for (int32_t i = 1; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            c->team = 1;
            c->transform.position =
                Vec4{5.0f + static_cast<float>(i % 16) * 3.0f, 0.0f, static_cast<float>(i / 16) * 3.0f, 1.0f};
        }
        for (const auto& character : characters)
            WorldEntityManager::EnterEntity(world.manager(), character.get());
        WorldEntityManager::Update(world.manager());
        module.owner = closer;
    }
    ~LineWorld() {
        for (const auto& character : characters)
            WorldEntityManager::RemoveEntity(world.manager(), character.get());
    }

    BenchWorld world;
    CharacterVariantE* closer = nullptr;
    std::vector<std::unique_ptr<Character>> characters;
    BehaviourModule2 module;
};

const Vec4 kStart{0.0f, 0.0f, -2.0f, 1.0f};
const Vec4 kEnd{0.0f, 0.0f, 40.0f, 1.0f};

void BM_SegmentBlockedTest(benchmark::State& state) {
    LineWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.module.IsSegmentBlocked(kStart, kEnd, 0));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The peer: a plain walk of the same pool that counts the characters of the owner's team.
void BM_SegmentPlainWalk(benchmark::State& state) {
    LineWorld world;
    for (auto _ : state) {
        int32_t same = 0;
        ModuleSteps::WalkCharacters([&](Character* c) {
            if (c != world.closer && c->team == world.closer->team) ++same;
        });
        benchmark::DoNotOptimize(same);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

}  // namespace

BENCHMARK(BM_SegmentBlockedTest);
BENCHMARK(BM_SegmentPlainWalk);
BENCHMARK_MAIN();
