#include <benchmark/benchmark.h>

#include <future>
#include <memory>
#include <vector>

#include "bench/nav_floor_world.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/actors/actor_settings.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/placement_table.h"
#include "knowledge/event_tracker.h"
#include "navigation/nav_agent.h"
#include "world/tracker/character_tracker.h"
#include "world/tracker/move_requests.h"
#include "world/tracker/target_group_job.h"

namespace {

constexpr int32_t kGroups = 8;
constexpr int32_t kCharacters = 128;

// A 48 by 48 floor with eight group targets across its middle and 120 placed characters on
// its south side, fifteen after each target, each steered by the batches.
class GroupWorld {
public:
    GroupWorld() {
        ActorSettings::Reset();
        TypeRegistry::Build();
        states_.resize(kGroups);
        trackers_.resize(kCharacters - kGroups);
        snapshots_.resize(kCharacters - kGroups);
        for (int32_t g = 0; g < kGroups; ++g) {
            Character* target = Add(4.0f + 5.5f * static_cast<float>(g), 30.0f);
            originalRecord_ = target->typeRecord;
            groupRecord_ = *target->typeRecord;
            const uint32_t bit = GroupTargetClass()->record.bitIndex;
            groupRecord_.membership[bit / 64] |= uint64_t{1} << (bit % 64);
            states_[g].location = LocationRef::FromPoint(target->transform.position);
            states_[g].markByte = AttachedStateB::kMarked;
            target->attachedState = &states_[g];
            ActorSettings::Set(target, {{3, 0.0f, 0.0f}, {3, 0.0f, 8.0f}});
            targets_.push_back(target);
        }
        for (Character* target : targets_) target->typeRecord = &groupRecord_;
        for (int32_t i = 0; i < kCharacters - kGroups; ++i) {
            Character* target = targets_[i % kGroups];
            Character* c = Add(1.0f + 0.38f * static_cast<float>(i), 4.0f + static_cast<float>(i % 3));
            trackers_[i].tracked = target->GetHandle();
            c->eventTracker = &trackers_[i];
            snapshots_[i].pursuitTarget = target->GetHandle();
            c->attachedState = &snapshots_[i];
            PlacementRecord placement{};
            placement.enabled = 1;
            placement.bandMode = 2;
            placement.approachStyle = 1;
            placement.preferredDistance = 4.0f;
            placement.distanceTolerance = 1.0f;
            c->indexedRecordIndex = PlacementTable::AddRecord(placement);
            c->placementKey = 1;
            c->steerFlags = Character::kBatchSteered;
            c->groupReady = 1;
            c->goalLocation = states_[i % kGroups].location;
            c->pursuitGoal = c->goalLocation;
            Character::SetBusy(c, true);
            ActorSettings::Set(c, {{3, 2.0f, 6.0f}, {3, 2.0f, 6.0f}});
        }
    }
    ~GroupWorld() {
        for (Character* target : targets_) target->typeRecord = originalRecord_;
        ActorSettings::Reset();
    }

    // Every character in batches of four, as the batch steering makes them.
    std::vector<MoveRequestBatch> Batches(CharacterTracker* tracker) const {
        std::vector<MoveRequestBatch> batches;
        for (size_t i = 0; i < floor_.characters().size(); ++i) {
            if (i % MoveRequestBatch::kCapacity == 0) batches.push_back({tracker, {}, 0});
            MoveRequestBatch& batch = batches.back();
            batch.handles[batch.count++] = floor_.characters()[i]->GetHandle();
        }
        return batches;
    }
    // A group record per target with its first four members, as the rebuild fills them.
    std::vector<TargetGroupRecord> Groups(CharacterTracker* tracker) const {
        std::vector<TargetGroupRecord> groups(kGroups);
        for (int32_t g = 0; g < kGroups; ++g) {
            groups[g].owner = tracker;
            groups[g].target = targets_[g]->GetHandle();
            for (int32_t m = 0; m < TargetGroupResult::kMemberCapacity; ++m)
                groups[g].members[groups[g].memberCount++] =
                    floor_.characters()[kGroups + g + m * kGroups]->GetHandle();
        }
        return groups;
    }

private:
    Character* Add(float x, float z) { return floor_.Add(x, z); }
    TypeRecord groupRecord_{};
    const TypeRecord* originalRecord_ = nullptr;
    std::vector<AttachedStateB> states_;
    std::vector<EventTracker> trackers_;
    std::vector<CharacterSnapshot> snapshots_;
    std::vector<Character*> targets_;
    // Last, so its characters let go of the trackers, states and snapshots above before they go.
    NavFloorWorld floor_;
};

// The tracker's whole frame with 128 characters in eight groups: ranks, pursuits, one group
// job, side steps, the follower, lanes, lines, counts and the move-request batches; the late
// pass's wait for the jobs ends the frame.
void BM_TrackerUpdate128In8Groups(benchmark::State& state) {
    GroupWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    for (auto _ : state) {
        CharacterTracker::Update(tracker.get());
        CharacterTracker::WaitForAllJobs(tracker.get());
    }
    CharacterTracker::WaitForAllJobs(tracker.get());
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_TrackerUpdate128In8Groups)->UseRealTime();

// The group jobs of all eight groups on our workers, kicked together and waited for.
void BM_GroupJobs8(benchmark::State& state) {
    GroupWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    std::vector<TargetGroupRecord> groups = world.Groups(tracker.get());
    std::vector<JobDescriptor> jobs(groups.size());
    for (auto _ : state) {
        for (size_t i = 0; i < groups.size(); ++i) {
            jobs[i] = JobDescriptor{};
            PrepareJob(&jobs[i], &RunTargetGroupJob, reinterpret_cast<uintptr_t>(&groups[i]));
        }
        JobCounter* counter = nullptr;
        KickJob(jobs.data(), static_cast<int32_t>(jobs.size()), &counter, 5, ~uint64_t{0}, 1);
        WaitAndReleaseCounter(&counter);
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}
BENCHMARK(BM_GroupJobs8)->UseRealTime();

// The peer: the same eight group jobs, each on a thread of std::async.
void BM_StdAsyncGroupJobs8(benchmark::State& state) {
    GroupWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    std::vector<TargetGroupRecord> groups = world.Groups(tracker.get());
    for (auto _ : state) {
        std::vector<std::future<void>> jobs;
        for (TargetGroupRecord& g : groups)
            jobs.push_back(std::async(std::launch::async, [&g] { ComputeTargetGroup(g.owner, &g); }));
        for (auto& job : jobs) job.get();
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}
BENCHMARK(BM_StdAsyncGroupJobs8)->UseRealTime();

// The batch steering over 128 placed characters: 32 jobs of four, kicked at once and waited.
void BM_UpdateMoveRequests128(benchmark::State& state) {
    GroupWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    for (auto _ : state) CharacterTracker::UpdateMoveRequests(tracker.get());
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_UpdateMoveRequests128)->UseRealTime();

// The peer: the same 32 batches, each on a thread of std::async.
void BM_StdAsyncMoveRequests128(benchmark::State& state) {
    GroupWorld world;
    auto tracker = std::make_unique<CharacterTracker>();
    CharacterTracker::Init(tracker.get());
    std::vector<MoveRequestBatch> batches = world.Batches(tracker.get());
    for (auto _ : state) {
        std::vector<std::future<void>> jobs;
        for (MoveRequestBatch& batch : batches)
            jobs.push_back(std::async(std::launch::async, [&batch] {
                CharacterTracker::UpdateMoveRequestBatch(batch.owner, &batch);
            }));
        for (auto& job : jobs) job.get();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_StdAsyncMoveRequests128)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
