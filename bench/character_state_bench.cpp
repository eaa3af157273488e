// What each character keeps of itself every frame, for a full pool of 128: its ground probes
// armed and read against the level's ground, its navigation agent handed over, and its
// snapshot written, and its volume contact tested. Beside them the standard peers: the agent
// updates kept in an std::unordered_map, the snapshots copied whole with std::memcpy, and the
// volume contacts as sphere tests over an std::vector; the item reactions beside record ages;
// the snapshot's count of characters that know the distinguished one beside a flag vector.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "character/core/character_definition.h"
#include "engine/data/named_ref.h"
#include "engine/navigation/agent_registry.h"
#include "engine/navigation/point_list.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "options/sphere_volumes.h"
#include "tasks/task_controller.h"

namespace {

constexpr int32_t kCharacters = 128;

class StateWorld {
public:
    StateWorld() {
        StaticLevel::Clear();
        StaticLevel::AddBox({-100, -1, -100, 0}, {100, 0, 100, 0}, {0x400, 0x400, 1, nullptr});
        NavAgentRegistry::Reset();
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->transform.position = {static_cast<float>(i % 16) * 2.0f, 0.0f,
                                     static_cast<float>(i / 16) * 2.0f, 1.0f};
            lists_.emplace_back(std::make_unique<PointList>());
            PointList::Construct(lists_.back().get(), false);
            c->lookAheadPoints = lists_.back().get();
            c->navAgent.index = NavAgentRegistry::Register(1, c->GetHandle(), {}, 1, 0, 0);
            snapshots_.emplace_back(std::make_unique<CharacterSnapshot>());
        }
    }
    ~StateWorld() {
        for (auto& c : characters_) c->lookAheadPoints = nullptr;
        NavAgentRegistry::Reset();
        StaticLevel::Clear();
    }
    Character* character(int32_t i) { return characters_[static_cast<size_t>(i)].get(); }
    CharacterSnapshot* snapshot(int32_t i) { return snapshots_[static_cast<size_t>(i)].get(); }

private:
    std::vector<std::unique_ptr<Character>> characters_;
    std::vector<std::unique_ptr<PointList>> lists_;
    std::vector<std::unique_ptr<CharacterSnapshot>> snapshots_;
};

void BM_GroundProbes128(benchmark::State& state) {
    StateWorld world;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) Character::ArmGroundProbes(world.character(i));
        SpatialScene::FlipBatches();
        for (int32_t i = 0; i < kCharacters; ++i) Character::ReadGroundProbes(world.character(i));
    }
    benchmark::DoNotOptimize(world.character(0)->groundHitFlags);
}
BENCHMARK(BM_GroundProbes128);

void BM_NavAgentUpdate128(benchmark::State& state) {
    StateWorld world;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) Character::UpdateNavAgent(world.character(i));
    }
}
BENCHMARK(BM_NavAgentUpdate128);

void BM_NavAgentUpdate128StdUnorderedMap(benchmark::State& state) {
    StateWorld world;
    std::unordered_map<int32_t, NavParameters> submitted;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            const Character* c = world.character(i);
            submitted[c->navAgent.index] =
                NavAgentRegistry::BuildNavParameters(&c->physicsBody, c->transform, c->transform.position);
        }
        benchmark::DoNotOptimize(submitted.size());
    }
}
BENCHMARK(BM_NavAgentUpdate128StdUnorderedMap);

void BM_WriteSnapshot128(benchmark::State& state) {
    StateWorld world;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) world.character(i)->WriteSnapshot(world.snapshot(i));
    }
    benchmark::DoNotOptimize(world.snapshot(0)->rotation);
}
BENCHMARK(BM_WriteSnapshot128);

void BM_WriteSnapshot128StdMemcpy(benchmark::State& state) {
    StateWorld world;
    // The whole record copied byte for byte: more than the writer touches.
    std::vector<unsigned char> copies(sizeof(CharacterSnapshot) * kCharacters);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i)
            std::memcpy(&copies[sizeof(CharacterSnapshot) * static_cast<size_t>(i)],
                        static_cast<const void*>(world.snapshot(i)), sizeof(CharacterSnapshot));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteSnapshot128StdMemcpy);

// An entry about a subject that answers as confirmed and alertable.
class AboutEntry : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool HasStateB() const override { return true; }
    bool IsAlertable() const override { return true; }
    EntityHandle subject;
};

