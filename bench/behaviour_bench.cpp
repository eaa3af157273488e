#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_table.h"
#include "bench/counting_state.h"
#include "character/class/character.h"
#include "engine/tick/state_runner.h"
#include "engine/tick/tick_scheduler.h"

namespace {

constexpr int32_t kCharacters = 128;
// What a character of the start-up data lists, and two more kinds beside it.
const TypeModuleEntry kModules[] = {{0, {}, 0, 0}, {43, {}, 0, 0}, {59, {}, 1, 0}};
const TypeModuleList kModuleList{kModules, 3};

// 128 characters, each with its module table built from the list and every module's runner
// in a state.
struct ModuleCharacters {
    ModuleCharacters() {
        TickScheduler::Reset();
        type.modules = &kModuleList;
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            CharacterTypeRef::FromKey(&c->typeRef, 0xbe7c, &type);
            c->behaviourModules = BehaviourModuleTable::Create(c);
            for (const TypeModuleEntry& entry : kModules) {
                BehaviourModule* module =
                    BehaviourModuleTable::GetModule(c->behaviourModules, static_cast<uint32_t>(entry.slot));
                StateRunner::SwitchTo(&module->runner, &kCounting);
                StateRunner::Sync(&module->runner);
                modules.push_back(module);
            }
        }
    }
    ~ModuleCharacters() {
        characters.clear();
        TickScheduler::Reset();
    }
    CharacterTypeRecord type;
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<BehaviourModule*> modules;
};

void BM_ModuleSchedulerPass(benchmark::State& state) {
    ModuleCharacters set;
    uint64_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TickScheduler::RunPass(++frame));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.modules.size()));
}

// The plain peer: the same states ticked by a loop over the modules, in the same order.
void BM_ModulePlainLoop(benchmark::State& state) {
    ModuleCharacters set;
    for (auto _ : state) {
        int32_t ticked = 0;
        for (BehaviourModule* module : set.modules) ticked += module->runner.GetCurrent()->Tick() ? 1 : 0;
        benchmark::DoNotOptimize(ticked);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.modules.size()));
}

BENCHMARK(BM_ModuleSchedulerPass);
BENCHMARK(BM_ModulePlainLoop);

}  // namespace

BENCHMARK_MAIN();
