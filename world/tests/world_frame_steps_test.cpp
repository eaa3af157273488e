/*
 * Steps the world entity manager through the parts of a frame and checks which jobs, marks,
 * refreshes and events each part leaves behind. Characters are spawned through the population
 * fixture and promoted by a world update, since the steps work on live records. The clock, the
 * session authority and the engine mode act as shared inputs, and the manager's job counters show
 * what has been started and not yet collected. Because jobs can outlast a test body, the teardown
 * waits for them before the characters go.
 */
#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/query_components.h"
#include "character/variants/character_variant_d.h"
#include "engine/jobs/jobs.h"
#include "engine/motion/moving_objects.h"
#include "engine/platform/session.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "world/tests/population_fixture.h"
#include "world/tracker/character_tracker.h"
#include "world/world_entity_manager.h"

namespace {

// A character whose activity and refreshes the tests set and read.
class StepCharacter : public Character {
public:
    bool IsActive() const override { return active; }
    void Refresh(bool on) override { refreshes.push_back(on); }

    bool active = true;
    std::vector<bool> refreshes;
};

class WorldFrameStepsTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // A nonzero step is a running clock. The time is 4096 shifted left by 32, far above the
        // small stamps the tests give, so those count as old.
        clock_->timeStep = 1;
        clock_->time = 0x100000000000;
    }

    void TearDown() override {
        // The interaction job starts and ends the request batch: its counter is the job's own
        // until the job has ended.
        WaitAndReleaseCounter(&manager_->jobCounters[WorldJob::Interaction]);
        for (int32_t slot = 0; slot < WorldJob::Count; ++slot)
            WaitAndReleaseCounter(&manager_->jobCounters[slot]);
        // Targets are dropped while the characters still exist; the base teardown destroys them.
        for (const auto& character : characters_) Entity::ForgetTargets(character.get());
        ResetWorldQueries();
        PopulationFixture::TearDown();
    }

    // Entered and promoted, as after the world update of the frame it entered in.
    StepCharacter* Live(uint8_t flags = 0x20) {
        StepCharacter* character = Spawn<StepCharacter>();
        character->flags = flags;
        WorldEntityManager::Update(manager_);
        return character;
    }

    // True from the kick until the counter is waited for and released. A job that has finished but
    // was not collected still counts as running.
    bool Running(int32_t slot) const { return manager_->jobCounters[slot] != nullptr; }
};

TEST_F(WorldFrameStepsTest, PendingActionsRunAtPhaseSevenEvenWhenTheirEntitiesLeftBefore) {
    // A full list: every entity destroyed once, a third of them gone before the safe point.
    std::vector<EntityHandle> handles;
    std::vector<Character*> early;
    for (uint32_t i = 0; i < WorldEntityManager::kPendingActionCapacity; ++i) {
        // Not handed to the fixture: the destroy calls and the queued destroy actions of this test
        // end these characters.
        auto* c = new Character;
        c->engineOwned = 1;
        ASSERT_TRUE(WorldEntityManager::EnterEntity(manager_, c));
        handles.push_back(c->GetHandle());
        manager_->pendingActions[manager_->pendingActionCount++] = {c->GetHandle(),
                                                                    PendingEntityAction::kDestroy};
        // Indices 0, 3, 6 and so on are destroyed after the list is complete, so their queued
        // handles are stale when phase 7 reaches them.
        if (i % 3 == 0) early.push_back(c);
    }
    for (Character* c : early) Entity::Destroy(c);

    WorldEntityManager::StepPhase7(manager_);

    for (const EntityHandle& handle : handles) EXPECT_EQ(handle.Resolve(), nullptr);
    EXPECT_EQ(manager_->pendingActionCount, 0);
    for (const PendingEntityAction& pending : manager_->pendingActions) {
        EXPECT_EQ(pending.handle, EntityHandle{});
        EXPECT_EQ(pending.action, PendingEntityAction::kNone);
    }
}

