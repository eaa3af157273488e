#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/per_character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/animation/animation.h"
#include "engine/players/controller_link.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/entity_state.h"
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

// Carriers with a type-X rider in front and twelve interaction points each (two of every kind
// 0 to 5) playing listed clips: the slot-16 component's update probes, evaluates the engaged
// point's phase, searches and refreshes every point each frame.
struct RiddenFleet {
    static constexpr int32_t kPointsPerCarrier = 12;

    RiddenFleet() {
        TypeRegistry::Build();
        savedClass = ControlledObjectClass;
        ControlledObjectClass = CharacterBaseSnapshot::Descriptor();
        riders.resize(Fleet<CharacterVariantB>::kCount);
        links.resize(Fleet<CharacterVariantB>::kCount);
        points.resize(Fleet<CharacterVariantB>::kCount * kPointsPerCarrier);
        for (size_t i = 0; i < fleet.characters.size(); ++i) {
            CharacterVariantB* c = fleet.characters[i].get();
            riders[i] = std::make_unique<WorldEntity>();
            riders[i]->typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
            c->occupantSlots[0] = riders[i]->GetHandle();
            links[i] = std::make_unique<ControllerLink>();
            links[i]->offersQuery = 1;
            for (int32_t r = 0; r < 4; ++r) {
                const Vec4 at = c->transform.position + Vec4{static_cast<float>(r), 0.0f, 1.0f, 0.0f};
                links[i]->records[r] = {at, at + Vec4{0.0f, 0.0f, 2.0f, 0.0f}};
            }
            links[i]->recordCount = 4;
            ControllerLinks::Set(riders[i].get(), links[i].get());
            Entity::CreateAnimationComponent(c)->graphBPresent = 1;
            CharacterComponent16* component = CharacterComponent16::Create();
            CharacterComponent16::Bind(component, c);
            components.push_back(component);
            for (int32_t k = 0; k < kPointsPerCarrier; ++k) {
                CarrierInteractionPoint& point = points[i * kPointsPerCarrier + k];
                point.kind = k % 6;
                point.priority = k / 6;
                point.position = c->transform.position + Vec4{0.0f, 0.0f, 1.0f + static_cast<float>(k), 0.0f};
                point.clip = CharacterComponent16::kListedClips[k % CharacterComponent16::kListedClipCount];
                CarrierInteractionPointSet::Add(&component->pointSet, &point);
            }
        }
    }
    ~RiddenFleet() {
        for (CharacterComponent16* component : components) delete component;
        ControllerLinks::Reset();
        ControlledObjectClass = savedClass;
    }

    Fleet<CharacterVariantB> fleet;
    const ClassDescriptor* savedClass = nullptr;
    std::vector<std::unique_ptr<WorldEntity>> riders;
    std::vector<std::unique_ptr<ControllerLink>> links;
    std::vector<CarrierInteractionPoint> points;
    std::vector<CharacterComponent16*> components;
};

void BM_CarrierInteractionPoints(benchmark::State& state) {
    RiddenFleet ridden;
    for (auto _ : state)
        for (CharacterComponent16* component : ridden.components) {
            CharacterComponent16::Update(component);
            // Each point begun ends again, so the search runs every frame.
            if (component->activePoint != nullptr) CharacterComponent16::EndActivePoint(component);
        }
    ReportPerCharacter(state, Fleet<CharacterVariantB>::kCount);
}
BENCHMARK(BM_CarrierInteractionPoints);

// The peer: a plain nearest-point walk over the same points of each carrier.
void BM_CarrierInteractionPointsPeer(benchmark::State& state) {
    RiddenFleet ridden;
    for (auto _ : state)
        for (CharacterComponent16* component : ridden.components) {
            const Vec4 at = component->owner->transform.position;
            float best = 1.0e30f;
            for (int32_t kind = 0; kind < 6; ++kind)
                for (int32_t i = 0; i < component->pointSet.counts[kind]; ++i)
                    best = std::min(best, Distance3(component->pointSet.points[kind][i]->position, at));
            benchmark::DoNotOptimize(best);
        }
    ReportPerCharacter(state, Fleet<CharacterVariantB>::kCount);
}
BENCHMARK(BM_CarrierInteractionPointsPeer);

}  // namespace

BENCHMARK_MAIN();
