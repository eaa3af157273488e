/*
 * Tests how behaviour module 11 starts, moves between its calm and alarm states, answers messages
 * and ends, and how it lists the characters it relates to. The first fixture drives one module by
 * hand: a test sets plain fields on the guard and on its single knowledge entry, moves the clock,
 * ticks, then reads the state and the side effects. The second fixture calls the static list
 * function on a populated world pool, with no module object. Both put global data in place, namely
 * the team relations, the player pointer and the app state service, so each TearDown must undo it
 * or later tests would see it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module11.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "events/service/deferred_queue_store.h"
#include "knowledge/character_knowledge.h"
#include "navigation/inventory.h"
#include "world/tests/population_fixture.h"

namespace {

using Module = BehaviourModule11;

// GameTime keeps whole seconds above 32 fraction bits, so Seconds(900) is 900 * 2^32 and a bare 1
// added to a clock is the smallest step, 2^-32 of a second.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A variant-E character on alert as the test says.
class Guard : public CharacterVariantE {
public:
    bool IsAlertState() const override { return alert; }
    bool IsBusy() const override { return busy; }
    void* GetHeldItem() const override { return held; }
    InventoryItem* GetCurrentItem() const override { return item; }
    // The two weights let one counter show both number and mode: 1 means a single reset with mode
    // 0, while any reset with another mode lifts the count to 100 or more.
    void ResetQuery(int32_t mode) override { resets += mode == 0 ? 1 : 100; }
    bool alert = true;
    bool busy = false;
    void* held = nullptr;
    InventoryItem* item = nullptr;
    int32_t resets = 0;
};

// What the guard knows of one subject: a value the test sets.
class RatedEntry : public KnowledgeEntryBase {
public:
    WorldEntity* GetSubjectEntity() const override { return subject; }
    // The handle is built from subject, so it agrees with GetSubjectEntity; with no subject the
    // caller gets an empty handle and not a stale one.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject != nullptr ? subject->GetHandle() : EntityHandle{};
        return out;
    }
    float GetValueA(float /*argument*/) override { return value; }
    WorldEntity* subject = nullptr;
    float value = 0.0f;
};

// A guard on a manual clock whose knowledge rates the distinguished character (the one player
// service 0 counts); the player's team is hostile to the guard's.
class Module11Test : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        guard_.clock = &clock_;
        guard_.team = 1;
        player_.team = 2;
        SetPlayerCharacter(&player_);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
        knowledge_ = new CharacterKnowledge;  // the guard owns it
        guard_.knowledge = knowledge_;
        rating_.subject = &player_;
        // The entry is linked by address and stays a member of the fixture, so it has to be
        // unlinked again before the fixture's members are destroyed.
        knowledge_->AppendEntry(&rating_);
        guard_.componentTable = CharacterComponentTable::Create();
        actions_ = CharacterComponent22::Create(&guard_);
        // The component is reached by the module through slot 22 of the guard's table; actions_
        // keeps the same pointer so that tests can read what the module did to it.
        ComponentTable::Set(guard_.componentTable, 22, actions_);
        module_ = static_cast<Module*>(BuildBehaviourModule(11));
        ASSERT_NE(module_, nullptr);
        module_->owner = &guard_;
        // The runner is given the size of the module's largest state, so that a later switch to
        // any of its states fits.
        ASSERT_TRUE(StateRunner::Init(&module_->runner, module_, module_->GetLargestStateSize(), 0));
    }
    void TearDown() override {
        // The runner is a member of the module, so it is stopped while the module still exists and
        // only then is the module deleted.
        StateRunner::Stop(&module_->runner);
        delete module_;
        // rating_ is declared after guard_ and therefore destroyed before it. Without this unlink,
        // the knowledge the guard owns would still hold a dead entry when the guard goes.
        knowledge_->UnlinkEntry(&rating_);
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, false);
        SetPlayerCharacter(nullptr);
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        // The app state was constructed inside appBlock_, so it needs an explicit destructor call
        // and no delete. Its service registration is removed first, so the locator never points at
        // a destroyed object.
        app_->~AppState();
        GetGlobalMessageQueue()->Clear();
    }
    // Activation only requests the first state; the Sync carries the switch out, so tests can
    // check the state straight afterwards.
    void Activate() {
        module_->Activate(&guard_, 0, 0);
        StateRunner::Sync(&module_->runner);
    }
    // Sync comes first so that a switch requested since the last tick takes effect before a state
    // is ticked. The result is Update's: false means the module wants to end.
    bool Tick() {
        StateRunner::Sync(&module_->runner);
        StateRunner::TickCurrent(&module_->runner);
        return module_->Update(&guard_);
    }
    // A false reply and no reply both need telling apart, so answered reports whether the handler
    // wrote a Bool into the fresh message. Where it is false, the returned value means nothing.
    bool Reply(uint64_t id, bool* answered) {
        NamedMessage message;
        message.id = id;
        module_->OnMessage(&guard_, &message);
        *answered = message.result.tag == ValueTag::Bool;
        return message.result.GetBool();
    }
    bool In(const StateDescriptor& state) const { return module_->IsIn(&state); }

    ScopedAssertThrow assertThrow_;
    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    AppState* app_ = nullptr;
    EntityClock clock_{0, Seconds(10000), 0};
    Guard guard_;
    Character player_;
    CharacterKnowledge* knowledge_ = nullptr;
    RatedEntry rating_;
    CharacterComponent22* actions_ = nullptr;
    Module* module_ = nullptr;
};

