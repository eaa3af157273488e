#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/per_character.h"
#include "character/variants/character_variants.h"
#include "engine/animation/anim_clip.h"
#include "engine/motion/moving_objects.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "knowledge/event_tracker.h"
#include "knowledge/throw_target_pair.h"

namespace {

// 64 throwers on one clock, each with its event memory aiming at a point 10 m ahead and the
// throw's clip to launch from, over a level of a ground plane and a wall some arcs cross.
struct Throwers {
    static constexpr int32_t kCount = 64;

    Throwers() {
        StaticLevel::Clear();
        const StaticShapeInfo solid{~uint64_t{0}, 0, 0, nullptr};
        StaticLevel::AddPlane(Vec4{0, 1, 0, 0}, 0.0f, solid);
        StaticLevel::AddBox(Vec4{4, 0, -1, 1}, Vec4{5, 8, 16, 1}, solid);
        clock.now = GameTime{1000} << 32;
        clock.elapsed = GameTime{1} << 27;
        launchClip.key = CharacterVariantD::kPointLaunchResource;
        AnimClips::File(&launchClip);
        for (int32_t i = 0; i < kCount; ++i) {
            auto d = std::make_unique<CharacterVariantD>();
            d->clock = &clock;
            d->flags |= Character::kFrameActiveFlag;
            d->transform.position = {0.0f, 0.0f, static_cast<float>(i % 32), 1.0f};
            Entity::CreateAnimationComponent(d.get());
            d->eventTracker = &trackers[i];
            TargetSpec& spec = trackers[i].throwTargets.active[0];
            spec.pointFrozen = 1;
            spec.point = Vec4{10.0f, 0.0f, static_cast<float>(i % 32), 1.0f};
            spec.pointParam = 12.0f;
            throwers.push_back(std::move(d));
        }
    }
    ~Throwers() {
        for (auto& d : throwers) d->eventTracker = nullptr;
        AnimClips::Remove(CharacterVariantD::kPointLaunchResource);
        StaticLevel::Clear();
    }

    AnimClip launchClip{};
    EntityClock clock{};
    std::vector<EventTracker> trackers = std::vector<EventTracker>(kCount);
    std::vector<std::unique_ptr<CharacterVariantD>> throwers;
};

// The thrower's update with its arc check: the update, the sixteen rays and their answer.
void BM_VariantDUpdateWithArcCheck(benchmark::State& state) {
    Throwers crowd;
    for (auto _ : state) {
        for (auto& d : crowd.throwers) {
            d->Update();
            CharacterVariantD::UpdateThrowTrajectory(d.get());
            CharacterVariantD::CollectTrajectoryResult(d.get());
        }
    }
    ReportPerCharacter(state, Throwers::kCount);
}
BENCHMARK(BM_VariantDUpdateWithArcCheck);

// The peer: the update of variant C beneath, on as many characters.
void BM_VariantCUpdateBeneath(benchmark::State& state) {
    EntityClock clock{0, GameTime{1000} << 32, GameTime{1} << 27};
    std::vector<std::unique_ptr<CharacterVariantC>> crowd;
    for (int32_t i = 0; i < Throwers::kCount; ++i) {
        crowd.push_back(std::make_unique<CharacterVariantC>());
        crowd.back()->clock = &clock;
        crowd.back()->flags |= Character::kFrameActiveFlag;
    }
    for (auto _ : state)
        for (auto& c : crowd) c->Update();
    ReportPerCharacter(state, Throwers::kCount);
}
BENCHMARK(BM_VariantCUpdateBeneath);

// 256 objects in flight around the thrower, a quarter of them heading for it.
struct Incoming {
    static constexpr int32_t kCount = 256;

    Incoming() {
        MovingObjects::Clear();
        thrower.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        thrower.clock = &clock;
        for (int32_t i = 0; i < kCount; ++i) {
            objects.push_back(std::make_unique<Character>());
            const float x = static_cast<float>(i % 16) - 8.0f;
            const float z = static_cast<float>(i / 16) - 8.0f;
            const Vec4 velocity = i % 4 == 0 ? Vec4{-x, 0.0f, -z, 0.0f} : Vec4{0.0f, 0.0f, 1.0f, 0.0f};
            MovingObjects::Set(objects.back()->GetHandle(), Vec4{x, 1.5f, z, 1.0f}, velocity, 0);
        }
    }
    ~Incoming() { MovingObjects::Clear(); }

    EntityClock clock{0, GameTime{1000} << 32, GameTime{1} << 27};
    CharacterVariantD thrower;
    std::vector<std::unique_ptr<Character>> objects;
};

void BM_ScanIncomingObjects(benchmark::State& state) {
    Incoming world;
    for (auto _ : state) CharacterVariantD::ScanIncomingObjects(&world.thrower);
    state.SetItemsProcessed(state.iterations() * Incoming::kCount);
}
BENCHMARK(BM_ScanIncomingObjects);

// The peer: the same list only copied out of the engine, as every reader of it pays.
void BM_MovingObjectsQueryBeneath(benchmark::State& state) {
    Incoming world;
    MovingObjectEntry entries[CharacterVariantD::kIncomingCapacity];
    for (auto _ : state)
        benchmark::DoNotOptimize(MovingObjects::Query(world.thrower.transform.position, 30.0f, entries,
                                                      CharacterVariantD::kIncomingCapacity));
    state.SetItemsProcessed(state.iterations() * Incoming::kCount);
}
BENCHMARK(BM_MovingObjectsQueryBeneath);

}  // namespace

BENCHMARK_MAIN();
