// The entity request slots' frame work with every slot taken: 16 requests probed by one
// vertical and eight radial rays each, then placed, beside the same 144 rays cast one by one
// over a std::vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/effects/effect_system.h"
#include "engine/spatial/spatial.h"
#include "engine/world/vector_math.h"
#include "entities/types/entity_request_slots.h"

namespace {

constexpr int32_t kRequests = EntityRequestSlots::kSlotCount;
int g_ground = 0;
int g_wall = 0;

class SlotWorld {
public:
    SlotWorld() {
        SpatialScene::Clear();
        SpatialScene::AddPlane({0, 1, 0, 0}, 0.0f, {&g_ground, 5, 0xffffffffu});
        SpatialScene::AddBox({-0.8f, -1, -40, 1}, {-0.5f, 2, 40, 1}, {&g_wall, 1, 0xffffffffu});
        for (int32_t i = 0; i < kRequests; ++i) {
            actors_.push_back(std::make_unique<ActorEntity>());
            actors_.back()->transform.position = {0.0f, 0.0f, static_cast<float>(i) * 3.0f, 1.0f};
            actors_.back()->scriptId = 500 + static_cast<uint64_t>(i);
        }
    }
    ~SlotWorld() {
        EntityRequestSlots::Reset(GetEntityRequestSlots());
        EffectSystem::Reset(EffectSystem::Get());
        SpatialScene::Clear();
    }
    SlotWorld(const SlotWorld&) = delete;
    SlotWorld& operator=(const SlotWorld&) = delete;

    void RequestAll() {
        for (const auto& actor : actors_) {
            EntityRequest request = EntityRequest::Idle();
            request.target = actor->GetHandle();
            EntityRequestSlots::Add(GetEntityRequestSlots(), request);
        }
    }
    const std::vector<std::unique_ptr<ActorEntity>>& actors() const { return actors_; }

private:
    std::vector<std::unique_ptr<ActorEntity>> actors_;
};

// Two frames: the rays go out, then the effects are placed; the effects are let go after.
void BM_RequestSlotsUpdate(benchmark::State& state) {
    SlotWorld world;
    for (auto _ : state) {
        world.RequestAll();
        EntityRequestSlots::Update(GetEntityRequestSlots());
        SpatialScene::FlipBatches();
        EntityRequestSlots::Update(GetEntityRequestSlots());
        SpatialScene::FlipBatches();
        state.PauseTiming();
        EffectSystem::Reset(EffectSystem::Get());
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(GetEntityRequestSlots()->spawned);
}
BENCHMARK(BM_RequestSlotsUpdate);

// The peer: the same rays, each cast at once against the scene from a std::vector.
void BM_RaysCastOneByOne(benchmark::State& state) {
    SlotWorld world;
    std::vector<std::pair<Vec4, Vec4>> rays;
    for (const auto& actor : world.actors()) {
        const Vec4 start = actor->transform.position + Vec4{0, 0.5f, 0, 0};
        rays.emplace_back(start, actor->transform.position + Vec4{0, -2.0f, 0, 0});
        for (int32_t k = 0; k < EntityRequestSlots::kRadialRays; ++k) {
            Vec4 direction;
            RotateAboutAxis(&direction, Vec4{0, 0, 1, 0}, Vec4{0, 1, 0, 0},
                            static_cast<float>(k) * kFullTurn / 8);
            rays.emplace_back(start, start + direction);
        }
    }
    for (auto _ : state) {
        int32_t hits = 0;
        for (const auto& [from, to] : rays) {
            ProbeHit hit;
            hits += SpatialScene::CastNearest(from, to, 0xffffffffu, nullptr, &hit) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_RaysCastOneByOne);

}  // namespace

BENCHMARK_MAIN();
