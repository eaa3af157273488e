#pragma once

// A small box world for the pursuit tests: a walkable floor (the navigation service's area,
// its mesh and a region), characters on it with navigation agents, and the tracker.

#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_ray_query.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/navigation/query_filter.h"
#include "engine/spatial/named_handlers.h"
#include "engine/spatial/spatial.h"
#include "engine/world/placement_table.h"
#include "knowledge/event_tracker.h"
#include "navigation/nav_agent.h"
#include "world/tests/population_fixture.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/pursuit_job.h"

class PursuitFixture : public PopulationFixture {
protected:
    static constexpr float kFloor = 20.0f;

    void SetUp() override {
        PopulationFixture::SetUp();
        CleanNavigation();
        NavigationService::AddWalkableArea({0, -1, 0, 0}, {kFloor, 1, kFloor, 0});
        region_ = NavRegions::Add({{0, -1, 0, 0}, {kFloor, 1, kFloor, 0}, nullptr, NavRegions::kAllObjects});
        tracker_ = std::make_unique<CharacterTracker>();
        CharacterTracker::Init(tracker_.get());
    }
    void TearDown() override {
        CharacterTracker::WaitForAllJobs(tracker_.get());
        for (Character* c : characters) {
            c->eventTracker = nullptr;
            c->attachedState = nullptr;
        }
        CleanNavigation();
        PopulationFixture::TearDown();
    }

    static void CleanNavigation() {
        NavigationService::Reset();
        NavRegions::Reset();
        NavAgentRegistry::Reset();
        PathService::Reset(PathService::Get());
        NavRayQueries::Reset();
        PlacementTable::ResetRecords();
        SpatialScene::Clear();
    }

    // A character at the point, with an agent there unless told otherwise, a controller state
    // with its place on the surface, and a snapshot.
    template <typename T = Character>
    T* At(float x, float z, bool agent = true) {
        T* c = Spawn<T>(x);
        c->transform.position = {x, 0.0f, z, 1.0f};
        c->navAgent.position = c->transform.position;
        if (agent) c->navAgent.index = NavAgentRegistry::Register(1, c->GetHandle(), {}, 1, 0, 0);
        states_.push_back(std::make_unique<AttachedStateB>());
        states_.back()->location = LocationRef::FromPoint(c->transform.position);
        snapshots_.push_back(std::make_unique<CharacterSnapshot>());
        characters.push_back(c);
        return c;
    }
    AttachedStateB* StateOf(const Character* c) {
        for (size_t i = 0; i < characters.size(); ++i)
            if (characters[i] == c) return states_[i].get();
        return nullptr;
    }
    CharacterSnapshot* SnapshotOf(const Character* c) {
        for (size_t i = 0; i < characters.size(); ++i)
            if (characters[i] == c) return snapshots_[i].get();
        return nullptr;
    }
    // The target answers with its controller state, the pursuer with its snapshot.
    void Attach(Character* pursuer, Character* target) {
        target->attachedState = StateOf(target);
        pursuer->attachedState = SnapshotOf(pursuer);
        SnapshotOf(pursuer)->pursuitTarget = target->GetHandle();
    }
    // `c` is after `target`, with a placement record and the target's place as its goal.
    void Pursue(Character* c, Character* target) {
        trackers_.push_back(std::make_unique<EventTracker>());
        trackers_.back()->tracked = target->GetHandle();
        c->eventTracker = trackers_.back().get();
        c->indexedRecordIndex = PlacementTable::AddRecord({});
        c->pursuitGoal = LocationRef::FromPoint(target->transform.position);
        Attach(c, target);
    }
    PursuitRecord RecordOf(Character* pursuer, Character* target) {
        PursuitRecord record;
        record.owner = tracker_.get();
        record.pursuer = pursuer->GetHandle();
        record.target = target->GetHandle();
        record.goal = LocationRef::FromPoint(target->transform.position);
        return record;
    }
    // A shape of the level, or of an entity, across the floor.
    static void Post(const Vec4& centre, float radius, WorldEntity* entity = nullptr) {
        SpatialScene::AddSphere(centre, radius, {nullptr, 0, 1, entity});
    }

    std::unique_ptr<CharacterTracker> tracker_;
    const NavRegion* region_ = nullptr;
    std::vector<Character*> characters;
    std::vector<std::unique_ptr<AttachedStateB>> states_;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots_;
    std::vector<std::unique_ptr<EventTracker>> trackers_;
};