TEST_F(WorldFrameStepsTest, PhaseSevenMarksTheFirstFourOfBankTwoAndRotatesIt) {
    struct Case {
        int32_t entities;
        uint32_t rotationAfter;  // (0 + 4) mod the pool's count, with two unmarked entities
    };
    // The pool holds the entities plus two: one entity gives 4 mod 3 = 1, three give 4 mod 5 = 4
    // and six give 4 mod 8 = 4. In the last case the fifth and sixth stay unmarked because four
    // marks is the limit.
    for (const Case& c : {Case{1, 1}, Case{3, 4}, Case{6, 4}}) {
        SCOPED_TRACE(c.entities);
        std::vector<StepCharacter*> marked;
        for (int32_t i = 0; i < c.entities; ++i) marked.push_back(Live());
        StepCharacter* inactive = Live();
        // This character and the next each fail one condition alone, the activity or the flag, but
        // both still count in the rotation.
        inactive->active = false;
        StepCharacter* unflagged = Live(0);
        // The case before left its offset here, and the walk has to begin at the first record for
        // the marks to fall on indices 0 to 3.
        manager_->rotationOffsets[2] = 0;

        WorldEntityManager::StepPhase7(manager_);

        for (int32_t i = 0; i < c.entities; ++i) EXPECT_EQ(marked[i]->priorityMark, i < 4 ? 1 : 0) << i;
        EXPECT_EQ(inactive->priorityMark, 0);
        EXPECT_EQ(unflagged->priorityMark, 0);
        EXPECT_EQ(manager_->rotationOffsets[2], c.rotationAfter);
        for (StepCharacter* character : marked) WorldEntityManager::RemoveEntity(manager_, character);
        WorldEntityManager::RemoveEntity(manager_, inactive);
        WorldEntityManager::RemoveEntity(manager_, unflagged);
    }
}

TEST_F(WorldFrameStepsTest, PhaseTwoJobsAreWaitedForAndClearedWhereTheFrameExpects) {
    Live();
    WorldEntityManager::KickStateStreamJob(manager_);
    EXPECT_TRUE(Running(WorldJob::StateStream));

    WorldEntityManager::KickPhase2Jobs(manager_);
    EXPECT_FALSE(Running(WorldJob::StateStream));
    EXPECT_TRUE(Running(WorldJob::Interaction));
    EXPECT_TRUE(Running(WorldJob::PointSampler));

    WorldEntityManager::StepPhase2(manager_);
    EXPECT_FALSE(Running(WorldJob::Interaction));
    EXPECT_TRUE(Running(WorldJob::PointSampler));  // runs on until the late pass

    WorldEntityManager::LatePass(manager_);
    EXPECT_FALSE(Running(WorldJob::PointSampler));
}

// The phase-2 step ends with one run of the character tracker, which ranks the follower.
TEST_F(WorldFrameStepsTest, ThePhaseTwoStepRunsTheCharacterTrackerOnce) {
    StepCharacter* target = Live();
    StepCharacter* follower = Live();
    follower->transform.position = {2.0f, 0.0f, 0.0f, 1.0f};
    // Lives in the test body, so the follower's pointer to it is cleared before the teardown sees
    // the characters.
    EventTracker follows;
    follows.tracked = target->GetHandle();
    follower->eventTracker = &follows;
    const uint64_t before = GetCharacterTracker()->updateCount;

    WorldEntityManager::StepPhase2(manager_);
    EXPECT_EQ(GetCharacterTracker()->updateCount, before + 1);
    // Rank 0 is the first place, not an absence of rank; the target follows nobody and so keeps
    // the no-rank value.
    EXPECT_EQ(follower->trackedEntityRank, 0);
    EXPECT_EQ(target->trackedEntityRank, Character::kNoTrackedEntityRank);
    follower->eventTracker = nullptr;
}

TEST_F(WorldFrameStepsTest, PointSamplerStartsOnlyWhileTheClockRunsAndTheWorldIsOurs) {
    struct Case {
        float timeScale;
        uint8_t engineMode;
        bool authority;
        bool sampler;
    };
    // The sampler starts when the time scale is nonzero and either the engine mode is 0 or this
    // session has the authority. Row two fails on the clock despite its authority; row three fails
    // on mode 1 without it, and row four passes in the same mode with it.
    const Case cases[] = {
        {1.0f, 0, false, true},
        {0.0f, 0, true, false},
        {1.0f, 1, false, false},
        {1.0f, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeScale << " " << int{c.engineMode} << " " << c.authority);
        clock_->timeScale = c.timeScale;
        EngineModeFlag = c.engineMode;
        Session::SetAuthority(c.authority);
        WorldEntityManager::KickPhase2Jobs(manager_);
        EXPECT_TRUE(Running(WorldJob::Interaction));
        EXPECT_EQ(Running(WorldJob::PointSampler), c.sampler);
        WaitAndReleaseCounter(&manager_->jobCounters[WorldJob::Interaction]);
        WaitAndReleaseCounter(&manager_->jobCounters[WorldJob::PointSampler]);
    }
}

TEST_F(WorldFrameStepsTest, PlayerTagFlagFollowsThePlayersTag) {
    StepCharacter* player = Live();
    SetPlayerCharacter(player);
    WorldEntityManager::KickInteractionJob(manager_);
    EXPECT_EQ(PlayerTagFlag, 0);
    Entity::AddTag(player, kPlayerTagEntry);
    // The flag is worked out again at each kick and read without waiting for the job, so a tag
    // added between two kicks shows after the second.
    WorldEntityManager::KickInteractionJob(manager_);
    EXPECT_EQ(PlayerTagFlag, 1);
}

