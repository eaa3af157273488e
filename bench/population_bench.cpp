#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "character/class/character.h"
#include "engine/services.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

namespace {

// A manager with 128 characters ready to enter, none entered yet.
class Population {
public:
    Population() {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            characters_.push_back(std::make_unique<Character>());
            characters_.back()->nameHash = 0x1000 + i;
        }
    }

    ~Population() {
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        characters_.clear();
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    void EnterAll() {
        for (const auto& character : characters_) WorldEntityManager::EnterEntity(manager_, character.get());
    }

    void RemoveAll() {
        for (const auto& character : characters_) WorldEntityManager::RemoveEntity(manager_, character.get());
    }

    WorldEntityManager* manager() { return manager_; }

private:
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
};

void BM_EnterAndRemove128(benchmark::State& state) {
    Population population;
    for (auto _ : state) {
        population.EnterAll();
        population.RemoveAll();
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_EnterAndRemove128);

void BM_FindByNameHashOnFullPool(benchmark::State& state) {
    Population population;
    population.EnterAll();
    WorldEntityManager::Update(population.manager());  // entered characters are no longer pending
    uint64_t key = 0;
    for (auto _ : state) {
        // Names in turn, so the walk's length averages over the pool.
        WorldEntity* found = WorldEntityManager::FindEntityByNameHash(population.manager(),
                                                                      0x1000 + (key++ % kEntityPoolCapacity), 3);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByNameHashOnFullPool);

}  // namespace
BENCHMARK_MAIN();
