/*
 * Times three searches of the world entity manager over a full pool: by a name that is absent, by
 * script id and by nearness to a querier. Each benchmark builds its own world, which registers a
 * clock and a manager as services and enters characters up to the pool's capacity. Setup and
 * teardown fall outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/services.h"
#include "options/frame_state.h"
#include "world/entity_lookup.h"
#include "world/world_entity_manager.h"
#include "world/world_query_stand_ins.h"

namespace {

// A manager whose pool is full of live characters with distinct names and script ids.
class FullWorld {
public:
    FullWorld() {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // The manager is built in raw storage aligned to 128 bytes, so teardown must call its
        // destructor by hand and pass the same alignment to operator delete.
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            // Names run up from 0x1000, so the 0x9999 searched for below stays absent as long as
            // the pool holds no more than 0x8999 (35,225) characters.
            c->nameHash = 0x1000 + i;
            c->scriptId = 0x2000 + i;
            // Character i stands i units from the query position at the origin, so no two are
            // equally far away.
            c->transform.position = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            WorldEntityManager::EnterEntity(manager_, c);
        }
        WorldEntityManager::Update(manager_);  // entered characters are no longer pending
        query_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        querier_.attachedState = &query_;
    }

    ~FullWorld() {
        // Detached first because query_ is a member of this object: the querier must not be
        // destroyed still pointing at it. The characters are then destroyed before the manager,
        // and the clock stays registered until the end.
        querier_.attachedState = nullptr;
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        characters_.clear();
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    WorldEntityManager* manager() { return manager_; }
    WorldEntity* querier() { return &querier_; }

private:
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
    CharacterSnapshot query_;
    Character querier_;
};

// A name no entity holds: the walk visits the whole pool.
void BM_NameHashMissOnFullPool(benchmark::State& state) {
    FullWorld world;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            WorldEntityManager::FindEntityByNameHash(world.manager(), 0x9999, EntityFilter::All));
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_NameHashMissOnFullPool);

void BM_HandleByScriptIdOnFullPool(benchmark::State& state) {
    FullWorld world;
    uint64_t key = 0;
    EntityHandle out;
    for (auto _ : state) {
        // The remainder keeps the id within those entered, so each lookup has a match, and
        // successive iterations ask for successive characters.
        WorldEntityManager::FindEntityHandleByScriptId(world.manager(), &out,
                                                       0x2000 + (key++ % kEntityPoolCapacity));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_HandleByScriptIdOnFullPool);

void BM_NearestCharacterOnFullPool(benchmark::State& state) {
    FullWorld world;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WorldEntityManager::FindNearestCharacter(world.manager(), world.querier(),
                                                                          1000.0f, 0, WorldQuery::kAnyTeam));
    }
    // Counts the pool's entities as items, so the rate reads as entities per second, not searches
    // per second.
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_NearestCharacterOnFullPool);

}  // namespace

BENCHMARK_MAIN();
