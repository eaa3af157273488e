#pragma once

// A walkable 48 by 48 floor in a world of its own, and characters placed on it with an agent
// and a pool record, for the benchmarks of the tracker's jobs. The navigation and spatial
// stand-ins start and end empty around it.

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/placement_table.h"

class NavFloorWorld {
public:
    static constexpr float kFloor = 48.0f;

    NavFloorWorld() {
        Clear();
        PlacementTable::ResetRecords();
        NavigationService::AddWalkableArea({0, -1, 0, 0}, {kFloor, 1, kFloor, 0});
        NavRegions::Add({{0, -1, 0, 0}, {kFloor, 1, kFloor, 0}, nullptr, NavRegions::kAllObjects});
    }
    ~NavFloorWorld() {
        for (const auto& c : characters_) {
            c->eventTracker = nullptr;
            c->attachedState = nullptr;
        }
        Clear();
    }
    NavFloorWorld(const NavFloorWorld&) = delete;
    NavFloorWorld& operator=(const NavFloorWorld&) = delete;

    // A character standing at (x, 0, z), registered as an agent and listed in the pool.
    Character* Add(float x, float z) {
        auto c = std::make_unique<Character>();
        c->transform.position = {x, 0.0f, z, 1.0f};
        c->navAgent.position = c->transform.position;
        c->navAgent.index = NavAgentRegistry::Register(1, c->GetHandle(), {}, 1, 0, 0);
        WorldEntityManager* m = world_.manager();
        {
            ScopedExclusiveLock hold(&m->worldLock);
            auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool));
            record->pending = 0;
            EntityHandle::FromEntity(&record->handle, c.get());
            InteractionRecord::Init(&record->interaction);
        }
        characters_.push_back(std::move(c));
        return characters_.back().get();
    }
    const std::vector<std::unique_ptr<Character>>& characters() const { return characters_; }

private:
    static void Clear() {
        NavigationService::Reset();
        NavRegions::Reset();
        NavAgentRegistry::Reset();
        SpatialScene::Clear();
    }
    BenchWorld world_;
    std::vector<std::unique_ptr<Character>> characters_;
};
