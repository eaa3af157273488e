/*
 * Times one calm tick of module 11 for a guard on alert among 128 characters, beside a plain walk
 * of the same pool. Both benchmarks build their own AlertWorld before the timed loop, so setup
 * isn't measured. Both count 128 items an iteration, which makes their rates comparable per
 * character.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviour/modules/behaviour_module11.h"
#include "behaviour/modules/module_steps.h"
#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kCharacters = 128;

// A variant-E guard on alert and 127 characters of a team hostile to it in the world's pool,
// none of them rated: the calm tick walks the pool every time and stays calm.
class AlertWorld {
public:
    // The others stand on a grid 3 units apart, 16 to a row: i = 1 is at x 3, z 0 and i = 127 at x
    // 45, z 21. The guard keeps its default position.
    AlertWorld() : clock{0, GameTime{100000} << 32, 0} {
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
        auto owned = std::make_unique<Guard>();
        guard = owned.get();
        guard->team = 1;
        guard->clock = &clock;
        characters.push_back(std::move(owned));
        for (int32_t i = 1; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            c->team = 2;
            c->transform.position =
                Vec4{static_cast<float>(i % 16) * 3.0f, 0.0f, static_cast<float>(i / 16) * 3.0f, 1.0f};
        }
        for (const auto& character : characters)
            WorldEntityManager::EnterEntity(world.manager(), character.get());
        WorldEntityManager::Update(world.manager());
        module.owner = guard;
        StateRunner::Init(&module.runner, &module, module.GetLargestStateSize(), 0);
    }
    // Runs before the members are destroyed, so the runner and the pool let go of characters that
    // still exist. The relations table is shared, so it is reset for the next world.
    ~AlertWorld() {
        StateRunner::Destroy(&module.runner);
        for (const auto& character : characters)
            WorldEntityManager::RemoveEntity(world.manager(), character.get());
        TeamRelations::Reset(TeamRelations::GetTable());
    }

    // Overriding the test keeps the guard on alert whatever its other state.
    class Guard : public CharacterVariantE {
    public:
        bool IsAlertState() const override { return true; }
    };

    BenchWorld world;
    EntityClock clock;
    Guard* guard = nullptr;
    std::vector<std::unique_ptr<Character>> characters;
    BehaviourModule11 module;
};

void BM_AlertCalmTick(benchmark::State& state) {
    AlertWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.module.CalmTick());
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The peer: a plain walk of the same pool that counts the characters of the hostile team.
void BM_AlertPlainWalk(benchmark::State& state) {
    AlertWorld world;
    for (auto _ : state) {
        int32_t related = 0;
        ModuleSteps::WalkCharacters([&](Character* c) {
            // The guard is in the pool too, so it is skipped by address.
            if (c != world.guard && TeamRelations::Test(world.guard->team, c->team)) ++related;
        });
        benchmark::DoNotOptimize(related);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

}  // namespace

BENCHMARK(BM_AlertCalmTick);
BENCHMARK(BM_AlertPlainWalk);
BENCHMARK_MAIN();
