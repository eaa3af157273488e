// The doors' frame work with a full pool: the main tick and the sensing pass of 64 automatic
// doors among 128 moving characters, beside the same distance tests over a std::vector; the
// follow tick of 64 doors bound to playing characters with the frame's advance of every graph,
// beside the same time copies over std::vectors; and the frame's listing of the characters
// walking a path, beside the same virtual test over a std::vector.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "character/class/character_snapshot.h"
#include "engine/animation/anim_graph_player.h"
#include "engine/animation/animation.h"
#include "engine/navigation/point_sequence.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "entities/types/door/door_components.h"
#include "entities/types/door/door_entity.h"
#include "entities/types/door/door_registry.h"
#include "entities/types/door/door_ticks.h"
#include "world/door_path_checks.h"
#include "world/world_entity_manager.h"

namespace {

// One character for each place in the pool, so a walk over it meets no free entries.
constexpr int32_t kCharacters = static_cast<int32_t>(kEntityPoolCapacity);
// Must not exceed kCharacters, because BindFollowers pairs door i with character i.
constexpr int32_t kDoors = 64;

class DoorWorld {
public:
    DoorWorld() {
        DoorRegistry::Init(GetDoorRegistry());
        // The fixed seed gives every benchmark here the same layout, so the doors and their peers
        // work on equal positions. Characters draw their places before the doors do; changing the
        // order or the number of draws moves everything after it.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-40.0f, 40.0f);
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters_.push_back(std::make_unique<Character>());
            Character* c = characters_.back().get();
            c->transform.position = {place(random), 0.0f, place(random), 1.0f};
            snapshots_.emplace_back();
            snapshots_.back().transform = c->transform;
            // The snapshot gets the character's transform first, so both agree on where the
            // character stands.
            c->attachedState = &snapshots_.back();
            WorldEntityManager::EnterEntity(world_.manager(), c);
            positions_.push_back(c->transform.position);
        }
        // Entered characters are pending until this update, so it has to run before anything walks
        // the pool.
        WorldEntityManager::Update(world_.manager());
        for (int32_t i = 0; i < kDoors; ++i) {
            SpawnParams params;
            Transform at;
            at.position = {place(random), 0.0f, place(random), 1.0f};
            // The parameters are constructed with type and place, then initialised, and only then
            // passed to the spawn call, whose result is cast back to the door type.
            SpawnParams::ConstructAt(&params, SwingDoorEntity::kTypeHash, nullptr, at);
            SpawnParams::Init(&params);
            auto* door = SwingDoorEntity::Cast(SpawnEntity(&params));
            door->flags |= SwingDoorEntity::kAutomaticFlag;
            door->pendingCounter = 0;
            doors_.push_back(door);
        }
    }
    // Members are destroyed in reverse order, so snapshots_ goes before characters_; clearing the
    // pointers here keeps a dying character from holding a dead snapshot. The doors are raw
    // pointers and are destroyed while world_ still exists.
    ~DoorWorld() {
        for (SwingDoorEntity* door : doors_) Entity::Destroy(door);
        for (auto& c : characters_) c->attachedState = nullptr;
    }
    // A copy would hold the same door pointers and destroy each door a second time.
    DoorWorld(const DoorWorld&) = delete;
    DoorWorld& operator=(const DoorWorld&) = delete;

    BenchWorld world_;
    std::vector<std::unique_ptr<Character>> characters_;
    std::deque<CharacterSnapshot> snapshots_;  // stable addresses: the characters point at them
    // Copies taken at setup for the peer loops, not refreshed if a character moves.
    std::vector<Vec4> positions_;
    std::vector<SwingDoorEntity*> doors_;
};

void BM_DoorMainTicks(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state)
        for (SwingDoorEntity* door : world.doors_) door->logicComponent->Tick();
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorMainTicks);

void BM_DoorSensingPasses(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state) {
        for (SwingDoorEntity* door : world.doors_) door->SensingPass();
        // Reads a result of the pass, so that the work has a visible use.
        benchmark::DoNotOptimize(world.doors_.front()->approachClear);
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorSensingPasses);

// The peer: each door's approach test of every character's position, over a std::vector.
void BM_VectorApproachTests(benchmark::State& state) {
    DoorWorld world;
    for (auto _ : state) {
        int32_t near = 0;
        for (const SwingDoorEntity* door : world.doors_) {
            near += static_cast<int32_t>(
                std::count_if(world.positions_.begin(), world.positions_.end(), [&](const Vec4& p) {
                    // Turns the offset into the door's own axes. Height is ignored and the limit
                    // is strict: local x = 1, z = 2 is about 2.24 away and counts, while x = 3, z
                    // = 0 does not.
                    const Vec4 local =
                        Transform::InverseRotate(&door->transform, p - door->transform.position);
                    return std::sqrt(local.x * local.x + local.z * local.z) < 3.0f;
                }));
        }
        benchmark::DoNotOptimize(near);
    }
    // An item is one door, which here stands for a test of all kCharacters positions.
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_VectorApproachTests);

