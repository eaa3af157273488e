#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/character_stream.h"
#include "engine/jobs/jobs.h"
#include "navigation/navigation_stream.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kCharacters = 128;

// A world whose pool holds 128 characters with paths, in modes the writer lists.
class StreamWorld {
public:
    StreamWorld() {
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto character = std::make_unique<Character>();
            character->transform.position = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            character->scriptId = static_cast<uint64_t>(i + 1);
            character->modeWord = i % 3;
            character->path.count = 8;
            WorldEntityManager* m = manager();
            ScopedExclusiveLock hold(&m->worldLock);
            auto* record = static_cast<EntityPoolRecord*>(SlotPool::Alloc(&m->entityPool));
            record->pending = 0;
            EntityHandle::FromEntity(&record->handle, character.get());
            InteractionRecord::Init(&record->interaction);
            characters_.push_back(std::move(character));
        }
    }

    WorldEntityManager* manager() { return world_.manager(); }
    const std::vector<std::unique_ptr<Character>>& characters() const { return characters_; }

private:
    BenchWorld world_;
    std::vector<std::unique_ptr<Character>> characters_;
};

// The world's writer: sizing under the world lock, batch jobs of four, the tables and the flush.
void BM_StateStreamWriter128(benchmark::State& state) {
    JobSystem::Start();
    StreamWorld world;
    for (auto _ : state) {
        RunJobAndWait(
            [](uint64_t m) {
                WorldEntityManager::WriteStateStream(reinterpret_cast<WorldEntityManager*>(m));
            },
            reinterpret_cast<uint64_t>(world.manager()), 0);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(world.manager()->frameStepScheduler.LastFlushedSize()));
}
BENCHMARK(BM_StateStreamWriter128)->UseRealTime();

// The standard peer: the same character parts appended one after another to a std::vector on
// one thread, with no sizing, no jobs and no tables.
void BM_StateStreamVectorAppend128(benchmark::State& state) {
    StreamWorld world;
    std::vector<uint8_t> out;
    for (auto _ : state) {
        out.clear();
        for (const auto& character : world.characters()) {
            uint8_t part[256];
            StreamWriter writer(part, sizeof(part));
            CharacterStream::WriteCoreRecord(character.get(), &writer);
            NavigationStream::WriteStatus(character.get(), &writer);
            NavigationStream::WritePath(character.get(), &writer);
            out.insert(out.end(), part, writer.at);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_StateStreamVectorAppend128);

}  // namespace

BENCHMARK_MAIN();