// Each refused row changes one input of the accepted first row, so a failure points to the one
// condition that was missed.
TEST_F(Module11Test, ItStartsOnlyOnAlertWithFreeHandsAndNeverForSelectedEntryOne) {
    // Only the address of this int is used, as a non-null held item; its value is not read here.
    int held = 0;
    struct Case {
        const char* what;
        bool alert, busy, holds;
        int32_t selectedEntry;
        bool activates;
    };
    const Case cases[] = {
        {"on alert", true, false, false, 0, true},
        {"calm", false, false, false, 0, false},
        {"busy", true, true, false, 0, false},
        {"holding an item", true, false, true, 0, false},
        {"selected entry 1", true, false, false, 1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        guard_.alert = k.alert;
        guard_.busy = k.busy;
        guard_.held = k.holds ? &held : nullptr;
        guard_.selectedEntry = k.selectedEntry;
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&guard_, &value), k.activates);
    }
    Character plain;
    uint64_t value = 0;
    EXPECT_FALSE(module_->CanActivate(&plain, &value)) << "only a variant-E character";
    NamedMessage message;
    message.id = Module::kActiveModuleQuery;
    module_->OnMessage(&plain, &message);
    EXPECT_EQ(message.result.tag, ValueTag::None) << "nor does it answer for another class";
}

