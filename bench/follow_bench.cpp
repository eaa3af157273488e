// The follow task's destination choice for 64 followers of one target that rides a carrier, on
// a floor of the navigation stand-in, each scoring the 22 ring points around the target (with
// the carrier's probes, region and path tests), beside a plain loop that scores the same 22 points per
// follower by distance alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "character/class/character.h"
#include "engine/data/named_records.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"
#include "tasks/taskd828.h"

namespace {

constexpr int32_t kFollowers = 64;
constexpr uint64_t kSettingsId = 0xbe4c0001;

struct Followers {
    Followers() {
        NavMesh::Reset();
        NavMesh::AddArea(Vec4{-60.0f, -1.0f, -60.0f, 0.0f}, Vec4{60.0f, 1.0f, 60.0f, 0.0f});
        target.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        carrier.transform.position = target.transform.position;
        target.carrierHandle = carrier.GetHandle();
        SetPlayerCharacter(&target);
        NameRegistry::RegisterTyped(0, kSettingsId, FollowSettings::kType, &settings);
        for (int32_t i = 0; i < kFollowers; ++i) {
            Character* c = new Character;
            const float angle = static_cast<float>(i) * 0.1f;
            c->transform.position = Vec4{30.0f * std::cos(angle), 0.0f, 30.0f * std::sin(angle), 1.0f};
            TaskD828Params params;
            TaskD828Params::Init(&params, kSettingsId);
            TaskControllerBase::Push(c->taskController, 2, TaskD828::kTypeId, &params, sizeof(params));
            tasks.push_back(static_cast<TaskD828*>(TaskControllerBase::GetCurrentState(c->taskController)));
            characters.push_back(c);
        }
    }
    ~Followers() {
        for (Character* c : characters) {
            TaskControllerBase::Clear(c->taskController);
            delete c;
        }
        NameRegistry::UnregisterNamed(0, kSettingsId);
        SetPlayerCharacter(nullptr);
        NavMesh::Reset();
    }
    Character carrier;
    Character target;
    FollowSettings settings;
    std::vector<Character*> characters;
    std::vector<TaskD828*> tasks;
};

void BM_ChooseDestination64(benchmark::State& state) {
    Followers followers;
    for (auto _ : state) {
        for (int32_t i = 0; i < kFollowers; ++i) {
            TaskD828* task = followers.tasks[i];
            if (task != nullptr) benchmark::DoNotOptimize(task->ChooseDestination(followers.characters[i]));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFollowers);
}
BENCHMARK(BM_ChooseDestination64);

// The peer: the 22 ring points of each follower scored by their distance to it.
void BM_PlainRingScore64(benchmark::State& state) {
    std::vector<Vec4> positions(kFollowers);
    for (int32_t i = 0; i < kFollowers; ++i) {
        const float angle = static_cast<float>(i) * 0.1f;
        positions[i] = Vec4{30.0f * std::cos(angle), 0.0f, 30.0f * std::sin(angle), 1.0f};
    }
    for (auto _ : state) {
        for (const Vec4& p : positions) {
            float best = 0.0f;
            for (int32_t k = 0; k < 22; ++k) {
                const float theta = static_cast<float>(k) * 6.28318531f / 22.0f;
                const float x = 4.0f * std::cos(theta) - p.x;
                const float z = -4.0f * std::sin(theta) - p.z;
                best = std::max(best, 1.0f / (1.0f + std::sqrt(x * x + z * z)));
            }
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFollowers);
}
BENCHMARK(BM_PlainRingScore64);

}  // namespace

BENCHMARK_MAIN();