// A container over a chain of entries the benchmark links.
class ChainKnowledge : public ActorKnowledge {
public:
    ChainKnowledge() : ActorKnowledge(0) {}
    void Begin(Iterator* out) const override { *out = first; }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::End;
    KnowledgeEntryBase* first = nullptr;
};

constexpr int32_t kKnownPerCharacter = 8;

// Every character has the view option and an event tracker, knows the distinguished character
// and eight of the others: its snapshot counts the others that know the distinguished one.
class KnowingWorld {
public:
    KnowingWorld() {
        for (int32_t i = 0; i < kCharacters; ++i) {
            Character* c = world_.character(i);
            c->flags |= 0x02;
            c->eventTracker = &tracker_;
            auto* knowledge = new ChainKnowledge;
            c->knowledge = knowledge;
            AboutEntry* own = entries_.emplace_back(std::make_unique<AboutEntry>()).get();
            own->subject = player_.GetHandle();
            knowledge->first = own;
            for (int32_t k = 1; k <= kKnownPerCharacter; ++k) {
                AboutEntry* entry = entries_.emplace_back(std::make_unique<AboutEntry>()).get();
                entry->subject = world_.character((i + k) % kCharacters)->GetHandle();
                entry->Next = knowledge->first;
                knowledge->first = entry;
            }
        }
        SetPlayerCharacter(&player_);
    }
    ~KnowingWorld() {
        SetPlayerCharacter(nullptr);
        for (int32_t i = 0; i < kCharacters; ++i) {
            static_cast<ChainKnowledge*>(world_.character(i)->knowledge)->first = nullptr;
            world_.character(i)->eventTracker = nullptr;
        }
    }
    StateWorld world_;

private:
    Character player_;
    EventTracker tracker_;
    std::vector<std::unique_ptr<AboutEntry>> entries_;
};

void BM_WriteSnapshotKnowing128(benchmark::State& state) {
    KnowingWorld knowing;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i)
            knowing.world_.character(i)->WriteSnapshot(knowing.world_.snapshot(i));
    }
    benchmark::DoNotOptimize(knowing.world_.snapshot(0)->knowingCount);
}
BENCHMARK(BM_WriteSnapshotKnowing128);

// The peer: the same count over a std::vector of who knows whom, as flags.
void BM_WriteSnapshotKnowing128StdVectorFlags(benchmark::State& state) {
    std::vector<uint8_t> knowsDistinguished(kCharacters, 1);
    std::vector<int32_t> known(static_cast<size_t>(kCharacters * kKnownPerCharacter));
    for (int32_t i = 0; i < kCharacters; ++i)
        for (int32_t k = 0; k < kKnownPerCharacter; ++k)
            known[static_cast<size_t>(i * kKnownPerCharacter + k)] = (i + k + 1) % kCharacters;
    std::vector<uint8_t> counts(kCharacters);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            uint8_t n = 0;
            for (int32_t k = 0; k < kKnownPerCharacter; ++k)
                n += knowsDistinguished[static_cast<size_t>(
                    known[static_cast<size_t>(i * kKnownPerCharacter + k)])];
            counts[static_cast<size_t>(i)] = n;
        }
        benchmark::DoNotOptimize(counts.data());
    }
}
BENCHMARK(BM_WriteSnapshotKnowing128StdVectorFlags);

// Each character tracks the next one in the pool: a record of it and its place on the walkable
// area, so the target position runs the mesh, surface and region steps and the reference its
// state and validation steps.
class TrackedRecord : public KnowledgeEntryBase {
public:
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    bool IsKnown() const override { return true; }
    EntityHandle subject;
};

class TrackedKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    KnowledgeEntryBase* entry = nullptr;
};

// Gives every character a record of the next one in the pool as its primary knowledge.
std::vector<std::unique_ptr<TrackedRecord>> TrackNextCharacters(StateWorld& world) {
    std::vector<std::unique_ptr<TrackedRecord>> records;
    for (int32_t i = 0; i < kCharacters; ++i) {
        records.push_back(std::make_unique<TrackedRecord>());
        records.back()->subject = world.character((i + 1) % kCharacters)->GetHandle();
        auto* knowledge = new TrackedKnowledge;
        knowledge->entry = records.back().get();
        world.character(i)->knowledge = knowledge;
    }
    return records;
}

