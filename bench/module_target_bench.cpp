/*
 * Times Character::UpdateModuleTarget over 128 characters against a loop that writes entries 4 to
 * 6 of each character's point list directly. Crowd owns the point lists and state records, and the
 * characters hold raw pointers into them, so a Crowd must stay in place while its characters live.
 * Both benchmarks hand one written end point to the library after each pass, which keeps that
 * result observable to the optimiser.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/navigation/point_list.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kCharacters = 128;

// A character heading for its driver's point, as the physics step finds it each frame.
class Driven : public Character {
public:
    // The getter is const but hands out a mutable pointer, hence the cast. The driver is a member,
    // so the pointer is valid only as long as the character.
    RequestDriver* GetRequestDriver() const override { return const_cast<RequestDriver*>(&driver); }
    RequestDriver driver{Vec4{0.0f, 0.0f, 8.0f, 1.0f}, 0};
};

struct Crowd {
    Crowd() {
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto* c = static_cast<Driven*>(FactoryCreate<Driven>(nullptr));
            c->engineOwned = 1;
            c->transform.position = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            c->lookAheadPoints = &points[i];
            PointList::Construct(&points[i], false);
            c->behaviourState = &states[i];
            states[i].flags = BehaviourStateRecord::kModuleRan;
            Entity::CreateAnimationComponent(c);
            characters.push_back(c);
        }
    }
    ~Crowd() {
        for (Driven* c : characters) {
            // The borrowed pointers are cleared first, so no character enters its teardown still
            // holding addresses inside this Crowd. ForgetState needs the character alive and so
            // comes before Destroy.
            c->lookAheadPoints = nullptr;
            c->behaviourState = nullptr;
            Entity::ForgetState(c);
            Entity::Destroy(c);
        }
    }
    std::vector<Driven*> characters;
    PointList points[kCharacters];
    BehaviourStateRecord states[kCharacters];
};

// The plain peer: the two look-ahead segments and the watched point armed straight from the
// character's fields, with none of the step's tests.
void ArmPlain(Driven* c, PointList* list) {
    // Raises the start 1.5 above the character: number 3 gets a segment from (3, 1.5, 0) to the
    // shared target (0, 0, 8).
    const Vec4 start = c->transform.position + Vec4{0.0f, 1.5f, 0.0f, 0.0f};
    for (int32_t entry = 4; entry <= 6; ++entry) {
        ProbePoint* point = &list->points[entry];
        point->start = start;
        point->end = c->driver.targetPoint;
        point->radius = 0.25f;
        point->flags = ProbePoint::kArmed;
    }
}

void BM_UpdateModuleTarget(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (Driven* c : crowd.characters) Character::UpdateModuleTarget(c);
        benchmark::DoNotOptimize(crowd.points[0].points[4].end);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_UpdateModuleTarget);

void BM_PlainSegmentArming(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) ArmPlain(crowd.characters[i], &crowd.points[i]);
        benchmark::DoNotOptimize(crowd.points[0].points[4].end);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainSegmentArming);

}  // namespace

BENCHMARK_MAIN();
