/*
 * Times three per-frame character queries over 128 characters and pairs each with a peer built
 * from standard library parts. A benchmark builds its objects before the timed loop, makes one
 * pass over the crowd per iteration, and reports iterations times 128 as items, so rates read as
 * per character. The pass adds its answers into a local count, and DoNotOptimize keeps the
 * compiler from dropping that work. The small subclasses answer virtual getters from plain fields,
 * which lets the set-up code wire characters, knowledge and records together by assigning
 * pointers.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/engagement_claim.h"
#include "character/core/action_record.h"
#include "character/core/item_data.h"
#include "character/core/look_ahead_validator.h"
#include "components/table_parts.h"
#include "engine/data/curve.h"
#include "engine/interaction/item_trigger.h"
#include "engine/navigation/locomotion.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "world/handle_and_transform.h"

namespace {

// The number is also spelled out in the benchmark names, so change both together.
constexpr int32_t kCrowd = 128;
constexpr uint64_t kItemType = 0xbe7c400000000001;

class BenchRecord : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        // Fills in the position alone; the rest of the caller's buffer stays as it was, and the
        // same pointer comes back.
        out->transform.position = position;
        return out;
    }
    WorldEntity* subject = nullptr;
    // Seen from the grid that Crowd lays out, this point is between 3 away (x 0, z 7) and about 18
    // away (x 15, z 0), within the aim curve's span of 0 to 20 and under the item's range of 100.
    Vec4 position{0.0f, 0.0f, 10.0f, 1.0f};
};

class BenchKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class BenchTable : public CharacterComponentTable {
public:
    ItemActionComponent* GetItemActionComponent() const override { return itemAction; }
    ItemActionComponent* itemAction = nullptr;
};

// Engaged and idle are fixed to true here, so the item-use benchmark does not pay for those two
// tests; BM_EngagedAndIdleTests128 times them on plain Character objects.
class Aimer : public Character {
public:
    void* GetActionRecord() const override { return record; }
    void* GetActionItem() const override { return item; }
    bool IsEngaged() const override { return true; }
    bool IsIdle() const override { return true; }
    void* record = nullptr;
    void* item = nullptr;
};

// 128 characters of one team that aim at one subject with a curve-driven aim blend; every
// rule of the item-use status is asked down to the settle test.
struct Crowd {
    Crowd() {
        subject.stateWord = 1;
        subject.attachedState = &subjectState;
        ItemData data{};
        data.typeName = kItemType;
        data.maxRange = 100.0f;
        Item::FileData(data);
        item.usableModes = 1;
        // Both slots take the same curve, so the aim target does not depend on which of them is
        // read.
        aimCurves.first = &curve;
        aimCurves.second = &curve;
        action.aimCurves = &aimCurves;
        table.itemAction = &itemAction;
        for (int32_t i = 0; i < kCrowd; ++i) {
            auto c = std::make_unique<Aimer>();
            auto* knowledge = new BenchKnowledge;
            records.push_back(std::make_unique<BenchRecord>());
            records.back()->subject = &subject;
            knowledge->primary = records.back().get();
            c->knowledge = knowledge;
            c->record = &action;
            c->item = &item;
            c->componentTable = &table;
            c->behaviourState = BehaviourStateRecord::Create();
            c->behaviourState->optionWordA = 0x20;
            c->lookAheadValidator = new LookAheadValidator;
            // The validator names the same subject as the character's primary entry, so the two
            // agree on the target.
            c->lookAheadValidator->record.handle = subject.GetHandle();
            c->lookAheadValidator->record.targetActive = 1;
            c->team = 2;
            // Lays out 16 columns by 8 rows with integer division: character 37 stands at x 5, z
            // 2.
            c->transform.position = Vec4{static_cast<float>(i % 16), 0.0f, static_cast<float>(i / 16), 1.0f};
            characters.push_back(std::move(c));
        }
    }
    // The table and the attached state are members of Crowd, shared or borrowed by pointer, so
    // they are detached before any character is destroyed. The item data is static and outlives a
    // Crowd; the library may call a benchmark function several times, and each call builds a new
    // one.
    ~Crowd() {
        for (auto& c : characters) c->componentTable = nullptr;
        subject.attachedState = nullptr;
        Item::ResetDataForTests();
    }
    Character subject;
    AttachedState subjectState;
    InventoryItem item{1, kItemType};
    // Must stay declared before the curve, whose initialiser takes this array.
    const CurvePoint points[2] = {{0.0f, 1.0f}, {20.0f, 0.2f}};
    const Curve curve{points, 2};
    ActionAimCurves aimCurves;
    ActionRecord action;
    BenchTable table;
    ItemActionComponent itemAction;
    std::vector<std::unique_ptr<BenchRecord>> records;
    // Declared last and so destroyed first, while the subject, item, action and records that the
    // characters point to still exist.
    std::vector<std::unique_ptr<Aimer>> characters;
};

void BM_ItemUseStatusWithAimSettle128(benchmark::State& state) {
    Crowd crowd;
    for (auto _ : state) {
        int32_t ready = 0;
        for (const std::unique_ptr<Aimer>& c : crowd.characters) {
            // The blend is stepped before the status is asked, so one pass covers both the step
            // and the test.
            c->UpdateAimSettle();
            ready += Character::GetItemUseStatus(c.get(), false) == 4 ? 1 : 0;
        }
        benchmark::DoNotOptimize(ready);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The standard peer: the same number of rules as std::function predicates over plain
// records, and the blend stepped toward a linearly interpolated target.
struct PlainAimer {
    float distance;
    float blend;
    bool flags[14];
};

void BM_PredicateChainWithBlend128(benchmark::State& state) {
    std::vector<PlainAimer> aimers(kCrowd);
    for (int32_t i = 0; i < kCrowd; ++i) {
        aimers[i].distance = static_cast<float>(i % 20);
        aimers[i].blend = 0.0f;
        for (bool& f : aimers[i].flags) f = true;
    }
    std::vector<std::function<bool(const PlainAimer&)>> tests;
    // The index is captured by value because the predicates outlive this loop. With every flag
    // true no chain stops early, which makes 14 times 128, or 1792, calls per iteration.
    for (int32_t k = 0; k < 14; ++k) tests.emplace_back([k](const PlainAimer& a) { return a.flags[k]; });
    for (auto _ : state) {
        int32_t ready = 0;
        for (PlainAimer& a : aimers) {
            // The straight line through Crowd's two curve points: 1.0 at distance 0, 0.6 at 10 and
            // 0.2 at 20.
            const float target = 1.0f - 0.04f * a.distance;
            // Closes a tenth of the remaining gap and carries over between iterations: toward 0.6
            // it goes 0, 0.06, 0.114.
            a.blend += (target - a.blend) * 0.1f;
            bool all = true;
            for (const auto& test : tests) {
                if (!test(a)) {
                    all = false;
                    break;
                }
            }
            ready += all ? 1 : 0;
        }
        benchmark::DoNotOptimize(ready);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// Every frame each character's item trigger is updated: 128 held triggers, each firing once
// its second of cooldown has passed, on a 30 Hz clock.
bool CountUse(WorldEntity* user) {
    benchmark::DoNotOptimize(user);
    return true;
}

void BM_ItemTriggerUpdate128(benchmark::State& state) {
    std::vector<std::unique_ptr<Character>> users;
    std::vector<ItemTrigger> triggers(kCrowd);
    for (int32_t i = 0; i < kCrowd; ++i) {
        users.push_back(std::make_unique<Character>());
        // The trigger refers to its user by handle, so the characters are kept alive in users for
        // the whole run.
        triggers[i].user = users.back()->GetHandle();
        triggers[i].fire = &CountUse;
        triggers[i].cooldown = 1.0f;
        ItemTrigger::Hold(&triggers[i], true);
    }
    const GameTime step = SecondsToClockTicks(1.0f / 30.0f);
    GameTime now = 0;
    for (auto _ : state) {
        now += step;
        int32_t fired = 0;
        for (ItemTrigger& t : triggers) fired += ItemTrigger::Update(&t, now) ? 1 : 0;
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// The standard peer: a held flag, a time comparison and a std::function call per item.
void BM_TimedCallbackPeer128(benchmark::State& state) {
    struct Plain {
        bool held = true;
        // Far enough back that the first pass is already due, yet halved so that now minus last
        // cannot overflow, as it would with INT64_MIN itself.
        int64_t last = INT64_MIN / 2;
        std::function<bool()> fire;
    };
    std::vector<Plain> plain(kCrowd);
    for (Plain& p : plain) p.fire = [] { return true; };
    const int64_t cooldown = SecondsToClockTicks(1.0f);
    const GameTime step = SecondsToClockTicks(1.0f / 30.0f);
    GameTime now = 0;
    for (auto _ : state) {
        now += step;
        int32_t fired = 0;
        for (Plain& p : plain) {
            // The callback runs only once the cooldown has passed, about one pass in thirty, so
            // most passes time just the two cheap checks. A callback returning false would leave
            // last unchanged and be tried again on the next pass.
            if (!p.held || now - p.last < cooldown || !p.fire()) continue;
            p.last = now;
            ++fired;
        }
        benchmark::DoNotOptimize(fired);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// Every frame each character asks whether it is engaged (its primary entry's claim state) and
// idle (its locomotion's state): 128 characters, half of them walking.
class ClaimRecord : public BenchRecord {
public:
    void* GetStatusRecord() const override { return const_cast<EngagementClaim*>(&claim); }
    EngagementClaim claim;
};

void BM_EngagedAndIdleTests128(benchmark::State& state) {
    std::vector<std::unique_ptr<Character>> characters;
    std::vector<std::unique_ptr<ClaimRecord>> records;
    std::vector<std::unique_ptr<BenchKnowledge>> knowledge;
    for (int32_t i = 0; i < kCrowd; ++i) {
        characters.push_back(std::make_unique<Character>());
        records.push_back(std::make_unique<ClaimRecord>());
        // Steps of 3 and 2 mix the states in all four combinations. Engaged together with idle
        // falls on the odd multiples of 3, from 3 to 123, which is 21 of the 128.
        records.back()->claim.state =
            i % 3 == 0 ? EngagementClaim::kEngagedState : EngagementClaim::kSearchState;
        knowledge.push_back(std::make_unique<BenchKnowledge>());
        knowledge.back()->primary = records.back().get();
        characters.back()->knowledge = knowledge.back().get();
        Locomotion::SetMoveState(characters.back().get(),
                                 i % 2 == 0 ? Locomotion::kMoving : Locomotion::kIdle);
    }
    for (auto _ : state) {
        int32_t settled = 0;
        for (const std::unique_ptr<Character>& c : characters)
            settled += c->IsEngaged() && c->IsIdle() ? 1 : 0;
        benchmark::DoNotOptimize(settled);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
    for (const std::unique_ptr<Character>& c : characters) {
        Locomotion::Forget(c.get());
        // Locals are destroyed in reverse order, so the knowledge objects go before the
        // characters; clearing the pointer keeps a character from holding a freed one.
        c->knowledge = nullptr;
    }
}

// The standard peer: both states read from a map keyed by the entity, under a mutex, as a
// shared side table would keep them.
void BM_SideTableStatePeer128(benchmark::State& state) {
    struct States {
        int32_t move;
        int32_t claim;
    };
    std::mutex mutex;
    std::unordered_map<const void*, States> table;
    // Only the addresses serve as keys. Allocating each int separately keeps its address fixed
    // while the vector grows.
    std::vector<std::unique_ptr<int>> keys;
    for (int32_t i = 0; i < kCrowd; ++i) {
        keys.push_back(std::make_unique<int>(i));
        table[keys.back().get()] = States{i % 2 == 0 ? 2 : 0, i % 3 == 0 ? 2 : 3};
    }
    for (auto _ : state) {
        int32_t settled = 0;
        for (const std::unique_ptr<int>& k : keys) {
            States s;
            {
                const std::lock_guard hold(mutex);
                // Every key was inserted above, so find cannot return end here. The pair is copied
                // out, and the lock is released before the tests.
                s = table.find(k.get())->second;
            }
            // Reads both states for each key, with no short circuit, and gives them separate
            // weights: key 3 adds 3, key 0 adds 1, key 1 adds 2 and key 2 adds 0.
            settled += (s.claim == 2 ? 1 : 0) + (s.move != 1 && s.move != 2 ? 2 : 0);
        }
        benchmark::DoNotOptimize(settled);
    }
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

}  // namespace

BENCHMARK(BM_ItemUseStatusWithAimSettle128);
BENCHMARK(BM_ItemTriggerUpdate128);
BENCHMARK(BM_TimedCallbackPeer128);
BENCHMARK(BM_PredicateChainWithBlend128);
BENCHMARK(BM_EngagedAndIdleTests128);
BENCHMARK(BM_SideTableStatePeer128);
BENCHMARK_MAIN();
