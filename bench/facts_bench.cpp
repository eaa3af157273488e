/*
 * Times a per-frame refresh of the fact tables of 128 characters, beside writing 30 fixed keys
 * into 128 standard maps. The fixture registers a frame clock as a service and seeds every fact
 * table before timing, and the benchmark advances that clock once per round before refreshing the
 * characters. The map version keeps its tables across rounds, so it mostly measures overwriting
 * keys that exist.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/services.h"
#include "events/sorted_key_vector.h"
#include "options/frame_state.h"

namespace {

constexpr int32_t kCharacters = 128;
// Facts a refresh writes for a character with no parts: its keys, as the peer stores them.
constexpr uint64_t kFactKeys[] = {
    0x2d19e518d40792b7, 0xc4bcadba8e631b86, 0x8a218079bbfdffd8, 0xa1b031e76a49ec04, 0x10e92f45c372c1a0,
    0x7341ace2745221a3, 0xb4e60ce36db840c7, 0x3980bc06ab8b562b, 0x8ee42e1ddd2ecc92, 0xa0394cb1cc73d9b6,
    0x4722cffabd1b0bb8, 0x5920d140d70abeec, 0x7f69d4b5288ba9cf, 0xc16bcbb978bdeb62, 0xe5979fca1eaa876b,
    0xe8468e31ea3bcc14, 0x5b2afdcfd1fcbad3, 0xb999d57bbeb67866, 0x34d2041ef050b286, 0xd2ba477f61ca6eed,
    0x6a76f65b8ccc1f12, 0x2281498aa0200e40, 0x4a100b0b36b33601, 0x5285b457a8680272, 0xa17ab6fe11f37fff,
    0xa2032d71f130fec0, 0x0a45d00d172ce87b, 0xc19aa1a1e5aafde2, 0xf5837fc6048c54ed, 0xc0429d8d2c9fe3b7};

struct FactWorld {
    FactWorld() {
        // The frame state is constructed inside clockBlock, so the fixture supplies its memory and
        // the registered pointer is valid only while the fixture lives.
        clock = FrameState::Construct(&clockBlock);
        ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto c = std::make_unique<Character>();
            c->clock = &entityClock;
            SortedKeyInsertResult out;
            const uint64_t seed = kFactKeys[0];
            // Each table starts with one fact, under the first of the listed keys, before any
            // refresh runs.
            LockedKeyVector::InsertOrAssign(&c->factTable, &out, &seed, TypedValue::MakeKey(1));
            characters.push_back(std::move(c));
        }
    }
    ~FactWorld() {
        // Characters are destroyed while the clock is still registered; only then is the service
        // entry set to null, so that it does not outlast clockBlock.
        characters.clear();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }

    // A plain byte array has no alignment of its own beyond 1, so alignas is needed for a
    // FrameState to be built in it.
    alignas(FrameState) unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = nullptr;
    EntityClock entityClock{};
    std::vector<std::unique_ptr<Character>> characters;
};

// A frame's refresh of every character's facts, under each table's lock.
void RefreshFactsFor128Characters(benchmark::State& state) {
    FactWorld world;
    for (auto _ : state) {
        // The counter moves first, so each round's refreshes run under a new frame number.
        ++world.clock->frameCounter;
        for (const auto& c : world.characters) benchmark::DoNotOptimize(Character::RefreshFacts(c.get()));
    }
}

// The peer: the same keys written into a standard ordered map per character.
void WriteFactsIntoStdMaps(benchmark::State& state) {
    // The first round inserts the keys and later rounds assign over them, at 128 x 30 = 3840
    // writes a round.
    std::vector<std::map<uint64_t, TypedValue>> tables(kCharacters);
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        for (auto& table : tables)
            for (uint64_t key : kFactKeys) table.insert_or_assign(key, TypedValue::MakeKey(frame));
        benchmark::DoNotOptimize(tables.data());
    }
}

}  // namespace

BENCHMARK(RefreshFactsFor128Characters);
BENCHMARK(WriteFactsIntoStdMaps);
BENCHMARK_MAIN();
