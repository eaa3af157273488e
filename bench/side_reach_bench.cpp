// A frame of 128 walking owners' side reach controllers, each between two walls: the six rays
// read and cast again, the sides scored, the hands placed on the limb chains. Beside it, the
// peer: the same 768 rays cast one by one over a std::vector.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/nearest_rays.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/interaction/contact_registry.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/types/side_reach_controller.h"

namespace {

constexpr int32_t kOwners = 128;
constexpr float kSpacing = 3.0f;
// Only the address of this variable is used, as the mark that the wall boxes carry.
int g_wall = 0;

class Walker : public WorldEntity {
public:
    Vec4* GetMotion(Vec4* out) const override {
        *out = Vec4{0, 0, 1.5f, 0};
        return out;
    }
    // Raw storage for a controller placed inside the entity. Freeing the Walker does not run the
    // controller's destructor, so the Owner has to call it.
    alignas(16) unsigned char controllerMemory[sizeof(SideReachController)];
};

// One owner: two three-joint arms and a pose whose node holds the reference and hand points.
struct Owner {
    std::unique_ptr<Walker> entity = std::make_unique<Walker>();
    EntityClock clock{};
    uint64_t boneNames[6] = {0xa1, 0xa2, 0xa3, 0xb1, 0xb2, 0xb3};
    Transform bones[6];
    // These are indices into bones: joints 0, 1 and 2 are the root, middle and end of one arm, and
    // 3, 4 and 5 those of the other.
    int8_t ends[2] = {2, 5};
    int8_t roots[2] = {0, 3};
    int8_t middles[2] = {1, 4};
    Skeleton skeleton{6, boneNames, bones, 0, ends, 2, roots, middles};
    PoseComponent pose{&skeleton};
    AnimationComponent animation{};
    AnimStateTracks tracks{};
    AnimState state{};
    AnimGraphLayer layer{};
    ContactRegistry registry;
    SideReachController* controller = nullptr;

