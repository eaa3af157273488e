#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

#include "app/frame/frame_job.h"
#include "app/frame/phase_counters.h"
#include "character/class/character.h"
#include "engine/entity_state.h"
#include "engine/frame.h"
#include "engine/jobs.h"
#include "engine/services.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"
#include "world/world_entity_manager.h"

namespace {

// Services 0 and 1 and the world entity manager with `entities` characters in its pool.
class BenchWorld {
public:
    explicit BenchWorld(int32_t entities) {
        JobSystem::Start();
        ResetFramesForTests();
        ResetFrameLoop();
        clock_ = FrameState::Construct(clockBlock_);
        clock_->frameStepSeconds = 1.0f / 60.0f;
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        memory_ = ::operator new (sizeof(WorldEntityManager), std::align_val_t{128});
        manager_ = WorldEntityManager::Construct(memory_);
        WorldEntityManager::Init(manager_);
        ServiceLocator::Register(kWorldEntityManagerServiceId, manager_, sizeof(WorldEntityManager));
        for (int32_t i = 0; i < entities; ++i) Enter(static_cast<float>(i));
    }

    ~BenchWorld() {
        DrainFrameLoopCounters();
        ServiceLocator::Register(kWorldEntityManagerServiceId, nullptr, 0);
        WorldEntityManager::Release(manager_);
        for (const auto& character : characters_) Entity::ForgetState(character.get());
        characters_.clear();
        manager_->~WorldEntityManager();
        ::operator delete (memory_, std::align_val_t{128});
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        app_->~AppState();
        clock_->~FrameState();
        ResetFramesForTests();
    }

    void RunFrame() {
        FrameRecord* record = GetFrameRecord(GetFrameNumber());
        RunJobAndWait(&FrameJob, reinterpret_cast<uint64_t>(record), kFrameJobRunFlags);
        clock_->frameCounter++;
    }

private:
    void Enter(float x) {
        auto character = std::make_unique<Character>();
        character->transform.position = {x, 0.0f, 0.0f, 1.0f};
        character->poolFlags |= kDistanceManagedFlag;
        ScopedExclusiveLock hold(&manager_->worldLock);
        auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&manager_->entityPool));
        if (record == nullptr) return;
        record->pending = 1;
        EntityHandle::FromEntity(&record->handle, character.get());
        InteractionRecord::Init(&record->interaction);
        characters_.push_back(std::move(character));
    }

    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    FrameState* clock_ = nullptr;
    AppState* app_ = nullptr;
    void* memory_ = nullptr;
    WorldEntityManager* manager_ = nullptr;
    std::vector<std::unique_ptr<Character>> characters_;
};

void RunFrames(benchmark::State& state, int32_t entities) {
    BenchWorld world(entities);
    for (auto _ : state) world.RunFrame();
}

void BM_EmptyFrame(benchmark::State& state) {
    RunFrames(state, 0);
}
void BM_FrameWithFullPool(benchmark::State& state) {
    RunFrames(state, 128);
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_FrameWithFullPool);

}  // namespace

BENCHMARK_MAIN();
