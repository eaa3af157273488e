/*
 * Times the trail table's frame update for 64 moving owners against a hand-written version built
 * from standard containers. Both benchmarks construct the same MovingOwners fixture and call Step
 * before the timed update, so the cost of moving the owners is in both figures. The table gets
 * entity handles and takes no time argument, which is why the fixture has to register its services
 * before the table is used. The peer reads the position and the time straight from the fixture.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <new>
#include <shared_mutex>
#include <vector>

#include "engine/core/services.h"
#include "entities/appstate/app_state.h"
#include "gameplay/trails/owner_table.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kOwners = OwnerTable::kRecordCount;

// 64 owners walking a metre a frame, so every trail takes a sample each frame, with service 0
// and the clock registered while the object lives.
class MovingOwners {
public:
    // The object is built in the member byte block with placement construction, then registered by
    // address, so the fixture must stay where it is while the registration stands.
    MovingOwners() {
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        clock_ = FrameState::Construct(clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        for (int32_t i = 0; i < kOwners; ++i) {
            states_[i].location = LocationRef::At(Vec4{0.0f, 0.0f, static_cast<float>(i), 1.0f});
            states_[i].locationTransform.position = states_[i].location.position;
            entities_.push_back(std::make_unique<WorldEntity>());
            // The entity keeps a raw pointer into the fixed states_ array, whose elements don't
            // move, so Step can change a position in place and the entity sees it.
            entities_.back()->attachedState = &states_[i];
        }
    }
    ~MovingOwners() {
        // The entities go first, while both services are still registered, and the registrations
        // are cleared before the storage behind them disappears.
        entities_.clear();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        app_->~AppState();
    }

    // The next frame: the clock steps and every owner moves on by a metre.
    void Step() {
        // At a thirtieth of a second a frame, the half-second sampling interval spans about 15
        // frames, so it is the distance moved that makes a sample due each frame.
        clock_->time += SecondsToTime(1.0 / 30.0);
        for (AttachedStateB& state : states_) {
            state.location.position.x += kTrailMinMoveDistance;
            state.locationTransform.position = state.location.position;
        }
    }

    const WorldEntity* entity(int32_t i) const { return entities_[i].get(); }
    const AttachedStateB& state(int32_t i) const { return states_[i]; }
    GameTime now() const { return clock_->time; }

private:
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    alignas(16) unsigned char clockBlock_[sizeof(FrameState)];
    AppState* app_ = nullptr;
    FrameState* clock_ = nullptr;
    AttachedStateB states_[kOwners];
    std::vector<std::unique_ptr<WorldEntity>> entities_;
};

void BM_OwnerTableUpdate64Live(benchmark::State& state) {
    MovingOwners owners;
    // The aligned form of new has to be paired with the explicit destructor call and the aligned
    // operator delete below; a plain delete expression would not match this allocation.
    auto* table = new (std::align_val_t{alignof(OwnerTable)}) OwnerTable();
    for (int32_t i = 0; i < kOwners; ++i)
        OwnerTable::StartTrail(table, owners.entity(i)->GetHandle(), SecondsToTime(0.5));
    for (auto _ : state) {
        owners.Step();
        OwnerTable::Update(table);
    }
    benchmark::DoNotOptimize(table->records[0].count);
    table->~OwnerTable();
    ::operator delete (table, std::align_val_t{alignof(OwnerTable)});
    state.SetItemsProcessed(state.iterations() * kOwners);
}
BENCHMARK(BM_OwnerTableUpdate64Live);

// The standard peer: each trail a std::deque under a std::shared_mutex, the same sampling rule
// and the same 32-point bound.
struct DequeTrail {
    std::shared_mutex lock;
    std::deque<TrailPoint> points;
    // The starting value marks a trail with no sample yet, which lets the first frame through
    // whatever the interval or the distance says.
    GameTime lastSample = kNeverTime;
    Vec4 lastPosition;
};

void BM_DequeTrails64Live(benchmark::State& state) {
    MovingOwners owners;
    std::vector<DequeTrail> trails(kOwners);
    const GameTime interval = SecondsToTime(0.5);
    for (auto _ : state) {
        owners.Step();
        const GameTime now = owners.now();
        for (int32_t i = 0; i < kOwners; ++i) {
            DequeTrail& trail = trails[i];
            // Nothing else contends for this lock, so the peer pays just the uncontended cost; the
            // guard also releases it when the loop continues early.
            std::unique_lock guard(trail.lock);
            const Vec4& at = owners.state(i).locationTransform.position;
            const bool moved = std::sqrt(DistanceSquared3(at, trail.lastPosition)) >= kTrailMinMoveDistance;
            // A sample is skipped when there is an earlier one, the interval has not run out and
            // the owner has not moved far enough; failing any one of these three takes the sample.
            if (trail.lastSample != kNeverTime && now - trail.lastSample < interval && !moved) continue;
            // Dropping the oldest point before adding the new one keeps the deque from ever
            // exceeding the capacity.
            if (trail.points.size() == PointTrail::kCapacity) trail.points.pop_front();
            trail.points.push_back(TrailPoint{at, kTrailDefaultVector, now, 0});
            trail.lastSample = now;
            trail.lastPosition = at;
        }
    }
    benchmark::DoNotOptimize(trails[0].points.size());
    state.SetItemsProcessed(state.iterations() * kOwners);
}
BENCHMARK(BM_DequeTrails64Live);

}  // namespace

BENCHMARK_MAIN();