constexpr uint64_t kFollowTableId = 0xbe0c4f011;
constexpr float kFrameStep = 1.0f / 30.0f;
// Keys must stay in ascending order, because the peer finds them by binary search, and each key
// shares its index with its entry: 0x20 belongs to the entry with clip 0xc2.
const uint64_t kFollowKeys[] = {0x10, 0x20};
const DoorFollowEntry kFollowEntries[] = {{0xc1}, {0xc2}};
const DoorFollowTable kFollowTable{2, kFollowKeys, kFollowEntries};

// Binds door i to character i, which plays a state the table lists.
void BindFollowers(DoorWorld* world) {
    // The table is registered under its id before any door gets a reference made from that id. The
    // cast only drops const for the registry's parameter.
    NameRegistry::Register(kFollowTableId, const_cast<DoorFollowTable*>(&kFollowTable));
    for (int32_t i = 0; i < kDoors; ++i) {
        SwingDoorEntity* door = world->doors_[static_cast<size_t>(i)];
        AnimationComponent::AddClipParameter(Entity::CreateAnimationComponent(door),
                                             SwingDoorEntity::kClipParameter);
        Character* character = world->characters_[static_cast<size_t>(i)].get();
        // State 0x20 is the second key of the table, so each bound door has an entry to follow.
        AnimGraphPlayer::Start(&Entity::CreateAnimationComponent(character)->graph.player, 0x20, 2.0f, 1.0f);
        // The door keeps a handle to its character, not a pointer.
        door->boundUser = character->GetHandle();
        door->followTable = NamedRef::InitFromId(kFollowTableId);
    }
}

void BM_DoorFollowTicks(benchmark::State& state) {
    DoorWorld world;
    BindFollowers(&world);
    for (auto _ : state) {
        // The graphs advance before the doors tick, so each door follows the time of this frame
        // and not the last one.
        Entity::AdvanceAnimations(kFrameStep);
        for (SwingDoorEntity* door : world.doors_) door->secondLogicComponent->Tick();
        benchmark::DoNotOptimize(GetDoorRegistry()->followSteps.load());
    }
    // Done for all characters, bound or not, while world still owns them; it is destroyed only
    // when the function returns.
    for (auto& c : world.characters_) Entity::ForgetState(c.get());
    NameRegistry::Unregister(kFollowTableId);
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_DoorFollowTicks);

// The peer: the players advanced and their times copied into the sources, over std::vectors.
void BM_VectorFollowCopies(benchmark::State& state) {
    std::vector<AnimGraphPlayer> players(kDoors);
    std::vector<AnimSource> sources(kDoors);
    for (AnimGraphPlayer& player : players) AnimGraphPlayer::Start(&player, 0x20, 2.0f, 1.0f);
    for (auto _ : state) {
        for (AnimGraphPlayer& player : players) AnimGraphPlayer::Advance(&player, kFrameStep);
        for (size_t i = 0; i < players.size(); ++i) {
            // lower_bound returns the first key not below the state, which need not be equal: 0x18
            // would land on 0x20, and 0x30 on the end. Hence both tests below; on a miss the
            // source keeps its old clip and time. State 0x20 is found at index 1 and takes clip
            // 0xc2.
            const auto found =
                std::lower_bound(std::begin(kFollowKeys), std::end(kFollowKeys), players[i].state);
            if (found != std::end(kFollowKeys) && *found == players[i].state) {
                sources[i].clip = kFollowEntries[found - std::begin(kFollowKeys)].clip;
                sources[i].normalisedTime = players[i].time;
            }
        }
        benchmark::DoNotOptimize(sources.front().normalisedTime);
    }
    state.SetItemsProcessed(state.iterations() * kDoors);
}
BENCHMARK(BM_VectorFollowCopies);

void BM_FillDoorPathChecks(benchmark::State& state) {
    DoorWorld world;
    // The returned value is consumed so that the call cannot be dropped as unused.
    for (auto _ : state) benchmark::DoNotOptimize(FillDoorPathChecks(world.world_.manager()));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_FillDoorPathChecks);

// The peer: the same path test of every character, over a std::vector.
void BM_VectorPathTests(benchmark::State& state) {
    DoorWorld world;
    // Built before the timed loop, so the peer pays for the test alone and not for collecting the
    // pointers.
    std::vector<const Character*> characters;
    for (const auto& c : world.characters_) characters.push_back(c.get());
    for (auto _ : state)
        benchmark::DoNotOptimize(std::count_if(characters.begin(), characters.end(), [](const Character* c) {
            // A character without a path is rejected before count is read, and a path needs at
            // least two points to count.
            const PointSequence* path = c->GetMovementPath();
            return path != nullptr && path->count >= 2;
        }));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_VectorPathTests);

}  // namespace

BENCHMARK_MAIN();
