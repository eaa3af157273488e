#pragma once

// Services 0 and 1 over a fresh frame loop, and a world entity manager with characters in
// its pool, for running whole frames through the frame job. Shared by the frame tests and
// the frame benchmark, so it uses nothing from the test framework.

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/frame/phase_counters.h"
#include "app/render/frame_handover.h"
#include "character/class/character.h"
#include "engine/core/services.h"
#include "engine/jobs/jobs.h"
#include "engine/render/frame.h"
#include "engine/world/entity_state.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

// The clock (service 1) and the application state (service 0), registered while the object
// lives, with the frame loop reset on both ends.
class FrameServices {
public:
    FrameServices() {
        JobSystem::Start();
        ResetFrameHandOver();
        ResetFramesForTests();
        ResetFrameLoop();
        clock_ = FrameState::Construct(clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
    }

    ~FrameServices() {
        // The render side reads the services: its last job ends before they go.
        ResetFrameHandOver();
        DrainFrameLoopCounters();
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        app_->~AppState();
        clock_->~FrameState();
        ResetFramesForTests();
        ResetFrameLoop();
    }

    FrameServices(const FrameServices&) = delete;
    FrameServices& operator=(const FrameServices&) = delete;

    // One main-loop iteration: the frame job on the record of the frame being made, then the count.
    void RunFrame() {
        FrameRecord* record = GetFrameRecord(GetFrameNumber());
        RunJobAndWait(&FrameJob, reinterpret_cast<uint64_t>(record), kFrameJobRunFlags);
        clock_->frameCounter++;
    }

    FrameState* clock() { return clock_; }
    AppState* app() { return app_; }

private:
    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    FrameState* clock_ = nullptr;
    AppState* app_ = nullptr;
};

// The services with a world entity manager registered over them and characters in its pool.
class FrameWorld : public FrameServices {
public:
    explicit FrameWorld(int32_t entities) {
        clock()->frameStepSeconds = 1.0f / 60.0f;
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        for (int32_t i = 0; i < entities; ++i) Enter(static_cast<float>(i));
    }

    // The services, as the base, are torn down after the manager.
    ~FrameWorld() {
        DrainFrameLoopCounters();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldEntityManager::Release(manager_);
        for (const auto& character : characters_) Entity::ForgetState(character.get());
        characters_.clear();
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
    }

    // Moves every character along its own circle between frames, under the exclusive world
    // lock as a game step that moves entities would.
    void MoveCharacters(int32_t frame) {
        ScopedExclusiveLock hold(&manager_->worldLock);
        for (size_t i = 0; i < characters_.size(); ++i) {
            const float turn = 0.05f * static_cast<float>(frame) + static_cast<float>(i);
            Vec4 position = characters_[i]->transform.position;
            position.x = static_cast<float>(i) * 3.0f + 8.0f * std::cos(turn);
            position.z = 8.0f * std::sin(turn);
            Transform::SetPosition(&characters_[i]->transform, position);
        }
    }

    WorldEntityManager* manager() { return manager_; }
    const std::vector<std::unique_ptr<Character>>& characters() const { return characters_; }

private:
    void Enter(float x) {
        auto character = std::make_unique<Character>();
        character->transform.position = {x * 3.0f, 0.0f, 0.0f, 1.0f};
        character->poolFlags |= kDistanceManagedFlag;
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        if (record == nullptr) return;
        record->pending = 1;
        EntityHandle::FromEntity(&record->handle, character.get());
        InteractionRecord::Init(&record->interaction);
        characters_.push_back(std::move(character));
    }

    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
};
