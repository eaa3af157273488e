/*
 * Times module 33's evaluation and module 60's herd polls, each paired with a plain loop over
 * copied positions as a yardstick. SpotWorld and Herd build the scenes, and each benchmark
 * constructs its own before the timed loop, so setup is not measured. Herd works through shared
 * global state (the herd registry, the player character and camera 0), so only one may be alive at
 * a time, and its destructor has to clear that state for whatever runs next.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module33.h"
#include "behaviour/modules/behaviour_module60.h"
#include "bench/variant_d_world.h"
#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/actors/herd.h"
#include "engine/render/camera.h"
#include "engine/world/world.h"
#include "knowledge/event_tracker.h"

namespace {

constexpr int32_t kCharacters = 128;
constexpr int32_t kHerd = 64;
constexpr float kVerticalWeight = 2.0f;

// Rows of 16, 3 units apart: index 17 lands at x = 3, z = 3. 128 indices fill 8 rows, 64 fill 4.
Vec4 Grid(int32_t i) {
    return Vec4{static_cast<float>(i % 16) * 3.0f, 0.0f, static_cast<float>(i / 16) * 3.0f, 1.0f};
}

// 128 characters in the world's pool: the distinguished character, a variant-D owner with
// module 33 and its tracker, and 126 watched characters of a related team around them.
VariantDWorldSetup SpotSetup() {
    VariantDWorldSetup setup;
    setup.characters = kCharacters;
    setup.ownerAt = {10.0f, 0.0f, 10.0f, 1.0f};
    setup.placeAt = &Grid;
    setup.now = GameTime{100000} << 32;
    setup.otherTypeKey = BehaviourModule33::kWatchedType;
    return setup;
}

struct SpotWorld : VariantDWorld {
    SpotWorld() : VariantDWorld(SpotSetup()) {
        // Starting at 2 leaves out characters[1], which BM_SpotPlainNearest measures from.
        // Positions are copied, so its timed loop reads no character.
        for (size_t i = 2; i < characters.size(); ++i) hostiles.push_back(characters[i]->transform.position);
        BehaviourModule::Init(&module, owner, 33);
    }
    // The body runs before members and base are destroyed, so the runner goes while the module and
    // the world still exist.
    ~SpotWorld() { StateRunner::Destroy(&module.runner); }

    BehaviourModule33 module;
    std::vector<Vec4> hostiles;
};

void BM_SpotEvaluate(benchmark::State& state) {
    SpotWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.module.Evaluate(world.owner));
    // One Evaluate call counts as 128 items, the number the plain loop also reports, so the two
    // rates compare directly.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// Straight-line distance with height counted double: 3 across and 2 up gives sqrt(9 + 16) = 5.
float Weighted(const Vec4& a, const Vec4& b) {
    const float x = a.x - b.x, y = (a.y - b.y) * kVerticalWeight, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

// The plain peer: the nearest and second nearest of the same positions to both characters, by
// a loop over a vector.
void BM_SpotPlainNearest(benchmark::State& state) {
    SpotWorld world;
    const Vec4 self = world.owner->transform.position;
    const Vec4 player = world.characters[1]->transform.position;
    for (auto _ : state) {
        float nearest[2] = {FLT_MAX, FLT_MAX}, second[2] = {FLT_MAX, FLT_MAX};
        for (const Vec4& h : world.hostiles) {
            const float d[2] = {Weighted(self, h), Weighted(player, h)};
            for (int32_t k = 0; k < 2; ++k) {
                if (d[k] < nearest[k]) {
                    // The old nearest moves down before it is overwritten. Distances 5, 3, 4 end
                    // as nearest 3, second 4; a tie with the nearest takes the other branch and
                    // becomes the second.
                    second[k] = nearest[k];
                    nearest[k] = d[k];
                } else {
                    second[k] = std::min(second[k], d[k]);
                }
            }
        }
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(second);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_SpotEvaluate);
BENCHMARK(BM_SpotPlainNearest);

class HerdAnimal : public Character {
public:
    HerdMemberRecord* GetHerdMemberRecord() const override { return record; }
    HerdMemberRecord* record = nullptr;
};

// 64 herd members, each an animal with module 60, a quarter of them fleeing; the
// distinguished character stands at the herd's edge.
struct Herd {
    Herd() {
        tuning.fields[16] = 30.0f;
        tuning.fields[17] = 10.0f;
        // BM_HerdPlainRadii hard-codes the 5 and 3 set here, so it does not follow a change to
        // these fields.
        tuning.fields[18] = 5.0f;
        tuning.fields[19] = 3.0f;
        for (int32_t i = 0; i < kHerd; ++i) {
            records[i].active = 1;
            records[i].tuning = &tuning;
            records[i].routeTuning = &route;
            records[i].reactsToPlayer = 1;
            records[i].position = Grid(i);
            records[i].herdState = i % 4 == 0 ? HerdMemberRecord::kFleeing : HerdMemberRecord::kGrazing;
            HerdRegistry::Add(&records[i]);
            animals[i].record = &records[i];
            animals[i].transform.position = records[i].position;
            modules[i].owner = &animals[i];
        }
        // Four units left of the first column, so only members 0 and 16 lie within 5: the latter
        // at hypot(4, 3) = 5.
        player.transform.position = Vec4{-4.0f, 0.0f, 0.0f, 1.0f};
        SetPlayerCharacter(&player);
        Camera* view = Camera::Get(0);
        view->active = 1;
        view->forward = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    }
    ~Herd() {
        HerdRegistry::Reset();
        SetPlayerCharacter(nullptr);
        *Camera::Get(0) = Camera{};
    }

    HerdTuning tuning;
    HerdRouteTuning route;
    HerdMemberRecord records[kHerd];
    HerdAnimal animals[kHerd];
    BehaviourModule60 modules[kHerd];
    Character player;
};

// The graze poll's two alarms and the flight's fan for every member.
void BM_HerdPolls(benchmark::State& state) {
    Herd herd;
    for (auto _ : state) {
        int32_t alarmed = 0;
        for (BehaviourModule60& module : herd.modules) {
            // The conditional takes the whole || as its test, so a member adds at most 1, and the
            // herd-mate search is skipped once the player has alarmed it.
            alarmed += module.IsAlarmedByPlayer() || module.IsHerdMateFleeingNear() ? 1 : 0;
            benchmark::DoNotOptimize(module.FleeFanDirection(Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
        }
        benchmark::DoNotOptimize(alarmed);
    }
    state.SetItemsProcessed(state.iterations() * kHerd);
}

// The plain peer: the same radius tests over a vector of positions.
void BM_HerdPlainRadii(benchmark::State& state) {
    Herd herd;
    std::vector<Vec4> positions;
    std::vector<bool> fleeing;
    for (const HerdMemberRecord& record : herd.records) {
        positions.push_back(record.position);
        fleeing.push_back(record.herdState == HerdMemberRecord::kFleeing);
    }
    const Vec4 player = herd.player.transform.position;
    for (auto _ : state) {
        int32_t alarmed = 0;
        for (size_t i = 0; i < positions.size(); ++i) {
            bool near = std::hypot(positions[i].x - player.x, positions[i].z - player.z) <= 5.0f;
            // Stops at the first fleeing mate in range. Without j != i a fleeing member would find
            // itself at distance 0. Neighbours are exactly 3 apart, so <= matters: 11 of the 16
            // columns pass, giving 44 alarmed.
            for (size_t j = 0; j < positions.size() && !near; ++j)
                near = j != i && fleeing[j] &&
                       std::hypot(positions[i].x - positions[j].x, positions[i].z - positions[j].z) <= 3.0f;
            alarmed += near ? 1 : 0;
        }
        benchmark::DoNotOptimize(alarmed);
    }
    state.SetItemsProcessed(state.iterations() * kHerd);
}

BENCHMARK(BM_HerdPolls);
BENCHMARK(BM_HerdPlainRadii);

}  // namespace

BENCHMARK_MAIN();