TEST_F(Module11Test, TheAlarmLastsAtLeast900SecondsAndCalmsWhenNobodyIsRated) {
    // Both fields start away from zero so that the checks after activation prove a reset and not
    // an untouched default.
    guard_.controlValue = 3.0f;
    guard_.modeCode = 3;
    guard_.behaviourState = BehaviourStateRecord::Create();
    Activate();
    EXPECT_TRUE(In(Module::kCalmState));
    EXPECT_FLOAT_EQ(guard_.controlValue, 0.0f);
    EXPECT_EQ(guard_.modeCode, 0);
    EXPECT_NE(guard_.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_EQ(actions_->alertActive, 1);
    EXPECT_STREQ(guard_.animationTag, Module::kCalmTag);
    EXPECT_TRUE(Tick()) << "nobody rated";
    EXPECT_TRUE(In(Module::kCalmState));

    rating_.value = 0.5f;
    // Both queues are emptied just before the tick that raises the alarm, so the counts of one
    // below can come only from that switch.
    GetGlobalMessageQueue()->Clear();
    ResetDeferredQueueStoreForTests();
    EXPECT_TRUE(Tick());
    ASSERT_TRUE(In(Module::kAlarmState));
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u) << "the alarm's named message";
    EXPECT_EQ(GetDeferredQueueStore()->count, 1) << "the alarm's value event";
    ResetDeferredQueueStoreForTests();
    EXPECT_EQ(actions_->lastReaction, Module::kAlarmEvent)
        << "no reaction played yet, so the alarm starts one";

    // With the rating back at 0, only the elapsed time can hold the alarm from here on.
    rating_.value = 0.0f;
    // The clock now stands at exactly kAlarmSeconds after the alarm began. The limit must be
    // passed, not just reached, so the alarm still holds.
    clock_.now += Seconds(Module::kAlarmSeconds);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kAlarmState)) << "900 s in the alarm is not yet over it";
    // One smallest step takes the time past the limit; the rating set next must then be enough by
    // itself to keep the alarm.
    clock_.now += 1;
    rating_.value = 0.5f;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kAlarmState)) << "still rated";
    rating_.value = 0.0f;
    // The clock has not moved since the rated tick, so calming here also shows that being rated
    // did not restart the 900 seconds.
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(In(Module::kCalmState));

    guard_.alert = false;
    EXPECT_FALSE(Tick()) << "the calm ends the module once the alert is over";
    // Activation set controlValue to 0; the end is expected to take it from the character's
    // control query, 2.0 here.
    guard_.controlQueryValue = 2.0f;
    module_->End(&guard_);
    EXPECT_FLOAT_EQ(guard_.controlValue, 2.0f);
    EXPECT_EQ(actions_->alertActive, 0);
    EXPECT_STREQ(guard_.animationTag, Module::kEndTag);
    EXPECT_EQ(guard_.resets, 0) << "no module pending";
    guard_.pendingModuleIndex = 4;
    module_->End(&guard_);
    EXPECT_EQ(guard_.resets, 1) << "a pending module: the second reset query with 0";
}

// Collecting and judging are separate steps: the list takes the player even as a friend, and the
// relation test is applied only when ratings are examined.
TEST_F(Module11Test, PlayersAreCollectedWhateverTheirTeamAndFilteredByTheRelationTest) {
    EntityHandle related[Module::kRelatedCapacity];
    player_.team = 1;  // a friend
    EXPECT_EQ(Module::CollectRelatedCharacters(&guard_, related, Module::kRelatedCapacity), 1);
    EXPECT_EQ(related[0], player_.GetHandle());
    EXPECT_EQ(Module::CollectRelatedCharacters(&guard_, related, 0), 0);
    // The slot is emptied so that the handle checked below must have been written by the call with
    // a maximum of one.
    related[0] = EntityHandle{};
    EXPECT_EQ(Module::CollectRelatedCharacters(&guard_, related, 1), 1) << "a list of one holds the player";
    EXPECT_EQ(related[0], player_.GetHandle());
    rating_.value = 1.0f;
    EXPECT_FALSE(Module::AnyRelatedCharacterRated(&guard_)) << "a rated friend raises no alarm";
    player_.team = 2;
    EXPECT_TRUE(Module::AnyRelatedCharacterRated(&guard_));
}

TEST_F(Module11Test, TheActiveModuleQueryIsTrueInAnyStateAndTheStateQueryFollowsTheState) {
    bool answered = false;
    EXPECT_TRUE(Reply(Module::kActiveModuleQuery, &answered));
    EXPECT_TRUE(answered);
    EXPECT_FALSE(Reply(Module::kStateQuery, &answered)) << "no state yet";
    Activate();
    EXPECT_TRUE(Reply(Module::kStateQuery, &answered));
    EXPECT_TRUE(Reply(Module::kActiveModuleQuery, &answered));
    module_->EnterAlarmState();
    StateRunner::Sync(&module_->runner);
    EXPECT_TRUE(Reply(Module::kStateQuery, &answered));
    // This id is neither of the two queries. The returned bool is ignored because only the missing
    // Bool tag matters.
    Reply(0x1234, &answered);
    EXPECT_FALSE(answered) << "other messages get no reply";
}

