/*
 * Times two checks of whether a character may act, over a crowd of 128, beside a chain of
 * std::function predicates on plain records. In both crowds a quarter of the members carry a flag.
 * Each loop adds up the passing members and hands the sum to DoNotOptimize, so the checks can't be
 * dropped as unused.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"

namespace {

constexpr int32_t kCrowd = 128;

// 128 characters that may act: knowledge, a coordinator entry and a component table each;
// every fourth holds a state flag, so the gates' early exits are timed too.
struct Crowd {
    Crowd() {
        for (int32_t i = 0; i < kCrowd; ++i) {
            auto c = std::make_unique<Character>();
            c->knowledge = new CharacterKnowledge;
            c->registryEntry = &entry;
            c->componentTable = CharacterComponentTable::Create();
            // Sets the flag on 0, 4, 8 and so on: 32 of the 128.
            if (i % 4 == 0) c->stateFlags |= 1;
            characters.push_back(std::move(c));
        }
    }
    // One entry shared by all the characters, which hold its address. It is declared before them
    // so that it is destroyed after them.
    EventPost entry;
    std::vector<std::unique_ptr<Character>> characters;
};

void BM_CanActNow128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        int32_t acting = 0;
        for (const std::unique_ptr<Character>& c : crowd.characters)
            acting += Character::CanActNow(c.get()) ? 1 : 0;
        benchmark::DoNotOptimize(acting);
    }
    // Items are characters, so the rates of the three benchmarks compare per character.
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

void BM_IsFreeToAct128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        int32_t free = 0;
        for (const std::unique_ptr<Character>& c : crowd.characters) free += c->IsFreeToAct() ? 1 : 0;
        benchmark::DoNotOptimize(free);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The standard peer: the same six tests as a list of std::function predicates over plain
// records, stopping at the first that fails.
struct PlainActor {
    bool flag = false;
    bool blocked = false;
    bool allowed = true;
    const void* knowledge = nullptr;
    const void* entry = nullptr;
    int32_t skeletonState = 0;
};

void BM_PredicateChain128(benchmark::State& state) {
    // Stands for both knowledge and entry: the predicates test the pointers for null and never
    // read through them.
    int marker = 0;
    std::vector<PlainActor> actors(kCrowd);
    for (int32_t i = 0; i < kCrowd; ++i) {
        actors[i].knowledge = &marker;
        actors[i].entry = &marker;
        actors[i].flag = i % 4 == 0;
    }
    // The flag test comes first, so the 32 flagged actors stop after one call while the other 96
    // go through all six: 32 + 96 * 6 = 608 calls per iteration, with 96 passing.
    const std::vector<std::function<bool(const PlainActor&)>> tests = {
        [](const PlainActor& a) { return !a.flag; },
        [](const PlainActor& a) { return !a.blocked; },
        [](const PlainActor& a) { return a.allowed; },
        [](const PlainActor& a) { return a.knowledge != nullptr; },
        [](const PlainActor& a) { return a.entry != nullptr; },
        [](const PlainActor& a) { return a.skeletonState < 3; },
    };
    for (auto _ : state) {
        int32_t acting = 0;
        for (const PlainActor& a : actors) {
            bool passes = true;
            for (const auto& test : tests) {
                if (!test(a)) {
                    passes = false;
                    break;
                }
            }
            acting += passes ? 1 : 0;
        }
        benchmark::DoNotOptimize(acting);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

BENCHMARK(BM_CanActNow128);
BENCHMARK(BM_IsFreeToAct128);
BENCHMARK(BM_PredicateChain128);

}  // namespace

BENCHMARK_MAIN();
