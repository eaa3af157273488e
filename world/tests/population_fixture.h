#pragma once

// The world fixture with the manager registered as service 16 and the population's engine
// stand-ins, group registry and settings started clean.

#include "character/class/shared_settings.h"
#include "character/core/character_group_registry.h"
#include "engine/world/population.h"
#include "world/tests/world_fixture.h"

class PopulationFixture : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        Population::Reset();
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    }

    void TearDown() override {
        DestroyCharacters();
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        Population::Reset();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldFixture::TearDown();
    }

    // A character owned by the fixture, entered through the manager.
    template <typename T = Character>
    T* Spawn(float x = 0.0f) {
        auto owned = std::make_unique<T>();
        T* character = owned.get();
        character->transform.position = {x, 0.0f, 0.0f, 1.0f};
        characters_.push_back(std::move(owned));
        EXPECT_TRUE(WorldEntityManager::EnterEntity(manager_, character));
        return character;
    }
};
