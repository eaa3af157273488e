#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_registry.h"
#include "behaviour/behaviour_module_table.h"
#include "behaviour/modules/behaviour_module34.h"
#include "behaviour/modules/behaviour_module50.h"
#include "behaviour/modules/behaviour_module52.h"
#include "bench/counting_state.h"
#include "bench/variant_d_world.h"
#include "character/class/character.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/players/play_mode.h"
#include "engine/tick/state_runner.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"

namespace {

constexpr int32_t kCharacters = 128;
// What a character of the start-up data lists, and two more kinds beside it.
const TypeModuleEntry kModules[] = {{0, {}, 0, 0}, {43, {}, 0, 0}, {59, {}, 1, 0}};
const TypeModuleList kModuleList{kModules, 3};

// 128 characters, each with its module table built from the list and every module's runner
// in a state.
struct ModuleCharacters {
    ModuleCharacters() {
        TickScheduler::Reset();
        type.modules = &kModuleList;
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Character>());
            Character* c = characters.back().get();
            CharacterTypeRef::FromKey(&c->typeRef, 0xbe7c, &type);
            c->behaviourModules = BehaviourModuleTable::Create(c);
            for (const TypeModuleEntry& entry : kModules) {
                BehaviourModule* module =
                    BehaviourModuleTable::GetModule(c->behaviourModules, static_cast<uint32_t>(entry.slot));
                StateRunner::SwitchTo(&module->runner, &kCounting);
                StateRunner::Sync(&module->runner);
                modules.push_back(module);
            }
        }
    }
    ~ModuleCharacters() {
        characters.clear();
        TickScheduler::Reset();
    }
    CharacterTypeRecord type;
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<BehaviourModule*> modules;
};

void BM_ModuleSchedulerPass(benchmark::State& state) {
    ModuleCharacters set;
    uint64_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(TickScheduler::RunPass(++frame));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.modules.size()));
}

// The plain peer: the same states ticked by a loop over the modules, in the same order.
void BM_ModulePlainLoop(benchmark::State& state) {
    ModuleCharacters set;
    for (auto _ : state) {
        int32_t ticked = 0;
        for (BehaviourModule* module : set.modules) ticked += module->runner.GetCurrent()->Tick() ? 1 : 0;
        benchmark::DoNotOptimize(ticked);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.modules.size()));
}

BENCHMARK(BM_ModuleSchedulerPass);
BENCHMARK(BM_ModulePlainLoop);

// 128 characters in the world's pool: the player, a variant-D owner with module 34 and its
// tracker, and related characters around them; the owner decides once per iteration.
Vec4 PlaceInRows(int32_t i) {
    return Vec4{static_cast<float>(i % 16), 0.0f, static_cast<float>(i / 16), 1.0f};
}

VariantDWorldSetup DecidingSetup() {
    VariantDWorldSetup setup;
    setup.characters = kCharacters;
    setup.ownerAt = {10.0f, 0.0f, 0.0f, 1.0f};
    setup.placeAt = &PlaceInRows;
    setup.now = GameTime{1000} << 32;
    return setup;
}

struct DecidingWorld : VariantDWorld {
    DecidingWorld() : VariantDWorld(DecidingSetup()) {
        BehaviourModule::Init(&module, owner, 34);
        module.Activate(owner, 0, 0);
    }
    ~DecidingWorld() { StateRunner::Destroy(&module.runner); }

    BehaviourModule34 module;
};

