#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/core/character_group_registry.h"
#include "engine/world/world_queries.h"
#include "world/entity_lookup.h"
#include "world/world_entity_manager.h"

namespace {

// A manager with 128 characters ready to enter, none entered yet.
class Population {
public:
    Population() {
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->nameHash = 0x1000 + i;
            c->scriptId = 0x2000 + i;
            c->transform.position = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        }
    }

    void EnterAll() {
        for (const auto& character : characters_) WorldEntityManager::EnterEntity(manager(), character.get());
    }

    // Entering gives a character its engine attachments; they go with the character, so a
    // character that enters again must give back the last ones, or it would time the full list.
    void RemoveAll() {
        for (const auto& character : characters_) {
            WorldEntityManager::RemoveEntity(manager(), character.get());
            Character::ReleaseAttachments(character.get());
        }
    }

    WorldEntityManager* manager() { return world_.manager(); }
    Character* character(uint32_t i) { return characters_[i].get(); }

private:
    BenchWorld world_;
    std::vector<std::unique_ptr<Character>> characters_;
};

// A full pool of entered characters and a querier at the origin.
class FullWorld : public Population {
public:
    FullWorld() {
        EnterAll();
        WorldEntityManager::Update(manager());  // entered characters are no longer pending
        query_.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        querier_.attachedState = &query_;
    }

    ~FullWorld() { querier_.attachedState = nullptr; }

    WorldEntity* querier() { return &querier_; }

private:
    CharacterSnapshot query_;
    Character querier_;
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
        WorldEntity* found = WorldEntityManager::FindEntityByNameHash(
            population.manager(), 0x1000 + (key++ % kEntityPoolCapacity), 3);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindByNameHashOnFullPool);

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
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_NearestCharacterOnFullPool);

// Detail tiers over the first N characters of a pool, each full group's worth of them in one
// group while groups last (the rest stay alone), so that the per-character cost of sharing tiers
// in groups can be read off N.
void BM_AssignDetailTiersInGroups(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    Population population;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Shutdown(registry);
    for (uint32_t i = 0; i < count; ++i) {
        Character* character = population.character(i);
        WorldEntityManager::EnterEntity(population.manager(), character);
        const auto group = static_cast<int32_t>(i / CharacterGroup::kMemberCapacity);
        if (group >= CharacterGroupRegistry::kGroupCount) continue;
        CharacterGroupRegistry::JoinGroupLocked(registry, character, group + 1,
                                                group % CharacterGroupRegistry::kKindCount, 1 + i % 2, 0);
    }
    WorldEntityManager::Update(population.manager());
    for (auto _ : state) WorldEntityManager::AssignDetailTiers(population.manager());
    CharacterGroupRegistry::Shutdown(registry);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AssignDetailTiersInGroups)->Arg(32)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
