/*
 * Times the per-frame work of two character components, the idle clip choice and the animation
 * mirror, against a plain loop that copies transforms. SlotCrowd links 128 characters into a ring
 * in which each one's mirror targets the next. Both component benchmarks build the whole crowd,
 * but each steps only its own kind of component. The components are held by raw pointers and must
 * go before the characters they were created for.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "components/character_component20.h"
#include "components/character_component26.h"
#include "engine/animation/anim_graph_states.h"
#include "engine/animation/animation.h"
#include "engine/motion/entity_follow.h"
#include "engine/world/entity_state.h"

namespace {

constexpr int32_t kCount = 128;

// 128 characters, each with its clip-choice component started (idle) and an animation mirror
// attached to the next character, whose graph plays a known state.
struct SlotCrowd {
    SlotCrowd() {
        // All characters exist before the second loop links them, because a mirror's target is the
        // following character, which a single loop would not have created yet.
        for (int32_t i = 0; i < kCount; ++i) {
            auto character = std::make_unique<Character>();
            AnimationComponent* animation = Entity::CreateAnimationComponent(character.get());
            AnimGraph::AddKnownState(&animation->graph, 0x1001);
            characters.push_back(std::move(character));
        }
        // Has to equal the hash added to each graph above, so that the playing state is one the
        // graph knows.
        state.nameHash = 0x1001;
        for (int32_t i = 0; i < kCount; ++i) {
            Character* character = characters[static_cast<size_t>(i)].get();
            // Every graph points at the one state member, so it must live as long as the crowd.
            Entity::GetAnimationComponent(character)->graph.activeState = &state;
            CharacterComponent20* choice = CharacterComponent20::Create(character);
            choice->Start(character, 0);
            choices.push_back(choice);
            CharacterComponent26* mirror = CharacterComponent26::Create(character);
            // The modulo closes the ring: character 127 mirrors character 0.
            mirror->SetTarget(characters[static_cast<size_t>((i + 1) % kCount)].get());
            mirrors.push_back(mirror);
        }
    }
    // Components go first, then the per-character state while the characters are still alive to be
    // passed in; the vector frees them after this body.
    ~SlotCrowd() {
        for (CharacterComponent20* choice : choices) delete choice;
        for (CharacterComponent26* mirror : mirrors) CharacterComponent26::Destroy(mirror, 1);
        for (auto& character : characters) Entity::ForgetState(character.get());
        Entity::ResetFollowers();
    }

    AnimState state{};
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent20*> choices;
    std::vector<CharacterComponent26*> mirrors;
};

void BM_ClipChoiceIdleFrame(benchmark::State& state) {
    SlotCrowd crowd;
    for (auto _ : state) {
        for (CharacterComponent20* choice : crowd.choices) choice->FrameWork();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ClipChoiceIdleFrame);

void BM_AnimationMirrorUpdate(benchmark::State& state) {
    SlotCrowd crowd;
    for (auto _ : state) {
        for (CharacterComponent26* mirror : crowd.mirrors) mirror->Update();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_AnimationMirrorUpdate);

// The peer: following another record's transform and state index over a plain std::vector.
void BM_PlainFollow(benchmark::State& state) {
    struct Follower {
        Transform transform;
        int32_t lastIndex;
        uint32_t plays;
    };
    std::vector<Follower> followers(kCount, Follower{{}, 0, 0});
    for (auto _ : state) {
        for (size_t i = 0; i < followers.size(); ++i) {
            // The last follower reads follower 0, already written in this pass; the others read a
            // leader not yet updated.
            const Follower& leader = followers[(i + 1) % followers.size()];
            Follower& follower = followers[i];
            // lastIndex starts at 0, so this branch runs once per follower in the first pass;
            // later passes pay only for the comparison and the transform copy.
            if (follower.lastIndex != 1) {
                follower.lastIndex = 1;
                ++follower.plays;
            }
            follower.transform = leader.transform;
        }
        benchmark::DoNotOptimize(followers.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainFollow);

}  // namespace

BENCHMARK_MAIN();