void BM_Module34Decide(benchmark::State& state) {
    DecidingWorld set;
    for (auto _ : state) benchmark::DoNotOptimize(set.module.Decide(set.owner));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The plain peer: one pass over the same characters computing the nearest related distances.
void BM_Module34PlainPass(benchmark::State& state) {
    DecidingWorld set;
    for (auto _ : state) {
        float nearest = 3.0e38f;
        int32_t related = 0;
        for (const auto& c : set.characters) {
            if (c.get() == set.owner || !TeamRelations::Test(set.owner->team, c->team)) continue;
            ++related;
            nearest = std::fmin(nearest, Distance3(c->transform.position, set.owner->transform.position));
        }
        benchmark::DoNotOptimize(nearest);
        benchmark::DoNotOptimize(related);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_Module34Decide);
BENCHMARK(BM_Module34PlainPass);

// The opportunity search against a related character of the 128, with the ballistic registry
// empty: both tests walk their conditions until one fails.
void BM_Module34FindOpportunity(benchmark::State& state) {
    DecidingWorld set;
    set.tracker.targetSpecs[EventTracker::kSecondSpec].entity = set.characters[20]->GetHandle();
    set.tracker.playerStamp = set.clock.now - (GameTime{1000} << 32);
    set.module.mode = 0;  // mode 2 answers at once
    set.module.nearestRelatedDistance = 3.0e38f;
    for (auto _ : state) benchmark::DoNotOptimize(set.module.FindOpportunity());
    state.SetItemsProcessed(state.iterations());
}

// The tracked choice walks every character of the pool, and the neighbours of each candidate.
void BM_Module34ChooseTrackedCharacter(benchmark::State& state) {
    DecidingWorld set;
    set.tracker.reactionDeadline = kNeverTime;
    set.module.mode = 0;  // mode 2 leaves at once
    set.module.playerDistance = 10.0f;
    for (auto _ : state) {
        set.tracker.reassignmentStamp = kNeverTime;
        set.module.ChooseTrackedCharacter(set.owner);
        benchmark::DoNotOptimize(set.tracker.tracked);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_Module34FindOpportunity);
BENCHMARK(BM_Module34ChooseTrackedCharacter);

// 128 companions of one bound character, each with its request naming it; a pair holds one
// mate, so the last companion to join is the bound character's mate and the others are
// outside its pair: the companion module's keep-running test runs once for each per iteration.
struct Companions {
    Companions() {
        SetPlayMode(2);
        CharacterGroupRegistry::Init(GetCharacterGroupRegistry());
        bound.transform.position = {0.0f, 0.0f, 0.0f, 1.0f};
        bound.scriptId = 0x50b;
        CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), &bound, bound.scriptId, 1, 1, 0);
        for (int32_t i = 0; i < kCharacters; ++i) {
            companions.push_back(std::make_unique<CharacterVariantA>());
            CharacterVariantA* c = companions.back().get();
            c->clock = &clock;
            c->scriptId = 0x5000 + static_cast<uint64_t>(i);
            c->transform.position = {static_cast<float>(i % 16) + 2.0f, 0.0f, static_cast<float>(i / 16),
                                     1.0f};
            c->boundCharacter = bound.GetHandle();
            c->requestSlot = CreateRequestHolder<ActionRequestHolder>(c->GetHandle());
            TypedPayloadA9a0 payload{};
            TypedPayloadA9a0::Construct(&payload, bound.GetHandle(), 0, 0, 0, 0);
            RequestHolder::Assign(c->requestSlot, &payload);
            CharacterGroupRegistry::JoinGroupLocked(GetCharacterGroupRegistry(), c, bound.scriptId, 1, 2, 0);
            auto* module = static_cast<BehaviourModule50*>(BuildBehaviourModule(50));
            module->owner = c;
            StateRunner::Init(&module->runner, module, module->GetLargestStateSize(), 0);
            modules.emplace_back(module);
        }
    }
    ~Companions() {
        modules.clear();
        companions.clear();
        CharacterGroupRegistry::Shutdown(GetCharacterGroupRegistry());
        SetPlayMode(0);
    }

    EntityClock clock{0, GameTime{5000} << 32, 0};
    Character bound;
    std::vector<std::unique_ptr<CharacterVariantA>> companions;
    std::vector<std::unique_ptr<BehaviourModule50>> modules;
};

void BM_Module50KeepRunning(benchmark::State& state) {
    Companions set;
    for (auto _ : state) {
        int32_t running = 0;
        for (int32_t i = 0; i < kCharacters; ++i)
            running += set.modules[i]->Update(set.companions[i].get()) ? 1 : 0;
        benchmark::DoNotOptimize(running);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

// The plain peer: each companion resolves its bound character and measures the distance to it.
void BM_Module50PlainFollowPass(benchmark::State& state) {
    Companions set;
    for (auto _ : state) {
        float total = 0.0f;
        for (const auto& c : set.companions)
            if (const WorldEntity* bound = c->boundCharacter.Resolve())
                total += Distance3(bound->transform.position, c->transform.position);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_Module50KeepRunning);
BENCHMARK(BM_Module50PlainFollowPass);

// The escort's position history: 128 modules record a position and ask whether the last ten
// lie near the distinguished character, beside the same over a plain array shifted by memmove.
void BM_Module52History(benchmark::State& state) {
    std::vector<std::unique_ptr<BehaviourModule52>> modules;
    for (int32_t i = 0; i < kCharacters; ++i) modules.emplace_back(new BehaviourModule52);
    float x = 0.0f;
    for (auto _ : state) {
        int32_t near = 0;
        x = x > 4.0f ? 0.0f : x + 0.25f;
        for (const auto& module : modules) {
            module->PushHistory(Vec4{x, 0.0f, 0.0f, 1.0f});
            near += module->HistoryWithin(Vec4{}, 3.0f) ? 1 : 0;
        }
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_Module52PlainHistory(benchmark::State& state) {
    struct History {
        Vec4 positions[BehaviourModule52::kHistoryCapacity];
        int32_t count = 0;
    };
    std::vector<History> histories(kCharacters);
    float x = 0.0f;
    for (auto _ : state) {
        int32_t near = 0;
        x = x > 4.0f ? 0.0f : x + 0.25f;
        for (History& h : histories) {
            if (h.count == BehaviourModule52::kHistoryCapacity) {
                std::memmove(h.positions, h.positions + 1, sizeof(Vec4) * (h.count - 1));
                --h.count;
            }
            h.positions[h.count++] = Vec4{x, 0.0f, 0.0f, 1.0f};
            bool all = h.count == BehaviourModule52::kHistoryCapacity;
            for (int32_t i = 0; all && i < h.count; ++i) all = Distance3(h.positions[i], Vec4{}) <= 3.0f;
            near += all ? 1 : 0;
        }
        benchmark::DoNotOptimize(near);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}

BENCHMARK(BM_Module52History);
BENCHMARK(BM_Module52PlainHistory);

}  // namespace

BENCHMARK_MAIN();
