/*
 * Times one character's choice of a step out of the way of a player and a crowd, beside a bare
 * scoring loop with as many headings and segments. StepScene fills process-wide registries for the
 * floor, clips, player and movers, and empties them in its destructor, so two scenes must not be
 * alive at once. Each timed pass first puts the step component back to idle, then chooses and
 * starts a step, then drops the start notices. The scoring loop needs no scene and works on two
 * vectors.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component17.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_start_notice.h"
#include "engine/animation/animation.h"
#include "engine/motion/mover_registry.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"

namespace {

constexpr uint64_t kRootTrack = 0x5fed8d7a1d8cf89;
constexpr int32_t kNearby = 32;
constexpr int32_t kMovers = 256;

class Mover : public WorldEntity {};

// One owner on an open floor with its four step clips, the player walking through it, 32
// characters around it and 256 movers crossing the floor.
struct StepScene {
    // The floor is added before any location is made from a point on it, and the clips are filed
    // before the component starts and its references to them are refreshed.
    StepScene() {
        NavMesh::AddArea({-30, -1, -30, 1}, {30, 1, 30, 1});
        const Vec4 moves[4] = {{0, 0, 1, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}, {-1, 0, 0, 0}};
        for (int32_t i = 0; i < 4; ++i) {
            // The index ties a clip's name to its displacement, so the order of moves has to
            // follow kClipNames. Each clip carries one unit of movement along +z, -z, +x or -x.
            clips[i].key = CharacterComponent17::kClipNames[i];
            clips[i].duration = 1.0f;
            clips[i].tracks[0].name = kRootTrack;
            clips[i].tracks[0].displacement = moves[i];
            clips[i].trackCount = 1;
            AnimClips::File(&clips[i]);
        }
        owner.navigationLocation = LocationRef::FromPoint(Vec4{0, 0, 0, 1});
        owner.transform.position = Vec4{0, 0, 0, 1};
        AnimationComponent* animation = Entity::CreateAnimationComponent(&owner);
        component = CharacterComponent17::Create();
        component->Start(&owner, 0);
        // The refresh may hand back its result through the local reference, so the value is copied
        // into the component's slot before that local goes out of scope.
        for (ResourceRef& clip : component->clips) {
            ResourceRef refreshed;
            clip = *AnimationComponent::RefreshResourceRef(animation, &refreshed, clip);
        }
        // The player passes 0.2 to the side of the owner: from z = 3 at a speed of 3 it is level
        // with the owner after one second.
        player.position = Vec4{0.2f, 0, 3, 1};
        player.destination = Vec4{0.2f, 0, -3, 1};
        player.velocity = Vec4{0, 0, -3, 0};
        SetLocalPlayerRecord(&player);
        for (int32_t i = 0; i < kNearby; ++i) {
            auto other = std::make_unique<CharacterVariantC>();
            // Steps of 0.19 radians end at 31 * 0.19 = 5.89, just short of a full turn of 6.28, so
            // the 32 characters ring the owner without two sharing a place.
            const float angle = static_cast<float>(i) * 0.19f;
            const Vec4 at{2.5f * std::cos(angle), 0, 2.5f * std::sin(angle), 1};
            other->transform.position = at;
            other->navigationLocation = LocationRef::FromPoint(at);
            snapshots.push_back(std::make_unique<CharacterSnapshot>());
            other->attachedState = snapshots.back().get();
            others.push_back(std::move(other));
        }
        for (int32_t i = 0; i < kMovers; ++i) {
            auto mover = std::make_unique<Mover>();
            // The row runs from x = -20 to -20 + 0.15 * 255 = 18.25, six units in front of the
            // owner and heading towards it.
            mover->transform.position = Vec4{-20.0f + 0.15f * static_cast<float>(i), 0, 6, 1};
            MoverRegistry::Add(mover.get(), MoverEntry::kActive);
            MoverRegistry::SetMotion(mover.get(), Vec4{0, 0, -1, 0});
            movers.push_back(std::move(mover));
        }
    }
    // Members are destroyed in reverse order, so the snapshots go before the characters that point
    // at them; the pointers are cleared first. The registries are emptied here as well, while the
    // player, clips and movers they were given still exist.
    ~StepScene() {
        for (auto& other : others) other->attachedState = nullptr;
        delete component;
        SetLocalPlayerRecord(nullptr);
        MoverRegistry::Reset();
        AnimClips::Reset();
        NavMesh::Reset();
        Entity::ForgetAnimStartNotices();
    }

    AnimClip clips[4];
    CharacterVariantC owner;
    CharacterComponent17* component = nullptr;
    LocalPlayerRecord player{0};
    std::vector<std::unique_ptr<CharacterVariantC>> others;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots;
    std::vector<std::unique_ptr<Mover>> movers;
};

// The whole choice: probes of the 36 headings, the nearby walk, the 256 movers and the score.
void BM_ChooseAndStartStep(benchmark::State& state) {
    StepScene scene;
    for (auto _ : state) {
        // Without these two resets a pass would start from the state that the step of the pass
        // before left behind, and would not measure the same choice.
        scene.component->channel.status = AnimRequest::kIdle;
        scene.component->reactionMask = 0;
        benchmark::DoNotOptimize(scene.component->ChooseAndStartStep(&scene.owner));
        Entity::ForgetAnimStartNotices();
    }
}
BENCHMARK(BM_ChooseAndStartStep);

// The peer: the same 36 headings scored against 289 threat segments as a plain loop over
// std::vector, with no surface probes, no clips and no entity walk.
void BM_PlainHeadingScore(benchmark::State& state) {
    std::vector<Vec4> a(1 + kMovers + kNearby);
    std::vector<Vec4> b(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = Vec4{-20.0f + 0.15f * static_cast<float>(i), 0, 6, 1};
        b[i] = a[i] + Vec4{0, 0, -1, 0};
    }
    for (auto _ : state) {
        int32_t best = -1;
        float bestScore = -1.0f;
        for (int32_t h = 0; h < 36; ++h) {
            // 0.1745329 radians is ten degrees, so 36 headings close the circle; h = 9 points
            // along +x.
            const float angle = static_cast<float>(h) * 0.1745329f;
            const Vec4 dir{std::sin(angle), 0, std::cos(angle), 0};
            // A heading is worth its worst segment: the score starts at 1, the highest cosine, and
            // can only fall. All segments run along -z, so h = 0 scores about -1 and h = 18, which
            // runs with them, about 1 and wins.
            float score = 1.0f;
            for (size_t i = 0; i < a.size(); ++i) {
                const Vec4 seg = b[i] - a[i];
                // The small term keeps a segment of no length from dividing by zero.
                const float d = Dot3(dir, seg) / (Length3(seg) + 1e-6f);
                if (d < score) score = d;
            }
            if (score > bestScore) {
                bestScore = score;
                best = h;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainHeadingScore);

}  // namespace

BENCHMARK_MAIN();
