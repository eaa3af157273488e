#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/per_character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/world.h"

namespace {

// 32 carriers on one clock over a ground box, each with its slot-16 component and the objects
// its spawn makes (locomotion, contact probe), so the update takes its gait, probe and motion
// paths.
template <typename T>
struct Fleet {
    static constexpr int32_t kCount = 32;

    Fleet() {
        StaticLevel::AddBox(Vec4{-100, -1, -100, 0}, Vec4{100, 0, 100, 0}, {0x400, 0x400, 0, nullptr});
        clock.now = GameTime{1000} << 32;
        clock.elapsed = GameTime{1} << 27;
        for (int32_t i = 0; i < kCount; ++i) {
            auto c = std::make_unique<T>();
            c->clock = &clock;
            c->flags |= Character::kFrameActiveFlag;
            c->transform.position = {static_cast<float>(i % 8) * 3.0f, 0.0f, static_cast<float>(i / 8) * 3.0f,
                                     1.0f};
            characters.push_back(std::move(c));
        }
    }
    ~Fleet() { StaticLevel::Clear(); }

    EntityClock clock{};
    std::vector<std::unique_ptr<T>> characters;
};

// The carrier's update, through the most derived override as the entity tick reaches it.
void BM_CarrierUpdate(benchmark::State& state) {
    Fleet<CharacterVariantB> fleet;
    for (auto& c : fleet.characters) {
        c->componentTable = CharacterComponentTable::Create();
        CharacterComponent16* component = CharacterComponent16::Create();
        CharacterComponent16::Bind(component, c.get());
        ComponentTable::Set(c->componentTable, CharacterComponent16::kSlot, component);
        c->locomotion = CarrierLocomotion::Create();
        c->contactQuery = CarrierContactQuery::Create();
        c->motionObject = CarrierMotionObject::Create(c.get());
    }
    for (auto _ : state) {
        SpatialScene::FlipBatches();
        for (auto& c : fleet.characters) c->Update();
    }
    ReportPerCharacter(state, Fleet<CharacterVariantB>::kCount);
}
BENCHMARK(BM_CarrierUpdate);

// The peer: the character update the carrier's wraps, on as many plain characters.
void BM_CarrierPeerCharacterUpdate(benchmark::State& state) {
    Fleet<Character> fleet;
    for (auto _ : state) {
        SpatialScene::FlipBatches();
        for (auto& c : fleet.characters) c->Update();
    }
    ReportPerCharacter(state, Fleet<Character>::kCount);
}
BENCHMARK(BM_CarrierPeerCharacterUpdate);

// The carrier's motion around the frame: its motion step (speed change, fast flag, height and
// position smoothing, follow state), the post step, the physics step and the snapshot.
void BM_CarrierMotionSteps(benchmark::State& state) {
    Fleet<CharacterVariantB> fleet;
    static CharacterVariantB::Settings settings{};
    NameRegistry::Register(CharacterVariantB::kDefaultSettings, &settings);
    for (auto& c : fleet.characters) {
        NamedRef::Init(&c->settingsRef, CharacterVariantB::kDefaultSettings,
                       CharacterVariantB::kSettingsGroup);
        c->motionObject = CarrierMotionObject::Create(c.get());
    }
    for (auto _ : state) {
        for (auto& c : fleet.characters) {
            c->MotionStep();
            c->PostWorldStep();
            c->PhysicsStep();
            c->SnapshotStep(0, 0, 0);
        }
    }
    NameRegistry::Unregister(CharacterVariantB::kDefaultSettings);
    ReportPerCharacter(state, Fleet<CharacterVariantB>::kCount);
}
BENCHMARK(BM_CarrierMotionSteps);

// The peer: the same frame steps of plain characters.
void BM_CarrierPeerCharacterSteps(benchmark::State& state) {
    Fleet<Character> fleet;
    for (auto _ : state) {
        for (auto& c : fleet.characters) {
            c->MotionStep();
            c->PostWorldStep();
            c->PhysicsStep();
            c->SnapshotStep(0, 0, 0);
        }
    }
    ReportPerCharacter(state, Fleet<Character>::kCount);
}
BENCHMARK(BM_CarrierPeerCharacterSteps);

}  // namespace

BENCHMARK_MAIN();
