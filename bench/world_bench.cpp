#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "character/class/character.h"
#include "engine/services.h"
#include "engine/world.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"
#include "world/world_update.h"

namespace {

// A manager with a full pool of distance-managed characters around a player.
class FullWorld {
public:
    FullWorld() {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        SetPlayerCharacter(&player_);
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) Enter(static_cast<float>((i * 37) % 128) * 3.0f);
    }

    ~FullWorld() {
        SetPlayerCharacter(nullptr);
        characters_.clear();
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    WorldEntityManager* manager() { return manager_; }

private:
    void Enter(float x) {
        auto character = std::make_unique<Character>();
        character->transform.position = {x, 1.0f, 0.0f, 1.0f};
        character->poolFlags |= kDistanceManagedFlag;
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        record->pending = 1;
        EntityHandle::FromEntity(&record->handle, character.get());
        InteractionRecord::Init(&record->interaction);
        characters_.push_back(std::move(character));
    }

    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    Character player_;
    std::vector<std::unique_ptr<Character>> characters_;
};

void BM_WorldUpdateFullPool(benchmark::State& state) {
    FullWorld world;
    for (auto _ : state) WorldEntityManager::Update(world.manager());
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_WorldUpdateFullPool);

void BM_EntityPoolWalk(benchmark::State& state) {
    FullWorld world;
    WorldEntityManager* m = world.manager();
    WorldEntityManager::Update(m);
    for (auto _ : state) {
        Lock::Lock(&m->worldLock);
        uint32_t visited = 0;
        EntityPoolIterator it;
        EntityPoolIterator::Init(&it, m, EntityFilter::Default);
        const EntityPoolIterator end = EntityPool::End(m);
        while (it.index != end.index) {
            visited += EntityPoolIterator::Deref(&it)->ResolveAndTouch() != nullptr ? 1 : 0;
            EntityPoolIterator::NextSetBit(&it);
            EntityPoolIterator::SkipFiltered(&it);
        }
        Lock::Unlock(&m->worldLock);
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_EntityPoolWalk);

}  // namespace

BENCHMARK_MAIN();
