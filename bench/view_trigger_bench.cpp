// The view triggers' frame work: the watch and range ticks of 64 enabled triggers around an
// active player looking along +x, beside the same distance and cone tests over a std::vector.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/players/player_state.h"
#include "engine/render/frame_view.h"
#include "engine/world/world.h"
#include "entities/types/view_trigger.h"

namespace {

constexpr int32_t kTriggers = 64;

class TriggerWorld {
public:
    TriggerWorld() {
        // The player and its dwell flag are in place before the triggers are spawned, and stay so
        // until the triggers have been destroyed.
        SetPlayerCharacter(&player_);
        FlagSet::Set(&player_, ViewTriggerEntity::kDwellFlag, true);
        g_frameView = FrameView{{0, 0, 0, 1}, {1, 0, 0, 0}};
        // The fixed seed gives both benchmarks the same layout, since each builds its own
        // TriggerWorld.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-30.0f, 30.0f);
        for (int32_t i = 0; i < kTriggers; ++i) {
            SpawnParams params;
            Transform at;
            at.position = {place(random), 0.0f, place(random), 1.0f};
            // The parameters are filled in with the type hash and the placement first, then
            // initialised, and only then used to spawn the trigger.
            SpawnParams::ConstructAt(&params, ViewTriggerEntity::kTypeHash, nullptr, at);
            SpawnParams::Init(&params);
            auto* trigger = ViewTriggerEntity::Cast(SpawnEntity(&params));
            trigger->enabled = 1;
            triggers_.push_back(trigger);
            // The plain copy gives the peer the trigger's position without touching the entity.
            positions_.push_back(at.position);
        }
    }
    ~TriggerWorld() {
        // The triggers are destroyed first, while the player they were set up around is still
        // registered; the player's flags are released next and its registration cleared last,
        // before player_ itself is destroyed.
        for (ViewTriggerEntity* trigger : triggers_) Entity::Destroy(trigger);
        FlagSet::Release(&player_);
        SetPlayerCharacter(nullptr);
    }
    TriggerWorld(const TriggerWorld&) = delete;
    TriggerWorld& operator=(const TriggerWorld&) = delete;

    std::vector<ViewTriggerEntity*> triggers_;
    std::vector<Vec4> positions_;
    WorldEntity player_;
};

void ViewTriggerTicks(benchmark::State& state) {
    TriggerWorld world;
    for (auto _ : state) {
        for (ViewTriggerEntity* trigger : world.triggers_) {
            trigger->logicComponent->Tick();
            trigger->secondLogicComponent->Tick();
        }
        // The ticks return nothing to keep alive, so this makes the compiler treat their writes to
        // memory as observed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTriggers);
}
BENCHMARK(ViewTriggerTicks);

// The peer: the same range and cone tests over plain positions.
void PlainConeTests(benchmark::State& state) {
    TriggerWorld world;
    const Vec4 forward{1, 0, 0, 0};
    for (auto _ : state) {
        int32_t inside = 0;
        for (const Vec4& p : world.positions_) {
            // The viewer sits at the origin, so the position itself is the vector from the viewer
            // to the trigger.
            const float lengthSq = Dot3(p, p);
            if (std::sqrt(lengthSq) >= ViewTriggerDefaultRange + ViewTriggerRangeMargin) continue;
            // The epsilon test guards the division for a point on top of the viewer. The limit of
            // 0.5 is a half angle of 60 degrees: (10, 0, 10) has cosine 0.71 and passes, while (5,
            // 0, 10) has 0.45 and does not.
            if (lengthSq > ViewTriggerEpsilonSq && Dot3(p, forward) / std::sqrt(lengthSq) > 0.5f) ++inside;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kTriggers);
}
BENCHMARK(PlainConeTests);

}  // namespace

BENCHMARK_MAIN();
