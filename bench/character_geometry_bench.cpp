// The character class's geometric helpers on their hot paths: the aim solver for a
// controlled-object target (eight candidates tested in one ray batch), beside the same rays
// cast one by one through the static level; and the visible-entity walk over a full pool,
// beside the same camera test over a plain array of positions.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/aim_point.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/class/visibility_queries.h"
#include "engine/core/random.h"
#include "engine/players/player_entities.h"
#include "engine/render/camera.h"
#include "engine/spatial/body_shape.h"
#include "engine/spatial/static_level.h"
#include "world/entity_pool.h"

namespace {

class BodiedTarget : public Character {
public:
    const BodyShape* GetBodyShape() const override { return &shape; }
    BodyShape shape{};
};

// A target standing 10 units ahead with six limbs, a wall beside the line of fire.
class AimScene {
public:
    AimScene() {
        saved_ = ControlledObjectClass;
        ControlledObjectClass = Character::Descriptor();
        Transform::InitIdentity(&shooter_.transform);
        Transform::InitIdentity(&target_.transform);
        target_.transform.position = Vec4{0, 0, 10, 1};
        for (int32_t i = 0; i < 6; ++i) {
            const float x = -0.6f + 0.24f * static_cast<float>(i);
            BodyShape::AddPart(&target_.shape, Vec4{x, 0.2f, 10, 1}, Vec4{x, 1.6f, 10, 1}, i);
        }
        StaticLevel::AddBox({-3, 0, 4, 0}, {-0.4f, 3, 6, 0}, {~0ull, 0, 0, nullptr});
        SeedRandom(1);
    }
    ~AimScene() {
        ControlledObjectClass = saved_;
        StaticLevel::Clear();
    }
    AimScene(const AimScene&) = delete;
    AimScene& operator=(const AimScene&) = delete;

    const ClassDescriptor* saved_ = nullptr;
    Character shooter_;
    BodiedTarget target_;
};

void AimPointForATypeXTarget(benchmark::State& state) {
    AimScene scene;
    const Vec4 origin{0, 1, 0, 1};
    const Vec4 point{0, 1, 10, 1};
    const Vec4 velocity{1, 0, 0, 0};
    for (auto _ : state) {
        Vec4 out;
        ComputeAimPoint(&out, scene.shooter_.GetHandle(), scene.target_.GetHandle(), false, origin, point,
                        velocity, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(AimPointForATypeXTarget);

// The peer: eight rays from the origin to points on the body, each cast on its own.
void EightRaysCastOneByOne(benchmark::State& state) {
    AimScene scene;
    const Vec4 origin{0, 1, 0, 1};
    for (auto _ : state) {
        int32_t clear = 0;
        for (int32_t i = 0; i < 8; ++i) {
            StaticLevelHit hit{};
            const Vec4 to{-0.7f + 0.2f * static_cast<float>(i), 1.0f, 10.0f, 1.0f};
            clear += StaticLevel::CastSphere(origin, to, 0.0f, ~0ull, &hit) ? 0 : 1;
        }
        benchmark::DoNotOptimize(clear);
    }
    state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(EightRaysCastOneByOne);

// A full pool of entities with character snapshots, half of them ahead of the main camera.
class VisiblePool {
public:
    VisiblePool() {
        *Camera::Get(0) = Camera{1, Vec4{0, 0, 0, 1}, Vec4{0, 0, 1, 0}, 0.7071068f, 1000.0f};
        WorldEntityManager* manager = world_.manager();
        ScopedExclusiveLock hold(&manager->worldLock);
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager->entityPool));
            if (record == nullptr) break;
            auto entity = std::make_unique<WorldEntity>();
            auto snapshot = std::make_unique<CharacterSnapshot>();
            const float z = (i % 2 == 0 ? 1.0f : -1.0f) * (5.0f + static_cast<float>(i));
            entity->transform.position = snapshot->transform.position = Vec4{0, 0, z, 1};
            positions_.push_back(entity->transform.position);
            entity->attachedState = snapshot.get();
            record->pending = 0;
            EntityHandle::FromEntity(&record->handle, entity.get());
            InteractionRecord::Init(&record->interaction);
            entities_.push_back(std::move(entity));
            snapshots_.push_back(std::move(snapshot));
        }
    }
    ~VisiblePool() { *Camera::Get(0) = Camera{}; }
    VisiblePool(const VisiblePool&) = delete;
    VisiblePool& operator=(const VisiblePool&) = delete;

    BenchWorld world_;
    std::vector<std::unique_ptr<WorldEntity>> entities_;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots_;
    std::vector<Vec4> positions_;
};

void CollectVisibleEntitiesOverAFullPool(benchmark::State& state) {
    VisiblePool pool;
    EntityHandle out[kEntityPoolCapacity];
    for (auto _ : state) {
        benchmark::DoNotOptimize(CollectVisibleEntities(out, static_cast<int32_t>(kEntityPoolCapacity)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pool.positions_.size()));
}
BENCHMARK(CollectVisibleEntitiesOverAFullPool);

// The peer: the same camera test over a plain array of positions.
void PlainVisibleTest(benchmark::State& state) {
    VisiblePool pool;
    const Camera* view = Camera::Get(0);
    for (auto _ : state) {
        int32_t seen = 0;
        for (const Vec4& p : pool.positions_) seen += Camera::IsPointInView(view, p) ? 1 : 0;
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pool.positions_.size()));
}
BENCHMARK(PlainVisibleTest);

}  // namespace

BENCHMARK_MAIN();