TEST_F(WorldFrameStepsTest, StalestRefreshTakesTheTwoOldestOfEachViewPass) {
    struct Entry {
        int64_t stamp;
        bool inView;
        bool refreshed;
    };
    // In view the stamps are met as 5, 3, 9: 3 and 5 are refreshed; out of view only one takes part.
    const Entry entries[] = {{5, true, true}, {3, true, true}, {9, true, false}, {7, false, true}};
    std::vector<StepCharacter*> characters;
    for (const Entry& e : entries) {
        StepCharacter* c = Live();
        c->refreshStamp = e.stamp;
        Entity::SetInView(c, e.inView);
        characters.push_back(c);
    }
    struct OutOfAction : StepCharacter {
        bool IsOutOfAction() const override { return true; }
    };
    OutOfAction* out = Spawn<OutOfAction>();
    out->refreshStamp = 0;
    Entity::SetInView(out, true);
    WorldEntityManager::Update(manager_);

    WorldEntityManager::RefreshStalestCharacters(manager_);

    for (size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(i);
        // Each view pass has two places of its own, so stamp 7 gets one out of view although 3 and
        // 5 are older.
        if (entries[i].refreshed) {
            // A refresh is an off call followed by an on call, and the stamp moves to the present,
            // which sends the character to the back of the queue.
            EXPECT_EQ(characters[i]->refreshes, (std::vector<bool>{false, true}));
            EXPECT_EQ(characters[i]->refreshStamp, clock_->time);
        } else {
            EXPECT_TRUE(characters[i]->refreshes.empty());
            EXPECT_EQ(characters[i]->refreshStamp, entries[i].stamp);
        }
    }
    EXPECT_TRUE(out->refreshes.empty());

    clock_->timeStep = 0;  // paused: nothing is refreshed
    // Stamp 9 is now the oldest in view, as the others there were stamped with the current time,
    // so a running clock would have picked it.
    characters[2]->refreshes.clear();
    WorldEntityManager::RefreshStalestCharacters(manager_);
    EXPECT_TRUE(characters[2]->refreshes.empty());
}

TEST_F(WorldFrameStepsTest, TargetedObjectsAreCollectedByKindAndTestedByDistance) {
    StepCharacter* a = Live();
    StepCharacter* b = Live();
    Live();  // targets nothing
    // This object is of the collected kind and 10 units from the origin. The other one sits at the
    // origin itself, so a missing kind test would show in the lane count.
    EngineObject near{EngineObject::kWorldKind, 0, {10, 0, 0, 1}, 0, nullptr, Vec4{}};
    EngineObject other{2, 0, {0, 0, 0, 1}, 0, nullptr, Vec4{}};
    Entity::SetTargetObject(a, &near);
    Entity::SetTargetObject(b, &other);

    WorldEntityManager::CollectTargetedObjects(manager_);

    ASSERT_EQ(manager_->laneCount, 1u);
    // The lane holds object ids rather than pointers, so a forgotten object stops resolving and
    // the last check finds nothing even at its exact position.
    EXPECT_EQ(ObjectId::Resolve(manager_->laneTable[0]), &near);
    EXPECT_TRUE(WorldEntityManager::AnyTargetedObjectWithin(manager_, {0, 0, 0, 1}));
    EXPECT_FALSE(WorldEntityManager::AnyTargetedObjectWithin(manager_, {500, 0, 0, 1}));
    ObjectId::Forget(&near);
    ObjectId::Forget(&other);
    EXPECT_FALSE(WorldEntityManager::AnyTargetedObjectWithin(manager_, {10, 0, 0, 1}));
}

// Knows one entity as its primary record.
class KnowsOne : public ActorKnowledge {
public:
    class Entry : public KnowledgeEntryBase {
    public:
        EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
            *out = subject;
            return out;
        }
        EntityHandle subject;
    };

    explicit KnowsOne(const WorldEntity* subject) : ActorKnowledge(0) {
        entry.subject = subject->GetHandle();
    }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return &entry; }

    mutable Entry entry;
};

