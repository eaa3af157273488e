#pragma once

// A clock and an initialised world entity manager for one benchmark, registered as their
// services while the object lives. Members declared after it are destroyed before it.

#include <new>

#include "engine/core/services.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

class BenchWorld {
public:
    BenchWorld() {
        clock_ = FrameState::Construct(&clockBlock_);
        clock_->frameStepSeconds = 1.0f / 30.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
    }

    ~BenchWorld() {
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldEntityManager::Release(manager_);
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    WorldEntityManager* manager() { return manager_; }

private:
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
};
