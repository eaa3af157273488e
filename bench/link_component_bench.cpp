#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "character/class/character.h"
#include "components/character_component2.h"
#include "components/character_component8.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kCrowd = 128;

// States the crowd's second graphs play: the link vocabulary and states outside it.
constexpr uint64_t kStates[] = {0x5b5c9f5e7d32ab2f, 0x9fa0fb20cb78876d, 0x1234, 0xc8b3ea22e304b4a2,
                                0xa862e743624f4e67, 0x9d40ca58acc32304, 0x5678, 0xfe57549bb16ce7a1};

// 128 characters with a link and a use component each; every second graph plays one state.
struct Crowd {
    Crowd() {
        for (int32_t i = 0; i < kCrowd; ++i) {
            auto c = std::make_unique<Character>();
            AnimationComponent* animation = Entity::CreateAnimationComponent(c.get());
            animation->graphBPresent = 1;
            states.push_back(AnimState{kStates[i % std::size(kStates)], 0.0f, 0, 0.0f});
            links.push_back(CharacterComponent2::Create());
            links.back()->Start(c.get(), 0);
            uses.push_back(CharacterComponent8::Create(c.get()));
            uses.back()->Start(c.get(), 0);
            characters.push_back(std::move(c));
        }
        for (int32_t i = 0; i < kCrowd; ++i)
            Entity::GetAnimationComponent(characters[i].get())->graphB.activeState = &states[i];
    }
    ~Crowd() {
        for (CharacterComponent2* link : links) delete link;
        for (CharacterComponent8* use : uses) delete use;
        for (auto& c : characters) Entity::GetAnimationComponent(c.get())->graphB.activeState = nullptr;
    }
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<AnimState> states;
    std::vector<CharacterComponent2*> links;
    std::vector<CharacterComponent8*> uses;
};

// The classification every caller asks each frame, over the crowd.
void BM_ClassifyOwnerState128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        int32_t sum = 0;
        for (const CharacterComponent2* link : crowd.links) sum += link->ClassifyOwnerState();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The standard peer: the same table in a std::unordered_map, looked up by each graph's state.
void BM_ClassifyByUnorderedMap128(benchmark::State& state) {
    Crowd crowd;
    const std::unordered_map<uint64_t, int32_t> table = {{0x5b5c9f5e7d32ab2f, 2},  {0x9fa0fb20cb78876d, 3},
                                                         {0xc8b3ea22e304b4a2, 4},  {0xa862e743624f4e67, 7},
                                                         {0x9d40ca58acc32304, 10}, {0xfe57549bb16ce7a1, 11}};
    for (auto _ : state) {
        int32_t sum = 0;
        for (const AnimState& s : crowd.states) {
            const auto found = table.find(s.nameHash);
            sum += found != table.end() ? found->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// Each use component's frame: its channels, its runner's state and its hand step, idle.
void BM_UseComponentFrame128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        for (CharacterComponent8* use : crowd.uses) {
            CharacterComponent8::Update(use);
            CharacterComponent8::UpdateHandIk(use);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// Each link component's rig step, with a layer of two states on every second graph: the lift,
// the approach weight over the layers and the spring.
void BM_LinkRigFrame128(benchmark::State& state) {
    Crowd crowd;
    std::vector<AnimState> layered(kCrowd, AnimState{0x5032acf36b8c971a, 0.0f, 0, 0.0f});
    std::vector<AnimGraphLayer> layers(kCrowd);
    for (int32_t i = 0; i < kCrowd; ++i) {
        layers[i] = AnimGraphLayer{{&crowd.states[i], &layered[i]}, 2, 1.0f};
        AnimGraph& graph = Entity::GetAnimationComponent(crowd.characters[i].get())->graphB;
        graph.layers[0] = &layers[i];
        graph.layerCount = 1;
    }
    for (auto _ : state) {
        for (CharacterComponent2* link : crowd.links) CharacterComponent2::UpdateRig(link, 1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    for (auto& c : crowd.characters) Entity::GetAnimationComponent(c.get())->graphB.layerCount = 0;
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The plain peer: the same layers folded by a direct loop and the same closed-form spring.
void BM_PlainRigFrame128(benchmark::State& state) {
    Crowd crowd;
    std::vector<AnimState> layered(kCrowd, AnimState{0x5032acf36b8c971a, 0.0f, 0, 0.0f});
    std::vector<AnimGraphLayer> layers(kCrowd);
    for (int32_t i = 0; i < kCrowd; ++i) layers[i] = AnimGraphLayer{{&crowd.states[i], &layered[i]}, 2, 1.0f};
    std::vector<float> values(kCrowd, 0.0f);
    std::vector<float> velocities(kCrowd, 0.0f);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCrowd; ++i) {
            float w = 0.0f;
            for (int32_t s = layers[i].count - 1; s >= 0; --s)
                w += (layers[i].states[s]->nameHash == 0x5032acf36b8c971a ? 1.0f : 0.0f) - w;
            CharacterComponent2::StepSpring(&values[i], &velocities[i], w * 0.1f, 8.0f, 1.0f / 30.0f);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

}  // namespace

BENCHMARK(BM_LinkRigFrame128);
BENCHMARK(BM_PlainRigFrame128);
BENCHMARK(BM_ClassifyOwnerState128);
BENCHMARK(BM_ClassifyByUnorderedMap128);
BENCHMARK(BM_UseComponentFrame128);
BENCHMARK_MAIN();
