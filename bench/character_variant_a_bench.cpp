#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/per_character.h"
#include "character/variants/character_variants.h"
#include "engine/spatial/box_query.h"
#include "engine/spatial/point_query_service.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_state_object.h"
#include "engine/world/world.h"
#include "navigation/timed_status.h"

namespace {

// 128 characters of one class on one clock, each with a cue player as the spawn makes it and a
// timed status, so the variant's update takes its cue, countdown and group paths.
template <typename T>
struct Crowd {
    static constexpr int32_t kCount = 128;

    Crowd() {
        clock.now = GameTime{1000} << 32;
        clock.elapsed = GameTime{1} << 27;
        for (int32_t i = 0; i < kCount; ++i) {
            auto c = std::make_unique<T>();
            c->clock = &clock;
            c->flags |= Character::kFrameActiveFlag;
            c->transform.position = {static_cast<float>(i % 64), 0.0f, static_cast<float>(i / 64), 1.0f};
            characters.push_back(std::move(c));
        }
    }
    ~Crowd() {
        PointQueryService::Reset();
        BoxQueryService::Reset();
    }

    EntityClock clock{};
    std::vector<std::unique_ptr<T>> characters;
    std::vector<CuePlayer> players = std::vector<CuePlayer>(kCount);
    std::vector<TimedStatus> statuses = std::vector<TimedStatus>(kCount);
};

// The variant's update, through the most derived override as the entity tick reaches it.
void BM_VariantAUpdate(benchmark::State& state) {
    Crowd<CharacterVariantA> crowd;
    for (size_t i = 0; i < crowd.characters.size(); ++i) {
        CharacterVariantA* c = crowd.characters[i].get();
        CuePlayer::Init(&crowd.players[i], c, 0, nullptr);
        TimedStatus::Init(&crowd.statuses[i]);
        c->cuePlayer = &crowd.players[i];
        c->timedStatus = &crowd.statuses[i];
        c->animCountdown = 1.0e6f;
    }
    for (auto _ : state) {
        PointQueryService::Deliver();
        for (auto& c : crowd.characters) c->Update();
    }
    for (auto& c : crowd.characters) {
        c->cuePlayer = nullptr;
        c->timedStatus = nullptr;
    }
    ReportPerCharacter(state, Crowd<CharacterVariantA>::kCount);
}
BENCHMARK(BM_VariantAUpdate);

// The peer: the character update the variant's wraps, on as many plain characters.
void BM_CharacterUpdateBeneath(benchmark::State& state) {
    Crowd<Character> crowd;
    for (auto _ : state) {
        PointQueryService::Deliver();
        for (auto& c : crowd.characters) c->Update();
    }
    ReportPerCharacter(state, Crowd<Character>::kCount);
}
BENCHMARK(BM_CharacterUpdateBeneath);

// The engine's calls after each frame update: both state-record queries of every character,
// answered by one delivery, then the presence, controller, state and readiness answers.
void BM_VariantAEngineCalls(benchmark::State& state) {
    Crowd<CharacterVariantA> crowd;
    SpawnResult result;
    for (auto& c : crowd.characters) c->AcquirePresenceRecord(&result);
    Character::StateHash hash;
    for (auto _ : state) {
        for (auto& c : crowd.characters) c->RunStateRecordQueries(0, 0, 0);
        BoxQueryService::Deliver();
        for (auto& c : crowd.characters) {
            c->UpdatePresenceRecord();
            c->CheckControllerRecord();
            c->SelectStateHash(&hash, 0);
            benchmark::DoNotOptimize(c->CheckReadiness());
        }
    }
    ReportPerCharacter(state, Crowd<CharacterVariantA>::kCount);
}
BENCHMARK(BM_VariantAEngineCalls);

// The peer of the delivery: the same two boxes a character answered by walking every entity of
// the world for each box.
void BM_StateQueriesByFullWalk(benchmark::State& state) {
    Crowd<CharacterVariantA> crowd;
    struct Walk {
        Vec4 low, high;
        int32_t found;
    };
    for (auto _ : state) {
        for (auto& c : crowd.characters) {
            for (int32_t box = 0; box < 2; ++box) {
                const Vec4& p = c->transform.position;
                Walk walk{{p.x - 0.5f, p.y - 0.5f, p.z - 0.5f, 0.0f},
                          {p.x + 1.5f, p.y + 1.5f, p.z + 1.5f, 0.0f},
                          0};
                ForEachEntity(
                    [](WorldEntity* entity, void* context) {
                        auto* w = static_cast<Walk*>(context);
                        const Vec4& q = entity->transform.position;
                        w->found += q.x >= w->low.x && q.x <= w->high.x && q.y >= w->low.y &&
                                    q.y <= w->high.y && q.z >= w->low.z && q.z <= w->high.z;
                        return true;
                    },
                    &walk);
                benchmark::DoNotOptimize(walk.found);
            }
        }
    }
    ReportPerCharacter(state, Crowd<CharacterVariantA>::kCount);
}
BENCHMARK(BM_StateQueriesByFullWalk);

// The owned objects' frame step the engine runs beside the update (the cue player's step, then
// the character's own), and the fact refresh that follows it.
void BM_VariantAOwnedObjects(benchmark::State& state) {
    Crowd<CharacterVariantA> crowd;
    for (size_t i = 0; i < crowd.characters.size(); ++i) {
        CharacterVariantA* c = crowd.characters[i].get();
        CuePlayer::Init(&crowd.players[i], c, 0, nullptr);
        TimedStatus::Init(&crowd.statuses[i]);
        c->cuePlayer = &crowd.players[i];
        c->timedStatus = &crowd.statuses[i];
    }
    for (auto _ : state) {
        for (auto& c : crowd.characters) {
            c->UpdateOwnedObjects(0, 0, 0);
            benchmark::DoNotOptimize(c->RefreshKeyedValues(0, nullptr, nullptr));
        }
    }
    for (auto& c : crowd.characters) {
        c->cuePlayer = nullptr;
        c->timedStatus = nullptr;
    }
    ReportPerCharacter(state, Crowd<CharacterVariantA>::kCount);
}
BENCHMARK(BM_VariantAOwnedObjects);

// The peer: the same step of plain characters, which have no cue player.
void BM_CharacterOwnedObjects(benchmark::State& state) {
    Crowd<Character> crowd;
    for (auto _ : state) {
        for (auto& c : crowd.characters) {
            c->UpdateOwnedObjects(0, 0, 0);
            benchmark::DoNotOptimize(c->RefreshKeyedValues(0, nullptr, nullptr));
        }
    }
    ReportPerCharacter(state, Crowd<Character>::kCount);
}
BENCHMARK(BM_CharacterOwnedObjects);

// The engine's frame step of each character's state object: a variant-A holder steps the
// character it holds (its stay in the state, and the presence stamp past the threshold).
template <typename T>
void StepStateObjects(benchmark::State& state) {
    Crowd<T> crowd;
    SpawnResult result;
    for (auto& c : crowd.characters) {
        Entity::CreateEngineStateRecord(c.get());
        c->AcquirePresenceRecord(&result);
        Entity::SetStateHandlers(c.get(), c->GetStateHandlers());
        c->stateEnteredAt = 0;  // long in its state: every step stamps
    }
    for (auto _ : state) {
        for (auto& c : crowd.characters) Entity::StepStateObject(c.get(), 0, 0, 0);
    }
    ReportPerCharacter(state, Crowd<T>::kCount);
}

void BM_VariantAStateObjectStep(benchmark::State& state) {
    StepStateObjects<CharacterVariantA>(state);
}
BENCHMARK(BM_VariantAStateObjectStep);

// The peer: plain characters, whose holder steps no character.
void BM_CharacterStateObjectStep(benchmark::State& state) {
    StepStateObjects<Character>(state);
}
BENCHMARK(BM_CharacterStateObjectStep);

}  // namespace

BENCHMARK_MAIN();
