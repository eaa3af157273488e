// A frame of 64 suspended plates, each hung on four ropes from two carriers: the rigid-body
// step with its rope constraints. Beside it, the peer: the same fall and rope correction over
// std::vector, one rope's pull at a time along the rope, without rotation.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/animation/character_pose.h"
#include "engine/core/name_hash.h"
#include "engine/core/time.h"
#include "engine/data/data_loader.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/types/suspended_plate.h"

namespace {

constexpr int32_t kPlates = 64;
// Key that joins the two halves of the set-up: the rope data is added under it, and each plate is
// spawned with it as its definition.
constexpr uint64_t kDefinition = 0xbe9c;

// Handed to the data service as its key hash. The lookups below pass HashName64 of a name, so the
// loaded keys have to be hashed by the same function to be found.
uint64_t NameKey(const char* text, size_t length) {
    return HashName64(text, length);
}

// The numbers fit together: the corners form a 1 by 0.6 rectangle, each rope bone lies one unit
// above its corner, and the hooks lie at height 2. A plate spawned at height 1 therefore has its
// rope bones exactly at the hooks' positions. The "ropes" list is read in pairs of corner and
// rope, and its names leave out the "p." that the bones carry.
const char* const kData = R"({
  "plate": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "p.corner_0", "parent": 0, "offset": [-0.5, 0, -0.3]},
    {"name": "p.corner_1", "parent": 0, "offset": [0.5, 0, -0.3]},
    {"name": "p.corner_2", "parent": 0, "offset": [0.5, 0, 0.3]},
    {"name": "p.corner_3", "parent": 0, "offset": [-0.5, 0, 0.3]},
    {"name": "p.rope_0", "parent": 1, "offset": [0, 1, 0]},
    {"name": "p.rope_1", "parent": 2, "offset": [0, 1, 0]},
    {"name": "p.rope_2", "parent": 3, "offset": [0, 1, 0]},
    {"name": "p.rope_3", "parent": 4, "offset": [0, 1, 0]}]},
  "one": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "hook.a", "parent": 0, "offset": [-0.5, 2, 0.3]},
    {"name": "hook.b", "parent": 0, "offset": [0.5, 2, 0.3]}]},
  "two": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "hook.a", "parent": 0, "offset": [-0.5, 2, -0.3]},
    {"name": "hook.b", "parent": 0, "offset": [0.5, 2, -0.3]}]},
  "setup": {
    "ropes": ["corner_0", "rope_0", "corner_1", "rope_1", "corner_3", "rope_3", "corner_2", "rope_2"],
    "carrier1": {"name": "one", "anchorA": "hook.a", "anchorB": "hook.b"},
    "carrier2": {"name": "two", "anchorA": "hook.a", "anchorB": "hook.b"}}
})";

// The skeleton travels as a spawn parameter, by the hash of its name, so it must have been added
// before. The entity's own name is set only once the spawn has returned; whatever looks an entity
// up by name has to come later. Returns null if the spawn fails.
WorldEntity* SpawnPosed(uint64_t type, const char* skeleton, const Vec4& at, uint64_t name,
                        uint64_t definition) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, type, nullptr, Transform{at, Quat{}});
    SpawnParams::Init(&params);
    params.definitionId = definition;
    SpawnParameterSet::Set(&params.parameters, SpawnPoses::kSkeletonKey,
                           TypedValue::MakeKey(HashName64(skeleton)));
    WorldEntity* entity = SpawnEntity(&params);
    if (entity != nullptr) entity->nameHash = name;
    return entity;
}

struct Scene {
    StartupDataService service{};
    StartupData* data = nullptr;
    std::vector<WorldEntity*> entities;
    std::vector<SuspendedPlateEntity*> plates;

