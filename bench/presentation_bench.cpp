// The characters' presentation with a full pool: phase 2's gather, the situation writer of 128
// characters that each sense 64 others, the ally lists of 32 and 128 characters beside a plain
// filter of a std::vector, and the threat sort beside std::sort.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/variants/character_variants.h"
#include "engine/memory/frame_memory.h"
#include "engine/navigation/nav_mesh.h"
#include "entities/hinged_object.h"
#include "knowledge/entries/actor_knowledge.h"
#include "world/snapshot_situation.h"
#include "world/tests/sensed_knowledge.h"
#include "world/threat_record.h"
#include "world/tracker/sort.h"
#include "world/world_entity_manager.h"

namespace {

// Measures per-character presentation work and the threat sort on data laid out before timing
// starts. PresentedWorld serves the gather and the sensing benchmark, while the ally benchmark
// builds its own pool, as it needs teams, two character classes and a varying size. In both,
// characters get their snapshot, enter the manager, and are settled by one Update before the timed
// loop. On the way out the snapshots are detached from the characters before either is destroyed.
// The plain filter and std::sort get the same team pattern and the same shuffled records as their
// counterparts.
constexpr int32_t kCharacters = static_cast<int32_t>(kEntityPoolCapacity);
// Must stay below kCharacters, or the ring walk in Sense would come back round to the character
// itself.
constexpr int32_t kSensed = 64;

// 128 characters standing on the ground in the pool, each with a snapshot and its lists, and
// with `sensing` each knowing 64 of the others.
class PresentedWorld {
public:
    explicit PresentedWorld(bool sensing) {
        // The nav mesh is global state, so areas left by an earlier world are dropped first. The
        // new area reaches 500 units each way, well past the 100 within which characters are
        // placed.
        NavMesh::Reset();
        NavMesh::AddArea({-500, -1, -500, 0}, {500, 1, 500, 0});
        // A fixed seed gives the same layout in every run and for both values of `sensing`.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> place(-100.0f, 100.0f);
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->scriptId = 0x3000 + static_cast<uint64_t>(i);
            c->flags2 |= kSituationSpecialFlag;
            c->transform.position = {place(random), 0.0f, place(random), 1.0f};
            PhysicsBody::Place(&c->physicsBody, c->transform.position);
            // Both containers are deques because the character and its snapshot keep pointers into
            // them: adding at the end of a deque leaves earlier elements where they are, while a
            // growing vector would move them.
            snapshots_.emplace_back();
            lists_.emplace_back();
            CharacterSnapshot* s = &snapshots_.back();
            s->listCapacity = SnapshotLists::kCapacity;
            s->threats = lists_.back().threats;
            s->allyPositions = lists_.back().allyPositions;
            s->allyPoints = lists_.back().allyPoints;
            c->attachedState = s;
            WorldEntityManager::EnterEntity(world_.manager(), c);
        }
        WorldEntityManager::Update(world_.manager());  // the entered characters are no longer pending
        // A separate pass, since a character also senses ones with higher indices, which must
        // exist by then.
        for (int32_t i = 0; sensing && i < kCharacters; ++i) Sense(i);
        for (int32_t i = 0; i < 32; ++i) {
            hinged_.emplace_back();
            hinged_.back().anchor = {place(random), 0.0f, place(random), 1.0f};
            // The pool is reached through a global getter and outlives this world, so the slots
            // are kept for the destructor to give back.
            slots_.push_back(
                HingedObjectPool::Add(GetHingedObjectPool(), characters_[i].get(), &hinged_.back()));
        }
    }

    // The hinged objects leave the shared pool while they and their characters still exist. The
    // characters are then cleared by hand so that they are gone before the nav mesh is reset.
    ~PresentedWorld() {
        for (int32_t slot : slots_) HingedObjectPool::Remove(GetHingedObjectPool(), slot);
        for (const auto& c : characters_) c->attachedState = nullptr;
        characters_.clear();
        NavMesh::Reset();
    }

    const Character* character(int32_t i) const { return characters_[i].get(); }
    CharacterSnapshot* snapshot(int32_t i) { return &snapshots_[static_cast<size_t>(i)]; }

private:
    // Takes the next 64 characters in a ring: character 100 senses 101 to 127 and then 0 to 36.
    // Distances are worked out once here, so they hold only while nobody moves.
    void Sense(int32_t i) {
        auto* knowledge = new ListedKnowledge();
        characters_[i]->knowledge = knowledge;
        for (int32_t k = 1; k <= kSensed; ++k) {
            const Character* other = characters_[(i + k) % kCharacters].get();
            entries_.emplace_back();
            entries_.back().Kind = 7;
            entries_.back().subject = other->GetHandle();
            entries_.back().distance =
                Distance3(other->transform.position, characters_[i]->transform.position);
            knowledge->entries.push_back(&entries_.back());
        }
    }

    // Members are destroyed from the last to the first, so the manager's world goes after
    // everything that was entered into it.
    BenchWorld world_;
    std::deque<SensedEntry> entries_;
    std::deque<CharacterSnapshot> snapshots_;
    std::deque<SnapshotLists> lists_;
    std::deque<HingedObject> hinged_;
    std::vector<int32_t> slots_;
    std::vector<std::unique_ptr<Character>> characters_;
};

void BM_GatherPresentation128(benchmark::State& state) {
    PresentedWorld world(false);
    for (auto _ : state) WorldEntityManager::GatherPresentation();
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_GatherPresentation128);

