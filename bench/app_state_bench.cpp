/*
 * Times two entity services against standard library peers: resolving a group name to a named
 * entity of a pool, and pushing the bodies an event hit. NamePool puts its own name links, pool
 * walker and effect service in place of the process-wide ones and restores the links when it ends.
 * PushedBodies builds one event record that both body benchmarks read. The peers do the central
 * search or grouping alone, without handles or impulses.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/services.h"
#include "engine/render/effect_service.h"
#include "engine/spatial/physics_body.h"
#include "engine/sync/sync.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state_links.h"
#include "entities/appstate/name_resolution.h"
#include "entities/types/modifier_components.h"

namespace {

constexpr uint64_t kGroupName = 0x6001;
constexpr uint64_t kMemberName = 0x6002;

// A pool of entities, a quarter of them named as the group's member, walked under a lock.
struct NamePool {
    // Entities 0, 4, 8 and so on carry the member name; the others get 0x7000 + i, which never
    // meets the two names above. Positions are scattered but repeatable: i = 4 gives x = 148 % 101
    // = 47 and z = 4.
    explicit NamePool(int64_t count) {
        for (int64_t i = 0; i < count; ++i) {
            entities.push_back(std::make_unique<WorldEntity>());
            WorldEntity* entity = entities.back().get();
            entity->nameHash = i % 4 == 0 ? kMemberName : 0x7000 + static_cast<uint64_t>(i);
            entity->transform.position = {static_cast<float>((i * 37) % 101), 0.0f,
                                          static_cast<float>(i % 13), 1.0f};
        }
        // The links are saved before the two calls below replace them, as the destructor needs the
        // earlier ones.
        links = GetAppStateLinks();
        g_pool = this;
        // The first link accepts the group name alone, and just when its last flag is set. The
        // second matches equal names, or the group and its member in either order.
        SetPairTableLinks({[](uint64_t key, bool, bool second) { return second && key == kGroupName; },
                           [](uint64_t a, uint64_t b) {
                               return a == b || (a == kGroupName && b == kMemberName) ||
                                      (a == kMemberName && b == kGroupName);
                           }});
        // The walker captures nothing and finds its pool through g_pool, so one NamePool may exist
        // at a time. The count it returns includes the entity at which the visitor stopped.
        SetWorldPoolWalker([](WorldEntityVisit visit, void* context, std::source_location loc) -> uint32_t {
            ScopedSharedLock hold(&g_pool->lock, loc);
            uint32_t visited = 0;
            for (const auto& entity : g_pool->entities) {
                ++visited;
                if (!visit(entity.get(), context)) break;
            }
            return visited;
        });
        ServiceLocator::Register(11, &effects, sizeof(effects));
    }
    // The links go back before g_pool is cleared, so the walker is no longer installed when its
    // pointer becomes null.
    ~NamePool() {
        ServiceLocator::Register(11, nullptr, 0);
        RestoreAppStateLinks(links);
        g_pool = nullptr;
    }

    static NamePool* g_pool;
    std::vector<std::unique_ptr<WorldEntity>> entities;
    SharedMutex lock;
    EffectService effects{};
    AppStateLinks links{};
};
NamePool* NamePool::g_pool = nullptr;

void ResolveNearestNamedEntity(benchmark::State& state) {
    NamePool pool(state.range(0));
    EntityHandle out;
    for (auto _ : state) benchmark::DoNotOptimize(ResolveNameToHandle(&out, kGroupName));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ResolveNearestNamedEntity)->Arg(64)->Arg(256)->Arg(1024);

// The peer: the nearest matching entity of a standard vector, found with std::min_element.
void NearestWithMinElement(benchmark::State& state) {
    NamePool pool(state.range(0));
    std::vector<const WorldEntity*> entities;
    for (const auto& entity : pool.entities) entities.push_back(entity.get());
    for (auto _ : state) {
        ScopedSharedLock hold(&pool.lock);
        // Named entities order before all others, and distance from the origin decides between
        // equals. Entity 0 is named and stands at the origin, so it wins at every pool size.
        const auto nearest =
            std::min_element(entities.begin(), entities.end(), [](const auto* a, const auto* b) {
                const bool am = a->nameHash == kMemberName;
                const bool bm = b->nameHash == kMemberName;
                if (am != bm) return am;
                return DistanceSquared3(a->transform.position, Vec4{}) <
                       DistanceSquared3(b->transform.position, Vec4{});
            });
        benchmark::DoNotOptimize(nearest);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NearestWithMinElement)->Arg(64)->Arg(256)->Arg(1024);

// An event's 24 points on six bodies pushed once per body.
struct PushedBodies {
    // Parts point at bodies and bodies at objects within this same struct, so it must not be
    // copied or moved. The step of 5 spreads neighbouring points over different parts: points 0 to
    // 5 go to parts 0, 5, 4, 3, 2, 1, and each body ends with four of the 24.
    PushedBodies() : record(kEventKindCharacter) {
        for (int32_t i = 0; i < 6; ++i) {
            bodies[i].id = static_cast<uint32_t>(i + 1);
            bodies[i].object = &objects[i];
            parts[i].physics = &bodies[i];
        }
        record.strength = 1.0f;
        for (uint32_t i = 0; i < kMaxHitPoints; ++i) {
            record.hit.points[i].position = {static_cast<float>(i), 1.0f, 0.0f, 1.0f};
            PartRef::Set(&record.hit.points[i].part, &parts[(i * 5) % 6]);
        }
        record.hit.pointCount = kMaxHitPoints;
    }
    BodyPart parts[6] = {};
    PhysicsBody bodies[6];
    PhysicsObject objects[6];
    EventMessage record;
};

void PushBodiesOfAnEvent(benchmark::State& state) {
    PushedBodies pushed;
    AmountScaleComponent component;
    for (auto _ : state) component.ApplyImpulses(&pushed.record, nullptr);
    state.SetItemsProcessed(state.iterations() * kMaxHitPoints);
}
BENCHMARK(PushBodiesOfAnEvent);

// The peer: the same grouping of points by body id through a standard ordered map.
void GroupPointsWithStdMap(benchmark::State& state) {
    PushedBodies pushed;
    struct Group {
        Vec4 low, high;
        int32_t count = 0;
    };
    for (auto _ : state) {
        std::map<uint32_t, Group> groups;
        for (uint32_t i = 0; i < pushed.record.hit.pointCount; ++i) {
            const HitPoint& point = pushed.record.hit.points[i];
            Group& group = groups[PartRef::GetBody(&point.part)->id];
            // A new map entry starts with a count of zero, so its first point sets both corners
            // and later ones widen them. Widening x is enough, as the points share y and z: body 1
            // holds points 0, 6, 12 and 18 and spans x 0 to 18.
            if (group.count++ == 0) group.low = group.high = point.position;
            group.low.x = std::min(group.low.x, point.position.x);
            group.high.x = std::max(group.high.x, point.position.x);
        }
        benchmark::DoNotOptimize(groups.size());
    }
    state.SetItemsProcessed(state.iterations() * kMaxHitPoints);
}
BENCHMARK(GroupPointsWithStdMap);

}  // namespace

BENCHMARK_MAIN();
