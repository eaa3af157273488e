// A frame of 128 owners' surface contact controllers, each with two limbs against a wall: the
// rays read and cast again, the contacts solved and handed to the limb chains. Beside it, the
// peer: the same 256 rays cast one by one over a std::vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/nearest_rays.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/types/surface_contact_controller.h"

namespace {

constexpr int32_t kOwners = 128;
int g_wall = 0;

// One owner: a skeleton of two limb ends and a pose whose node holds the two named points.
struct Owner {
    WorldEntity entity;
    EntityClock clock{};
    uint64_t boneNames[2] = {0xa1, 0xa2};
    Transform bones[2];
    int8_t limbEnds[2] = {0, 1};
    Skeleton skeleton{2, boneNames, bones, 0, limbEnds, 2};
    PoseComponent pose{&skeleton};
    AnimationComponent animation{};
    AnimStateTracks tracks{};
    AnimState state{};
    AnimGraphLayer layer{};
    SurfaceContactController* controller = nullptr;

    explicit Owner(float x) {
        entity.transform = Transform{{x, 0, 0, 1}, Quat{}};
        entity.clock = &clock;
        bones[0] = Transform{{x - 0.3f, 1, 0, 1}, Quat{}};
        bones[1] = Transform{{x + 0.3f, 1, 0, 1}, Quat{}};
        Entity::SetPoseComponent(&entity, &pose);
        Entity::SetAnimationComponent(&entity, &animation);
        tracks.tracks[0] = {SurfaceContactController::kReferencePoint, 0, 0, Transform{{0, 0, 0, 1}, Quat{}},
                            1};
        tracks.tracks[1] = {SurfaceContactController::kPointA, 0, 0, Transform{{0, 0, 0.2f, 1}, Quat{}}, 1};
        tracks.tracks[2] = {SurfaceContactController::kPointB, 0, 0, Transform{{0, 0, 0.1f, 1}, Quat{}}, 1};
        tracks.count = 3;
        state.tracks = &tracks;
        layer = AnimGraphLayer{{&state}, 1, 1.0f};
        animation.graph.layers[0] = &layer;
        animation.graph.layerCount = 1;
        animation.graph.activeState = &state;
        controller = SurfaceContactController::Create();
        controller->Init(&entity);
        controller->Activate(1.0f, 0.0f);
    }
    ~Owner() {
        SurfaceContactController::Destroy(controller);
        Entity::SetPoseComponent(&entity, nullptr);
        Entity::SetAnimationComponent(&entity, nullptr);
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
};

struct ContactWorld {
    ContactWorld() {
        SpatialScene::Clear();
        SpatialScene::AddBox({-1, 0, 1, 1}, {kOwners * 2.0f + 1, 2, 1.2f, 1}, {&g_wall, 0, 0x2});
        SetFrameDeltaTime(1.0f / 30.0f);
        for (int32_t i = 0; i < kOwners; ++i) owners.push_back(std::make_unique<Owner>(i * 2.0f));
    }
    ~ContactWorld() { SpatialScene::Clear(); }
    std::vector<std::unique_ptr<Owner>> owners;
};

void BM_SurfaceContactUpdate(benchmark::State& state) {
    ContactWorld world;
    for (auto _ : state) {
        for (const auto& owner : world.owners) owner->controller->Update();
        SpatialScene::FlipBatches();
    }
    benchmark::DoNotOptimize(world.owners[0]->controller->slots[0].targetCount);
}
BENCHMARK(BM_SurfaceContactUpdate);

// The peer: the same two rays an owner, cast at once from a std::vector.
void BM_ContactRaysOneByOne(benchmark::State& state) {
    ContactWorld world;
    std::vector<std::pair<Vec4, Vec4>> rays;
    for (const auto& owner : world.owners) {
        for (const Transform& bone : owner->bones)
            rays.emplace_back(bone.position,
                              bone.position + Vec4{0, 0, SurfaceContactController::kRayLength, 0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(CastNearestOneByOne(rays));
}
BENCHMARK(BM_ContactRaysOneByOne);

}  // namespace

BENCHMARK_MAIN();
