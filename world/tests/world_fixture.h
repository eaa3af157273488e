#pragma once

// A world entity manager made and initialised for one test, with the clock service, a
// way to enter characters into the pool and the teardown that leaves nothing behind.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"
#include "world/world_update.h"

class WorldFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameCounter = 40;
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        WorldUpdate::ResetLimits();
        EngineModeFlag = 0;
    }

    void TearDown() override {
        DestroyCharacters();
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
        EngineModeFlag = 0;
    }

    // The fixture's characters go, each leaving the world it entered (and giving back what it
    // holds of it) while the world is still reachable, as at the program's end.
    void DestroyCharacters() {
        SetPlayerCharacter(nullptr);
        for (const auto& character : characters_) character->attachedState = nullptr;
        for (const auto& character : characters_) Entity::ForgetState(character.get());
        characters_.clear();
    }

    // Takes ownership of the character and enters it as the spawn routine does: a pending
    // record under the exclusive world lock.
    template <typename T>
    T* Enter(std::unique_ptr<T> owned) {
        T* character = owned.get();
        characters_.push_back(std::move(owned));
        EnterRecord(character);
        return character;
    }

    // A pending pool record for an entity the caller keeps (one that is no character, say).
    void EnterRecord(WorldEntity* entity) {
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        if (record == nullptr) return;
        record->pending = 1;
        EntityHandle::FromEntity(&record->handle, entity);
        InteractionRecord::Init(&record->interaction);
    }

    template <typename T = Character>
    T* EnterAt(float x, bool distanceManaged = true) {
        auto character = std::make_unique<T>();
        character->transform.position = {x, 0.0f, 0.0f, 1.0f};
        if (distanceManaged) character->poolFlags |= kDistanceManagedFlag;
        return Enter(std::move(character));
    }

    // Entered records are pending until the next world update, and walks pass them over;
    // this makes every record live at once.
    void Settle() {
        EntityPoolIterator it;
        for (EntityPoolIterator::InitUnfiltered(&it, &manager_->entityPool); !it.AtEnd();
             EntityPoolIterator::NextSetBit(&it)) {
            EntityPoolIterator::Record(&it)->pending = 0;
        }
    }

    // Gives the entity a snapshot (owned by the fixture) of `team` standing at x.
    CharacterSnapshot* GiveSnapshot(WorldEntity* entity, uint8_t team, float x) {
        snapshots_.push_back(std::make_unique<CharacterSnapshot>());
        CharacterSnapshot* s = snapshots_.back().get();
        s->team = team;
        s->transform.position = {x, 0.0f, 0.0f, 1.0f};
        entity->attachedState = s;
        return s;
    }

    ScopedAssertThrow assertThrow_;
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots_;
};