    explicit Owner(float x) {
        // The size is that of the derived class, so it also covers controllerMemory.
        entity->handleSlot->blockSize = sizeof(Walker);
        entity->transform = Transform{{x, 0, 0, 1}, Quat{}};
        clock.now = SecondsToWorldTime(100);
        entity->clock = &clock;
        const float xs[3] = {0.2f, 0.25f, 0.3f};
        const float ys[3] = {1.4f, 1.1f, 0.8f};
        for (int32_t j = 0; j < 3; ++j) {
            // The arms mirror each other about x. For the owner at x = 3 the end joints stand at
            // 3.3 and 2.7, both 0.8 high.
            bones[j] = {{x + xs[j], ys[j], 0, 1}, Quat{}};
            bones[3 + j] = {{x - xs[j], ys[j], 0, 1}, Quat{}};
        }
        Entity::SetPoseComponent(entity.get(), &pose);
        Entity::SetAnimationComponent(entity.get(), &animation);
        Entity::SetContactRegistry(entity.get(), &registry);
        tracks.tracks[0] = {SideReachController::kReferencePoint, 0, 0, Transform{{0, 0, 0, 1}, Quat{}}, 1};
        tracks.tracks[1] = {SideReachController::kPointA, 0, 0, Transform{{0, 0, 0.2f, 1}, Quat{}}, 1};
        tracks.tracks[2] = {SideReachController::kPointB, 0, 0, Transform{{0, 0, 0.1f, 1}, Quat{}}, 1};
        // The count must match the tracks filled in above: the reference point and the two hand
        // points.
        tracks.count = 3;
        state.tracks = &tracks;
        layer = AnimGraphLayer{{&state}, 1, 1.0f};
        animation.graph.layers[0] = &layer;
        animation.graph.layerCount = 1;
        animation.graph.activeState = &state;
        // The controller comes last, when the entity already has its clock, pose, animation and
        // registry.
        controller = SideReachController::Create(entity->controllerMemory);
        controller->Init(entity.get(), nullptr);
        controller->Activate(1.0f, 0.0f);
    }
    ~Owner() {
        // The entity is declared first and so is destroyed last, after the components it points
        // to. The controller is therefore ended by hand while everything still exists, and the
        // component pointers are then cleared.
        controller->~SideReachController();
        Entity::SetPoseComponent(entity.get(), nullptr);
        Entity::SetAnimationComponent(entity.get(), nullptr);
        Entity::SetContactRegistry(entity.get(), nullptr);
    }
    // The members point at one another, such as the skeleton at bones and the animation at layer,
    // so a copy would refer to the old object's parts. ReachWorld keeps owners behind unique_ptr,
    // which leaves their addresses fixed as the vector grows.
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
};

struct ReachWorld {
    ReachWorld() {
        SpatialScene::Clear();
        // One wall more than there are owners, so the last owner also has a wall on both sides.
        for (int32_t i = 0; i <= kOwners; ++i) {
            // Walls stand halfway between owners. Walls 0 and 1 are centred at -1.5 and 1.5 and
            // reach 0.7 to either side, so the owner at x = 0 has a face 0.8 away on its left and
            // on its right.
            const float x = i * kSpacing - kSpacing * 0.5f;
            SpatialScene::AddBox({x - 0.7f, 0, -5, 1}, {x + 0.7f, 3, 50, 1}, {&g_wall, 0, 0x2});
        }
        SetFrameDeltaTime(1.0f / 30.0f);
        for (int32_t i = 0; i < kOwners; ++i) owners.push_back(std::make_unique<Owner>(i * kSpacing));
    }
    ~ReachWorld() { SpatialScene::Clear(); }
    std::vector<std::unique_ptr<Owner>> owners;
};

void BM_SideReachUpdate(benchmark::State& state) {
    ReachWorld world;
    for (auto _ : state) {
        for (const auto& owner : world.owners) owner->controller->Update(0.5f);
        // One flip closes the frame, after all the owners have updated and not between them.
        SpatialScene::FlipBatches();
    }
    benchmark::DoNotOptimize(world.owners[0]->controller->slots[0].targetCount);
}
BENCHMARK(BM_SideReachUpdate);

// The peer: the six rays an owner, cast at once from a std::vector.
void BM_SideRaysOneByOne(benchmark::State& state) {
    ReachWorld world;
    std::vector<std::pair<Vec4, Vec4>> rays;
    // The rays are gathered before the timed loop, so only the casting is measured.
    for (const auto& owner : world.owners) {
        const Vec4 at = owner->entity->transform.position;
        const Vec4 side = at + Vec4{0, 1, 0.3f, 0};
        // The side rays are 1 long and the wall faces are 0.8 away, so both hit.
        rays.emplace_back(side, side + Vec4{1, 0, 0, 0});
        rays.emplace_back(side, side - Vec4{1, 0, 0, 0});
        // The hand rays start at the end joints, 0.3 out from the owner, and run 0.6 further to
        // 0.9, just past the face at 0.8.
        rays.emplace_back(owner->bones[2].position, owner->bones[2].position + Vec4{0.6f, 0, 0, 0});
        rays.emplace_back(owner->bones[5].position, owner->bones[5].position - Vec4{0.6f, 0, 0, 0});
        // The last two rays, one forward and one upward, stay at the owner's own x, in the gap
        // between the walls, so they hit neither.
        rays.emplace_back(at + Vec4{0, 1, 0.2f, 0}, at + Vec4{0, 1, 1, 0});
        rays.emplace_back(at + Vec4{0, 1.9f, 0.3f, 0}, at + Vec4{0, 2.6f, 0.3f, 0});
    }
    for (auto _ : state) benchmark::DoNotOptimize(CastNearestOneByOne(rays));
}
BENCHMARK(BM_SideRaysOneByOne);

}  // namespace

BENCHMARK_MAIN();
