/*
 * Times the ambient layer update of 128 characters in its steady state, where the wanted clip is
 * already playing, beside the same decision over plain records. AmbientCrowd does the setup and a
 * first update outside the timed loop, so the iterations measure upkeep and not the first clip
 * request.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "components/character_component14.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kCount = 128;

// 128 characters whose ambient layers play the default clip already: the frame's work is the
// choice, the clip reference's refresh and the check that nothing changes.
struct AmbientCrowd {
    // Order matters here: the clip is filed and the layer node added before the component that
    // works on them is created and updated.
    AmbientCrowd() {
        clip.key = CharacterComponent14::kDefaultClip;
        AnimClips::File(&clip);
        for (int32_t i = 0; i < kCount; ++i) {
            auto character = std::make_unique<Character>();
            AnimationComponent* animation = Entity::CreateAnimationComponent(character.get());
            AnimLayers::Add(animation, CharacterComponent14::kLayerNode, AnimLayerNode::kClipNode);
            components.push_back(CharacterComponent14::Create(character.get()));
            characters.push_back(std::move(character));
        }
        for (CharacterComponent14* component : components) component->Update();
    }
    // Create hands over raw pointers, so this struct deletes the components, and does so while
    // their characters still exist. The clip table is reset before the clip member it was given
    // goes away.
    ~AmbientCrowd() {
        for (CharacterComponent14* component : components) delete component;
        for (auto& character : characters) Entity::ForgetState(character.get());
        AnimClips::Reset();
    }

    AnimClip clip;
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent14*> components;
};

void BM_AmbientLayerUpdate(benchmark::State& state) {
    AmbientCrowd crowd;
    for (auto _ : state) {
        for (CharacterComponent14* component : crowd.components) component->Update();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AmbientLayerUpdate);

// The peer: the same keep-or-request decision over a plain std::vector of layer records.
void BM_PlainLayerKeep(benchmark::State& state) {
    struct Layer {
        uint64_t current;
        float weight;
        uint32_t requests;
    };
    std::vector<Layer> layers(kCount, Layer{CharacterComponent14::kDefaultClip, 1.0f, 1});
    for (auto _ : state) {
        for (Layer& layer : layers) {
            const uint64_t wanted = CharacterComponent14::kDefaultClip;
            // The records start with the default clip, so this branch is never taken in the loop
            // and an iteration costs 128 compares and weight writes.
            if (layer.current != wanted) {
                layer.current = wanted;
                ++layer.requests;
            }
            layer.weight = 1.0f;
        }
        benchmark::DoNotOptimize(layers.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainLayerKeep);

}  // namespace

BENCHMARK_MAIN();
