/*
 * Times the per-frame update of 128 path-following travel components and, as a yardstick, 128
 * plain heading interpolations. TravelScene puts each component into path travel once, outside the
 * timed loop, by requesting the travel and then giving it the shared path. The timed loop moves
 * the owners by hand and runs the two update steps in order. The peer needs no scene and turns a
 * plain array of unit vectors.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "components/character_component18.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kTravellers = 128;

// 128 characters, each with its travel component moving along a path of eight points.
struct TravelScene {
    TravelScene() {
        clock.elapsed = GameTime{1} << 27;
        path.count = 8;
        // The path zigzags: x alternates between 0 and 1 while z grows by 2, from (0, 0, 0) and
        // (1, 0, 2) up to (1, 0, 14).
        for (int32_t i = 0; i < path.count; ++i)
            path.points[i] = Vec4{static_cast<float>(i % 2), 0, 2.0f * static_cast<float>(i), 1};
        path.flags = PathObject::kProducedFlag;
        for (int32_t i = 0; i < kTravellers; ++i) {
            auto character = std::make_unique<Character>();
            character->clock = &clock;
            animations.push_back(std::make_unique<AnimationComponent>());
            Entity::SetAnimationComponent(character.get(), animations.back().get());
            CharacterComponent18* c = CharacterComponent18::Create(character.get());
            CharacterComponent18::RequestPathTravel(c, TravelTarget{});
            CharacterComponent18::UpdateTarget(c, path, TravelFacingBlock{});
            components.push_back(c);
            // Moving the unique_ptr leaves the Character at the same address, so the component
            // created from that address stays valid.
            characters.push_back(std::move(character));
        }
    }
    ~TravelScene() {
        // The components are raw owning pointers, deleted here while their characters still exist;
        // the characters themselves are freed later, when the members are destroyed.
        for (CharacterComponent18* c : components) delete c;
        for (auto& character : characters) Entity::ForgetState(character.get());
    }

    // Each character holds a pointer to this clock. Being declared first, it is destroyed last and
    // so outlives them.
    EntityClock clock{};
    PathObject path;
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<std::unique_ptr<AnimationComponent>> animations;
    std::vector<CharacterComponent18*> components;
};

// Every traveller's frame: its tick (states, heading, speed value) and its late step.
void BM_TravelUpdate(benchmark::State& state) {
    TravelScene scene;
    float offset = 0.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < scene.components.size(); ++i) {
            // The owners creep along so the arrival tests see motion.
            scene.characters[i]->transform.position = Vec4{0, 0, offset, 1};
            CharacterComponent18::Tick(scene.components[i]);
            CharacterComponent18::StepStateB(scene.components[i]);
        }
        // The offset grows by 0.01 a frame and returns to 0 once it has passed 10, so a cycle
        // lasts about a thousand frames and the owners stay within the path's length.
        offset = offset > 10.0f ? 0.0f : offset + 0.01f;
    }
    state.SetItemsProcessed(state.iterations() * kTravellers);
}
BENCHMARK(BM_TravelUpdate);

// The peer: the same number of headings slerped towards a direction in a plain loop.
void BM_PlainHeadingSlerp(benchmark::State& state) {
    std::vector<Vec4> headings(kTravellers, Vec4{0, 0, 1, 0});
    const Vec4 desired{std::sqrt(0.5f), 0, std::sqrt(0.5f), 0};
    for (auto _ : state) {
        for (Vec4& h : headings) {
            // Rounding can push the dot product of two unit vectors just past 1, where acos would
            // give NaN.
            const float c = std::clamp(Dot3(h, desired), -1.0f, 1.0f);
            const float theta = std::acos(c);
            const float s = std::sin(theta);
            // The weights turn the heading a fifth of the way: 45 degrees away becomes 36, then
            // 28.8. When the sine is nearly zero the division would blow up, so the heading snaps
            // to the desired one instead.
            Vec4 v = s < 1e-3f ? desired
                               : (h * std::sin(0.8f * theta) + desired * std::sin(0.2f * theta)) * (1.0f / s);
            const float length = std::sqrt(v.x * v.x + v.z * v.z);
            // The result is flattened to the ground plane and made unit length again, so rounding
            // errors don't build up over the iterations; a vector too short to normalise is
            // replaced by the desired direction.
            h = length > 1e-6f ? Vec4{v.x / length, 0, v.z / length, 0} : desired;
        }
        benchmark::DoNotOptimize(headings.data());
    }
    state.SetItemsProcessed(state.iterations() * kTravellers);
}
BENCHMARK(BM_PlainHeadingSlerp);

}  // namespace

BENCHMARK_MAIN();
