#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/spatial/line_tests.h"
#include "engine/spatial/spatial.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/awareness_meter.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/events/event_post.h"
#include "knowledge/perceived_stimulus.h"

namespace {

constexpr int32_t kEntries = 24;

// 24 entries of one character about 6 subjects, with newest stamps in a scrambled order.
struct KnownWorld {
    KnownWorld() {
        owner.clock = &clock;
        for (int32_t i = 0; i < 6; ++i) subjects.push_back(std::make_unique<WorldEntity>());
        for (int32_t i = 0; i < kEntries; ++i) {
            entries.push_back(std::make_unique<KnowledgeEntryA>());
            KnowledgeEntryA* entry = entries.back().get();
            entry->Initialise(owner.GetHandle(), nullptr, static_cast<uint64_t>(i + 1));
            entry->Perception.subjectHandle = subjects[i % 6]->GetHandle();
            entry->LastAccepted = Units((i * 7) % 24);
            knowledge.AppendEntry(entry);
            plainSubjects.push_back(entry->Perception.subjectHandle);
            plainStamps.push_back(entry->LastAccepted);
        }
    }
    ~KnownWorld() { owner.clock = GetEntityClock(); }

    EntityClock clock{1, Units(1000), Units(1) / 30};
    Character owner;
    std::vector<std::unique_ptr<WorldEntity>> subjects;
    std::vector<std::unique_ptr<KnowledgeEntryA>> entries;
    CharacterKnowledge knowledge;
    // The same data as plain arrays, for the peer.
    std::vector<EntityHandle> plainSubjects;
    std::vector<GameTime> plainStamps;
};

void BM_FindNewestByHandle(benchmark::State& state) {
    KnownWorld world;
    const EntityHandle wanted = world.subjects[3]->GetHandle();
    for (auto _ : state)
        benchmark::DoNotOptimize(ActorKnowledge::FindNewestByHandle(&world.knowledge, wanted));
}
BENCHMARK(BM_FindNewestByHandle);

// The peer: the greatest stamp among the matching handles of plain arrays.
void BM_FindNewestPlainMaxElement(benchmark::State& state) {
    KnownWorld world;
    const EntityHandle wanted = world.subjects[3]->GetHandle();
    std::vector<int32_t> order(kEntries);
    for (int32_t i = 0; i < kEntries; ++i) order[i] = i;
    for (auto _ : state) {
        auto best = std::max_element(order.begin(), order.end(), [&](int32_t a, int32_t b) {
            const bool aMatches = world.plainSubjects[a] == wanted;
            const bool bMatches = world.plainSubjects[b] == wanted;
            if (aMatches != bMatches) return bMatches;
            return world.plainStamps[a] <= world.plainStamps[b];
        });
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FindNewestPlainMaxElement);

// One meter update for each of the 24 entries, hearing and sight stepping.
void BM_AwarenessMeterUpdate(benchmark::State& state) {
    KnownWorld world;
    for (auto& entry : world.entries) {
        AwarenessMeter& meter = entry->Awareness;
        meter.LastEvent.Stamp(world.clock.now);
        meter.Stamps[5] = world.clock.now;
        meter.FastestEventTime = 2.0f;
        meter.LastSight.Stamped = 1;
        meter.Direction[1] = meter.Direction[2] = 1;
    }
    for (auto _ : state) {
        for (auto& entry : world.entries) {
            entry->Awareness.Update(&world.owner, entry.get(), nullptr, entry->Perception.subjectHandle,
                                    false);
            entry->Awareness.HearingValue = 0.0f;
        }
        benchmark::DoNotOptimize(world.entries.front()->Awareness.HearingValue);
    }
}
BENCHMARK(BM_AwarenessMeterUpdate);

// The peer: a plain loop stepping the same number of values at the same rate.
void BM_AwarenessMeterPlainLoop(benchmark::State& state) {
    float values[kEntries][4] = {};
    const float rate = 1.0f / 2.0f;
    const float seconds = 1.0f / 30.0f;
    for (auto _ : state) {
        for (auto& value : values) {
            for (float& v : value) v = std::min(std::max(v + rate * seconds, 0.0f), 1.0f);
            value[0] = 0.0f;
        }
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_AwarenessMeterPlainLoop);

// The per-tick update of 24 watching entries: the state's step, the meter, the level stamps,
// the engage and reaction tests, the forget test and the post-update.
void BM_KnowledgeEntryUpdate(benchmark::State& state) {
    KnownWorld world;
    for (auto& entry : world.entries) {
        entry->SwitchToLevel(0);
        entry->SyncRunner();
    }
    for (auto _ : state) {
        for (auto& entry : world.entries) entry->Update();
        benchmark::DoNotOptimize(world.entries.front()->Level);
    }
}
BENCHMARK(BM_KnowledgeEntryUpdate);

// The peer: a plain switch-driven state machine over 24 records stepping a value and a stamp.
void BM_KnowledgeEntryUpdatePlainSwitch(benchmark::State& state) {
    struct Plain {
        int32_t level;
        float value;
        GameTime stamps[3];
    };
    Plain plain[kEntries] = {};
    GameTime now = Units(1000);
    for (auto _ : state) {
        now += Units(1);
        for (Plain& p : plain) {
            switch (p.level) {
                case 0:
                    p.value = std::min(p.value + 0.01f, 1.0f);
                    if (p.value >= 1.0f) p.level = 2;
                    break;
                default:
                    p.value = std::max(p.value - 0.01f, 0.0f);
                    if (p.value <= 0.0f) p.level = 0;
                    break;
            }
            p.stamps[p.level % 3] = now;
        }
        benchmark::DoNotOptimize(plain);
    }
}
BENCHMARK(BM_KnowledgeEntryUpdatePlainSwitch);

}  // namespace

namespace {

// An owner and a subject 20 apart with a wall between them near the subject.
struct WalledPair {
    WalledPair() {
        SpatialScene::Clear();
        SpatialScene::AddBox({-2, 0, 14, 1}, {2, 5, 15, 1}, {nullptr, 0, 1});
        owner.clock = &clock;
        subject.transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
        entry.Initialise(owner.GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject.GetHandle();
        entry.Perception.lastPosition.transform.position = subject.transform.position;
    }
    ~WalledPair() {
        SpatialScene::Clear();
        owner.clock = GetEntityClock();
    }

    EntityClock clock{1, Units(1000), Units(1) / 30};
    Character owner;
    Character subject;
    KnowledgeEntryA entry;
};

void BM_FindVisiblePoint(benchmark::State& state) {
    WalledPair pair;
    Vec4 point;
    for (auto _ : state) benchmark::DoNotOptimize(pair.entry.FindVisiblePoint(&pair.subject, &point));
}
BENCHMARK(BM_FindVisiblePoint);

// The peer: the same clear-line tests one step apart along the straight line, with no path.
void BM_VisiblePointPlainSteps(benchmark::State& state) {
    WalledPair pair;
    const Vec4 aim{0.0f, 1.4f, 0.0f, 1.0f};
    for (auto _ : state) {
        Vec4 found{};
        for (float z = 20.0f; z >= 0.0f; z -= 1.0f) {
            const Vec4 candidate{0.0f, 0.0f, z, 1.0f};
            if (LineTests::ClearLine(aim, candidate, &pair.owner)) {
                found = candidate;
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_VisiblePointPlainSteps);

// A character's knowledge hearing one perceived stimulus: the record kept, the event made and
// queued, and every eighth one the queue taken into the entries about the six subjects.
void BM_HeardEventIntake(benchmark::State& state) {
    KnownWorld world;
    EventPost post;
    world.owner.knowledge = &world.knowledge;
    world.owner.registryEntry = &post;
    PerceivedStimulus heard{};
    heard.kind = 2;
    heard.strength = 1.0f;
    int32_t n = 0;
    for (auto _ : state) {
        heard.source = heard.instigator = world.plainSubjects[n % 6];
        world.knowledge.SubmitRecord(heard);
        if (++n % 8 == 0) world.knowledge.ProcessQueued();
    }
    world.knowledge.ProcessQueued();
    world.owner.knowledge = nullptr;
    world.owner.registryEntry = nullptr;
}
BENCHMARK(BM_HeardEventIntake);

// The peer: the stimulus copied into a plain queue, and every eighth one each queued stimulus
// matched to its subject's stamp by a linear search.
void BM_HeardEventPlainQueue(benchmark::State& state) {
    KnownWorld world;
    std::vector<PerceivedStimulus> queue;
    queue.reserve(8);
    PerceivedStimulus heard{};
    int32_t n = 0;
    for (auto _ : state) {
        heard.source = world.plainSubjects[n % 6];
        queue.push_back(heard);
        if (++n % 8 != 0) continue;
        for (const PerceivedStimulus& q : queue) {
            const auto at = std::find(world.plainSubjects.begin(), world.plainSubjects.end(), q.source);
            world.plainStamps[static_cast<size_t>(at - world.plainSubjects.begin())] += 1;
        }
        queue.clear();
    }
    benchmark::DoNotOptimize(world.plainStamps);
}
BENCHMARK(BM_HeardEventPlainQueue);

// The owner gates of 128 characters' containers, as each tick computes them.
void BM_OwnerGates128(benchmark::State& state) {
    KnownWorld world;
    std::vector<std::unique_ptr<Character>> owners;
    std::vector<std::unique_ptr<CharacterKnowledge>> containers;
    for (int32_t i = 0; i < 128; ++i) {
        owners.push_back(std::make_unique<Character>());
        owners.back()->clock = &world.clock;
        containers.push_back(std::make_unique<CharacterKnowledge>());
        containers.back()->Attach(owners.back()->GetHandle());
    }
    for (auto _ : state) {
        int32_t open = 0;
        for (const auto& k : containers) open += (k->OwnerGateA() ? 1 : 0) + (k->OwnerGateB() ? 1 : 0);
        benchmark::DoNotOptimize(open);
    }
    for (auto& owner : owners) owner->clock = GetEntityClock();
}
BENCHMARK(BM_OwnerGates128);

// The peer: the same two answers from five flags per character in a plain array.
void BM_OwnerGatesPlainFlags128(benchmark::State& state) {
    struct Flags {
        bool outOfAction, held, busy, carried, itemHolds;
    };
    std::vector<Flags> flags(128, Flags{false, false, false, false, false});
    for (auto _ : state) {
        int32_t open = 0;
        for (const Flags& f : flags) {
            const bool b = !f.outOfAction && !f.held;
            open += (b && !f.busy && !f.carried && !f.itemHolds ? 1 : 0) + (b ? 1 : 0);
        }
        benchmark::DoNotOptimize(open);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OwnerGatesPlainFlags128);

}  // namespace

BENCHMARK_MAIN();
