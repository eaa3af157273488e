/*
 * Checks how the world manager hands actions, messages and handle changes to the characters in its
 * pool. Characters that log what they receive are entered into the pool, a request is filed, the
 * matching dispatch runs, and the log is compared with the expected tags and order. Several
 * characters remove others from inside their own action, which shows whether a dispatch holds
 * locks or stale pointers. A second fixture queues destroy and replace actions on characters that
 * the engine frees. Global tables touched on the way are put back in the teardowns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "character/class/tests/spawn_fixture.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/platform/session.h"
#include "engine/world/population.h"
#include "engine/world/world_queries.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/nav_reference_record.h"
#include "options/local_player_team.h"
#include "options/spawn_and_track.h"
#include "world/action_dispatch.h"
#include "world/tests/population_fixture.h"

namespace {

// A plain character the engine's spawn makes by its type: a variant's spawn adds set-up of its
// own that the replacement is not about.
class ReplaceableCharacter : public Character {
public:
    static constexpr uint64_t kTypeHash = 0x5e17ed0000000002;
    static ClassDescriptor* Descriptor() {
        static ClassDescriptor descriptor{};
        // Both statics are set up on the first call, so the type is registered once however often
        // the constructor asks for the descriptor.
        static const bool registered = [] {
            TypeRegistry::Register(
                &descriptor, nullptr, kTypeHash,
                [](void*, void* place) { return FactoryCreate<ReplaceableCharacter>(place); }, 0,
                Character::kTypeHash);
            return true;
        }();
        (void)registered;
        return &descriptor;
    }
    // Asking through Descriptor makes sure the type is registered before its record is read.
    ReplaceableCharacter() { typeRecord = TypeRegistry::RecordOf(Descriptor()); }
};
// Forces the registration during static initialisation. The spawn test names this type only by
// hash, and no object of it exists yet to trigger the registration.
[[maybe_unused]] ClassDescriptor* const kReplaceableRegistered = ReplaceableCharacter::Descriptor();

struct ActionLog {
    std::vector<std::pair<int32_t, int32_t>> calls;  // (character tag, action)
};

// A character that logs the world actions and messages it receives; it may remove another
// entity from the world from inside its action, as a real action may.
class ActingCharacter : public Character {
public:
    void OnWorldAction(int32_t action) override {
        // Logged before the callback, so the entry stands whatever the callback removes. log must
        // be set before any action arrives; Actor does that.
        log->calls.push_back({tag, action});
        if (removeOnAction != nullptr) removeOnAction(this);
    }
    void HandleMessage(NamedMessage* message) override {
        if (message->id == kWorldResetMessage) ++resetMessages;
    }
    void ResetStateObject() override {
        // Counted apart from the log, so the test of the reset path reads stateResets and
        // resetMessages instead of Tags.
        ++stateResets;
        if (removeOnAction != nullptr) removeOnAction(this);
    }
    void RunEngineStep() override {
        // Action -1 marks an engine step, which has no action number of its own.
        log->calls.push_back({tag, -1});
        if (removeOnAction != nullptr) removeOnAction(this);
    }

    ActionLog* log = nullptr;
    int32_t tag = 0;
    int32_t resetMessages = 0;
    int32_t stateResets = 0;
    // Empty by default, and tested before each call, since calling an empty std::function throws.
    std::function<void(ActingCharacter*)> removeOnAction;
};

class ActionDispatchTest : public WorldFixture {
protected:
    // The relations, queries, registries and player team are shared by the whole test program, so
    // what one test sets would leak into the next. The weight registry entry must go in any case:
    // it was given the address of a member of this fixture.
    void TearDown() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        ResetWorldQueries();
        NameRegistry::Unregister(kWeightTableRegistryKey);
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
        SetLocalPlayerTeam(0);
        WorldFixture::TearDown();
    }

    ActingCharacter* Actor(int32_t tag, float x, bool eligible = true) {
        auto* c = EnterAt<ActingCharacter>(x);
        c->log = &log_;
        c->tag = tag;
        // The script id is what the weight tables list: tag 1 becomes 0x101, tag 2 becomes 0x102.
        c->scriptId = 0x100 + tag;
        // Without this bit the character is no candidate for random actions, but broadcasts still
        // reach it.
        if (eligible) c->optionByte |= Character::kRandomActionCandidate;
        return c;
    }

    // Removes the entity as entering and removal do: its record under the exclusive world
    // lock, then the entity itself.
    void RemoveFromWorld(WorldEntity* entity) {
        {
            // The inner scope ends the exclusive lock before the character is freed, so its
            // destructor runs outside the lock. The calling thread must not hold the world lock in
            // any form here, or it would wait on itself.
            ScopedExclusiveLock hold(&manager_->worldLock);
            EntityPoolRecord* record = WorldEntityManager::FindRecordOfHandle(manager_, entity->GetHandle());
            if (record != nullptr) SlotPool::Free(&manager_->entityPool, record);
        }
        auto it = std::find_if(characters_.begin(), characters_.end(),
                               [&](const auto& owned) { return owned.get() == entity; });
        // Erasing the owner frees the entity, so the caller's pointer is dead afterwards. An
        // entity this fixture does not own loses just its pool record.
        if (it != characters_.end()) characters_.erase(it);
    }

    std::vector<int32_t> Tags() const {
        std::vector<int32_t> tags;
        for (const auto& call : log_.calls) tags.push_back(call.first);
        return tags;
    }

    // Files `table` as the one weight table, under the manager's table key.
    void FileWeightTable(const WeightTable* table) {
        // Keys and tables are parallel arrays of length one. The table is held by pointer, so it
        // must live until the last dispatch that reads it.
        weightKeys_[0] = manager_->weightTableRef;
        weightTables_[0] = table;
        weightRegistry_ = {1, weightKeys_, weightTables_};
        NameRegistry::Register(kWeightTableRegistryKey, &weightRegistry_);
    }

    // Requests and dispatches action 5 with the generator seeded by `seed`; gives the first
    // draw that seed makes, the one the dispatch picks its character by.
    float DispatchSeeded(uint64_t seed) {
        // Seeding twice rewinds the generator: the first draw is taken here to be returned, and
        // the dispatch then draws the same number again. This works only while the dispatch picks
        // with the first number it draws.
        SeedRandom(seed);
        const float r = RandomFloat01();
        SeedRandom(seed);
        log_.calls.clear();
        WorldEntityManager::RequestRandomAction(manager_, 5);
        WorldEntityManager::DispatchRandomActions(manager_);
        return r;
    }

    ActionLog log_;
    uint64_t weightKeys_[1] = {};
    const WeightTable* weightTables_[1] = {};
    WeightTableRegistry weightRegistry_{};
};

// Requests 0 and 1 end in a single call with action 1. The second character shows that a missing
// candidate bit is enough to be passed over.
TEST_F(ActionDispatchTest, RandomRequestsOfZeroAndOneDispatchOnlyActionOne) {
    Actor(1, 0.0f);
    Actor(2, 0.0f, false);  // not a candidate
    Settle();
    WorldEntityManager::RequestRandomAction(manager_, 0);
    WorldEntityManager::RequestRandomAction(manager_, 1);
    WorldEntityManager::DispatchRandomActions(manager_);

    ASSERT_EQ(log_.calls.size(), 1u);
    EXPECT_EQ(log_.calls[0], std::make_pair(1, 1));
    EXPECT_EQ(manager_->randomRequestMask, 0u);
}

TEST_F(ActionDispatchTest, OneEligibleCharacterReceivesEveryRequestedAction) {
    Actor(1, 0.0f);
    Actor(2, 0.0f, false);
    Settle();
    // With a single candidate the draw cannot change who is picked; the seed just keeps the run
    // repeatable.
    SeedRandom(7);
    for (int32_t action : {3, 9, 16}) WorldEntityManager::RequestRandomAction(manager_, action);
    WorldEntityManager::DispatchRandomActions(manager_);
    EXPECT_EQ(log_.calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 3}, {1, 9}, {1, 16}}));
}

TEST_F(ActionDispatchTest, RandomRequestsWithoutEligibleCharactersAreDropped) {
    // The character still has its candidate bit, so the exclusion flag outweighs it.
    Actor(1, 0.0f)->exclusionFlags = Character::kRandomActionExcluded;
    Settle();
    WorldEntityManager::RequestRandomAction(manager_, 3);
    WorldEntityManager::DispatchRandomActions(manager_);
    EXPECT_TRUE(log_.calls.empty());
    // The mask is emptied although nobody was picked, so the request does not wait for a later
    // candidate.
    EXPECT_EQ(manager_->randomRequestMask, 0u);
}

TEST_F(ActionDispatchTest, WeightsThreeAndOneSplitTheDrawAtThreeQuarters) {
    Actor(1, 0.0f);
    Actor(2, 0.0f);
    Actor(3, 0.0f);  // not in the table: weight 0
    Settle();
    // The weights add up to 4, and tag 1 owns the first 3 of them, that is 3 / 4 = 0.75 of the
    // range. A draw of 0.5 picks tag 1 and one of 0.9 picks tag 2; tag 3 has no share.
    const WeightEntry entries[] = {{0x101, 3.0f}, {0x102, 1.0f}};
    const WeightTable table{2, entries};
    FileWeightTable(&table);

    bool sawFirst = false;
    bool sawSecond = false;
    for (uint64_t seed = 1; seed < 40; ++seed) {
        const float r = DispatchSeeded(seed);
        ASSERT_EQ(log_.calls.size(), 1u);
        EXPECT_EQ(log_.calls[0].first, r < 0.75f ? 1 : 2) << "draw " << r;
        (r < 0.75f ? sawFirst : sawSecond) = true;
    }
    // Without this check the loop would also pass if all 39 seeds fell on the same side of 0.75.
    EXPECT_TRUE(sawFirst && sawSecond);
}

TEST_F(ActionDispatchTest, ATableWithoutTheCandidatesGivesEachAnEqualShare) {
    for (int32_t tag = 1; tag <= 3; ++tag) Actor(tag, 0.0f);
    Settle();
    const WeightEntry entries[] = {{0x999, 5.0f}};  // no candidate listed: W is 0
    const WeightTable table{1, entries};
    FileWeightTable(&table);

    for (uint64_t seed = 1; seed < 30; ++seed) {
        const float r = DispatchSeeded(seed);
        ASSERT_EQ(log_.calls.size(), 1u) << "draw " << r;
        // Three equal shares: a draw of 0.5 gives 0.5 * 3 = 1.5, cut to 1, hence tag 2. Draws
        // below one third give tag 1.
        EXPECT_EQ(log_.calls[0].first, 1 + static_cast<int32_t>(r * 3.0f)) << "draw " << r;
    }
}

TEST_F(ActionDispatchTest, BroadcastsGoInPoolOrderOrNearestFirst) {
    // Distances are measured from the origin, so x = 9, 1, 5 sorts to tags 2, 3, 1, which differs
    // from the order of entry. The same three characters can thus tell the two orders apart.
    SetReferencePosition({0.0f, 0.0f, 0.0f, 1.0f});
    Actor(1, 9.0f);
    Actor(2, 1.0f);
    Actor(3, 5.0f);
    Settle();

    // Action 2 goes out in pool order, here the order of entry; action 10 below goes nearest
    // first.
    WorldEntityManager::RequestBroadcastAction(manager_, 2, nullptr);
    WorldEntityManager::DispatchBroadcastActions(manager_);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2, 3}));

    log_.calls.clear();
    WorldEntityManager::RequestBroadcastAction(manager_, 10, nullptr);
    WorldEntityManager::DispatchBroadcastActions(manager_);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(manager_->broadcastRequestMask, 0u);
}

TEST_F(ActionDispatchTest, TeamBroadcastsReachAlliesOfThePlayerAndOfTheRequestingTeams) {
    TeamRelationTable* relations = TeamRelations::GetTable();
    // Team 1 is made an ally of itself and team 2 an ally of team 6, while team 3 has no ally. The
    // three actors then separate the player's side, the requester's side and neither.
    TeamRelations::SetAllied(relations, 1, 1, true);
    TeamRelations::SetAllied(relations, 2, 6, true);
    SetLocalPlayerTeam(1);
    Actor(1, 0.0f)->team = 1;
    Actor(2, 0.0f)->team = 2;
    Actor(3, 0.0f)->team = 3;
    Settle();

    WorldEntityManager::RequestBroadcastAction(manager_, 4, nullptr);
    WorldEntityManager::DispatchBroadcastActions(manager_);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1}));

    log_.calls.clear();
    // The requester never enters the pool. It lends only its team, 6, so no tag of its own can
    // appear in the log.
    Character requester;
    requester.team = 6;
    WorldEntityManager::RequestBroadcastAction(manager_, 4, &requester);
    WorldEntityManager::DispatchBroadcastActions(manager_);
    // The requester's allies are added to the player's, not put in their place: tag 1 stays and
    // tag 2 joins.
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 2}));

    log_.calls.clear();
    // For action 6 the same requester adds nobody, and only the player's allies are reached.
    WorldEntityManager::RequestBroadcastAction(manager_, 6, &requester);
    WorldEntityManager::DispatchBroadcastActions(manager_);
    EXPECT_EQ(Tags(), (std::vector<int32_t>{1}));
}

// Every walk that hands entities to character operations must let the world lock go first:
// the operation here removes the next entity, which takes the lock exclusive and frees it.
TEST_F(ActionDispatchTest, ActionsThatRemoveEntitiesNeverMeetAFreedEntity) {
    // Needed by the last round, as the reset message reaches nobody without a session record.
    Session::SetRecord(this);
    // The random round's picks depend on the shared sequence: seed it so the round is the same
    // whichever tests ran before.
    SeedRandom(3);
    for (int32_t round = 0; round < 4; ++round) {
        log_.calls.clear();
        std::vector<ActingCharacter*> actors = {Actor(1, 1.0f), Actor(2, 2.0f), Actor(3, 3.0f),
                                                Actor(4, 4.0f)};
        Settle();
        // Removes the neighbour to the right and nulls its slot, so later code can tell that the
        // pointer is dead. Actor 1 removes 2, which therefore never acts; 3 then acts and removes
        // 4. That is why the rounds that visit everyone expect 1 and 3. The lambda refers to this
        // round's actors vector and must not outlive it.
        auto removeNext = [&](ActingCharacter* self) {
            auto at = std::find(actors.begin(), actors.end(), self);
            if (at + 1 < actors.end() && *(at + 1) != nullptr) {
                RemoveFromWorld(*(at + 1));
                *(at + 1) = nullptr;
            }
        };
        for (ActingCharacter* a : actors) a->removeOnAction = removeNext;

        if (round == 0) {
            WorldEntityManager::RequestBroadcastAction(manager_, 2, nullptr);
            WorldEntityManager::DispatchBroadcastActions(manager_);
            EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 3}));
        } else if (round == 1) {
            WorldEntityManager::RequestRandomAction(manager_, 0);
            WorldEntityManager::RequestRandomAction(manager_, 2);
            WorldEntityManager::DispatchRandomActions(manager_);
            // Only the number of calls is checked, because who is picked depends on the draw. Two
            // requests give two calls even if the first pick removes a candidate for the second.
            EXPECT_EQ(log_.calls.size(), 2u);
        } else if (round == 2) {
            WorldEntityManager::RunEngineStepOnAll(manager_);
            EXPECT_EQ(Tags(), (std::vector<int32_t>{1, 3}));
        } else {
            // The reset message path: each state reset removes the next character.
            WorldEntityManager::SendMessageToAllExcept(manager_, nullptr);
            // Actors 1 and 3 survive, so their counters can still be read; 2 and 4 were freed
            // before their turn, and their slots are null.
            EXPECT_EQ(actors[0]->resetMessages + actors[2]->resetMessages, 2);
            EXPECT_EQ(actors[1], nullptr);
            EXPECT_EQ(actors[3], nullptr);
        }
        // The dispatch must have released every shared hold. The clean-up below takes the same
        // lock exclusively on this thread and would otherwise hang.
        EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
        // Frees the survivors, so the next round starts with its own four characters alone in the
        // pool.
        for (ActingCharacter* a : actors) {
            if (a != nullptr) RemoveFromWorld(a);
        }
    }
}

TEST_F(ActionDispatchTest, ResetMessageSkipsTheExcludedAndTheLinkedAndNeedsASession) {
    ActingCharacter* a = Actor(1, 0.0f);
    ActingCharacter* excluded = Actor(2, 0.0f);
    auto* variant = EnterAt<CharacterVariantE>(0.0f);
    VariantRequiredEntry entry;
    entry.flags = 1;
    // The variant needs an entry for the sends up to the last one, where its absence is what gets
    // tested.
    variant->requiredEntry = &entry;
    Settle();

    WorldEntityManager::SendMessageToAllExcept(manager_, excluded);
    EXPECT_EQ(a->resetMessages, 0);  // no session record

    Session::SetRecord(this);
    // The send is expected to clear these flags as well as deliver the message and reset the state
    // object.
    a->attachFlags = Character::kAttachedChildFlags;
    WorldEntityManager::SendMessageToAllExcept(manager_, excluded);
    EXPECT_EQ(a->resetMessages, 1);
    EXPECT_EQ(a->stateResets, 1);
    EXPECT_EQ(a->attachFlags, 0);
    EXPECT_EQ(excluded->resetMessages, 0);

    WorldMessageSuppression = 1;
    WorldEntityManager::SendMessageToAllExcept(manager_, excluded);
    // Still 1 from the send before: while suppression is set, nothing is delivered.
    EXPECT_EQ(a->resetMessages, 1);

    // Lifted first, since a suppressed send delivered nothing above and this one has to reach the
    // variant. It also leaves the global at 0 for later tests.
    WorldMessageSuppression = 0;
    variant->requiredEntry = nullptr;  // a variant E without its entry is a failed check
    EXPECT_THROW(WorldEntityManager::SendMessageToAllExcept(manager_, excluded), AssertionFailure);
    // The exception left the send halfway, so a depth of 0 shows that no shared hold was left
    // behind.
    EXPECT_EQ(manager_->worldLock.SharedDepthOfThisThread(), 0);
}

TEST_F(ActionDispatchTest, ReplaceHandleEverywhereReachesCharactersAndRelationTables) {
    Character oldTarget;
    Character newTarget;
    ActingCharacter* a = Actor(1, 0.0f);
    ActingCharacter* b = Actor(2, 0.0f);
    // One actor tracks the old target and must change; the other tracks the first actor and must
    // not, which catches a replacement that overwrites handles without comparing them.
    a->trackedHandle = oldTarget.GetHandle();
    b->trackedHandle = a->GetHandle();
    auto coordinator = std::make_unique<ActorCoordinator>();
    IndexedHandle first;
    IndexedHandle second;
    SharedSubjectRecord* aboutOld =
        RelationTable::CreateRecord(&coordinator->relations, oldTarget.GetHandle(), &first);
    SharedSubjectRecord* aboutB =
        RelationTable::CreateRecord(&coordinator->relations, b->GetHandle(), &second);
    // This record is about another entity and names the old target only in its second handle, so
    // both fields of a relation record get covered.
    aboutB->second = oldTarget.GetHandle();
    CoordinatorRegistry::Add(GetCoordinatorRegistry(), coordinator.get());
    Settle();

    WorldEntityManager::ReplaceHandleEverywhere(manager_, oldTarget.GetHandle(), newTarget.GetHandle());
    EXPECT_EQ(a->trackedHandle, newTarget.GetHandle());
    EXPECT_EQ(b->trackedHandle, a->GetHandle());
    EXPECT_EQ(aboutOld->subject, newTarget.GetHandle());
    EXPECT_EQ(aboutB->subject, b->GetHandle());
    EXPECT_EQ(aboutB->second, newTarget.GetHandle());
    // The registry was given a raw pointer, and the coordinator dies at the end of this body.
    // TearDown runs after that, so clearing there alone would come too late.
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

TEST_F(ActionDispatchTest, ClearWorldResetsAndReleasesTheWorldsHandles) {
    // A count without real entries is enough to show that the reset happens even when the pool is
    // empty.
    manager_->pendingActionCount = 3;
    WorldEntityManager::ClearWorld(manager_);  // empty pool: only the reset
    EXPECT_EQ(manager_->pendingActionCount, 0);

    EXPECT_EQ(Handle16::ReleasedCount(), 0);

    Character* a = EnterAt(0.0f);
    Character* b = EnterAt(1.0f);
    b->poolFlags |= kDormantFlag;  // filter 7 takes dormant entities too
    Settle();
    WorldEntityManager::ClearWorld(manager_);
    // Two releases for two entities: the dormant one is included.
    EXPECT_EQ(Handle16::ReleasedCount(), 2);
    EXPECT_TRUE(a->GetHandle().IsValid());  // the entities themselves live on
    // Their records stay findable, so leaving the world still frees them.
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, a), 1);
    EXPECT_EQ(WorldEntityManager::RemoveEntity(manager_, b), 1);
    // Both records were really freed, not merely found.
    EXPECT_EQ(manager_->entityPool.inUse, 0u);
}

TEST_F(ActionDispatchTest, ReferencePointRefreshesOnlyUnlockedRecordsWithinTheirLimit) {
    Character c;
    NavReferenceRecord record{};
    c.referenceRecord = &record;
    c.navigationMode = 1;
    c.updateFlagsB = Character::kNavProbeOk;
    c.navigationFlags = Character::kNavigationFlag;
    // The 9 is a marker: a refresh overwrites it with 0, and a skipped refresh leaves it standing.
    record.last = 9;

    // The refresh probes the target, which the unbound character does not reach, and publishes it.
    WorldEntityManager::RefreshCharacterReferencePoint(manager_, &c);
    EXPECT_EQ(record.last, 0u);
    EXPECT_EQ(c.updateFlagsB & Character::kNavProbeOk, 0);
    EXPECT_EQ(c.navigationFlags & Character::kNavigationFlag, 0);

    record.last = 9;
    // The marker is put back and the counter set to its limit, so a 9 afterwards can only mean
    // that the refresh was skipped.
    record.counter = kReferenceCounterLimit;  // no source and at the limit
    WorldEntityManager::RefreshCharacterReferencePoint(manager_, &c);
    EXPECT_EQ(record.last, 9u);

    c.navigationFlags |= Character::kReferencePointLocked;
    // Null stands for no usable record, whether the character is locked or there is no character.
    EXPECT_EQ(WorldEntityManager::GetCharacterReferenceRecord(manager_, &c), nullptr);
    EXPECT_EQ(WorldEntityManager::GetCharacterReferenceRecord(manager_, nullptr), nullptr);
    // Nothing to compare: the call only has to return when given null.
    WorldEntityManager::RefreshCharacterReferencePoint(manager_, nullptr);
}

TEST_F(ActionDispatchTest, HookAndRelationTimesAreMeasuredOnTheClock) {
    clock_->time = SecondsToTime(10.0);
    manager_->hookTime = SecondsToTime(7.5);
    // Measured on the fixture's clock: 10.0 - 7.5 = 2.5 seconds.
    EXPECT_FLOAT_EQ(WorldEntityManager::SecondsSinceHook(manager_), 2.5f);

    TeamRelations::SetHostile(TeamRelations::GetTable(), 0, 3, true);
    // The character's own clock reads 100 while the fixture's reads 10, so the results below hold
    // only if the delay is measured on the character's clock.
    EntityClock characterClock{0, SecondsToTime(100.0), 0};
    Character c;
    c.clock = &characterClock;
    c.team = 3;
    // Slot 1, the one for hostile teams, is older than the delay by one second; slot 0 was stamped
    // at this very moment. Team 3 is hostile to the local team 0 and reads slot 1, so its delay is
    // over.
    manager_->relationTimes[1] = SecondsToTime(100.0 - RelationDelaySeconds - 1.0);
    manager_->relationTimes[0] = SecondsToTime(100.0);
    EXPECT_TRUE(WorldEntityManager::IsRelationDelayOver(manager_, &c));
    c.team = 4;  // not hostile: the other stamp, which is recent
    EXPECT_FALSE(WorldEntityManager::IsRelationDelayOver(manager_, &c));
}

// A character the engine owns (Entity::Destroy frees it) that hands out a replacement record.
class MarkedCharacter : public Character {
public:
    CharacterReplacementRecord* GetReplacementRecord() const override { return record; }
    // May stay null, as for the character in the test below that is destroyed before its action
    // comes up.
    CharacterReplacementRecord* record = nullptr;
};

class PendingActionTest : public PopulationFixture {
protected:
    void TearDown() override {
        // The first test turns replacements off and the second needs them on.
        Population::SetReplacementsAllowed(true);
        PopulationFixture::TearDown();
    }

    MarkedCharacter* Owned(CharacterReplacementRecord* record) {
        // No smart pointer holds the character: engineOwned lets Entity::Destroy free it, so a
        // character that outlives the processing has to be destroyed by its test.
        auto* c = new MarkedCharacter;
        c->engineOwned = 1;
        c->record = record;
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be
        // used in a function that returns a pointer.
        EXPECT_TRUE(WorldEntityManager::EnterEntity(manager_, c));
        return c;
    }

    void Queue(const WorldEntity* entity, int32_t action) {
        // Writes the slot and raises the count directly, so a test sets the exact order and can
        // queue one entity twice.
        manager_->pendingActions[manager_->pendingActionCount++] = {EntityHandle::FromEntity(entity), action};
    }
};

TEST_F(PendingActionTest, ActionsAreCarriedOutOnceAndTheListIsEmptiedWhateverBecameOfTheirEntities) {
    CharacterReplacementRecord destroyedRecord{0, 0xff};
    CharacterReplacementRecord keptRecord{0, 0xff};
    CharacterReplacementRecord replacedRecord{0, 0xff};
    MarkedCharacter* destroyed = Owned(&destroyedRecord);
    MarkedCharacter* kept = Owned(&keptRecord);
    MarkedCharacter* replaced = Owned(&replacedRecord);
    MarkedCharacter* gone = Owned(nullptr);
    // Taken before processing, because the pointers of the destroyed characters are dead
    // afterwards and only handles can still be asked.
    const EntityHandle destroyedHandle = destroyed->GetHandle();
    const EntityHandle keptHandle = kept->GetHandle();
    const EntityHandle replacedHandle = replaced->GetHandle();
    Queue(destroyed, 1);
    Queue(kept, PendingEntityAction::kNone);
    Queue(gone, 3);
    Queue(replaced, PendingEntityAction::kReplace);
    Queue(destroyed, 1);  // already destroyed by the first entry: skipped, not destroyed twice
    // Destroyed after being queued, so its entry holds a handle that leads nowhere when the list
    // is processed.
    Entity::Destroy(gone);
    // With replacements off, the replace action still retires its character but no successor is
    // made.
    Population::SetReplacementsAllowed(false);

    WorldEntityManager::ProcessPendingActions(manager_);
    EXPECT_EQ(destroyedHandle.Resolve(), nullptr);
    EXPECT_EQ(replacedHandle.Resolve(), nullptr);
    EXPECT_EQ(WorldEntityManager::FindRecordOfHandle(manager_, replacedHandle), nullptr);
    EXPECT_EQ(keptHandle.Resolve(), kept);
    EXPECT_EQ(destroyedRecord.flags, CharacterReplacementRecord::kReplacingFlag);
    // Of the starting 0xff only the top bit is cleared, giving 0x7f; the other seven bits must
    // survive.
    EXPECT_EQ(destroyedRecord.flags2, 0x7f);
    EXPECT_EQ(replacedRecord.flags, CharacterReplacementRecord::kReplacingFlag);
    // The entry with no action leaves its character alive and its record unmarked.
    EXPECT_EQ(keptRecord.flags, 0);
    EXPECT_EQ(manager_->pendingActionCount, 0);
    // Goes through the whole array, not just the used slots, so no old handle or action may remain
    // behind the count.
    for (const PendingEntityAction& pending : manager_->pendingActions) {
        EXPECT_EQ(pending.handle, EntityHandle{});
        EXPECT_EQ(pending.action, PendingEntityAction::kNone);
    }
    // The one character left alive is taken out of the pool first and then freed by hand.
    WorldEntityManager::RemoveEntity(manager_, kept);
    Entity::Destroy(kept);
}

// A replace action with replacements allowed puts a successor of the same type and name in the
// retired character's place in the pool.
TEST_F(PendingActionTest, AReplaceActionPutsASuccessorInTheRetiredCharactersPlace) {
    SpawnDataFixture spawnData;
    SpawnParams params;
    SpawnDataFixture::Describe(&params, ReplaceableCharacter::kTypeHash);
    Character* old = Character::Cast(SpawnEntity(&params, nullptr));
    ASSERT_NE(old, nullptr);
    old->typeKey = ReplaceableCharacter::kTypeHash;
    // A recognisable name hash: finding it on the new character shows that the name was carried
    // over.
    old->nameHash = 0x4242;
    ASSERT_TRUE(WorldEntityManager::EnterEntity(manager_, old));
    const EntityHandle oldHandle = old->GetHandle();
    Queue(old, PendingEntityAction::kReplace);

    WorldEntityManager::ProcessPendingActions(manager_);
    EXPECT_EQ(oldHandle.Resolve(), nullptr);
    // The test gets no pointer to the successor, so it is fetched through the handle of the last
    // tracked spawn.
    auto* made = Character::Cast(LastTrackedSpawn().Resolve());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->nameHash, 0x4242u);
    EXPECT_NE(WorldEntityManager::FindRecordOfHandle(manager_, made->GetHandle()), nullptr);
    // Exactly one record in use: the old character's was freed and the successor's was added.
    EXPECT_EQ(manager_->entityPool.inUse, 1u);

    WorldEntityManager::RemoveEntity(manager_, made);
    Entity::Destroy(made);
    // The tracked spawn now names a destroyed character, so it is forgotten before another test
    // can ask for it.
    ResetTrackedSpawns();
}

}  // namespace
