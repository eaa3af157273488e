// The frame loop's trim of the visual followers: EnforceLimits over 64 copies above the soft
// limit that the main view all sees, so each frame walks every copy once and removes none,
// beside the same visibility test and farthest-point search over a std::vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/render/camera.h"
#include "engine/world/world.h"
#include "entities/types/follower_visual_entity.h"

namespace {

constexpr int32_t kFollowers = 64;

class FollowerWorld {
public:
    FollowerWorld() {
        actor_.scriptId = 9001;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-30.0f, 30.0f);
        FollowerCreationRecord record{};
        record.character = actor_.GetHandle();
        for (int32_t i = 0; i < kFollowers; ++i) {
            const Vec4 at{place(random), 0.0f, place(random), 1.0f};
            followers_.push_back(FollowerVisualEntity::Spawn(record, Transform{at, Quat{}}));
            positions_.push_back(at);
        }
        FollowerVisualEntity::SetLimits(0, kFollowers + 2);
        Camera* view = Camera::Get(0);
        view->active = 1;
        view->forward = Vec4{1, 0, 0, 0};
        view->cosHalfAngle = -1.0f;
        view->farDistance = 1000.0f;
    }
    ~FollowerWorld() {
        for (FollowerVisualEntity* follower : followers_) Entity::Destroy(follower);
        ResetFollowerSettings();
        *Camera::Get(0) = Camera{};
    }
    FollowerWorld(const FollowerWorld&) = delete;
    FollowerWorld& operator=(const FollowerWorld&) = delete;

    ActorEntity actor_;
    std::vector<FollowerVisualEntity*> followers_;
    std::vector<Vec4> positions_;
};

void EnforceLimitsOf64(benchmark::State& state) {
    FollowerWorld world;
    for (auto _ : state) {
        FollowerVisualEntity::EnforceLimits();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFollowers);
}
BENCHMARK(EnforceLimitsOf64);

// The peer: one farthest-point search over plain positions.
void PlainFarthestSearch(benchmark::State& state) {
    FollowerWorld world;
    for (auto _ : state) {
        float best = 0.0f;
        int32_t found = -1;
        const Camera* view = Camera::Get(0);
        for (int32_t i = 0; i < kFollowers; ++i) {
            if (Camera::IsPointInView(view, world.positions_[i])) continue;
            const float d = Length3(world.positions_[i]);
            if (d > best) {
                best = d;
                found = i;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kFollowers);
}
BENCHMARK(PlainFarthestSearch);

}  // namespace

BENCHMARK_MAIN();
