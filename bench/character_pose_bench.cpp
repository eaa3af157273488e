// A frame of 128 characters' poses, each a set-up of 32 bones placed at its character's
// transform through the bones' parents. Beside it, the peer: the same bones over std::vector,
// each bone's world transform composed up its whole parent chain on its own.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/character_pose.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

namespace {

// Times one job done two ways on identical scenes and reports both per character. Each benchmark
// builds its own Scene, which writes a set-up as JSON text, loads it, registers it under kSetupKey
// and creates one pose per entity; this work stays outside the timed loop. The set-up registry is
// static state that a Scene's destructor resets, so two Scenes must not be alive together.
constexpr int32_t kCharacters = 128;
constexpr uint64_t kSetupKey = 0xbe7c;

uint64_t NameKey(const char* text, size_t length) {
    return HashName64(text, length);
}

// A chain of bones: each hangs off the one before it, half of them off the root.
std::string SetupText() {
    std::string text = R"({"bones": [)";
    for (int32_t i = 0; i < SkeletonSetup::kMaxBones; ++i) {
        // Bones 0 to 5 get parents -1, 0, 0, 2, 0 and 4. A parent's index is below its child's,
        // and no chain is longer than three bones, such as 5, 4, 0.
        const int32_t parent = i == 0 ? -1 : (i % 2 == 0 ? 0 : i - 1);
        text += std::string(i > 0 ? "," : "") + R"({"name": "b)" + std::to_string(i) + R"(", "parent": )" +
                std::to_string(parent) + R"(, "offset": [0.1, 0.2, 0.05]})";
    }
    return text + "]}";
}

struct Scene {
    StartupDataService service{};
    StartupData* data = nullptr;
    std::vector<std::unique_ptr<WorldEntity>> entities;
    std::vector<CharacterPose*> poses;

    Scene() {
        StartupDataService::Construct(&service);
        StartupDataService::SetKeyHash(&service, &NameKey);
        const std::string text = SetupText();
        data = StartupDataService::Load(
            &service, {nullptr, "bench.json", text.data(), text.size(), 65536, 256, {}, false});
        const char* why = nullptr;
        // Returning here leaves poses empty, which is how the benchmarks learn of the failure.
        if (data == nullptr || !SkeletonSetups::AddFromData(kSetupKey, &data->root, &why)) return;
        for (int32_t i = 0; i < kCharacters; ++i) {
            // Held by pointer so that the address given to Create stays valid while the vector
            // grows.
            entities.push_back(std::make_unique<WorldEntity>());
            entities.back()->transform.position = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            poses.push_back(CharacterPose::Create(entities.back().get(), kSetupKey));
        }
    }
    ~Scene() {
        // Counts over poses, which is empty after a failed set-up; poses[i] belongs to
        // entities[i].
        for (size_t i = 0; i < poses.size(); ++i) CharacterPose::Destroy(poses[i], entities[i].get());
        for (const auto& entity : entities) Entity::ForgetParts(entity.get());
        // Lets the next Scene register the same key, and comes before the release of the data the
        // set-up was read from.
        SkeletonSetups::Reset();
        StartupDataService::Release(data);
    }
};

void BM_CharacterPosePlace(benchmark::State& state) {
    Scene scene;
    if (scene.poses.size() != kCharacters) {
        state.SkipWithError("no set-up");
        return;
    }
    for (auto _ : state) {
        for (size_t i = 0; i < scene.poses.size(); ++i)
            CharacterPose::Place(scene.poses[i], scene.entities[i]->transform);
        benchmark::DoNotOptimize(scene.poses.back()->bones[SkeletonSetup::kMaxBones - 1]);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_CharacterPosePlace);

void BM_BoneChainsOneByOne(benchmark::State& state) {
    Scene scene;
    // Must come before poses[0] is read below.
    if (scene.poses.size() != kCharacters) {
        state.SkipWithError("no set-up");
        return;
    }
    const SkeletonSetup& setup = scene.poses[0]->setup;
    // Allocated once, outside the timed loop.
    std::vector<std::vector<Transform>> out(kCharacters, std::vector<Transform>(setup.boneCount));
    for (auto _ : state) {
        for (int32_t c = 0; c < kCharacters; ++c) {
            for (int32_t b = 0; b < setup.boneCount; ++b) {
                Transform at = setup.rest[b];
                // Stops at the root's parent, -1. Bone 5 is multiplied by the rest of bone 4, then
                // of bone 0, and the character's transform comes last.
                for (int32_t p = setup.parents[b]; p >= 0; p = setup.parents[p]) {
                    // A separate result, so Multiply does not write to the operand it reads.
                    Transform up;
                    Transform::Multiply(&up, &at, &setup.rest[p]);
                    at = up;
                }
                Transform::Multiply(&out[c][b], &at, &scene.entities[c]->transform);
            }
        }
        benchmark::DoNotOptimize(out.back().back());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_BoneChainsOneByOne);

}  // namespace

BENCHMARK_MAIN();
