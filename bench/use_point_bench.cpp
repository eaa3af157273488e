#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "character/class/character.h"
#include "components/character_component19.h"
#include "engine/interaction/use_data.h"
#include "engine/interaction/use_point_claim.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kPoints = static_cast<int32_t>(UseData::kMaxUsePoints);

// An object with 32 use points on a circle around it, each at its own locator, and a
// character beside it with its use point component.
struct UsePointScene {
    UsePointScene() {
        object.transform.position = Vec4{10, 0, 0, 1};
        for (int32_t i = 0; i < kPoints; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(kPoints);
            locators[i] = UseLocator{static_cast<uint64_t>(i + 1),
                                     Vec4{2 * std::cos(angle), 0, 2 * std::sin(angle), 1}};
            points[i].locatorKey = locators[i].key;
        }
        use.points = points;
        use.pointCount = kPoints;
        use.locators = locators;
        use.locatorCount = kPoints;
        Entity::SetUseData(&object, &use);
        component.reset(CharacterComponent19::Create(&owner));
    }
    ~UsePointScene() {
        component.reset();
        Entity::ForgetState(&object);
        Entity::ForgetState(&owner);
    }

    Character owner;
    WorldEntity object;
    UseData use;
    UsePointEntry points[kPoints];
    UseLocator locators[kPoints];
    struct Deleter {
        void operator()(CharacterComponent19* c) const { delete c; }
    };
    std::unique_ptr<CharacterComponent19, Deleter> component;
};

// The choice over 32 points: each placed, scored and, while it is the best so far, claimed
// and let go again.
void BM_ChooseUsePoint(benchmark::State& state) {
    UsePointScene scene;
    UsePointRecord record;
    for (auto _ : state) {
        CharacterComponent19::ChooseUsePoint(scene.component.get(), &record, &scene.object, nullptr);
        benchmark::DoNotOptimize(record.index);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_ChooseUsePoint);

// The plain peer: the same 32 points placed and scored in a loop of their own, without
// records, claims or use data.
void BM_PlainBestFacing(benchmark::State& state) {
    UsePointScene scene;
    const Vec4 from = scene.owner.transform.position;
    for (auto _ : state) {
        int32_t best = -1;
        float bestScore = -2.0f;
        for (int32_t i = 0; i < kPoints; ++i) {
            const Vec4 p = Transform::TransformPoint(&scene.object.transform, scene.locators[i].local);
            const Vec4 d = p - from;
            const float length = std::sqrt(Dot3(d, d));
            const float score = length > 0.0f ? Dot3(d, d) / (length * length) : 0.0f;
            if (score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainBestFacing);

}  // namespace

BENCHMARK_MAIN();
