// The combat positioning task's per-frame update for 64 fighters, each tracking its own target
// and walking to an ordered combat position, beside a plain loop that does the same per-fighter
// geometry (distance, direction, facing, close time, in-place test) on bare vectors.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "character/class/character.h"
#include "engine/core/time.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/task_controller.h"
#include "tasks/taskfbc9.h"
#include "world/combat_settings.h"
#include "world/handle_and_transform.h"

namespace {

// Times TaskFBC9's Update over a stage that Fighters builds once, before the timed loop:
// characters with a target, a knowledge record, a combat order and a pushed task. An iteration
// moves the shared clock on by one unit, then updates the tasks in turn. The plain loop starts
// from the same fighter and target positions and also counts kFighters items an iteration, so the
// items per second compare directly.
constexpr int32_t kFighters = 64;
// The cast comes before the shift so that the shift is done in GameTime; a 32-bit int shifted by
// 32 is undefined.
constexpr GameTime kUnit = GameTime{1} << 32;

class TargetRecord : public KnowledgeEntryBase {
public:
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    bool IsValid() const override { return true; }
    Vec4 at{};
    EntityHandle subject;
};

class TargetKnowledge : public ActorKnowledge {
public:
    TargetKnowledge() : ActorKnowledge(kSingleEntryProfile) { Flags |= kFlagA; }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    KnowledgeEntryBase* record = nullptr;
};

Vec4 FighterPosition(int32_t i) {
    const float angle = static_cast<float>(i) * 0.1f;
    return Vec4{12.0f * std::cos(angle), 0.0f, 12.0f * std::sin(angle), 1.0f};
}

// Characters keep pointers to the clock and combatRecord in here, and the destructor deletes
// through raw pointers, so an object of this type must not be copied or moved.
struct Fighters {
    Fighters() {
        SetFrameDeltaTime(1.0f / 30.0f);
        clock.now = 1000 * kUnit;
        combatRecord.mode = 2;
        combatRecord.rangeA = CombatRange{1, 2.0f, 20.0f};
        for (int32_t i = 0; i < kFighters; ++i) {
            auto* c = new Character;
            auto* target = new Character;
            auto* record = new TargetRecord;
            auto* knowledge = new TargetKnowledge;
            c->clock = &clock;
            target->clock = &clock;
            c->transform.position = FighterPosition(i);
            target->transform.position = Vec4{0.0f, 0.0f, static_cast<float>(i % 8), 1.0f};
            record->at = target->transform.position;
            record->subject = target->GetHandle();
            knowledge->record = record;
            c->knowledge = knowledge;
            c->combat.combatRecord = &combatRecord;
            c->combat.order.active = 1;
            // Half way to the origin. The scaling halves w too, so 0.5 is added to bring it back
            // to 1: (12, 0, 0, 1) gives (6, 0, 0, 1).
            c->combat.order.location = LocationRef::At(c->transform.position * 0.5f + Vec4{0, 0, 0, 0.5f});
            TaskFBC9Params params;
            TaskFBC9Params::Init(&params);
            TaskControllerBase::Push(c->taskController, 2, TaskFBC9::kTypeId, &params, sizeof(params));
            // Must follow the push directly, since it takes whatever state is current. A null
            // stays null through the cast, and the timed loop skips it.
            tasks.push_back(static_cast<TaskFBC9*>(TaskControllerBase::GetCurrentState(c->taskController)));
            characters.push_back(c);
            targets.push_back(target);
            records.push_back(record);
            knowledges.push_back(knowledge);
        }
    }
    ~Fighters() {
        for (int32_t i = 0; i < kFighters; ++i) {
            // The task goes first, while the clock, target and knowledge it was set up with still
            // exist.
            TaskControllerBase::Clear(characters[i]->taskController);
            // Detached before the character is deleted, because the knowledge is deleted
            // separately below.
            characters[i]->knowledge = nullptr;
            delete characters[i];
            delete targets[i];
            delete records[i];
            delete knowledges[i];
        }
    }
    EntityClock clock{};
    CombatRecord combatRecord;
    std::vector<Character*> characters;
    std::vector<Character*> targets;
    std::vector<TargetRecord*> records;
    std::vector<TargetKnowledge*> knowledges;
    std::vector<TaskFBC9*> tasks;
};

void BM_PositioningUpdate64(benchmark::State& state) {
    Fighters fighters;
    for (auto _ : state) {
        fighters.clock.now += kUnit;
        for (TaskFBC9* task : fighters.tasks)
            if (task != nullptr) task->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFighters);
}
BENCHMARK(BM_PositioningUpdate64);

// The peer: the same per-fighter geometry on bare vectors.
void BM_PlainPositioning64(benchmark::State& state) {
    struct Plain {
        Vec4 position, target, combat, forward;
        float closeTime;
    };
    std::vector<Plain> fighters(kFighters);
    for (int32_t i = 0; i < kFighters; ++i) {
        const Vec4 p = FighterPosition(i);
        fighters[i] = Plain{p, Vec4{0.0f, 0.0f, static_cast<float>(i % 8), 1.0f}, p * 0.5f,
                            Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f};
    }
    const float dt = 1.0f / 30.0f;
    for (auto _ : state) {
        int32_t holding = 0;
        for (Plain& f : fighters) {
            const Vec4 d = f.target - f.position;
            const float distance = std::sqrt(Dot3(d, d));
            // Nearly on top of the target there is no usable direction and the division would blow
            // up, so the fighter's own facing stands in.
            const Vec4 direction = distance > 1e-3f ? d * (1.0f / distance) : f.forward;
            // Climbs by dt within 2.5 units and falls twice as fast beyond, held between 0 and 1:
            // about 30 steps to fill, 15 to empty.
            f.closeTime =
                2.5f > distance ? std::min(1.0f, f.closeTime + dt) : std::max(0.0f, f.closeTime - 2 * dt);
            const Vec4 toCombat = f.combat - f.position;
            // Comparing squared distance with 1 saves a root. The 0.9 is a cosine, so the facing
            // may be off by about 26 degrees.
            if (Dot3(toCombat, toCombat) <= 1.0f && Dot3(direction, f.forward) >= 0.9f) ++holding;
        }
        benchmark::DoNotOptimize(holding);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFighters);
}
BENCHMARK(BM_PlainPositioning64);

}  // namespace

BENCHMARK_MAIN();
