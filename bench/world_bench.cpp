/*
 * Measures two costs of a completely filled entity pool: the manager's whole update, and a bare
 * filtered walk that resolves each handle. FullWorld fills the pool directly through the slot
 * allocator, with the entries marked pending. The walk benchmark therefore runs one update before
 * timing starts, while the update benchmark goes straight into its loop.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "engine/world/world.h"
#include "world/world_entity_manager.h"
#include "world/world_update.h"

namespace {

// A manager with a full pool of distance-managed characters around a player.
class FullWorld {
public:
    FullWorld() {
        SetPlayerCharacter(&player_);
        // As 37 and 128 share no factor, any 128 entries in a row cover the distances 0 to 381 in
        // steps of 3, once each, in scattered order: 0, 111, 222, 333, 60.
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) Enter(static_cast<float>((i * 37) % 128) * 3.0f);
    }

    ~FullWorld() { SetPlayerCharacter(nullptr); }

    WorldEntityManager* manager() { return world_.manager(); }

private:
    void Enter(float x) {
        auto character = std::make_unique<Character>();
        character->transform.position = {x, 1.0f, 0.0f, 1.0f};
        character->poolFlags |= kDistanceManagedFlag;
        WorldEntityManager* m = manager();
        // The world lock is held from the allocation until the record is filled in, so another
        // holder of the lock never meets a half-written record.
        ScopedExclusiveLock hold(&m->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool));
        record->pending = 1;
        EntityHandle::FromEntity(&record->handle, character.get());
        InteractionRecord::Init(&record->interaction);
        // The handle was made from the character's address, which stays the same when ownership
        // moves into the vector.
        characters_.push_back(std::move(character));
    }

    BenchWorld world_;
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
        // The lock spans the whole walk, so the pool can't change under the iterator as long as
        // writers take it too; one lock and unlock is part of each timed pass.
        Lock::Lock(&m->worldLock);
        uint32_t visited = 0;
        EntityPoolIterator it;
        EntityPoolIterator::Init(&it, m, EntityFilter::Default);
        const EntityPoolIterator end = EntityPool::End(m);
        while (it.index != end.index) {
            visited += EntityPoolIterator::Deref(&it)->ResolveAndTouch() != nullptr ? 1 : 0;
            // Advancing finds the next occupied slot, and the filter step then moves on past
            // entries the filter rejects, so the next dereference lands on an accepted entry or
            // the loop ends.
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