TEST_F(WorldFrameStepsTest, AmbientEventGoesToTheNearestQualifierAndKeepsItsSpacing) {
    constexpr int64_t kUnit = int64_t{1} << 32;
    TeamRelations::Reset(TeamRelations::GetTable());
    TeamRelations::SetHostile(TeamRelations::GetTable(), 5, 6, true);
    EventService::ResetForTests();
    ResetDeferredQueueStoreForTests();
    EventService::SetUp();
    StepCharacter* known = Live();
    known->team = 6;
    known->transform.position = {0, 0, 0, 1};
    // Script ids come from the distance, so x = 20 gives 0x5014 and the three differ. The
    // knowledge is allocated here and freed at the end of the test.
    auto watcher = [&](float x) {
        StepCharacter* c = Live();
        c->team = 5;
        c->scriptId = 0x5000 + static_cast<uint64_t>(x);
        c->transform.position = {x, 0, 0, 1};
        c->knowledge = new KnowsOne(known);
        return c;
    };
    StepCharacter* tooFar = watcher(90);
    StepCharacter* farther = watcher(20);
    StepCharacter* nearer = watcher(5);
    // Late enough that an event stamp of 0 lies more than 18000 units back, so nobody starts out
    // blocked.
    clock_->time = 100000 * kUnit;

    struct Step {
        int64_t advance;
        StepCharacter* raisedFor;
    };
    // Counted from the start, the calls fall at 0, 1000, 1600, 3200 and 19200 units. At 3200 the
    // world spacing of 1500 is met, with 1600 passed, but the two had theirs 3200 and 1600 units
    // ago. At 19200 the nearer one is free again, while the farther one is at 17600 and still
    // blocked.
    const Step steps[] = {
        {0, nearer},     {1000, nullptr},  // under 1500 units since the last event in the world
        {600, farther},                    // the nearer one had its event under 18000 units ago
        {1600, nullptr},                   // both had theirs too recently
        {16000, nearer},
    };
    size_t raised = 0;
    for (const Step& step : steps) {
        clock_->time += step.advance * kUnit;
        AdvanceDeferredQueueRound();  // a frame's flush between the steps
        SCOPED_TRACE(clock_->time / kUnit);
        WorldEntityManager::RaiseAmbientEvent(manager_);
        if (step.raisedFor != nullptr) {
            ++raised;
            EXPECT_EQ(step.raisedFor->eventStamp, clock_->time);
            EXPECT_EQ(manager_->frameStepTime, clock_->time);
            // The raise waits in the deferred queue with the character as its only role.
            const DeferredQueueStore* store = GetDeferredQueueStore();
            ASSERT_EQ(static_cast<size_t>(store->count), raised);
            auto* event = static_cast<PendingRaise*>(store->items[store->count - 1]);
            EXPECT_EQ(event->eventKey, 0x4697761c6a8aaf42u);
            ASSERT_NE(event->values, nullptr);
            EXPECT_EQ(LockedKeyVector::GetRoleEntity(0, event->values), step.raisedFor);
            EXPECT_EQ(LockedKeyVector::GetRoleEntity(1, event->values), nullptr);
        }
        EXPECT_EQ(static_cast<size_t>(GetDeferredQueueStore()->count), raised);
    }
    EXPECT_EQ(tooFar->eventStamp, 0);
    ResetDeferredQueueStoreForTests();
    EventService::ResetForTests();
    TeamRelations::Reset(TeamRelations::GetTable());
    // Freed by the test that allocated it, and nulled so that the character's later destruction
    // does not meet a stale pointer.
    for (StepCharacter* c : {tooFar, farther, nearer}) {
        delete c->knowledge;
        c->knowledge = nullptr;
    }
}

}  // namespace

namespace {

class ActiveThrower : public CharacterVariantD {
public:
    bool IsActive() const override { return true; }
};

// Only a thrower that watches for incoming objects (bit 5 of auxFlags) while its actions are
// blocked looks at what flies at it.
TEST_F(WorldFrameStepsTest, ThrowersScanIncomingObjectsOnlyWhileWatchingAndBlocked) {
    struct Case {
        bool watching;
        bool blocked;
    };
    const Case cases[] = {{true, true}, {true, false}, {false, true}};
    ActionBlocker blocker;
    std::vector<Character> objects(3);
    std::vector<ActiveThrower*> throwers;
    MovingObjects::Clear();
    for (size_t i = 0; i < 3; ++i) {
        // Set 100 units apart so that a thrower has just its own object near. Each object starts
        // at z = 4 and moves at -10 along z.
        const float x = 100.0f * static_cast<float>(i);
        ActiveThrower* d = Spawn<ActiveThrower>(x);
        d->flags |= Character::kFrameActiveFlag;
        if (cases[i].watching) d->auxFlags |= CharacterVariantD::kScansIncomingFlag;
        if (cases[i].blocked) d->SetActionBlocker(&blocker);
        MovingObjects::Set(objects[i].GetHandle(), Vec4{x, 2.5f, 4, 1}, Vec4{0, 0, -10, 0}, 0);
        throwers.push_back(d);
    }
    WorldEntityManager::Update(manager_);  // entered and promoted into the pool
    WorldEntityManager::ScanThrowers(manager_);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool scans = cases[i].watching && cases[i].blocked;
        EXPECT_EQ(throwers[i]->targetRequest.entity.Resolve(), scans ? &objects[i] : nullptr);
        // The blocker is a local, so the throwers let go of it before it disappears.
        throwers[i]->SetActionBlocker(nullptr);
    }
    MovingObjects::Clear();
}

}  // namespace
