// A frame of 64 motion warp props (the limb update: five key paths built in the zone scope,
// warped and handed to two limb chains) and of 64 aiming props (the target looked up, the angles
// to its point and three clip parameters sprung toward them). Beside each, the peer: the same
// key blend and angle arithmetic over std::vector, without the entities, records or parameters.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/actors/parameter_set.h"
#include "engine/animation/animation.h"
#include "engine/animation/clip_key_tracks.h"
#include "engine/bodies/entity_parts.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/types/aiming_entity.h"
#include "entities/types/motion_warp_entity.h"

namespace {

constexpr int32_t kProps = 64;
constexpr int32_t kKeys = 16;
constexpr uint64_t kClip = 0xbe7c;

// One clip of 16 keys for the root and every limb end, filed once.
struct WarpClip {
    AnimClip clip{};
    Transform keys[kKeys];
    AnimKeyTrack tracks[6];
    ClipKeyTrackSet set;

    WarpClip() {
        clip.key = kClip;
        clip.frameCount = kKeys;
        AnimClips::File(&clip);
        for (int32_t k = 0; k < kKeys; ++k)
            keys[k] = Transform{Vec4{0.1f * k, 0.0f, 0.05f * k, 1.0f}, Quat{}};
        const uint64_t points[6] = {MotionWarpEntity::kRoot,      MotionWarpEntity::kReference,
                                    MotionWarpEntity::kLimbEndA1, MotionWarpEntity::kLimbEndA2,
                                    MotionWarpEntity::kLimbEndB1, MotionWarpEntity::kLimbEndB2};
        for (int32_t i = 0; i < 6; ++i) tracks[i] = {points[i], kKeys, keys};
        set = {kClip, tracks, 6};
        ClipKeyTracks::File(&set);
    }
};

std::vector<WorldEntity*> SpawnProps(uint64_t type, bool animated) {
    std::vector<WorldEntity*> props;
    for (int32_t i = 0; i < kProps; ++i) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, type, nullptr, Transform{Vec4{1.0f * i, 0.0f, 0.0f, 1.0f}, Quat{}});
        SpawnParams::Init(&params);
        params.parameters.animationComponent = animated ? 1 : 0;
        props.push_back(SpawnEntity(&params));
    }
    return props;
}

void BM_MotionWarpLimbUpdate(benchmark::State& state) {
    ResetWorldState();
    static WarpClip clip;
    MotionWarpMode = 1;
    std::vector<WorldEntity*> props = SpawnProps(MotionWarpEntity::kTypeHash, true);
    for (WorldEntity* prop : props) {
        AnimSideSource* source =
            AnimGraph::GetSideSource(AnimationComponent::GetGraph(Entity::GetAnimationComponent(prop)));
        source->clipKey = kClip;
        source->playPosition = 0.4f;
    }
    for (auto _ : state) {
        DebugDraw::Clear();
        for (WorldEntity* prop : props) static_cast<MotionWarpEntity*>(prop)->UpdateLimbTargets();
    }
    state.SetItemsProcessed(state.iterations() * kProps);
    for (WorldEntity* prop : props) Entity::Destroy(prop);
    MotionWarpMode = 0;
}
BENCHMARK(BM_MotionWarpLimbUpdate);

// The peer: each prop blends two neighbouring keys of five point paths over std::vector.
void BM_KeyBlendOverVectors(benchmark::State& state) {
    std::vector<std::vector<Transform>> paths(kProps * 5, std::vector<Transform>(kKeys));
    for (auto& path : paths)
        for (int32_t k = 0; k < kKeys; ++k)
            path[k] = Transform{Vec4{0.1f * k, 0.0f, 0.05f * k, 1.0f}, Quat{}};
    std::vector<Vec4> out(paths.size());
    for (auto _ : state) {
        for (size_t i = 0; i < paths.size(); ++i) {
            const float x = 0.4f * (kKeys - 1);
            const auto below = static_cast<size_t>(x);
            const float t = x - static_cast<float>(below);
            out[i] = paths[i][below].position + (paths[i][below + 1].position - paths[i][below].position) * t;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kProps);
}
BENCHMARK(BM_KeyBlendOverVectors);

void BM_AimingUpdate(benchmark::State& state) {
    ResetWorldState();
    SpawnParams target;
    SpawnParams::ConstructAt(&target, kPropEntityType, nullptr,
                             Transform{Vec4{5.0f, 1.0f, 5.0f, 1.0f}, Quat{}});
    SpawnParams::Init(&target);
    target.parameters.name = AimingEntity::kDefaultTargetName;
    WorldEntity* aimedAt = SpawnEntity(&target);
    std::vector<WorldEntity*> props = SpawnProps(AimingEntity::kTypeHash, true);
    for (auto _ : state) {
        for (WorldEntity* prop : props) static_cast<AimingEntity*>(prop)->Update();
    }
    state.SetItemsProcessed(state.iterations() * kProps);
    for (WorldEntity* prop : props) Entity::Destroy(prop);
    Entity::Destroy(aimedAt);
}
BENCHMARK(BM_AimingUpdate);

// The peer: the same yaw and pitch of each prop toward one point, over std::vector.
void BM_AimAnglesOverVectors(benchmark::State& state) {
    std::vector<Vec4> from(kProps);
    for (int32_t i = 0; i < kProps; ++i) from[i] = Vec4{1.0f * i, 0.0f, 0.0f, 1.0f};
    std::vector<float> yaw(kProps), pitch(kProps);
    const Vec4 to{5.0f, 1.0f, 5.0f, 1.0f};
    for (auto _ : state) {
        for (int32_t i = 0; i < kProps; ++i) {
            const Vec4 d = to - from[i];
            const float distance = Length3(d);
            const float h = std::sqrt(d.x * d.x + d.z * d.z);
            pitch[i] = -std::asin(d.y / distance);
            yaw[i] = std::acos(d.z / h);
        }
        benchmark::DoNotOptimize(yaw.data());
        benchmark::DoNotOptimize(pitch.data());
    }
    state.SetItemsProcessed(state.iterations() * kProps);
}
BENCHMARK(BM_AimAnglesOverVectors);

}  // namespace

BENCHMARK_MAIN();