void BM_TargetPosition128(benchmark::State& state) {
    StateWorld world;
    NavigationService::AddWalkableArea({-10, -1, -10, 0}, {100, 1, 100, 0});
    const auto records = TrackNextCharacters(world);
    for (int32_t i = 0; i < kCharacters; ++i) world.character(i)->navAgent.index = NavAgentRecord::kUnbound;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            Character::UpdateTargetPosition(world.character(i));
            Character::UpdateReferenceLocation(world.character(i));
        }
    }
    benchmark::DoNotOptimize(world.character(0)->targetDistance);
    NavigationService::Reset();
}
BENCHMARK(BM_TargetPosition128);

// The peer: each character's straight distance to the next one, kept in a std::vector.
void BM_TargetPosition128StdVectorDistances(benchmark::State& state) {
    StateWorld world;
    std::vector<float> distances(kCharacters);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            const Vec4 d = world.character((i + 1) % kCharacters)->transform.position -
                           world.character(i)->transform.position;
            distances[static_cast<size_t>(i)] = std::sqrt(Dot3(d, d));
        }
        benchmark::DoNotOptimize(distances.data());
    }
}
BENCHMARK(BM_TargetPosition128StdVectorDistances);

// The volume contact of every character against eight tracker volumes beside the floor.
void BM_VolumeContact128(benchmark::State& state) {
    StateWorld world;
    SphereVolumeSet::Clear(GetSphereVolumeSet());
    for (int32_t v = 0; v < 8; ++v) {
        SphereVolume volume;
        SphereVolume::Init(&volume, {static_cast<float>(v) * 4.0f, 0, -3, 1}, Quat{}, kNeverTime, nullptr, 0);
        SphereVolumeSet::Add(GetSphereVolumeSet(), volume, 1);
    }
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) Character::UpdateVolumeContact(world.character(i));
    }
    benchmark::DoNotOptimize(world.character(0)->volumeContactStamp);
    SphereVolumeSet::Clear(GetSphereVolumeSet());
}
BENCHMARK(BM_VolumeContact128);

// The peer: each character's position against the same eight spheres, kept in a std::vector.
void BM_VolumeContact128StdVectorSpheres(benchmark::State& state) {
    StateWorld world;
    std::vector<Vec4> spheres;
    for (int32_t v = 0; v < 8; ++v) spheres.push_back({static_cast<float>(v) * 4.0f, 0, -3, 1});
    std::vector<uint8_t> touched(kCharacters);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            const Vec4 p = world.character(i)->transform.position;
            uint8_t hit = 0;
            for (const Vec4& sphere : spheres) {
                const Vec4 d = p - sphere;
                if (Dot3(d, d) < (sphere.w + 0.5f) * (sphere.w + 0.5f)) hit = 1;
            }
            touched[static_cast<size_t>(i)] = hit;
        }
        benchmark::DoNotOptimize(touched.data());
    }
}
BENCHMARK(BM_VolumeContact128StdVectorSpheres);

// The held item's two reactions of every character, each with a definition that allows
// reaction B and a fresh record of the next character (which holds no item): what the update
// pays every frame when no reaction fires.
void BM_ItemReactions128(benchmark::State& state) {
    StateWorld world;
    CharacterDefinition definition{};
    definition.reactionB = 1;
    constexpr uint64_t kDefinitionName = 0xbe7c000000000075;
    NameRegistry::Register(kDefinitionName, &definition);
    const auto records = TrackNextCharacters(world);
    for (int32_t i = 0; i < kCharacters; ++i)
        NamedRef::Init(&world.character(i)->taskController->definitionRef, kDefinitionName,
                       0x89c3b07b545891f);
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i) {
            Character::TryItemReactionA(world.character(i));
            Character::TryItemReactionB(world.character(i));
        }
    }
    benchmark::DoNotOptimize(world.character(0)->reactionStampA);
    for (int32_t i = 0; i < kCharacters; ++i)
        NamedRef::InitEmpty(&world.character(i)->taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}
BENCHMARK(BM_ItemReactions128);

// The peer: each character's record age tested against the window, over a std::vector of stamps.
void BM_ItemReactions128StdVectorAges(benchmark::State& state) {
    std::vector<GameTime> stamps(kCharacters, GameTime{990} << 32);
    std::vector<uint8_t> fresh(kCharacters);
    const GameTime now = GameTime{1000} << 32;
    for (auto _ : state) {
        for (int32_t i = 0; i < kCharacters; ++i)
            fresh[static_cast<size_t>(i)] =
                now - stamps[static_cast<size_t>(i)] <= (GameTime{30} << 32) ? 1 : 0;
        benchmark::DoNotOptimize(fresh.data());
    }
}
BENCHMARK(BM_ItemReactions128StdVectorAges);

}  // namespace

BENCHMARK_MAIN();