    // Each plate hangs under its own two carriers (the plates share one set-up, so each finds
    // the first carriers of those names: they all hang from the same hooks, each on its own).
    Scene() {
        // The key hash is set before the load, since the load is what turns the text's names into
        // keys.
        StartupDataService::Construct(&service);
        StartupDataService::SetKeyHash(&service, &NameKey);
        const std::string text = kData;
        data = StartupDataService::Load(
            &service, {nullptr, "bench.json", text.data(), text.size(), 65536, 256, {}, false});
        const char* why = nullptr;
        // This and the returns below leave the scene without plates and report nothing themselves;
        // the benchmark notices by counting the plates.
        if (data == nullptr) return;
        for (const char* name : {"plate", "one", "two"})
            if (!SkeletonSetups::AddFromData(HashName64(name), data->root.GetTree(HashName64(name)), &why))
                return;
        if (!SuspendedPlateEntity::AddFromData(kDefinition, data->root.GetTree(HashName64("setup")), &why))
            return;
        SetFrameDeltaTime(1.0f / 30.0f);
        // The carriers come before the plates, because the rope set-up refers to them by the names
        // given here.
        entities.push_back(SpawnPosed(kPropEntityType, "one", Vec4{0, 0, 0, 1}, HashName64("one"), 0));
        entities.push_back(SpawnPosed(kPropEntityType, "two", Vec4{0, 0, 0, 1}, HashName64("two"), 0));
        for (int32_t i = 0; i < kPlates; ++i) {
            WorldEntity* plate =
                SpawnPosed(SuspendedPlateEntity::kTypeHash, "plate", Vec4{0, 1, 0, 1}, 0, kDefinition);
            entities.push_back(plate);
            // Only entities that really are plates enter this list, which owns nothing; the
            // destructor works from the entities list.
            if (auto* p = SuspendedPlateEntity::Cast(plate)) plates.push_back(p);
        }
    }
    // The entities go first, then the set-ups and skeletons they were built from, and last the
    // loaded data.
    ~Scene() {
        for (WorldEntity* entity : entities) Entity::Destroy(entity);
        SuspendedPlateEntity::ResetSetUps();
        SkeletonSetups::Reset();
        StartupDataService::Release(data);
    }
};

void BM_SuspendedPlateStep(benchmark::State& state) {
    Scene scene;
    // A scene that failed part of the way would otherwise time a shorter loop, or call back() on
    // an empty list.
    if (scene.plates.size() != kPlates) {
        state.SkipWithError("no plates");
        return;
    }
    for (auto _ : state) {
        // Nothing is put back between passes, so each pass is the next frame of one continuing
        // motion.
        for (SuspendedPlateEntity* plate : scene.plates) plate->Simulate();
        benchmark::DoNotOptimize(scene.plates.back()->transform);
    }
    // Both benchmarks count plates as items, so their items per second compare directly.
    state.SetItemsProcessed(state.iterations() * kPlates);
}
BENCHMARK(BM_SuspendedPlateStep);

// The peer: a point mass per plate corner set, pulled back along each taut rope.
struct PeerPlate {
    std::array<float, 3> position{0, 1, 0};
    std::array<float, 3> velocity{};
    // Corner i hangs from anchor i, so the two lists must keep the same order. At the starting
    // height of 1 every corner is exactly one rope length below its anchor.
    std::vector<std::array<float, 3>> corners{
        {-0.5f, 0, -0.3f}, {0.5f, 0, -0.3f}, {0.5f, 0, 0.3f}, {-0.5f, 0, 0.3f}};
    std::vector<std::array<float, 3>> anchors{
        {-0.5f, 2, -0.3f}, {0.5f, 2, -0.3f}, {0.5f, 2, 0.3f}, {-0.5f, 2, 0.3f}};
};

// Gravity first changes the velocity, then four rounds over the ropes correct it. With dt = 1/30 a
// resting plate gains -0.327 and would drop 0.0109; the first rope takes back half of that,
// leaving 0.0054, the next halves it again, and so on. The time step must not be zero, as the
// correction divides by it.
void PeerStep(PeerPlate* plate, float dt) {
    plate->velocity[1] += dt * -9.8f;
    std::array<float, 3> next;
    for (int k = 0; k < 3; ++k) next[k] = plate->position[k] + plate->velocity[k] * dt;
    for (int iteration = 0; iteration < 4; ++iteration) {
        for (size_t i = 0; i < plate->corners.size(); ++i) {
            std::array<float, 3> d;
            for (int k = 0; k < 3; ++k) d[k] = plate->anchors[i][k] - (next[k] + plate->corners[i][k]);
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // A rope pulls but never pushes, so a slack one is passed over. This also keeps a
            // length of zero away from the division below.
            if (length <= 1.0f) continue;
            for (int k = 0; k < 3; ++k) {
                plate->velocity[k] += 0.5f * d[k] * (length - 1.0f) / (length * dt);
                // The position is worked out anew from the corrected velocity at once, so the next
                // rope sees this rope's pull, and position and velocity agree when the step ends.
                next[k] = plate->position[k] + plate->velocity[k] * dt;
            }
        }
    }
    plate->position = next;
}

void BM_PlateCornersOneByOne(benchmark::State& state) {
    std::vector<PeerPlate> plates(kPlates);
    for (auto _ : state) {
        for (PeerPlate& plate : plates) PeerStep(&plate, 1.0f / 30.0f);
        benchmark::DoNotOptimize(plates.back().position);
    }
    state.SetItemsProcessed(state.iterations() * kPlates);
}
BENCHMARK(BM_PlateCornersOneByOne);

}  // namespace

BENCHMARK_MAIN();
