// The two character registries' per-frame updates, each under its lock: the slot registry's
// with 32 used slots over a world of 128 characters, and the group registry's with 16 bound
// pairs. Beside them, the standard peer: a std::shared_mutex held exclusive over a plain walk
// of the same records.

#include <benchmark/benchmark.h>

#include <memory>
#include <shared_mutex>
#include <vector>

#include "bench/bench_world.h"
#include "character/core/character_group_registry.h"
#include "character/core/character_slot_registry.h"
#include "character/variants/character_variants.h"

namespace {

// Times a single update of each registry against a plain locked loop. The Registries fixture fills
// both registries from one world of characters before timing starts, and tears them down
// afterwards. The group registry is reached through a global getter, so fixtures must not overlap,
// while the slot registry belongs to the fixture.
constexpr int32_t kCharacters = 128;

struct Registries {
    Registries() {
        CharacterGroupRegistry::Init(GetCharacterGroupRegistry());
        CharacterSlotRegistry::Init(&slots);
        for (int32_t i = 0; i < kCharacters / 2; ++i) {
            heads.push_back(std::make_unique<CharacterVariantA>());
            mates.push_back(std::make_unique<CharacterVariantC>());
        }
        int32_t index = 0;
        // One index runs through both lists: heads take 0 to 63 and mates 64 to 127, which keeps
        // script ids unique and spaces the characters one unit apart along x.
        for (auto* list : {&heads, &mates}) {
            for (auto& owned : *list) {
                Character* character = owned.get();
                character->scriptId = 0x3000 + static_cast<uint64_t>(index);
                character->transform.position = {static_cast<float>(index), 0.0f, 0.0f, 1.0f};
                WorldEntityManager::EnterEntity(world.manager(), character);
                // The old value is compared and the step is taken for every character, so the
                // slots go to the first ones, all of them heads.
                if (index++ < CharacterSlotRegistry::kSlotCount)
                    CharacterSlotRegistry::AddCharacter(&slots, character);
            }
        }
        // Needs kGroupCount to be at most kCharacters / 2, the length of each list.
        for (int32_t pair = 0; pair < CharacterGroupRegistry::kGroupCount; ++pair) {
            Character* head = heads[pair].get();
            CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), head, head->scriptId, 1, 1,
                                                    0);
            // Passes the head's id, not the mate's own, so both calls name the same group. For
            // pair 3 that is 0x3003, though the mate's id is 0x3043.
            CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), mates[pair].get(),
                                                    head->scriptId, 1, 2, 0);
        }
    }
    ~Registries() {
        // Both registries are shut down while their characters still exist and are still in the
        // world.
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        CharacterSlotRegistry::Destroy(&slots);
        for (auto& c : heads) WorldEntityManager::RemoveEntity(world.manager(), c.get());
        for (auto& c : mates) WorldEntityManager::RemoveEntity(world.manager(), c.get());
    }

    // Declared before the characters, so it is destroyed after them.
    BenchWorld world;
    CharacterSlotRegistry slots;
    std::vector<std::unique_ptr<Character>> heads;
    std::vector<std::unique_ptr<Character>> mates;
};

void BM_SlotRegistryUpdate(benchmark::State& state) {
    Registries registries;
    for (auto _ : state) CharacterSlotRegistry::Update(&registries.slots);
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_SlotRegistryUpdate);

void BM_GroupRegistryUpdate(benchmark::State& state) {
    Registries registries;
    for (auto _ : state) CharacterGroupRegistry::Update(GetCharacterGroupRegistry());
    // An item here is a group, but a character in the other two benchmarks, so the item rates are
    // not directly comparable.
    state.SetItemsProcessed(state.iterations() * CharacterGroupRegistry::kGroupCount);
}
BENCHMARK(BM_GroupRegistryUpdate);

// The peer: the same 128 positions walked under a standard shared mutex held exclusive,
// each character's distance to the view summed.
void BM_PlainLockedWalk(benchmark::State& state) {
    std::shared_mutex mutex;
    std::vector<Vec4> positions(kCharacters);
    for (int32_t i = 0; i < kCharacters; ++i) positions[i] = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
    for (auto _ : state) {
        // Taken and released within each iteration, so the lock's cost is part of the time; no
        // other thread contends for it.
        std::unique_lock hold(mutex);
        float sum = 0.0f;
        // Adds squared distances from the origin, without a root: the character at x = 3 adds 9,
        // and all 128 add up to 690880.
        for (const Vec4& p : positions) sum += p.x * p.x + p.y * p.y + p.z * p.z;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainLockedWalk);

}  // namespace

BENCHMARK_MAIN();
