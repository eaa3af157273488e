/*
 * Puts the same process-wide state back before and after each test: SetUp empties the door
 * registry, the settings, the replication service and the object registry, and TearDown destroys
 * the spawned entities before it clears the registries. Spawn fills the list that TearDown walks,
 * so a test that calls SpawnEntity itself has to destroy what it gets. A derived fixture calls
 * this SetUp first and this TearDown last, because its doors are gone once TearDown has run.
 */
#pragma once

// A clean world for door tests: an initialised, empty door registry, default settings, and
// doors spawned through the engine and destroyed when the test ends.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assert.h"
#include "engine/interaction/object_registry.h"
#include "engine/players/replication_service.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/door/door_settings.h"

class DoorTest : public ::testing::Test {
protected:
    void SetUp() override {
        DoorRegistry::Init(GetDoorRegistry());
        DoorRegistry::Clear(GetDoorRegistry());
        ResetDoorSettings();
        ReplicationService::Reset();
        ObjectRegistry::Reset();
    }
    void TearDown() override {
        for (WorldEntity* entity : spawned_) Entity::Destroy(entity);
        spawned_.clear();
        DoorRegistry::Clear(GetDoorRegistry());
        ObjectRegistry::Reset();
        ResetDoorSettings();
        ResetNamedMessageListeners();
        SetPlayerCharacter(nullptr);
    }

    // A swing door spawned through the engine with the parameters, or null when refused.
    SwingDoorEntity* Spawn(const SpawnParameterSet& parameters = {}, const Vec4& position = {0, 0, 0, 1}) {
        return Spawn(SwingDoorEntity::kTypeHash, parameters, position);
    }
    SwingDoorEntity* Spawn(uint64_t type, const SpawnParameterSet& parameters, const Vec4& position,
                           uint64_t scriptId = 0) {
        SpawnParams params;
        Transform at;
        at.position = position;
        SpawnParams::ConstructAt(&params, type, nullptr, at);
        SpawnParams::Init(&params);
        params.parameters.scriptId = scriptId;
        // Copied after Init, so the caller's entries are written over whatever the set holds by
        // then.
        for (int32_t i = 0; i < parameters.count; ++i)
            SpawnParameterSet::Set(&params.parameters, parameters.entries[i].key,
                                   parameters.entries[i].value);
        WorldEntity* entity = SpawnEntity(&params);
        // Recorded before the cast, so an entity of another type is still destroyed at teardown,
        // whatever Cast returns for it.
        if (entity != nullptr) spawned_.push_back(entity);
        return SwingDoorEntity::Cast(entity);
    }
    static SpawnParameterSet With(std::initializer_list<std::pair<uint64_t, TypedValue>> values) {
        SpawnParameterSet set;
        for (const auto& [key, value] : values) SpawnParameterSet::Set(&set, key, value);
        return set;
    }

    // As a member it is in force from before SetUp until after TearDown.
    ScopedAssertThrow assertThrow_;
    std::vector<WorldEntity*> spawned_;
};
