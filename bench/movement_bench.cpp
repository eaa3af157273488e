#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "components/character_component0.h"
#include "engine/animation/animation.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/time.h"
#include "engine/interaction/support_object.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kCharacters = 128;

// 128 characters with their movement components, either standing or each walking a long
// path of its own, so every frame runs both movement steps through the idle or move state.
struct Walkers {
    explicit Walkers(bool moving) {
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.now = GameTime{1000} << 32;
        for (int32_t mode = 0; mode < 3; ++mode) {
            entries[mode] = LocomotionSetEntry{};
            entries[mode].words[LocomotionSetEntry::kClipWord] = 0x100 + static_cast<uint64_t>(mode);
            entries[mode].usable = 1;
            data.modes[mode].entries[0] = &entries[mode];
            data.modes[mode].count = 1;
        }
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto c = std::make_unique<Character>();
            c->clock = &clock;
            const float x = static_cast<float>(i);
            c->transform.position = {x, 0.0f, 0.0f, 1.0f};
            c->path.points[0] = {x, 0.0f, 0.0f, 1.0f};
            c->path.points[1] = {x, 0.0f, 500.0f, 1.0f};
            c->path.count = 2;
            c->path.flags = PathObject::kProducedFlag;
            Entity::SetLocomotionData(c.get(), &data);
            Entity::CreateAnimationComponent(c.get());
            CharacterComponent0* component = CharacterComponent0::Create(c.get());
            if (moving) {
                MovementRequest request;
                request.kind = MovementRequest::kMove;
                request.mode = 1;
                request.followOwnerPath = 1;
                CharacterComponent0::SubmitRequest(component, request);
            }
            components.push_back(component);
            characters.push_back(std::move(c));
        }
    }
    ~Walkers() {
        for (CharacterComponent0* component : components) delete component;
        for (auto& c : characters) {
            Entity::SetLocomotionData(c.get(), nullptr);
            Entity::ForgetState(c.get());
        }
        SupportObject::Reset();
    }
    void Frame() {
        clock.now += GameTime{1} << 27;
        for (CharacterComponent0* component : components) {
            CharacterComponent0::Tick(component);
            CharacterComponent0::LateTick(component);
        }
    }

    EntityClock clock{};
    LocomotionSetEntry entries[3];
    LocomotionData data{};
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent0*> components;
};

void ReportPerCharacter(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.counters["ns_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kCharacters),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MovementStepsStanding(benchmark::State& state) {
    Walkers walkers(false);
    for (auto _ : state) walkers.Frame();
    ReportPerCharacter(state);
}
BENCHMARK(BM_MovementStepsStanding);

void BM_MovementStepsMoving(benchmark::State& state) {
    Walkers walkers(true);
    for (auto _ : state) walkers.Frame();
    ReportPerCharacter(state);
}
BENCHMARK(BM_MovementStepsMoving);

// The peer: a plain per-character step with the standard library's containers: steer a
// direction toward a wanted one and keep the last 30 placements in a std::deque.
struct PlainMover {
    Vec4 position;
    Vec4 steer{0.0f, 0.0f, 1.0f, 0.0f};
    std::deque<Transform> trail;
};

void BM_PlainSteerAndTrail(benchmark::State& state) {
    std::vector<PlainMover> movers(kCharacters);
    for (int32_t i = 0; i < kCharacters; ++i)
        movers[static_cast<size_t>(i)].position = {static_cast<float>(i), 0, 0, 1};
    const Vec4 wanted{0.6f, 0.0f, 0.8f, 0.0f};
    for (auto _ : state) {
        for (PlainMover& m : movers) {
            const float k = 0.2f;
            Vec4 g = m.steer * (1.0f - k) + wanted * k;
            const float length = std::sqrt(Dot3(g, g));
            m.steer = g * (1.0f / length);
            if (m.trail.size() == 30) m.trail.pop_front();
            m.trail.push_back(Transform{m.position, Quat{}});
        }
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state);
}
BENCHMARK(BM_PlainSteerAndTrail);

}  // namespace

BENCHMARK_MAIN();