TEST_F(Module11Test, ACurrentItemOrASwitchRequestEndsIt) {
    Activate();
    EXPECT_TRUE(module_->Update(&guard_));
    InventoryItem item(1);
    guard_.item = &item;
    EXPECT_FALSE(module_->Update(&guard_));
    // The item is taken away first, so the next refusal can come only from the switch request.
    guard_.item = nullptr;
    module_->OnSwitchRequest(&guard_, "other", Module::kName);
    EXPECT_FALSE(module_->Update(&guard_));
    Activate();
    EXPECT_TRUE(module_->Update(&guard_)) << "an activation clears the request";
}

// A guard in the world's pool with 40 characters of a hostile team and a friendly player that
// service 0 counts.
class Module11PoolTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        app_ = AppState::Construct(appBlock_);
        ServiceLocator::Register(AppState::kServiceId, app_, sizeof(AppState));
        TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 2, true);
        guard_ = Spawn<Guard>();
        guard_->team = 1;
        player_ = Spawn();
        // The player shares the guard's team, so the pool walk, which looks for hostile
        // characters, does not add it a second time.
        player_->team = 1;
        SetPlayerCharacter(player_);
        // With the player these make 41 candidates, enough to fill a list of kRelatedCapacity.
        for (int32_t i = 0; i < 40; ++i) {
            hostiles_.push_back(Spawn(static_cast<float>(i)));
            hostiles_.back()->team = 2;
        }
        WorldEntityManager::Update(manager_);
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        // The whole table is reset, since a test here also makes team 1 hostile to itself.
        TeamRelations::Reset(TeamRelations::GetTable());
        ServiceLocator::Register(AppState::kServiceId, nullptr, 0);
        app_->~AppState();
        PopulationFixture::TearDown();
    }

    alignas(16) unsigned char appBlock_[sizeof(AppState)];
    AppState* app_ = nullptr;
    Guard* guard_ = nullptr;
    Character* player_ = nullptr;
    std::vector<Character*> hostiles_;
};

TEST_F(Module11PoolTest, TheListStopsAtItsMaximumWithThePlayerFirst) {
    constexpr int32_t kMaximum = Module::kRelatedCapacity;
    EntityHandle related[kMaximum + 1];
    // The guard's own handle serves as the marker because the walk never lists the guard, so a
    // stray write could not leave the same value behind.
    const EntityHandle sentinel = guard_->GetHandle();
    related[kMaximum] = sentinel;
    EXPECT_EQ(Module::CollectRelatedCharacters(guard_, related, kMaximum), kMaximum);
    EXPECT_EQ(related[0], player_->GetHandle());
    EXPECT_NE(related[1], player_->GetHandle());
    EXPECT_EQ(related[kMaximum], sentinel) << "nothing is written past the maximum";

    related[1] = sentinel;
    EXPECT_EQ(Module::CollectRelatedCharacters(guard_, related, 1), 1) << "the player fills a list of one";
    EXPECT_EQ(related[0], player_->GetHandle());
    EXPECT_EQ(related[1], sentinel);
}

TEST_F(Module11PoolTest, TheWalkSkipsTheGuardItselfAndCharactersOutOfTheScan) {
    // 64 slots exceed the 41 candidates, so the counts below reflect the filters and not the
    // list's limit.
    EntityHandle related[64];
    EXPECT_EQ(Module::CollectRelatedCharacters(guard_, related, 64), 41) << "the player and 40 hostiles";
    hostiles_[3]->flags |= Module::kExcludedFromScan;
    EXPECT_EQ(Module::CollectRelatedCharacters(guard_, related, 64), 40);
    // Team 1 now counts as hostile to itself, so guard and player both pass the relation test. The
    // expected 41 is the player first, 39 hostiles still in the scan and the player again; listing
    // the guard would give 42.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 1, 1, true);
    const int32_t count = Module::CollectRelatedCharacters(guard_, related, 64);
    EXPECT_EQ(count, 41) << "its own team now counts: the player again from the pool, never the guard";
    // The count alone could hide the guard taking another character's place, so every handle is
    // checked.
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(related[i], guard_->GetHandle());
}

}  // namespace
