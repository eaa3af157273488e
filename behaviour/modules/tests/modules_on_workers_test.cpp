// Module updates of different characters run at once on two workers while the main thread
// changes what their locks guard: the search's pair groups (the group registry's lock) and the
// engaging characters' coordinators. Built with ThreadSanitizer, a race or a lock left held
// fails the run.

#include <gtest/gtest.h>

#include <atomic>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module38.h"
#include "behaviour/modules/behaviour_module57.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "engine/data/named_ref.h"
#include "engine/jobs/jobs.h"
#include "engine/tasks/task_controller_base.h"
#include "gameplay/trails/owner_table.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/task_controller.h"
#include "world/tests/population_fixture.h"

namespace {

// Both engagers refer to this one name, so they share a single definition.
constexpr uint64_t kDefinitionName = 0x5ca7000000005738;
constexpr GameTime kNow = GameTime{20000} << 32;
// Even on purpose of the join and leave loop: 400 rounds make 200 joins and 200 removals, ending
// on a removal.
constexpr int32_t kRounds = 400;

// The entry is borrowed; here it is the record in the same Worker, so both live equally long.
class Knowing : public ActorKnowledge {
public:
    Knowing() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Visible : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return true; }
    bool StateTestC() const override { return true; }
};

// One character's module and what it needs of its own.
struct Worker {
    Character* character = nullptr;
    BehaviourModule* module = nullptr;
    TimedStatus status;
    Knowing knowledge;
    Visible record;
    ActorCoordinator coordinator;
    // Atomic because a worker thread adds to it and the main thread reads it.
    std::atomic<int32_t> updates{0};
};

// The job's entry point, with the address of a Worker passed as an integer. Each Worker goes to
// one job only, so two threads never update the same module. The answers of CanActivate and Update
// are ignored: what counts is that each round takes and gives back its locks.
void RunRounds(uint64_t argument) {
    auto* worker = reinterpret_cast<Worker*>(argument);
    for (int32_t round = 0; round < kRounds; ++round) {
        uint64_t value = 0;
        worker->module->CanActivate(worker->character, &value);
        worker->module->Update(worker->character);
        // Relaxed order is enough, as the total is read only after the job counter has been waited
        // for.
        worker->updates.fetch_add(1, std::memory_order_relaxed);
    }
}

class ModulesOnWorkersTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        OwnerTable::ResetAll(GetOwnerTable());
        CharacterGroupRegistry::Init(GetCharacterGroupRegistry());
        NameRegistry::Register(kDefinitionName, &definition_);
        definition_.alwaysEngage = 1;
        // Any job system already running is stopped first, so that the start record decides the
        // worker count: four jobs then share exactly two workers.
        JobSystem::Stop();
        JobSystemStartRecord record = {};
        record.workerCount = 2;
        ASSERT_EQ(JobSystem::StartWith(record), 2);
    }
    void TearDown() override {
        // The workers stop before anything is taken apart, so no job can still be using a module
        // or a character.
        JobSystem::Stop();
        for (Worker& w : workers_) {
            // A Worker that was never built has no module and nothing to undo.
            if (w.module == nullptr) continue;
            StateRunner::Destroy(&w.module->runner);
            delete w.module;
            TaskControllerBase::Clear(w.character->taskController);
            // The status and the knowledge are members of the Worker, not the character's
            // property, so they are detached before the base fixture tears the characters down.
            w.character->timedStatus = nullptr;
            w.character->knowledge = nullptr;
            NamedRef::InitEmpty(&w.character->taskController->definitionRef);
        }
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        NameRegistry::Unregister(kDefinitionName);
        OwnerTable::ResetAll(GetOwnerTable());
        PopulationFixture::TearDown();
    }
    // A searcher with an active status, and an engager in a coordinator of its own.
    void Build(Worker* w, int32_t slot, float x) {
        w->character = Spawn(x);
        w->character->clock = &clock_;
        // The sum of slot and x keeps the ids apart: 57 + 0, 57 + 5, 38 + 10 and 38 + 15 give 57,
        // 62, 48 and 53 on top of 0x570. An engager at 19 would clash with the searcher at 0.
        w->character->scriptId = 0x570 + static_cast<uint64_t>(slot) + static_cast<uint64_t>(x);
        if (slot == 57) {
            TimedStatus::Init(&w->status);
            w->status.linked = w->character->GetHandle();
            // Stamped 10 whole units before the clock's time, with an end time too far off to be
            // reached during the rounds.
            w->status.current.stamp = kNow - (GameTime{10} << 32);
            w->status.endTime = kFarFuture;
            w->character->timedStatus = &w->status;
        } else {
            w->character->knowledge = &w->knowledge;
            w->knowledge.primary = &w->record;
            w->character->navigationLocation = LocationRef::At(w->character->transform.position);
            NamedRef::Init(&w->character->taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
            w->character->coordinatorIndex =
                CoordinatorRegistry::Add(GetCoordinatorRegistry(), &w->coordinator);
            MemberSet::Add(&w->coordinator.members, w->character->GetHandle());
        }
        // Building, initialising, activating and syncing all happen on the main thread before any
        // job is kicked, so the workers start from a module whose first state is settled.
        w->module = BuildBehaviourModule(slot);
        ASSERT_NE(w->module, nullptr);
        BehaviourModule::Init(w->module, w->character, slot);
        w->module->Activate(w->character, 0, 0);
        StateRunner::Sync(&w->module->runner);
    }

    // One clock for all four characters; nothing in the test advances it.
    EntityClock clock_{0, kNow, 0};
    CharacterDefinition definition_{};
    Worker workers_[4];
};

TEST_F(ModulesOnWorkersTest, SearchAndEngageUpdatesRunBesideGroupAndKeyChanges) {
    Build(&workers_[0], 57, 0.0f);
    Build(&workers_[1], 57, 5.0f);
    Build(&workers_[2], 38, 10.0f);
    Build(&workers_[3], 38, 15.0f);

    JobDescriptor jobs[4] = {};
    for (int32_t i = 0; i < 4; ++i)
        PrepareJob(&jobs[i], &RunRounds, reinterpret_cast<uint64_t>(&workers_[i]));
    JobCounter* done = nullptr;
    // The jobs use workers_ and the counter from here on, so the test must not return before the
    // wait below.
    KickJob(jobs, 4, &done, 0, 0);
    // Meanwhile the first searcher joins and leaves a pair group led by another.
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    for (int32_t round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            // This join expects its caller to hold the registry's lock, so it is taken around the
            // call; the removal is called without it. Even rounds join and odd rounds leave, which
            // keeps changing the group while the searchers update.
            registry->lock.LockExclusive();
            CharacterGroupRegistry::JoinGroupLocked(registry, workers_[0].character, 0x99,
                                                    CharacterGroup::kPairKind, 1, 0);
            registry->lock.UnlockExclusive();
        } else {
            CharacterGroupRegistry::RemoveCharacterFromKind(registry, workers_[0].character,
                                                            CharacterGroup::kPairKind);
        }
    }
    WaitAndReleaseCounter(&done);

    // The jobs are finished by now, so each count is final and must be exactly 400.
    for (const Worker& w : workers_) EXPECT_EQ(w.updates.load(), kRounds);
    // Every shared hold the updates took came back: the lock is free to take exclusively.
    registry->lock.LockExclusive();
    EXPECT_TRUE(registry->lock.IsHeldExclusiveByThisThread());
    registry->lock.UnlockExclusive();
}

}  // namespace
