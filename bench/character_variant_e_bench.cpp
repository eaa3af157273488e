/*
 * Measures the frame update of a crowd of E characters whose alert scan has a full entity pool to
 * walk, and sets the plain Character update beside it. Watchers builds the scene once, outside the
 * timed loop, and the loop updates only the watchers; the other characters just stand there to be
 * scanned. The session mode is state shared with the rest of the process, so the scene saves it,
 * changes it and puts it back at the end.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_knowledge.h"
#include "bench/bench_world.h"
#include "bench/per_character.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/platform/session.h"
#include "engine/world/world.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kWatchers = 64;
constexpr uint8_t kWatcherTeam = 6;
constexpr uint8_t kOtherTeam = 2;

// A full pool: 64 E characters with their alert scan running (session mode 3, the timed window
// open) among characters of another team, each with a snapshot; about a third of those stand
// inside a watcher's radius.
struct Watchers {
    Watchers() {
        // Read before the mode is changed, because the destructor restores this value for the
        // benchmarks that run next.
        savedSessionMode = GetSessionMode();
        SetSessionMode(3);
        clock.now = GameTime{1000} << 32;
        clock.elapsed = GameTime{1} << 27;
        entry.alertRadius = 12.0f;
        entry.alertRadiusEngaged = 144.0f;
        for (int32_t i = 0; i < kWatchers; ++i) {
            auto e = std::make_unique<CharacterVariantE>();
            e->clock = &clock;
            e->flags |= Character::kFrameActiveFlag;
            e->team = kWatcherTeam;
            e->requiredEntry = &entry;
            e->timedWindowEnd = kFarFuture;
            auto* knowledge = new BenchPrimaryKnowledge;
            knowledge->Flags = ActorKnowledge::kFlagA;
            e->knowledge = knowledge;
            // A grid of 16 by 4 with 8 units between neighbours: watcher 17 stands at x = 8, z =
            // 8.
            e->transform.position = {static_cast<float>(i % 16) * 8.0f, 0.0f,
                                     static_cast<float>(i / 16) * 8.0f, 1.0f};
            Enter(e.get());
            watchers.push_back(std::move(e));
        }
        // Starting at kWatchers makes both groups together fill the pool exactly.
        for (uint32_t i = kWatchers; i < kEntityPoolCapacity; ++i) {
            auto c = std::make_unique<Character>();
            c->team = kOtherTeam;
            // 37 shares no factor with 128, so x takes scattered values without a random
            // generator: i = 64 gives 2368 % 128 = 64, and i = 65 gives 101.
            c->transform.position = {static_cast<float>((i * 37) % 128), 0.0f, static_cast<float>(i % 32),
                                     1.0f};
            snapshots.push_back(std::make_unique<CharacterSnapshot>());
            snapshots.back()->transform.position = c->transform.position;
            c->attachedState = snapshots.back().get();
            Enter(c.get());
            others.push_back(std::move(c));
        }
        WorldEntityManager::Update(world.manager());  // entered characters are no longer pending
    }
    // Snapshot pointers are cleared and both groups leave the manager while the characters still
    // exist, since the member vectors free them only after this body.
    ~Watchers() {
        for (auto& c : others) c->attachedState = nullptr;
        for (auto& e : watchers) WorldEntityManager::RemoveEntity(world.manager(), e.get());
        for (auto& c : others) WorldEntityManager::RemoveEntity(world.manager(), c.get());
        SetSessionMode(savedSessionMode);
    }
    void Enter(Character* character) { WorldEntityManager::EnterEntity(world.manager(), character); }

    // Declared first and so destroyed last: the clock and entry the watchers point at also outlive
    // them.
    BenchWorld world;
    EntityClock clock{};
    VariantEEntry entry;
    int32_t savedSessionMode = 0;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots;
    std::vector<std::unique_ptr<Character>> others;
    std::vector<std::unique_ptr<CharacterVariantE>> watchers;
};

// The E update with its alert scan walking the full pool under the world lock.
void BM_VariantEUpdateWithAlertScan(benchmark::State& state) {
    Watchers crowd;
    for (auto _ : state)
        for (auto& e : crowd.watchers) e->Update();
    ReportPerCharacter(state, kWatchers);
}
BENCHMARK(BM_VariantEUpdateWithAlertScan);

// The peer: the update of the character class beneath, on as many characters.
void BM_CharacterUpdateBeneath(benchmark::State& state) {
    // Carries the same time and frame step as the watchers' clock, so both benchmarks update under
    // equal timing.
    EntityClock clock{0, GameTime{1000} << 32, GameTime{1} << 27};
    std::vector<std::unique_ptr<Character>> crowd;
    for (int32_t i = 0; i < kWatchers; ++i) {
        crowd.push_back(std::make_unique<Character>());
        crowd.back()->clock = &clock;
        crowd.back()->flags |= Character::kFrameActiveFlag;
    }
    for (auto _ : state)
        for (auto& c : crowd) c->Update();
    ReportPerCharacter(state, kWatchers);
}
BENCHMARK(BM_CharacterUpdateBeneath);

}  // namespace

BENCHMARK_MAIN();
