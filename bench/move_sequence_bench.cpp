#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "bench/bench_world.h"
#include "bench/movement_walkers.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/character_component4.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_update.h"
#include "engine/animation/locomotion_data.h"
#include "engine/core/time.h"
#include "engine/interaction/support_object.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

constexpr int32_t kCharacters = 128;
constexpr int32_t kEngaged = 32;
constexpr int32_t kEntries = 16;
constexpr uint64_t kTypeKey = 0xbe7c4;
constexpr uint64_t kSetKey = 0xbe75e7;

// 128 characters in the world's pool, each with a move-sequence component; 32 of them are
// engaged in a sequence, so a choice collects their clips before it filters 16 entries.
struct SequenceWorld {
    SequenceWorld() {
        for (int32_t i = 0; i < 4; ++i) {
            clips[i].key = 0x5c0 + static_cast<uint64_t>(i);
            clips[i].duration = 1.0f;
            clipKeys[i] = clips[i].key;
            AnimClips::File(&clips[i]);
        }
        lists[0] = {1, &clipKeys[0]};
        lists[1] = {2, &clipKeys[1]};
        for (int32_t e = 0; e < kEntries; ++e) {
            MoveSequenceEntry& entry = entries[e];
            entry.clips = &lists[e % 2];
            entry.directionFlags = static_cast<uint8_t>(e % 3 == 0 ? 0x10 : 1u << (e % 4));
            entry.minDistance = e % 5 == 0 ? 3.0f : -1.0f;
        }
        set = {kEntries, entries};
        keyTable = {1, &setKey};
        NameRegistry::Register(kTypeKey, &keyTable);
        NameRegistry::Register(kSetKey, &set);
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto c = std::make_unique<Character>();
            c->typeKey = kTypeKey;
            c->transform.position = {static_cast<float>(i % 16), 0.0f, static_cast<float>(i / 16), 1.0f};
            c->componentTable = CharacterComponentTable::Create();
            Entity::CreateAnimationComponent(c.get());
            CharacterComponent4* component = CharacterComponent4::Create(c.get());
            ComponentTable::Set(c->componentTable, 4, component);
            if (i > 0 && i <= kEngaged) {
                component->player.state = AnimActionPlayer::kPlaying;
                component->chosenEntry = &entries[1];
                component->stepIndex = 0;
                component->candidateClip = clipKeys[i % 4];
            }
            WorldEntityManager::EnterEntity(world.manager(), c.get());
            characters.push_back(std::move(c));
        }
        WorldEntityManager::Update(world.manager());
        owner = CharacterComponent4::Of(characters[0].get());
        owner->targetPoint = {0.0f, 0.0f, 6.0f, 1.0f};
    }
    ~SequenceWorld() {
        for (const auto& c : characters) {
            WorldEntityManager::RemoveEntity(world.manager(), c.get());
            delete c->componentTable;
            c->componentTable = nullptr;
            Entity::ForgetState(c.get());
        }
        NameRegistry::Reset();
        AnimClips::Reset();
    }

    BenchWorld world;
    AnimClip clips[4];
    uint64_t clipKeys[4] = {};
    MoveSequenceClipList lists[2];
    MoveSequenceEntry entries[kEntries];
    MoveSequenceSet set;
    uint64_t setKey = kSetKey;
    MoveSequenceKeyTable keyTable;
    std::vector<std::unique_ptr<Character>> characters;
    CharacterComponent4* owner = nullptr;
};

void BM_ChooseSequence(benchmark::State& state) {
    SequenceWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(CharacterComponent4::ChooseSequence(world.owner));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ChooseSequence);

// The peer: the same work with the standard library: collect 32 ids from a vector of
// characters, filter 16 records by direction and distance into a std::vector, drop the used
// ids with std::find and pick with std::uniform_int_distribution.
struct PlainEntry {
    uint64_t clip;
    uint8_t direction;
    float minDistance;
};

