#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <new>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component3.h"
#include "engine/core/services.h"
#include "engine/effects/hit_tables.h"
#include "entities/events/event_message.h"
#include "events/service/deferred_queue_store.h"
#include "gameplay/hits/hit_reactions.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kSpecialType = 0x7e02;

EventMessage KindZeroMessage() {
    EventMessage message(0);
    message.hitCategory = 2;
    message.typeHash = kSpecialType;
    message.hit.amount = 12.0f;
    message.hit.pointCount = 1;
    message.hit.points[0].position = {1, 0, 0, 1};
    message.hit.points[0].direction = {0, 0, 1, 0};
    return message;
}

struct HitBench {
    HitBench() {
        clock = FrameState::Construct(&clockBlock);
        ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
        HitTables::AddType({kSpecialType, 0, 1, 0});
        character = std::make_unique<Character>();
        character->componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(character->componentTable, CharacterComponentTable::kHitReactionSlot,
                            CharacterComponent3::Create(character.get()));
    }
    ~HitBench() {
        character.reset();
        ResetDeferredQueueStoreForTests();
        HitTables::Reset();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock->~FrameState();
    }
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = nullptr;
    std::unique_ptr<Character> character;
};

// Every kind-0 hit raises an event into the deferred store; it is emptied outside the timing.
void ReactToHitKind0(benchmark::State& state) {
    HitBench bench;
    const EventMessage message = KindZeroMessage();
    int64_t sinceReset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Character::ReactToHit(bench.character.get(), &message, nullptr));
        if (++sinceReset == 32) {
            state.PauseTiming();
            ResetDeferredQueueStoreForTests();
            sinceReset = 0;
            state.ResumeTiming();
        }
    }
}

void ClassifyHitReactionTables(benchmark::State& state) {
    HitBench bench;
    const EventMessage message = KindZeroMessage();
    for (auto _ : state) benchmark::DoNotOptimize(ClassifyHitReaction(&message, false, true));
}

// The peer: the same rule for this message over standard ordered maps of definitions and types.
void ClassifyWithStdMaps(benchmark::State& state) {
    const std::map<uint64_t, int32_t> definitions = {{0xd001, 1024}};
    const std::map<uint64_t, HitType> types = {{kSpecialType, HitType{kSpecialType, 0, 1, 0}}};
    const EventMessage message = KindZeroMessage();
    for (auto _ : state) {
        int32_t value = 32;
        const auto definition = definitions.find(message.definitionId);
        if (definition != definitions.end()) value = definition->second;
        const auto type = types.find(message.typeHash);
        if (type != types.end() && type->second.special != 0) value = 512;
        benchmark::DoNotOptimize(value);
    }
}

}  // namespace

BENCHMARK(ReactToHitKind0);
BENCHMARK(ClassifyHitReactionTables);
BENCHMARK(ClassifyWithStdMaps);
BENCHMARK_MAIN();
