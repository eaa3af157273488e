/*
 * Times hit handling at three depths: a whole ReactToHit on a character, the classification step
 * alone, and the choice among 64 reaction definitions; the last two stand beside peers over
 * standard containers. HitBench and SelectionBench set up what each benchmark needs before its
 * loop, and both put entries into global tables or services. Their destructors take those out
 * again, so a benchmark starts without the entries of the one before it.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component3.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/effects/hit_tables.h"
#include "engine/memory/zone_scope.h"
#include "engine/world/entity_state.h"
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

// Holds the frame state, the hit type and one character with its hit-reaction component. The
// constructor registers the clock before it creates the character, and the destructor works the
// other way round: the character goes while the service and tables still stand, and the locator
// lets go of the clock before the clock is destroyed.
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
    // Raw storage for the FrameState built in place; an array of bytes runs no destructor for it,
    // hence the explicit call in ~HitBench.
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
        // Stopping and restarting the timer has a cost of its own, so the store is emptied once
        // per 32 hits rather than after each. Events left over when the loop ends go in ~HitBench.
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
        // The type has the last word: definition 0xd001 would turn 32 into 1024, and a special
        // type would then still make it 512.
        if (type != types.end() && type->second.special != 0) value = 512;
        benchmark::DoNotOptimize(value);
    }
}

// A character with a skeleton and a 64-definition reaction set under the first fixed key:
// every definition passes the filter, so each hit evaluates and ranks all of them.
struct SelectionBench {
    static constexpr int32_t kDefinitions = 64;
    static constexpr uint64_t kClip = 0xc11b;

    SelectionBench() {
        clip.key = kClip;
        clip.duration = 1.0f;
        clip.trackCount = 4;
        const uint64_t tracks[4] = {0xa354fd1ff0c467c5, 0x1b490fa7b72daddf, 0x5edd8c0d8300faed,
                                    0x5fed8d7a1d8cf89};
        for (int32_t i = 0; i < 4; ++i) clip.tracks[i].name = tracks[i];
        AnimClips::File(&clip);
        skeleton.boneCount = 3;
        skeleton.boneNames = boneNames;
        skeleton.boneTransforms = bones;
        pose.skeleton = &skeleton;
        Entity::SetPoseComponent(&character, &pose);
        Entity::SetAnimationComponent(&character, &animation);
        character.clock = &entityClock;
        character.worldFlags |= 0x02;  // obstacles come from its own held point, which it has none of
        component = CharacterComponent3::Create(&character);
        CharacterComponent3::Start(component, &character, 0);
        // Sized once, before set takes defs.data(); growing the vector later could leave set
        // pointing at freed storage.
        defs.resize(kDefinitions);
        for (int32_t i = 0; i < kDefinitions; ++i) {
            HitReactionDef& def = defs[i];
            def = HitReactionDef{};
            def.clip = kClip;
            def.kind = 1;  // additive: each hit selects afresh, nothing blocks the next
            // The bit that hitFlags carries below and that the peer's filter tests.
            def.flags = 0x10;
            def.blendTime = -1.0f;
            def.secondBlendTime = -1.0f;
            def.exitFrame = -1.0f;
            def.rejectBelow = -1.0f;
            def.startMax = 0.5f;
        }
        set = HitReactionSet{kDefinitions, defs.data()};
        setPointer = &set;
        // A table of one entry: key and setPointer serve as arrays of length one, and the path to
        // the definitions runs from table through setPointer and set to defs. These members point
        // at each other, so a SelectionBench must stay where it was built.
        table = HitReactionTable{1, &key, &setPointer};
        HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, &table);
        hit = HitInfo{};
        hit.hitType = 16;
        hit.direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        hit.protectOverride = 1.0f;
        hit.valueA = hit.valueB = -1.0f;
        hit.hitFlags = 0x10;
    }
    ~SelectionBench() {
        // The table is unregistered while its definitions still exist, and the component is
        // deleted while the character it was created for is alive, since members are destroyed
        // only after this body.
        HitReactionTable::Register(CharacterComponent3::kFallbackHitTable, nullptr);
        delete component;
        Entity::SetPoseComponent(&character, nullptr);
        Entity::ForgetState(&character);
        AnimClips::Reset();
    }

    AnimClip clip;
    uint64_t boneNames[3] = {0x1, 0x40f32982f879fcdc, 0xfaeac5795aca949a};
    Transform bones[3] = {};
    Skeleton skeleton{};
    PoseComponent pose{};
    AnimationComponent animation{};
    EntityClock entityClock{};
    Character character;
    CharacterComponent3* component = nullptr;
    std::vector<HitReactionDef> defs;
    HitReactionSet set{};
    const HitReactionSet* setPointer = nullptr;
    uint64_t key = CharacterComponent3::kReactionKeys[0];
    HitReactionTable table{};
    HitInfo hit{};
};

// A hit on a character whose set holds 64 definitions: filter, evaluate and choose.
void ReactToHitSelection64(benchmark::State& state) {
    SelectionBench bench;
    SeedRandom(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(CharacterComponent3::React(bench.component, &bench.hit, nullptr, nullptr));
}

// The peer: the same 64 candidates filtered, sorted by priority and distance with std::sort
// and one picked from the best by a standard engine.
void SelectWithStdSort(benchmark::State& state) {
    struct Candidate {
        uint32_t priority;
        float distance;
        int32_t index;
    };
    std::vector<float> distances(SelectionBench::kDefinitions);
    const std::vector<uint64_t> flags(SelectionBench::kDefinitions, 0x10);
    // Distances run from 0.00 to 0.06 in steps of 0.01. Remainder 0 occurs ten times among the 64
    // indices and the others nine times each, so the 0.05 window below keeps 10 + 5 * 9 = 55
    // candidates and leaves out the nine at 0.06.
    for (int32_t i = 0; i < SelectionBench::kDefinitions; ++i)
        distances[i] = 0.01f * static_cast<float>(i % 7);
    std::minstd_rand engine(1);
    std::vector<Candidate> candidates;
    candidates.reserve(SelectionBench::kDefinitions);
    for (auto _ : state) {
        candidates.clear();
        for (int32_t i = 0; i < SelectionBench::kDefinitions; ++i) {
            if ((flags[i] & 0x10) == 0) continue;
            candidates.push_back({990u, distances[i], i});
        }
        // All priorities are 990 here, so the distance decides; equal distances end in no
        // particular order.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.priority != b.priority ? a.priority > b.priority : a.distance < b.distance;
        });
        // Starts at 1 because the nearest candidate is within its own window. Reading
        // candidates[0] needs a non-empty list, which holds as every flag word has 0x10.
        size_t group = 1;
        while (group < candidates.size() && candidates[group].distance - candidates[0].distance <= 0.05f)
            ++group;
        benchmark::DoNotOptimize(
            candidates[std::uniform_int_distribution<size_t>(0, group - 1)(engine)].index);
    }
}

}  // namespace

BENCHMARK(ReactToHitKind0);
BENCHMARK(ReactToHitSelection64);
BENCHMARK(SelectWithStdSort);
BENCHMARK(ClassifyHitReactionTables);
BENCHMARK(ClassifyWithStdMaps);
BENCHMARK_MAIN();