void BM_PlainSequenceFilter(benchmark::State& state) {
    std::vector<uint64_t> playing(kCharacters, 0);
    for (int32_t i = 1; i <= kEngaged; ++i)
        playing[static_cast<size_t>(i)] = 0x5c0 + static_cast<uint64_t>(i % 4);
    std::vector<PlainEntry> entries;
    for (int32_t e = 0; e < kEntries; ++e)
        entries.push_back({0x5c0 + static_cast<uint64_t>(e % 2),
                           static_cast<uint8_t>(e % 3 == 0 ? 0x10 : 1u << (e % 4)),
                           e % 5 == 0 ? 3.0f : -1.0f});
    std::mt19937 random(1);
    for (auto _ : state) {
        std::vector<uint64_t> used;
        for (uint64_t clip : playing)
            if (clip != 0 && used.size() < kEngaged) used.push_back(clip);
        std::vector<const PlainEntry*> candidates;
        for (const PlainEntry& e : entries)
            if (((e.direction & 0x10) != 0 || (e.direction & 1) != 0) &&
                (e.minDistance < 0.0f || e.minDistance <= 6.0f))
                candidates.push_back(&e);
        std::vector<const PlainEntry*> free;
        for (const PlainEntry* e : candidates)
            if (std::find(used.begin(), used.end(), e->clip) == used.end()) free.push_back(e);
        const auto& pool = free.empty() ? candidates : free;
        std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
        benchmark::DoNotOptimize(pool[pick(random)]);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainSequenceFilter);

void BM_MotionModeAndStrideStep(benchmark::State& state) {
    // 128 arrivals on long paths: the motion-mode update and the stride step on every one.
    MovementWalkers walkers(kCharacters, MovementWalkers::Start::kArriving);
    for (auto _ : state) {
        for (CharacterComponent0* component : walkers.components) {
            CharacterComponent0::UpdateMotionMode(component);
            CharacterComponent0::UpdateStrideMatch(component);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_MotionModeAndStrideStep);

// The peer: a plain per-character rate step with std::clamp and a lookup in a std::vector of
// mode names.
void BM_PlainRateStep(benchmark::State& state) {
    std::vector<float> rates(kCharacters, 1.0f);
    const std::vector<uint64_t> names = {1, 2, 3, 4, 5, 6};
    for (auto _ : state) {
        for (size_t i = 0; i < rates.size(); ++i) {
            const auto found = std::find(names.begin(), names.end(), 4 + i % 3);
            const float target =
                std::clamp(1.0f + static_cast<float>(found - names.begin()) * 0.1f, 0.7f, 1.3f);
            rates[i] += (target - rates[i]) * 0.13f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainRateStep);

void BM_LinkedLocomotionStep(benchmark::State& state) {
    // 128 moving characters whose moves hold a support object with its move link: the
    // locomotion's step finds each one's link and asks it (request, target, speeds, sample).
    MovementWalkers walkers(kCharacters, MovementWalkers::Start::kMoving);
    walkers.Frame();
    for (auto _ : state) {
        for (const auto& character : walkers.characters) Locomotion::Step(character.get(), 1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    for (const auto& character : walkers.characters) Locomotion::Forget(character.get());
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_LinkedLocomotionStep);

// The peer: per character, a std::unordered_map lookup of its link record, a request of keyed
// values filled into a std::vector and the record told the step's distance.
void BM_PlainLinkedStep(benchmark::State& state) {
    struct Record {
        float progress = 0.0f;
        float rate = 1.0f;
    };
    std::vector<int> owners(kCharacters);
    std::unordered_map<const void*, Record> records;
    for (const int& owner : owners) records[&owner];
    std::vector<std::pair<uint64_t, float>> keys;
    for (auto _ : state) {
        for (const int& owner : owners) {
            Record& record = records.find(&owner)->second;
            keys.clear();
            keys.emplace_back(0x72657b1f6e5accf5, record.rate);
            record.progress = std::max(record.progress, std::min(1.0f, record.progress + 0.01f));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainLinkedStep);

void BM_PosePass(benchmark::State& state) {
    // 128 arriving characters posed as the engine's pose pass does after their tick: node
    // callbacks, the root-motion step and the motion node's alignment through the movement,
    // and the foot-target pose hook.
    MovementWalkers walkers(kCharacters, MovementWalkers::Start::kArriving);
    for (auto _ : state) {
        for (const auto& character : walkers.characters)
            AnimationUpdate::PoseEntity(character.get(), 1.0f / 30.0f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PosePass);

// The peer: per character, a std::unordered_map lookup of its callback list and a rate-limited
// turn of its transform towards a heading with the standard maths functions.
void BM_PlainPoseStep(benchmark::State& state) {
    struct Placed {
        float x = 0.0f, z = 0.0f, yaw = 0.0f;
    };
    std::vector<Placed> placed(kCharacters);
    std::unordered_map<const void*, std::vector<int>> callbacks;
    for (const Placed& p : placed) callbacks[&p];
    for (auto _ : state) {
        for (Placed& p : placed) {
            benchmark::DoNotOptimize(callbacks.find(&p));
            const float wanted = std::atan2(1.0f, 0.5f);
            p.yaw += std::clamp(wanted - p.yaw, -0.1f, 0.1f);
            p.x += std::sin(p.yaw) * 0.01f;
            p.z += std::cos(p.yaw) * 0.01f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainPoseStep);

}  // namespace

BENCHMARK_MAIN();
