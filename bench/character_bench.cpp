/*
 * Runs two comparisons, each against a standard C++ peer. Character::Cast and dynamic_cast walk
 * the same mix of 128 entities, and a TickScheduler pass over 512 state runners stands beside 512
 * std::function calls. Items processed are set to iterations times the element count, so rates
 * read per entity or per callback and compare directly within a pair.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/counting_state.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/tick/state_runner.h"
#include "engine/tick/tick_scheduler.h"

namespace {

// 128 entities, one in four not a character, in a fixed mixed order.
struct MixedEntities {
    MixedEntities() {
        for (int32_t i = 0; i < 128; ++i) {
            switch (i % 4) {
                case 0:
                    owned.push_back(std::make_unique<CharacterVariantA>());
                    break;
                case 1:
                    owned.push_back(std::make_unique<CharacterVariantD>());
                    break;
                case 2:
                    owned.push_back(std::make_unique<CharacterVariantE>());
                    break;
                default: {
                    auto other = std::make_unique<WorldEntity>();
                    // The plain entity gets its type record by hand, while the three variants are
                    // used as constructed.
                    other->typeRecord = TypeRegistry::RecordOf(WorldEntity::Descriptor());
                    owned.push_back(std::move(other));
                }
            }
            // The raw pointer stays good when owned grows, since the vector moves the unique_ptrs
            // and not the entities.
            entities.push_back(owned.back().get());
        }
    }
    std::vector<std::unique_ptr<WorldEntity>> owned;
    std::vector<WorldEntity*> entities;
};

void BM_CharacterCast(benchmark::State& state) {
    MixedEntities mixed;
    for (auto _ : state) {
        int32_t found = 0;
        // The count is handed to DoNotOptimize below, so the casts cannot be dropped as unused.
        for (WorldEntity* entity : mixed.entities) found += Character::Cast(entity) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

// The standard peer: the language's own checked cast over the same entities.
void BM_DynamicCast(benchmark::State& state) {
    MixedEntities mixed;
    for (auto _ : state) {
        int32_t found = 0;
        for (WorldEntity* entity : mixed.entities)
            found += dynamic_cast<Character*>(entity) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 128);
}

void BM_SchedulerPass(benchmark::State& state) {
    // The scheduler's state is static and outlives this function, so it is reset before the
    // runners are made and again after they are gone.
    TickScheduler::Reset();
    std::vector<std::unique_ptr<StateRunner>> runners;
    for (int32_t i = 0; i < 512; ++i) {
        runners.push_back(std::make_unique<StateRunner>());
        // The last argument cycles through 0 to 3, giving 128 runners for each value.
        StateRunner::Init(runners.back().get(), nullptr, sizeof(CountingState), 0, i % 4);
        StateRunner::SwitchTo(runners.back().get(), &kCounting);
    }
    uint64_t frame = 0;
    // The increment comes before the call, so passes are numbered from 1 and no number repeats
    // within a run.
    for (auto _ : state) benchmark::DoNotOptimize(TickScheduler::RunPass(++frame));
    state.SetItemsProcessed(state.iterations() * 512);
    // Runners are destroyed before the final reset, not left to the end of scope, which would come
    // after it.
    runners.clear();
    TickScheduler::Reset();
}

// The standard peer: a plain vector of callbacks, called in order once each.
void BM_FunctionVector(benchmark::State& state) {
    std::vector<std::function<bool()>> callbacks;
    for (int32_t i = 0; i < 512; ++i)
        callbacks.emplace_back([] {
            // The shared counter gives each callback a visible side effect, so its body is not
            // empty.
            ++g_ticks;
            return true;
        });
    for (auto _ : state) {
        int32_t ran = 0;
        for (const auto& callback : callbacks) ran += callback() ? 1 : 0;
        benchmark::DoNotOptimize(ran);
    }
    state.SetItemsProcessed(state.iterations() * 512);
}

BENCHMARK(BM_CharacterCast);
BENCHMARK(BM_DynamicCast);
BENCHMARK(BM_SchedulerPass);
BENCHMARK(BM_FunctionVector);

}  // namespace

BENCHMARK_MAIN();
