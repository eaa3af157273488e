#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <numeric>
#include <vector>

#include "character/class/blend_state.h"
#include "character/class/character.h"
#include "engine/animation/animation.h"
#include "engine/animation/blend_stack.h"
#include "engine/memory/frame_memory.h"
#include "engine/motion/mover_registry.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kCount = 128;

// 128 characters on a 16 x 8 grid 1.5 apart, all filed as movers with capsules: each one's
// reach overlaps its nearest neighbours.
struct Crowd {
    Crowd() {
        MoverRegistry::Reset();
        for (int32_t i = 0; i < kCount; ++i) {
            auto c = std::make_unique<Character>();
            c->transform.position = {static_cast<float>(i % 16) * 1.5f, 0.0f,
                                     static_cast<float>(i / 16) * 1.5f, 1.0f};
            MoverRegistry::Add(c.get(), MoverEntry::kActive | MoverEntry::kCapsule);
            characters.push_back(std::move(c));
        }
        BlendStack::AddLayer(&stack, 0.5f, 0.5f, 0.5f);
        for (uint64_t key = 1; key <= 4; ++key) {
            BlendStackEntry entry;
            entry.animationKey = key;
            entry.firstWeight = 0.25f * static_cast<float>(key);
            BlendStack::AddEntry(&stack, entry);
        }
        BlendStack::AddLayer(&stack, 1.0f, 1.0f, 1.0f);
        BlendStack::AddEntry(&stack, BlendStackEntry{});
        for (auto& c : characters) {
            AnimationComponent* component = Entity::CreateAnimationComponent(c.get());
            component->graphBPresent = 1;
            component->graphB.blendStack = &stack;
        }
    }
    ~Crowd() { MoverRegistry::Reset(); }

    std::vector<std::unique_ptr<Character>> characters;
    BlendStack stack;
};

void ReportPerCharacter(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * kCount);
}

// Every character pushed out of its neighbours among the 128 movers. The argument 0 has each
// walk resolve every registry entry itself, 1 has the walks read the frame's shared list.
void BM_SeparateFromNeighbours(benchmark::State& state) {
    Crowd crowd;
    FrameMemory::SetLimitForTests(state.range(0) == 0 ? 1 : 0);
    for (auto _ : state) {
        for (auto& c : crowd.characters) {
            Vec4 out;
            uint8_t ahead = 0;
            CharacterBase::SeparateFromNeighbours(c.get(), &out, Vec4{0.0f, 0.0f, -0.1f, 0.0f}, Vec4{},
                                                  nullptr, &ahead, 1, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    FrameMemory::SetLimitForTests(0);
    ReportPerCharacter(state);
}
BENCHMARK(BM_SeparateFromNeighbours)->Arg(0)->Arg(1);

// The peer: the same pushes as a plain all-pairs loop over a std::vector of points, without
// the registry snapshot, the capsules or the item rules.
void BM_PlainPairwisePush(benchmark::State& state) {
    std::vector<Vec4> points;
    for (int32_t i = 0; i < kCount; ++i)
        points.push_back({static_cast<float>(i % 16) * 1.5f, 0.0f, static_cast<float>(i / 16) * 1.5f, 1.0f});
    const float reach = 3.05f;
    for (auto _ : state) {
        for (const Vec4& own : points) {
            Vec4 push{};
            for (const Vec4& other : points) {
                const float dx = own.x - other.x, dz = own.z - other.z;
                const float d = std::hypot(dx, dz);
                if (d <= 0.0f || d >= reach) continue;
                push.x += dx / d * (reach - d);
                push.z += dz / d * (reach - d);
            }
            benchmark::DoNotOptimize(push);
        }
    }
    ReportPerCharacter(state);
}
BENCHMARK(BM_PlainPairwisePush);

// Each character's blend walk and trail step of one frame.
void BM_BlendStateAndTrail(benchmark::State& state) {
    Crowd crowd;
    float step = 0.0f;
    for (auto _ : state) {
        step += 1.25f;
        for (auto& c : crowd.characters) {
            c->transform.position.x += 1.25f;
            Character::ComputeBlendState(&c->blendState, c.get());
            Character::UpdatePositionTrail(c.get());
        }
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state);
}
BENCHMARK(BM_BlendStateAndTrail);

// The peer: a std::deque trail of four positions and a std::accumulate fold of five weights.
void BM_DequeTrailAndFold(benchmark::State& state) {
    std::vector<std::deque<Vec4>> trails(kCount);
    const std::vector<float> weights = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    std::vector<float> results(kCount);
    Vec4 p{};
    for (auto _ : state) {
        p.x += 1.25f;
        for (int32_t i = 0; i < kCount; ++i) {
            results[i] = std::accumulate(weights.begin(), weights.end(), 0.0f,
                                         [](float acc, float w) { return acc * (1.0f - w) + w; });
            std::deque<Vec4>& trail = trails[i];
            if (trail.size() == 4) trail.pop_front();
            trail.push_back(p);
        }
        benchmark::ClobberMemory();
    }
    ReportPerCharacter(state);
}
BENCHMARK(BM_DequeTrailAndFold);

}  // namespace

BENCHMARK_MAIN();
