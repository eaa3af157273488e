/*
 * Times the sorted key vector against std::map and a sorted std::vector, then times raising events
 * into the deferred queue. The container benchmarks draw their keys from one seeded generator, so
 * for a given size the three kinds see the same keys in the same order. Insert benchmarks refill
 * an empty container in every round, while find benchmarks fill it once before timing and look up
 * keys that are all present. The queue benchmark works on global state instead, and has to empty
 * it after each round.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/sorted_key_vector.h"

namespace {

// The keys of one event's values: random 64-bit name hashes, as many as the vector holds.
std::vector<uint64_t> Keys(int64_t count) {
    // The seed is fixed, so runs are repeatable, and a smaller count yields the first keys of a
    // larger one.
    std::mt19937_64 random(17);
    std::vector<uint64_t> keys(static_cast<size_t>(count));
    for (uint64_t& key : keys) key = random();
    return keys;
}

// Element of the std::vector peers, with key and value side by side.
struct Record {
    uint64_t key;
    TypedValue value;
};

// The storage is allocated once outside the loop, so a round pays for searching and shifting
// within memory that already exists.
void KeyVectorInsert(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    std::vector<KeyedValue> storage(keys.size());
    const TypedValue value = TypedValue::MakeInt(1);
    for (auto _ : state) {
        // The capacity equals the number of keys and the count starts at 0, so a round fills the
        // vector from empty and has room for every key.
        SortedKeyVector vector{storage.data(), storage.size(), 0};
        for (uint64_t key : keys) {
            SortedKeyInsertResult result;
            SortedKeyVector::Insert(&vector, &result, {key, value});
        }
        benchmark::DoNotOptimize(vector.count);
        SortedKeyVector::Free(&vector);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void StdMapInsert(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    const TypedValue value = TypedValue::MakeInt(1);
    for (auto _ : state) {
        // The map is built and destroyed inside the round, so allocating and freeing a node per
        // key is part of the time.
        std::map<uint64_t, TypedValue> map;
        for (uint64_t key : keys) map.emplace(key, value);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void SortedStdVectorInsert(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    const TypedValue value = TypedValue::MakeInt(1);
    // lower_bound passes the element first and the searched value second, hence the mixed
    // parameter types.
    const auto below = [](const Record& r, uint64_t k) { return r.key < k; };
    for (auto _ : state) {
        std::vector<Record> vector;
        // Reserving up front leaves one allocation per round and keeps inserts from moving the
        // array to a larger block.
        vector.reserve(keys.size());
        for (uint64_t key : keys) {
            auto at = std::lower_bound(vector.begin(), vector.end(), key, below);
            // The end test must come first, since at may not point to an element. A key already
            // present is skipped, as map.emplace does, and a new one shifts the larger keys up by
            // one place.
            if (at == vector.end() || at->key != key) vector.insert(at, Record{key, value});
        }
        benchmark::DoNotOptimize(vector.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void KeyVectorFind(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    std::vector<KeyedValue> storage(keys.size());
    // Filled before timing starts, so the loop below measures lookups alone.
    SortedKeyVector vector{storage.data(), storage.size(), 0};
    for (uint64_t key : keys) {
        SortedKeyInsertResult result;
        SortedKeyVector::Insert(&vector, &result, {key, TypedValue::MakeInt(1)});
    }
    for (auto _ : state) {
        // Keys are looked up in the order they were generated, which is not sorted order, so
        // successive searches jump around the array.
        for (uint64_t key : keys) {
            KeyedValue* found = nullptr;
            SortedKeyVector::Find(&vector, &found, &key);
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    SortedKeyVector::Free(&vector);
}

void StdMapFind(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    std::map<uint64_t, TypedValue> map;
    for (uint64_t key : keys) map.emplace(key, TypedValue::MakeInt(1));
    for (auto _ : state) {
        for (uint64_t key : keys) benchmark::DoNotOptimize(map.find(key));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void SortedStdVectorFind(benchmark::State& state) {
    const std::vector<uint64_t> keys = Keys(state.range(0));
    std::vector<Record> vector;
    // Appending everything and sorting once is enough here because the build is not timed.
    for (uint64_t key : keys) vector.push_back({key, TypedValue::MakeInt(1)});
    std::sort(vector.begin(), vector.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
    const auto below = [](const Record& r, uint64_t k) { return r.key < k; };
    // The position found is not compared with the key: every key is in the vector, so lower_bound
    // lands on its match.
    for (auto _ : state) {
        for (uint64_t key : keys)
            benchmark::DoNotOptimize(std::lower_bound(vector.begin(), vector.end(), key, below));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A frame's worth of raises into the deferred queue: 96 entities, one event each, queued with
// their role values copied. The store is emptied between rounds outside the timing.
void QueuedRaises(benchmark::State& state) {
    std::vector<std::unique_ptr<WorldEntity>> entities;
    // There are as many entities as the queue has room for, with script ids counting up from
    // 0x1000. One raise per entity therefore offers the queue exactly its capacity.
    for (uint64_t i = 0; i < DeferredQueueStore::kCapacity; ++i) {
        entities.push_back(std::make_unique<WorldEntity>());
        entities.back()->scriptId = 0x1000 + i;
    }
    for (auto _ : state) {
        for (const auto& entity : entities) {
            EventService::RaiseForEntity(nullptr, 0xbe, entity->GetHandle(), nullptr,
                                         EventInstanceHandle::None, nullptr, 0);
        }
        // The reset has to happen in each round, or the next one would begin with a queue still
        // holding these events. Pausing keeps its cost out of the result.
        state.PauseTiming();
        benchmark::DoNotOptimize(GetDeferredQueueStore()->count);
        ResetDeferredQueueStoreForTests();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DeferredQueueStore::kCapacity);
}

// Each Arg is the key count that state.range(0) returns.
BENCHMARK(KeyVectorInsert)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(StdMapInsert)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(SortedStdVectorInsert)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(KeyVectorFind)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(StdMapFind)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(SortedStdVectorFind)->Arg(4)->Arg(32)->Arg(128);
BENCHMARK(QueuedRaises);

}  // namespace

BENCHMARK_MAIN();
