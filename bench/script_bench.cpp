/*
 * Measures two paths of the script layer, each beside a cheaper peer. The first pair calls the
 * same native with the same arguments, once through its hash and once through a function pointer.
 * The second pair delivers one message to a full pool of listeners, once by BroadcastToPool and
 * once by sending to each listener directly. Both message benchmarks build their own
 * ListeningWorld before timing starts.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "engine/script/message_record.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/tests/sum_native.h"
#include "engine/world/world.h"
#include "script/natives/message_natives.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kThreeReadsNative = 0xbe7c000000000001;
constexpr uint64_t kBroadcastMessage = 0xbe7c000000000002;

const ScriptNativeRegistration kBenchNatives[] = {{kThreeReadsNative, &SumNative}};

// Each argument takes one 64-bit slot, so the float is first turned into a uint64_t by
// ScriptHarness::Float.
const uint64_t kArguments[3] = {7, ScriptHarness::Float(1.5f), 0x1234};

void BM_NativeCallByHash(benchmark::State& state) {
    ScriptCallContext context;
    uint64_t slot = 0;
    // The result slot is handed over twice, here and as an argument of the call, and both must
    // name the same variable.
    context.result = &slot;
    for (auto _ : state) {
        CallScriptNative(kThreeReadsNative, &slot, 3, kArguments, ScriptCallContext::ToValue(&context));
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_NativeCallByHash);

// The same function called directly, as the peer of the lookup by hash.
void BM_NativeCallDirect(benchmark::State& state) {
    ScriptCallContext context;
    uint64_t slot = 0;
    context.result = &slot;
    ScriptNativeFunction function = &SumNative;
    // This hides the pointer's value from the compiler, which could otherwise inline SumNative and
    // leave no call to measure.
    benchmark::DoNotOptimize(function);
    for (auto _ : state) {
        function(&slot, 3, kArguments, ScriptCallContext::ToValue(&context));
        benchmark::DoNotOptimize(slot);
    }
}
BENCHMARK(BM_NativeCallDirect);

// Counts only messages that carry the broadcast id, so the handler's own work stays tiny beside
// the delivery.
class Listener : public Character {
public:
    void HandleMessage(NamedMessage* message) override {
        received += message->id == kBroadcastMessage ? 1 : 0;
    }
    int64_t received = 0;
};

// A full pool of 128 listening characters.
class ListeningWorld {
public:
    ListeningWorld() {
        for (uint32_t i = 0; i < kEntityPoolCapacity; ++i) {
            auto listener = std::make_unique<Listener>();
            listener->scriptId = 0x1000 + i;
            WorldEntityManager* m = world_.manager();
            // The lock is held from before the slot is taken until the end of this pass of the
            // loop, so the record is filled in before the lock is released.
            ScopedExclusiveLock hold(&m->worldLock);
            auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool));
            record->pending = 0;
            EntityHandle::FromEntity(&record->handle, listener.get());
            InteractionRecord::Init(&record->interaction);
            listeners_.push_back(std::move(listener));
        }
    }
    const std::vector<std::unique_ptr<Listener>>& listeners() const { return listeners_; }

private:
    // Members are destroyed in reverse order, so the listeners go first, while the world whose
    // pool refers to them still exists.
    BenchWorld world_;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

void BM_BroadcastToFullPool(benchmark::State& state) {
    ListeningWorld world;
    const uint64_t argument = 5;
    for (auto _ : state) {
        // A new reader is opened over the single argument in each pass, so no pass inherits reader
        // state from the one before.
        ScriptArgReader reader{};
        ScriptArgReader::Open(&reader, 1, &argument, 0, 1);
        benchmark::DoNotOptimize(BroadcastToPool(kBroadcastMessage, &reader));
    }
    // Counting one item per pool slot gives a cost per listener, which can be set beside the
    // direct send.
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_BroadcastToFullPool);

// The peer: the same message sent straight to the 128 entities, with no pool walk, no lock
// and no lookup by id.
void BM_DirectSendTo128(benchmark::State& state) {
    ListeningWorld world;
    for (auto _ : state) {
        for (const auto& listener : world.listeners()) {
            // The record is built anew for every listener, so an item here includes Init and
            // AddArg as well as the send.
            MessageRecord record;
            MessageRecord::Init(&record, kBroadcastMessage, EntityHandle{});
            record.AddArg(TypedValue::MakeKey(5));
            MessageRecord::SendTo(&record, listener.get(), 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntityPoolCapacity);
}
BENCHMARK(BM_DirectSendTo128);

}  // namespace

BENCHMARK_MAIN();
