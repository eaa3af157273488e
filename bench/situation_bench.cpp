/*
 * Measures the upkeep of situation records and the evaluation of option conditions, each beside a
 * plain peer. SituationWorld puts characters with their own moving subjects into the pool, and
 * UpdateAll then steps their records; the peer does only timer arithmetic on flat arrays. The
 * other pair runs two condition lists over one ListContext, through EvaluateConditions and through
 * std::function. Item counts are set alike within each pair, so the rates can be compared
 * directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "character/class/character.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/option_conditions.h"
#include "tasks/situation_record.h"
#include "world/world_entity_manager.h"

namespace {

constexpr int32_t kCharacters = 128;
constexpr float kDt = 1.0f / 30.0f;

class MovingSubject : public Character {
public:
    // The motion is constant and the position is not changed here, so every pass sees the same
    // input.
    Vec4* GetMotion(Vec4* out) const override { return &(*out = Vec4{1.0f, 0.0f, 0.5f, 0.0f}); }
};

class SubjectRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        return EntityHandle::FromEntity(out, subject);
    }
    bool StateTestC() const override { return true; }
    // Not owned: SituationWorld keeps the subject alive in a list of its own.
    WorldEntity* subject = nullptr;
};

class OneRecordKnowledge : public ActorKnowledge {
public:
    OneRecordKnowledge() : ActorKnowledge(kSingleEntryProfile) { Flags |= kFlagA; }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

// 128 characters in the pool, each tracking one moving subject of its own.
class SituationWorld {
public:
    SituationWorld() {
        for (int32_t i = 0; i < kCharacters; ++i) {
            auto subject = std::make_unique<MovingSubject>();
            // Each subject stands 5 ahead of its character in z at the same x, so all pairs have
            // the same geometry.
            subject->transform.position = {static_cast<float>(i), 0.0f, 5.0f, 1.0f};
            auto record = std::make_unique<SubjectRecord>();
            record->subject = subject.get();
            auto character = std::make_unique<Character>();
            character->transform.position = {static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            auto* knowledge = new OneRecordKnowledge;
            knowledge->record = record.get();
            character->knowledge = knowledge;
            character->situationRecord = SituationRecord::Create(character->GetHandle());
            // The character enters the pool only once its knowledge and situation record are in
            // place.
            WorldEntityManager::EnterEntity(world_.manager(), character.get());
            characters_.push_back(std::move(character));
            subjects_.push_back(std::move(subject));
            records_.push_back(std::move(record));
        }
        WorldEntityManager::Update(world_.manager());  // entered characters are no longer pending
    }
    WorldEntityManager* manager() { return world_.manager(); }

private:
    BenchWorld world_;
    // Destruction runs from the bottom up: characters first, then the subjects, then the records
    // that the characters' knowledge points to, and the world last.
    std::vector<std::unique_ptr<SubjectRecord>> records_;
    std::vector<std::unique_ptr<MovingSubject>> subjects_;
    std::vector<std::unique_ptr<Character>> characters_;
};

void BM_SituationUpdateAll(benchmark::State& state) {
    SituationWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(SituationRecord::UpdateAll(world.manager(), kDt));
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_SituationUpdateAll);

// The peer: the timer step of 128 records kept in plain arrays, conditions given.
void BM_PlainTimerStep(benchmark::State& state) {
    // The arrays start zeroed, because the vector value-initializes its elements.
    std::vector<std::array<float, SituationRecord::kConditionCount>> timers(kCharacters);
    // The two masks together cover all four cases. Of the lowest 16 bits, 0 to 3 are set in both,
    // 4 to 7 only in before, 8 to 11 only in now, and 12 to 15 in neither.
    std::vector<uint64_t> now(kCharacters, 0x0f0f0f0f0f0f0f0full);
    std::vector<uint64_t> before(kCharacters, 0x00ff00ff00ff00ffull);
    for (auto _ : state) {
        for (int32_t c = 0; c < kCharacters; ++c) {
            for (int32_t i = 0; i < SituationRecord::kConditionCount; ++i) {
                // The shift is valid only for i below 64, the width of the mask.
                const bool set = (now[c] >> i & 1u) != 0;
                const bool held = (before[c] >> i & 1u) != 0;
                float& t = timers[c][i];
                // A condition that stays set gains kDt up to 10, one newly set restarts at 0, and
                // one not set loses kDt down to 0. Bits 0 to 3 reach the cap after about 300
                // passes of 1/30.
                t = set && held ? std::min(10.0f, t + kDt) : (set ? 0.0f : std::max(0.0f, t - kDt));
            }
            // Swapping makes this pass's mask the previous one, so bits 4 to 11 change state on
            // every pass while the others stay as they are.
            std::swap(now[c], before[c]);
        }
        benchmark::DoNotOptimize(timers.data());
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PlainTimerStep);

struct ListContext {
    // The context points at members of this same object, so a ListContext has to stay where it was
    // constructed. The option gets an empty allOf list rather than an unset pointer.
    ListContext() {
        character.situationRecord = SituationRecord::Create(character.GetHandle());
        definition.allOf = &empty;
        context.definition = &definition;
        context.state = &optionState;
        context.character = &character;
    }
    Character character;
    OptionStatList empty{};
    OptionDefinition definition;
    OptionState optionState;
    OptionContext context;
};

void BM_EvaluateListsAB(benchmark::State& state) {
    ListContext lists;
    for (auto _ : state) {
        // Both result fields are cleared so that no pass starts with bits or a failure left by the
        // one before.
        lists.context.resultMask = 0;
        lists.context.failed = 0;
        // The two calls are separate statements, so list B is evaluated even when list A yields
        // false. Their lengths, 6 and 20, make up the 26 items counted below.
        bool a = EvaluateConditions(OptionCondition::kListA, 6, &lists.context, 0);
        bool b = EvaluateConditions(OptionCondition::kListB, 20, &lists.context, 0);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_EvaluateListsAB);

// The peer: the same 26 callbacks through the standard library's function wrapper.
void BM_StdFunctionListsAB(benchmark::State& state) {
    ListContext lists;
    std::vector<std::pair<uint32_t, std::function<bool(OptionContext*)>>> entries;
    // The wrappers are built before timing, so the loop pays only for calling through them.
    for (const ConditionEntry& e : OptionCondition::kListA) entries.emplace_back(e.bitId, e.callback);
    for (const ConditionEntry& e : OptionCondition::kListB) entries.emplace_back(e.bitId, e.callback);
    for (auto _ : state) {
        lists.context.resultMask = 0;
        bool all = true;
        for (const auto& [bit, test] : entries) {
            if (test(&lists.context)) {
                // The remainder keeps the shift inside the 64-bit mask: a bitId of 70 would set
                // bit 6. The one is a uint64_t because an int would be too narrow for the higher
                // bits.
                lists.context.resultMask |= uint64_t{1} << (bit % 64);
            } else {
                // A failed test is only noted and the loop goes on, so all the callbacks run in
                // every pass.
                all = false;
            }
        }
        benchmark::DoNotOptimize(all);
    }
    state.SetItemsProcessed(state.iterations() * 26);
}
BENCHMARK(BM_StdFunctionListsAB);

}  // namespace

BENCHMARK_MAIN();