// An item is one character's whole situation, not one sensed entry; an iteration covers 128
// characters with 64 entries each.
void BM_WriteSnapshotSituation128Sensing64(benchmark::State& state) {
    PresentedWorld world(true);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i)
            WriteSnapshotSituation(world.character(i), world.snapshot(i));
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_WriteSnapshotSituation128Sensing64);

// N characters in the pool, every other one an ally-class character of the writers' team: each
// writes its situation, whose ally list takes the others of its team. The second argument 0 has
// every ally walk go over the whole pool, 1 has them read the frame's shared list.
void BM_WriteSituationAllies(benchmark::State& state) {
    const auto count = static_cast<int32_t>(state.range(0));
    BenchWorld world;
    std::vector<std::unique_ptr<Character>> characters;
    std::deque<CharacterSnapshot> snapshots;
    std::deque<SnapshotLists> lists;
    for (int32_t i = 0; i < count; ++i) {
        characters.push_back(i % 2 == 0 ? std::make_unique<CharacterVariantC>()
                                        : std::make_unique<Character>());
        Character* c = characters.back().get();
        c->scriptId = 0x4000 + static_cast<uint64_t>(i);
        // Evaluates as (i % 4) / 2, so teams run 3, 3, 4, 4 while the class alternates. With 32
        // characters a team has 16 members, 8 of them ally-class, so an ally-class member has 7
        // such allies and the others have 8.
        c->team = static_cast<uint8_t>(3 + i % 4 / 2);
        c->transform.position = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
        CharacterSnapshot* s = &snapshots.emplace_back();
        s->team = c->team;
        s->transform = c->transform;
        s->listCapacity = SnapshotLists::kCapacity;
        s->threats = lists.emplace_back().threats;
        s->allyPositions = lists.back().allyPositions;
        s->allyPoints = lists.back().allyPoints;
        c->attachedState = s;
        WorldEntityManager::EnterEntity(world.manager(), c);
    }
    WorldEntityManager::Update(world.manager());
    // A static setting that outlasts this benchmark, so it is put back to 0 after the loop;
    // otherwise later runs would inherit the limit of 1.
    FrameMemory::SetLimitForTests(state.range(1) == 0 ? 1 : 0);
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) WriteSnapshotSituation(characters[i].get(), &snapshots[i]);
        benchmark::DoNotOptimize(snapshots.front().allyCount);
    }
    FrameMemory::SetLimitForTests(0);
    // The characters were declared before the snapshots and so are destroyed after them; without
    // this they would still point at freed snapshots.
    for (const auto& c : characters) c->attachedState = nullptr;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WriteSituationAllies)->Args({32, 0})->Args({32, 1})->Args({128, 0})->Args({128, 1});

// The peer: each of N characters filters a std::vector of {team, class, position} for the others
// of its team and its class, and keeps the nearest distance.
void BM_PlainAllyFilter(benchmark::State& state) {
    struct Member {
        uint8_t team;
        bool allyClass;
        Vec4 position;
    };
    const auto count = static_cast<int32_t>(state.range(0));
    std::vector<Member> members;
    for (int32_t i = 0; i < count; ++i)
        members.push_back(
            {static_cast<uint8_t>(3 + i % 4 / 2), i % 2 == 0, {static_cast<float>(i), 0, 0, 1}});
    // Sized for all members up front, so the filter never allocates while timed; at most count - 1
    // slots are filled, as a member skips itself.
    std::vector<Vec4> allies(static_cast<size_t>(count));
    for (auto _ : state) {
        for (const Member& own : members) {
            int32_t n = 0;
            float nearest = 1e30f;
            for (const Member& other : members) {
                // Members are told apart by address, which works because both loops go by
                // reference over the same vector.
                if (&other == &own || other.team != own.team || !other.allyClass) continue;
                allies[static_cast<size_t>(n++)] = other.position;
                nearest = std::min(nearest, Distance3(other.position, own.position));
            }
            benchmark::DoNotOptimize(nearest);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PlainAllyFilter)->Arg(32)->Arg(128);

// The fixed seed hands both sorts the same order for a given count. Only the distance is filled
// in, the one field the std::sort comparison reads.
std::vector<ThreatRecord> ShuffledThreats(int32_t count) {
    std::vector<ThreatRecord> records(static_cast<size_t>(count));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> distance(0.0f, 100.0f);
    for (ThreatRecord& record : records) record.distance = distance(random);
    return records;
}

void BM_SortThreatRecords(benchmark::State& state) {
    const std::vector<ThreatRecord> source = ShuffledThreats(static_cast<int32_t>(state.range(0)));
    std::vector<ThreatRecord> records;
    for (auto _ : state) {
        // Copied afresh inside the timed loop, or each pass after the first would sort data
        // already in order. The copy is part of the measured time here and in the std::sort peer
        // alike.
        records = source;
        SortThreatRecords(records.data(), static_cast<int32_t>(records.size()));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortThreatRecords)->Arg(8)->Arg(64)->Arg(255);

void BM_StdSortThreatRecords(benchmark::State& state) {
    const std::vector<ThreatRecord> source = ShuffledThreats(static_cast<int32_t>(state.range(0)));
    std::vector<ThreatRecord> records;
    for (auto _ : state) {
        records = source;
        std::sort(records.begin(), records.end(),
                  [](const ThreatRecord& a, const ThreatRecord& b) { return a.distance < b.distance; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortThreatRecords)->Arg(8)->Arg(64)->Arg(255);

}  // namespace
// Stands outside the unnamed namespace because it defines main, which needs external linkage.
BENCHMARK_MAIN();
