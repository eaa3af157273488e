/*
 * Times the per-frame work of three character components, two of them idle, each followed by a
 * peer that does similar work on standard containers or plain structs. The ride benchmark gets its
 * clock, tuning, carriers and riders from one fixture, while the other two build their characters
 * in the benchmark body. Setup and teardown stay outside the timed loops. The clock and the tuning
 * are registered globally by address, so they have to be in place before the components start and
 * must be unregistered before their storage goes.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component27.h"
#include "components/character_component7.h"
#include "engine/animation/animation.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kCarriers = 32;
constexpr int32_t kRiders = 64;
constexpr int32_t kCharacters = 128;

// 64 riders seated two to a carrier, with the clock service and a hand-contact set.
struct RideWorld {
    RideWorld() {
        // The clock is built inside clockBlock, and the returned pointer is what gets registered
        // and later advanced.
        clock = FrameState::Construct(&clockBlock);
        ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
        SetFrameDeltaTime(1.0f / 30.0f);
        set.limbs[0] = {1, 1, 0.2f, 0.2f};
        set.limbs[1] = {0, 2, 0.2f, 0.2f};
        set.limbCount = 2;
        tuning.contactSet = &set;
        // Filed under the default name before any rider's component is created. The registry is
        // given the address of a member, so the destructor has to take it out again.
        NameRegistry::Register(CharacterComponent15::kDefaultTuningName, &tuning);
        carriers.resize(kCarriers);
        for (auto& carrier : carriers) carrier = std::make_unique<CharacterVariantB>();
        for (int32_t i = 0; i < kRiders; ++i) {
            auto rider = std::make_unique<CharacterVariantC>();
            Entity::CreateAnimationComponent(rider.get());
            rider->componentTable = CharacterComponentTable::Create();
            CharacterComponent15* ride = CharacterComponent15::Create(rider.get());
            // The table has to exist before the component can be put in its slot, and the
            // component is in its slot before Start runs.
            ComponentTable::Set(rider->componentTable, CharacterComponent15::kSlot, ride);
            ride->Start(rider.get(), 0);
            // Riders are paired by index: i / 2 picks the carrier and i % 2 the seat, so rider 5
            // goes to carrier 2, seat 1, and the 64 riders fill 32 carriers exactly.
            CharacterVariantB::ReleaseOccupantAndNotify(carriers[i / 2].get(), rider.get(), i % 2, true,
                                                        false, RideSide{});
            // A second, plain pointer to the component, valid only while its rider lives; the
            // timed loop uses it to skip the table lookup.
            rides.push_back(ride);
            riders.push_back(std::move(rider));
        }
        // Moves past the frame the riders were seated in, so the first timed step sees a later
        // frame number.
        ++clock->frameCounter;
    }
    ~RideWorld() {
        // Riders go before the carriers they sit on, and both go while the tuning and the clock
        // are still registered. Only then are the two global entries cleared and the clock
        // destroyed.
        riders.clear();
        carriers.clear();
        NameRegistry::Unregister(CharacterComponent15::kDefaultTuningName);
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock->~FrameState();
    }
    // Raw aligned storage, which is why the destructor has to call ~FrameState itself.
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = nullptr;
    HandContactSet set{};
    RideTuning tuning{};
    std::vector<std::unique_ptr<CharacterVariantB>> carriers;
    std::vector<std::unique_ptr<CharacterVariantC>> riders;
    std::vector<CharacterComponent15*> rides;
};

void RideFrameWork64(benchmark::State& state) {
    RideWorld world;
    for (auto _ : state) {
        for (CharacterComponent15* ride : world.rides) ride->FrameWork();
        // Each iteration is a new frame for the components, so work keyed to the frame number is
        // not seen as a repeat.
        ++world.clock->frameCounter;
    }
    state.SetItemsProcessed(state.iterations() * kRiders);
}
BENCHMARK(RideFrameWork64);

// The peer: the same per-rider cooldown and hand decision kept in standard containers.
void RideStandardPeer64(benchmark::State& state) {
    struct Rider {
        int32_t carrier;
        int32_t seat;
        float cooldown;
        bool handsOn;
    };
    std::unordered_map<int32_t, Rider> riders;
    std::unordered_map<int32_t, bool> carrierHolds;
    for (int32_t i = 0; i < kRiders; ++i) riders[i] = {i / 2, i % 2, 0.0f, false};
    // Every carrier key is inserted up front, so the operator[] in the timed loop finds its entry
    // and never grows the map.
    for (int32_t c = 0; c < kCarriers; ++c) carrierHolds[c] = false;
    const float dt = 1.0f / 30.0f;
    for (auto _ : state) {
        for (auto& [id, rider] : riders) {
            // No carrier ever holds and cooldowns start at zero, so neither assignment runs here:
            // the cost is the lookup and the two tests. A hold would set 0.5 seconds, which then
            // runs down by a thirtieth per frame.
            if (carrierHolds[rider.carrier])
                rider.cooldown = 0.5f;
            else if (rider.cooldown > 0.0f)
                rider.cooldown -= dt;
            // True for seat 1 once its cooldown has run out, which here means half of the riders
            // on each pass.
            rider.handsOn = rider.seat == 1 && rider.cooldown <= 0.0f;
        }
        // Makes the compiler treat the riders' memory as read, so the stores in the loop are not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRiders);
}
BENCHMARK(RideStandardPeer64);

// 128 characters' slot 27 with no node running, as every character's frame has it.
void ActionNodeFrameWork128(benchmark::State& state) {
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent27*> nodes;
    for (int32_t i = 0; i < kCharacters; ++i) {
        characters.push_back(std::make_unique<Character>());
        Entity::CreateAnimationComponent(characters.back().get());
        nodes.push_back(CharacterComponent27::Create(characters.back().get()));
    }
    for (auto _ : state) {
        for (CharacterComponent27* node : nodes) node->Tick();
    }
    // These components were not put in a table here, so they are deleted by hand, while the
    // characters they were created for still exist.
    for (CharacterComponent27* node : nodes) delete node;
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(ActionNodeFrameWork128);

// The peer: a list of standard function objects, one step each.
void ActionNodeStandardPeer128(benchmark::State& state) {
    std::vector<std::function<bool()>> steps;
    std::vector<uint8_t> running(kCharacters, 0);
    // Each step captures its index by value and the flags by reference. The flags stay zero, so
    // each call returns false and the loop measures the indirect call and one load.
    for (int32_t i = 0; i < kCharacters; ++i) steps.emplace_back([&running, i] { return running[i] != 0; });
    for (auto _ : state) {
        for (auto& step : steps) benchmark::DoNotOptimize(step());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(ActionNodeStandardPeer128);

// 128 characters' slot 7 with no item and no request, as every character's frame has it.
void ItemModeUpdate128(benchmark::State& state) {
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(&clockBlock);
    clock->timeStep = GameTime{1} << 27;
    // The clock is registered before the components are created and started.
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<CharacterComponent7*> items;
    for (int32_t i = 0; i < kCharacters; ++i) {
        characters.push_back(std::make_unique<Character>());
        Entity::CreateAnimationComponent(characters.back().get());
        items.push_back(CharacterComponent7::Create(characters.back().get()));
        items.back()->Start(characters.back().get(), 0);
    }
    for (auto _ : state) {
        for (CharacterComponent7* item : items) item->Update();
    }
    // The components go first, then the service entry, then the clock, so nothing registered
    // points at a destroyed clock.
    for (CharacterComponent7* item : items) delete item;
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    clock->~FrameState();
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(ItemModeUpdate128);

// The peer: the same countdown, mode and spring step on plain structs.
void ItemModeStandardPeer128(benchmark::State& state) {
    struct Item {
        float countdown = -1.0f;
        int32_t mode = 2;
        float weight = 0.0f;
        float velocity = 0.0f;
    };
    std::vector<Item> items(kCharacters);
    const float dt = 1.0f / 30.0f;
    for (auto _ : state) {
        for (Item& item : items) {
            // The countdown starts at -1, so only the test is paid for.
            if (item.countdown > 0.0f) item.countdown -= dt;
            const float e = std::exp(-(8.0f * dt));
            // A critically damped spring step towards zero with rate 8. From weight 1 and velocity
            // 0, k is 0.267 and e is 0.766, giving velocity -1.634 and weight 0.970. The velocity
            // line must come first only in that both use the same k. The benchmark's items start
            // at rest and stay at zero, but the arithmetic is the same.
            const float k = (item.weight * 8.0f + item.velocity) * dt;
            item.velocity = (item.velocity - k * 8.0f) * e;
            item.weight = (k + item.weight) * e;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(ItemModeStandardPeer128);

}  // namespace

BENCHMARK_MAIN();
