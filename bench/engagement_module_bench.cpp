// Module 30's keep-running test for 128 variant-A characters of one coordinator (eligibility,
// the item check, the proximity cue, the pose scalar over a three-point path and the
// timed-status arm) beside a plain pass computing the same pose-scalar step for 128 values.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module30.h"
#include "bench/bench_knowledge.h"
#include "bench/bench_world.h"
#include "character/class/pose_values.h"
#include "character/variants/character_variants.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_path.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/events/event_post.h"
#include "navigation/timed_status.h"

namespace {

constexpr int32_t kCharacters = 128;

// Gives the velocity query a plain stored value, so a fixture can set a character's speed by
// writing one field.
class Mover : public CharacterVariantA {
public:
    Vec4* GetVelocity(Vec4* out) const override { return &(*out = velocity); }
    Vec4 velocity{0.0f, 0.0f, 1.0f, 0.0f};
};

// Holds everything the 128 modules read. The characters share one clock, coordinator, knowledge
// object, entry and path, and each has its own timed status and velocity. The characters keep raw
// pointers into this struct, so it must stay at one address while they live.
struct EngagementWorld {
    EngagementWorld() {
        SetFrameDeltaTime(1.0f / 30.0f);
        // The points lie one unit apart on the z axis, at z = 0, 1 and 2.
        for (uint32_t i = 0; i < 3; ++i) path.points[i] = Vec4{0.0f, 0.0f, static_cast<float>(i), 1.0f};
        path.count = 3;
        // The index returned here is what each character stores to name its coordinator, so the
        // coordinator is registered before the loop.
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
        knowledge.primary = &target;
        for (int32_t i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<Mover>());
            Mover* c = characters.back().get();
            c->clock = &clock;
            c->knowledge = &knowledge;
            c->registryEntry = &entry;
            c->coordinatorIndex = index;
            c->timedStatus = &statuses[static_cast<size_t>(i)];
            c->navAgent.index = i;
            c->navAgent.path = &path;
            // Speeds run from 0.5 for the first character to 0.5 + 1.27 = 1.77 for the last; the
            // plain pass uses the same formula.
            c->velocity.z = 0.5f + 0.01f * static_cast<float>(i);
            MemberSet::Add(&coordinator.members, c->GetHandle());
            WorldEntityManager::EnterEntity(world.manager(), c);
            Entity::CreateAnimationComponent(c);
            SetEntityPoseScalar(c, 1.0f);
            // Modules are held as raw pointers that this struct owns and deletes in its
            // destructor. One is pushed per character, so index i pairs a module with its
            // character.
            modules.push_back(static_cast<BehaviourModule30*>(BuildBehaviourModule(30)));
            BehaviourModule::Init(modules.back(), c, 30);
        }
        WorldEntityManager::Update(world.manager());
    }
    ~EngagementWorld() {
        // Modules go first, while the characters they were initialised with still exist.
        for (BehaviourModule30* module : modules) delete module;
        for (const auto& c : characters) {
            // Both pointers lead to members of this struct, which the character does not own, so
            // they are detached before it is removed and destroyed.
            c->knowledge = nullptr;
            c->timedStatus = nullptr;
            c->navAgent.index = NavAgentRecord::kUnbound;
            Entity::ForgetState(c.get());
            WorldEntityManager::RemoveEntity(world.manager(), c.get());
        }
        // The registry was given the address of a coordinator that dies with this struct, so it is
        // emptied here.
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }

    BenchWorld world;
    EntityClock clock{0, GameTime{5000} << 32, 0};
    ActorCoordinator coordinator;
    BenchPrimaryKnowledge knowledge;
    BenchPlacedEntry target{Vec4{0.0f, 0.0f, 40.0f, 1.0f}};
    EventPost entry{};
    NavPath path;
    // A fixed array keeps the address of each status constant, as the characters point into it.
    TimedStatus statuses[kCharacters] = {};
    std::vector<std::unique_ptr<Mover>> characters;
    std::vector<BehaviourModule30*> modules;
};

void BM_Module30KeepRunning128(benchmark::State& state) {
    EngagementWorld world;
    for (auto _ : state) {
        int32_t running = 0;
        for (size_t i = 0; i < world.modules.size(); ++i)
            running += world.modules[i]->Update(world.characters[i].get()) ? 1 : 0;
        benchmark::DoNotOptimize(running);
    }
}
BENCHMARK(BM_Module30KeepRunning128);

// The peer: the same pose-scalar step for 128 plain speed and scalar pairs.
void BM_PlainPoseStep128(benchmark::State& state) {
    std::vector<float> speeds(kCharacters);
    std::vector<float> scalars(kCharacters, 1.0f);
    for (int32_t i = 0; i < kCharacters; ++i)
        speeds[static_cast<size_t>(i)] = 0.5f + 0.01f * static_cast<float>(i);
    // The largest change of a scalar in one step, for the same 1/30 second frame the fixture sets.
    const float rate = BehaviourModule30::kScalarRate / 30.0f;
    for (auto _ : state) {
        for (size_t i = 0; i < speeds.size(); ++i) {
            const float s = scalars[i];
            // The test on s avoids a division by zero. In the first round s is 1, so r equals the
            // speed, 0.5 for the first value.
            const float r = s > 0.0f ? speeds[i] / s : 0.0f;
            // As t is at least r, the quotient t / r below is 1 or more whenever r is positive.
            const float t = std::max(r, BehaviourModule30::kTurnSpeed);
            const float goal = r > 0.0f ? std::min(BehaviourModule30::kScalarCap,
                                                   std::max(t / r, BehaviourModule30::kScalarFloor))
                                        : BehaviourModule30::kScalarFloor;
            // The new scalar is kept for the next round, so it moves toward its goal by at most
            // rate per round, and later rounds work on values that earlier ones have shifted.
            scalars[i] = s + std::clamp(goal - s, -rate, rate);
        }
        benchmark::DoNotOptimize(scalars.data());
    }
}
BENCHMARK(BM_PlainPoseStep128);

}  // namespace

BENCHMARK_MAIN();
