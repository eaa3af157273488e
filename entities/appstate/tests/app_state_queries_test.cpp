/*
 * Checks the questions AppState answers from its own words, from engine globals and from services
 * such as the session, the state registry and the player entities. Tests set one condition, ask,
 * change it and ask again, so the order of statements inside a test matters. The fixture builds
 * and registers a new AppState per test, and its TearDown resets much of the shared state that the
 * tests write. Class pointers, links and registered services are restored inside the tests that
 * replace them. As in the operations test, the engineAnswers counter shows whether a question was
 * passed to the engine base.
 */
#include "entities/appstate/app_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/actors/held_item.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/data/keyed_state_set.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/render/view_system.h"
#include "engine/world/engine_answers.h"
#include "engine/world/state_registry.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state_links.h"
#include "options/frame_state.h"
#include "options/level_settings.h"
#include "options/local_player_team.h"
#include "options/player_slots.h"
#include "options/tier_record4.h"

namespace {

// A new AppState does not undo changes to process-wide state, so TearDown carries the list of
// things to reset. A test that writes to another shared service needs a reset here or at its own
// end.
class AppStateQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { AppState::Register(app_.get()); }
    void TearDown() override {
        AppState::Register(nullptr);
        NetworkSessionFlag = 0;
        Session::ResetNetworkGame();
        OnlineChecks::Reset();
        EngineAnswers::Reset();
        KeyedStateSet::Destroy();
        StateRegistry::Reset();
        PlayerEntities::Reset();
        // Tests install a local entity as the player character, so the pointer is taken out again
        // before another test can ask for it.
        SetPlayerCharacter(nullptr);
        // The record installed is a local of the test body and is gone once that returns, so the
        // tier must not be asked for in between.
        SetTierRecord4(0, nullptr);
        LevelSettings::Reset();
    }

    ScopedAssertThrow assertThrow_;
    std::unique_ptr<AppState> app_ = std::make_unique<AppState>();
};

// Active needs the switch on and the override off. In a networked game it further needs the game's
// second flag or the engine's settings byte: the row {1, 0, 1, 0, 0} is inactive, and setting
// either of the two makes it active.
TEST_F(AppStateQueriesTest, GameplayIsActiveWhileSwitchedOnWithoutOverride) {
    struct Case {
        uint8_t gameplaySwitch, debugOverride, networked, secondFlag, settingsByte;
        bool active, overrideOn;
    };
    // The two answers are not opposites. In the networked row without flag or byte, gameplay is
    // inactive and yet no override is on.
    const Case cases[] = {
        {1, 0, 0, 0, 0, true, false}, {0, 0, 0, 0, 0, false, true},  {1, 1, 0, 0, 0, false, true},
        {0, 1, 0, 0, 0, false, true}, {1, 0, 1, 0, 0, false, false}, {1, 0, 1, 1, 0, true, false},
        {1, 0, 1, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        app_->gameplaySwitch = c.gameplaySwitch;
        app_->debugOverride = c.debugOverride;
        // The session flag is set before the game is reset and fetched, since it decides whether
        // there is a game at all.
        NetworkSessionFlag = c.networked;
        Session::ResetNetworkGame();
        // Outside a networked session there is no game object, hence the test for null.
        if (NetworkGame* game = Session::GetNetworkGame()) game->secondFlag = c.secondFlag;
        EngineSettingsByte = c.settingsByte;
        EXPECT_EQ(app_->IsGameplayActive(), c.active)
            << int(c.gameplaySwitch) << int(c.debugOverride) << int(c.networked) << int(c.secondFlag);
        EXPECT_EQ(app_->IsDebugOverrideOn(), c.overrideOn);
    }
}

// The three sets are nested. The first two keys count for A, B and C, the next two for B and C,
// and the last two for C alone.
TEST_F(AppStateQueriesTest, KeyedStatesInTheirThreeSets) {
    EXPECT_FALSE(app_->IsAnyKeySetA()) << "no keyed state set yet";
    EXPECT_FALSE(app_->IsAnyKeySetC());
    KeyedStateSet* set = KeyedStateSet::Create();
    struct Case {
        uint64_t key;
        bool a, b, c;
    };
    const Case cases[] = {
        {0x7af2ca2586765b12, true, true, true},
        {0x3085f49521d0e9d3, true, true, true},
        {0xde4fedeade64c3c6, false, true, true},
        {0xbd19ae1771d1def3, false, true, true},
        {0x3f95038ca53f63c3, false, false, true},
        {0x4998b8fccab665c3, false, false, true},
        {0x1234, false, false, false},
    };
    for (const Case& c : cases) {
        set->Set(c.key, true);
        EXPECT_EQ(app_->IsAnyKeySetA(), c.a) << std::hex << c.key;
        EXPECT_EQ(app_->IsAnyKeySetB(), c.b) << std::hex << c.key;
        EXPECT_EQ(app_->IsAnyKeySetC(), c.c) << std::hex << c.key;
        // Cleared again so that one key is set at a time. A key left on would keep answering for
        // the rows after it.
        set->Set(c.key, false);
    }
}

// Builds up the conditions of the assist mode and breaks them one by one, undoing each before the
// next, so that a false answer has a single cause.
TEST_F(AppStateQueriesTest, FeaturesAndTheAssistMode) {
    TierRecord4 tier{};
    EXPECT_FALSE(app_->IsFeatureAOn()) << "the default tier enables nothing";
    tier.enableByte = 1;
    tier.assistByte = 1;
    // The tier is installed by address: clearing assistByte in the local further down changes the
    // answer without installing it again.
    SetTierRecord4(0, &tier);
    EXPECT_TRUE(app_->IsFeatureAOn());
    // The tier still enables the feature, so this word can switch it off by itself. A fresh object
    // has the word set, or the check above would have failed.
    app_->featureWordA = 0;
    EXPECT_FALSE(app_->IsFeatureAOn());

    EXPECT_FALSE(app_->IsAssistModeOn()) << "option word 4 is off";
    app_->optionWords[4] = 1;
    EXPECT_TRUE(app_->IsAssistModeOn());
    // The gate is shut while options are restricted and not enabled. Setting optionsEnabled back
    // to 1 opens it although the restriction stays.
    app_->optionsRestricted = 1;
    app_->optionsEnabled = 0;
    EXPECT_FALSE(app_->IsAssistModeOn()) << "the option gate is shut";
    app_->optionsEnabled = 1;
    app_->modeHash[0] = 0x1234;
    std::strcpy(app_->modeName[0], "tutorial");
    EXPECT_FALSE(app_->IsAssistModeOn()) << "not in the tutorial mode";
    // Without a mode hash the name no longer counts, so "tutorial" can stay in place and the
    // tier's byte is the one thing left to fail.
    app_->modeHash[0] = 0;
    tier.assistByte = 0;
    EXPECT_FALSE(app_->IsAssistModeOn());

    // Already set here, yet the first answer is false: outside networked mode 2 the word is not
    // consulted and the question goes to the engine base.
    app_->featureWordD = 1;
    const uint64_t engineAnswers = app_->engineAnswers;
    EXPECT_FALSE(app_->IsFeatureBOn(0, 0, 0)) << "the engine's answer outside networked mode 2";
    EXPECT_EQ(app_->engineAnswers, engineAnswers + 1);
    // From here the answer follows featureWordD, as the two checks of IsFeatureBOn below show with
    // 1 and 0.
    NetworkedModeWord = 2;
    EXPECT_TRUE(app_->IsFeatureBOn(0, 0, 0));
    EXPECT_TRUE(app_->IsNetworkModeTwo());
    app_->featureWordD = 0;
    EXPECT_FALSE(app_->IsFeatureBOn(0, 0, 0));
}

TEST_F(AppStateQueriesTest, WordTestsOfTheState) {
    EXPECT_FALSE(app_->IsOptionOff());
    // An inverted test: the word is not 0 on a fresh object, and 0 means that the option is off.
    // The tuning word below works in the same way.
    app_->nativeWordsC[6] = 0;
    EXPECT_TRUE(app_->IsOptionOff());
    EXPECT_FALSE(app_->IsTuningDisabled());
    app_->tuningEnabled = 0;
    EXPECT_TRUE(app_->IsTuningDisabled());
    // Joined with ||, so one flag that is on too early fails the line. The check after the
    // assignments joins with && and needs all three.
    EXPECT_FALSE(app_->HasScoreFlag() || app_->HasOnlineRequest() || app_->HasPlatformWord());
    // The values 2, 3 and 4 show that a word which is not 0 counts, and not just the value 1.
    app_->scoreFlagWord = 2;
    app_->onlineRequest = 3;
    app_->platformWordsB[3] = 4;
    EXPECT_TRUE(app_->HasScoreFlag() && app_->HasOnlineRequest() && app_->HasPlatformWord());
    EXPECT_FALSE(app_->IsEngineWordASet() || app_->IsEngineWordBSet() || app_->IsLevelGateSet());
    app_->engineWordA = 1;
    app_->engineWordB = 1;
    app_->levelGateWord = 1;
    EXPECT_TRUE(app_->IsEngineWordASet() && app_->IsEngineWordBSet() && app_->IsLevelGateSet());

    EXPECT_TRUE(app_->AreSelectionsEqual());
    app_->selectionCurrent = 2;
    EXPECT_FALSE(app_->AreSelectionsEqual());
    app_->selectionBase = 2;
    EXPECT_TRUE(app_->AreSelectionsEqual());
    EXPECT_TRUE(app_->AreSelectionsAligned());
    // Three words take part: selectionB, selectionReference and the engine's own. With the first
    // two at 3 the test still fails until the engine's word is 3 as well.
    app_->selectionB = 3;
    app_->selectionReference = 3;
    EXPECT_FALSE(app_->AreSelectionsAligned()) << "the engine's selection word differs";
    EngineSelectionWord = 3;
    EXPECT_TRUE(app_->AreSelectionsAligned());
    app_->selectionReference = 4;
    EXPECT_FALSE(app_->AreSelectionsAligned());

    LevelSettings::SetCategoryLevel(1, 3);
    // At 6 the setting is worked out from the category levels. One category at 3 gives 2, and all
    // of them at 6 give 5.
    app_->levelSetting = 6;
    EXPECT_EQ(app_->GetResolvedLevelSetting(), 2);
    for (int32_t category = 0; category < LevelSettings::kCategoryCount; ++category)
        LevelSettings::SetCategoryLevel(category, 6);
    EXPECT_EQ(app_->GetResolvedLevelSetting(), 5) << "at most 5";
    // Below 6 the setting is answered as it stands, whatever the categories hold.
    app_->levelSetting = 4;
    EXPECT_EQ(app_->GetResolvedLevelSetting(), 4);
    EXPECT_EQ(static_cast<AppInterface*>(app_.get())->GetLevelSetting(), 4);
}

// With true the gate word alone decides. With false the gate is also held shut by a local view
// object, a clock that stands at 0 or a busy service 2; each is tried alone and removed before the
// next.
TEST_F(AppStateQueriesTest, TheLevelGateAndItsFullTest) {
    EXPECT_FALSE(app_->IsLevelGateActive(true));
    EXPECT_FALSE(app_->IsLevelGateActive(false));
    app_->levelGateWord = 1;
    EXPECT_TRUE(app_->IsLevelGateActive(true));
    EXPECT_TRUE(app_->IsLevelGateActive(false));

    ViewSystem* views = ViewSystem::Get();
    WorldEntity viewed;
    ViewSystem::SetLocalView(views, &viewed);
    EXPECT_FALSE(app_->IsLevelGateActive(false)) << "an active view object";
    EXPECT_TRUE(app_->IsLevelGateActive(true));
    // viewed is a local, and an active view would also hide the effect of the checks that follow.
    ViewSystem::SetLocalView(views, nullptr);

    // Raw storage, aligned and sized for the object, which Construct builds in place. It is
    // static, so the memory outlives the test.
    alignas(16) static unsigned char clockBlock[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(clockBlock);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    clock->time = 0;
    // The gate was open before a clock was registered, so a missing clock does not shut it, while
    // one that stands at 0 does.
    EXPECT_FALSE(app_->IsLevelGateActive(false)) << "the clock stands at 0";
    clock->time = 5;
    EXPECT_TRUE(app_->IsLevelGateActive(false));
    // Registering null takes the clock out, so the busy test below does not depend on its time.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);

    EngineStartableService service2{};
    ServiceLocator::Register(2, &service2, sizeof(service2));
    // Changed after registration, so the gate has to read the service itself when asked.
    service2.busy = 1;
    EXPECT_FALSE(app_->IsLevelGateActive(false)) << "service 2 is busy";
    service2.busy = 0;
    EXPECT_TRUE(app_->IsLevelGateActive(false));
    // service2 is a local and must leave the locator before the test returns.
    ServiceLocator::Register(2, nullptr, 0);
}

// The first row is available and the next four each spoil one field: level 5, forced offline, the
// offline word or an identifier that is not 0. The last two show that either option byte is enough
// and that with both at 0 the answer is no.
TEST_F(AppStateQueriesTest, OnlineAvailability) {
    OnlineChecks::optionByte = 1;
    EXPECT_TRUE(app_->IsOnlineAvailable());
    struct Case {
        int32_t levelSetting;
        uint8_t forced;
        int32_t offlineWord;
        uint32_t identifier;
        uint8_t optionByte, defaultByte;
        bool available;
    };
    const Case cases[] = {{2, 0, 0, 0, 1, 0, true},  {5, 0, 0, 0, 1, 0, false}, {2, 1, 0, 0, 1, 0, false},
                          {2, 0, 1, 0, 1, 0, false}, {2, 0, 0, 7, 1, 0, false}, {2, 0, 0, 0, 0, 1, true},
                          {2, 0, 0, 0, 0, 0, false}};
    for (const Case& c : cases) {
        // A row sets all six inputs, so nothing is carried over from the one before.
        app_->levelSetting = c.levelSetting;
        OnlineChecks::forcedOffline = c.forced;
        app_->offlineWord = c.offlineWord;
        OnlineChecks::queriedIdentifier = c.identifier;
        OnlineChecks::optionByte = c.optionByte;
        OnlineChecks::defaultOptionByte = c.defaultByte;
        EXPECT_EQ(app_->IsOnlineAvailable(), c.available) << c.levelSetting << int(c.forced) << c.identifier;
    }
}

TEST_F(AppStateQueriesTest, NamedAreasAndRegions) {
    EXPECT_FALSE(app_->IsInsideNamedArea(1, 2)) << "no record";
    StateRecord area;
    area.group = 1;
    area.name = 2;
    // Centre x is 10 and the radius 3, so a focus at x = 12 is 2 away and inside, and one at x =
    // 14 is 4 away and outside.
    area.centre = {10.0f, 0.0f, 0.0f, 1.0f};
    area.radius = 3.0f;
    StateRegistry::Add(area);
    EXPECT_FALSE(app_->IsInsideNamedArea(1, 2)) << "no focus entity";
    WorldEntity focus;
    focus.transform.position = {12.0f, 0.0f, 0.0f, 1.0f};
    // The focus is given by handle, so the moves of the entity below are seen without setting it
    // again.
    FocusEntityHandle = focus.GetHandle();
    EXPECT_TRUE(app_->IsInsideNamedArea(1, 2));
    // Name 2 exists but in group 1, so both keys have to match.
    EXPECT_FALSE(app_->IsInsideNamedArea(2, 2));
    focus.transform.position = {14.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(app_->IsInsideNamedArea(1, 2));

    uint64_t region = 9;
    // region starts at 9, so the 0 for "none active" has been written by the call.
    EXPECT_EQ(*app_->GetActiveRegionHash(&region), 0u);
    EXPECT_FALSE(app_->IsAnyRegionActive());
    // The second pair: its first record passes a state test, its second does not fail the second.
    StateRecord first;
    first.name = 0x003fd42a0d1cfee0;
    first.secondState = 1;
    StateRecord second;
    second.name = 0x622563fb09d9354f;
    StateRegistry::Add(first);
    StateRegistry::Add(second);
    EXPECT_EQ(*app_->GetActiveRegionHash(&region), 0x7f3946f51376d972u);
    EXPECT_TRUE(app_->IsAnyRegionActive());
    // Changed through the registry by name, so it is the filed record that is altered. With
    // secondState 1 and firstState 0 the record fails; setting firstState as well lets it pass
    // again.
    StateRegistry::FindForUpdate(second.name)->secondState = 1;
    EXPECT_FALSE(app_->IsAnyRegionActive()) << "the second record fails its second test";
    StateRegistry::FindForUpdate(second.name)->firstState = 1;
    EXPECT_TRUE(app_->IsAnyRegionActive());

    // The index is -1 because no such record is filed yet, but the region's name is written all
    // the same.
    EXPECT_EQ(app_->GetDefaultRegion(&region), -1);
    EXPECT_EQ(region, 0x0d7de839d75e553cu);
    StateRecord defaultRecord;
    defaultRecord.name = 0x0d7de839d75e553c;
    StateRegistry::Add(defaultRecord);
    // Indexes follow the order of filing: area, first and second took 0 to 2, so this one gets 3.
    EXPECT_EQ(app_->GetDefaultRegion(&region), 3) << "the fourth record filed";
}

// No mode sets flag 0x40000000, so the area counts as other even while the current record's
// area is the player's.
TEST_F(AppStateQueriesTest, TheCurrentAreaIsOtherUnlessItIsThePlayersArea) {
    app_->modeHash[0] = 0x1234;
    EXPECT_TRUE(app_->IsCurrentAreaOther()) << "the mode test 0x40000000 fails";
    const int32_t area = 0;
    StateRecord current;
    // Named after the player's area, so that the current record and that area resolve to the same
    // thing.
    current.name = app_->GetPlayerAreaName();
    current.area = &area;
    StateRegistry::Add(current);
    // A negative index would mean that nothing was selected and that the checks below ran against
    // no current record.
    ASSERT_GE(StateRegistry::Select(current.name), 0);
    // Confirms that the area comparison itself would say "same", which leaves the mode test as the
    // reason for each true below.
    ASSERT_EQ(StateRegistry::Current()->area, StateRegistry::Resolve(app_->GetPlayerAreaName()));
    // These three hashes give the flags 2, 8 and 64, and the tutorial name adds 16. None of these
    // is 0x40000000.
    for (uint64_t mode : {0x2d7b3df1e4e75761ull, 0x088e7d07b539bbe9ull, 0x3027ec72e554bda5ull}) {
        app_->modeHash[0] = mode;
        std::strcpy(app_->modeName[0], "tutorial");
        EXPECT_TRUE(app_->IsCurrentAreaOther()) << mode;
    }
}

// The interface's clock, counter and field operations are the plain accessors'.
TEST_F(AppStateQueriesTest, TheClockAndCounterOperationsAreTheAccessors) {
    AppInterface& asked = *app_;
    asked.AddElapsedA(1.5f);
    // 1.5 has an exact binary form, so an exact comparison holds. The same goes for the 2.0 below.
    EXPECT_EQ(app_->elapsedA, 1.5);
    EXPECT_EQ(asked.GetScaledClockValue(), GetScaledClockValue(app_.get()));
    asked.AddScaledElapsedB(2.0f);
    EXPECT_EQ(app_->elapsedB, 2.0) << "no clock service: the seconds unscaled";
    EXPECT_EQ(asked.GetScaledClockValueB(), GetScaledClockValueB(app_.get()));
    asked.ResetElapsedA();
    asked.ResetElapsedB();
    EXPECT_EQ(app_->elapsedA, 0.0);
    EXPECT_EQ(app_->elapsedB, 0.0);
    asked.AddEventCounter(4);
    EXPECT_EQ(asked.GetEventCounter(), 4);
    app_->optionByteLast = 7;
    app_->infoWord = 8;
    app_->debugChoice = 3;
    EXPECT_EQ(asked.GetOptionByteLast(), 7);
    EXPECT_EQ(asked.GetInfoWord(), 8);
    EXPECT_EQ(asked.GetDebugChoice(), 3);
    // The calls above were made through the interface, and 0 shows that none of them ended in the
    // engine base.
    EXPECT_EQ(app_->engineAnswers, 0u);
}

TEST_F(AppStateQueriesTest, PlayersAndTheirEntities) {
    // Starts as a made-up handle that is not empty, so the empty result must have been written
    // over it.
    EntityHandle handle = {reinterpret_cast<HandleSlot*>(0x10), 3};
    EXPECT_EQ(*app_->GetPlayerEntityHandle(&handle, 0, 0), EntityHandle{});
    EXPECT_EQ(app_->QueryPlayerState(4), 1u) << "the default object's answer with 1";
    // Without a player no event is posted. The same call after SetPlayerCharacter posts one.
    app_->SendPlayerEvent();
    EXPECT_EQ(EngineAnswers::GetRecord().postedEvents, 0u);
    EXPECT_EQ(app_->GetHeldItemValue(), 0u);

    WorldEntity player;
    player.scriptId = 40;
    player.team = 7;
    SetPlayerCharacter(&player);
    EXPECT_EQ(*app_->GetPlayerEntityHandle(&handle, 0, 0), player.GetHandle());
    EXPECT_EQ(*app_->GetPlayerEntityHandle(&handle, 1, 0), EntityHandle{});
    // The player's script id 40 and the argument 4 give 44. Without a player the same call gave 1.
    EXPECT_EQ(app_->QueryPlayerState(4), 44u);
    app_->SendPlayerEvent();
    EXPECT_EQ(EngineAnswers::GetRecord().postedEvents, 1u);
    EXPECT_EQ(EngineAnswers::GetRecord().lastEvent, 0xdb73255bb3dd223du);
    EXPECT_EQ(EngineAnswers::GetRecord().lastEventValue, 0u);
    EXPECT_EQ(app_->GetPlayerIndexFor(0, 0), 0);
    EXPECT_EQ(app_->GetPlayerIndexFor(1, 0), -1);
    // The value is the 7 stored as the player's team above.
    EXPECT_EQ(app_->GetPlayerEngineValue(0, 0), 7);

    const ClassDescriptor* playerClass = PlayerEntityClass;
    // Makes the plain WorldEntity count as the player class for a while, which also needs the type
    // record set on the next line.
    PlayerEntityClass = WorldEntity::Descriptor();
    player.typeRecord = TypeRegistry::RecordOf(WorldEntity::Descriptor());
    EXPECT_EQ(app_->GetPlayerIndexOfEntity(&player, 0), 0);
    EXPECT_EQ(app_->GetPlayerIndexOfEntity(nullptr, 0), -1);
    WorldEntity stranger;
    stranger.typeRecord = player.typeRecord;
    // The stranger has the right type, so it is turned down for not being the registered player.
    EXPECT_EQ(app_->GetPlayerIndexOfEntity(&stranger, 0), -1);
    EXPECT_EQ(app_->GetControllerWordA(player.GetHandle()), -1) << "no controller";
    // Marked valid, with the words 11 and 22 that accessors A and B return. The controller is a
    // local and must outlive the calls that read it.
    PlayerController controller = {1, {11, 22}};
    PlayerEntities::SetController(&player, &controller);
    EXPECT_EQ(app_->GetControllerWordA(player.GetHandle()), 11);
    EXPECT_EQ(app_->GetControllerWordB(player.GetHandle()), 22);
    // The words are untouched, so the -1 comes from the validity mark alone.
    controller.valid = 0;
    EXPECT_EQ(app_->GetControllerWordB(player.GetHandle()), -1);
    controller.valid = 1;
    // The controller was made valid again just before, so the last -1 can come only from the class
    // test.
    PlayerEntityClass = playerClass;
    EXPECT_EQ(app_->GetControllerWordA(player.GetHandle()), -1) << "not of the player class";
}

// Overrides the engine's virtual getter with a plain field, so a test can give the player an item
// or take it away. The item is not owned.
class ItemHolder : public WorldEntity {
public:
    void* GetHeldItem() const override { return item; }
    HeldItem* item = nullptr;
};

TEST_F(AppStateQueriesTest, TheControlledObjectAndTheHeldItem) {
    ItemHolder player;
    WorldEntity vehicle;
    // The vehicle needs a type record that passes the class test set below. Without one the answer
    // would be false for the wrong reason.
    vehicle.typeRecord = TypeRegistry::RecordOf(WorldEntity::Descriptor());
    const ClassDescriptor* controlled = ControlledObjectClass;
    ControlledObjectClass = WorldEntity::Descriptor();
    SetPlayerCharacter(&player);
    ControlObject control;
    // The control object refers to the vehicle by handle and is attached to the player later,
    // after the case without one has been checked.
    control.current = vehicle.GetHandle();
    EXPECT_FALSE(app_->IsPlayerControlledObject(&vehicle)) << "the player has no control object";
    PlayerEntities::SetControl(&player, &control);
    EXPECT_TRUE(app_->IsPlayerControlledObject(&vehicle));
    // The player is the one in control and not the object controlled.
    EXPECT_FALSE(app_->IsPlayerControlledObject(&player));
    ControlledObjectClass = controlled;

    // Goes through the chain from player to item to definition to flags. A break at either of the
    // first links gives 0, and the complete chain gives the flags 0x30.
    EXPECT_EQ(app_->GetHeldItemValue(), 0u) << "no item";
    HeldItem item{};
    player.item = &item;
    EXPECT_EQ(app_->GetHeldItemValue(), 0u) << "an item without data";
    HeldItemDefinition definition{};
    definition.flags = 0x30;
    item.definition = &definition;
    EXPECT_EQ(app_->GetHeldItemValue(), 0x30u);
}

TEST_F(AppStateQueriesTest, HandlesRecordsAndContainers) {
    WorldEntity entity;
    EXPECT_TRUE(app_->IsHandleLive(entity.GetHandle()));
    EXPECT_TRUE(app_->IsHandleLiveB(entity.GetHandle()));
    EXPECT_FALSE(app_->IsHandleLive(EntityHandle{}));
    // A record is valid when both words are set. The two half-filled records break one word each,
    // and null is answered false.
    const uint64_t whole[2] = {1, 2};
    const uint64_t half[2] = {1, 0};
    const uint64_t other[2] = {0, 2};
    EXPECT_TRUE(app_->IsRecordValid(whole));
    EXPECT_FALSE(app_->IsRecordValid(half));
    EXPECT_FALSE(app_->IsRecordValid(other));
    EXPECT_FALSE(app_->IsRecordValid(nullptr));

    EXPECT_FALSE(app_->IsEntityWithin(5, &entity));
    // Membership has two sources: the container's own list, used here for 5, and the container
    // noted on the entity, used below for 6.
    EngineAnswers::AddToContainer(5, entity.GetHandle());
    EXPECT_TRUE(app_->IsEntityWithin(5, &entity));
    EXPECT_FALSE(app_->IsEntityWithin(6, &entity));
    EngineAnswers::SetOwnContainer(&entity, 6);
    EXPECT_TRUE(app_->IsEntityWithin(6, &entity));
    EXPECT_FALSE(app_->IsEntityWithin(6, nullptr));

    // The kind is read from the second word. The same hash in the first word, as in notPlayer,
    // does not count.
    const uint64_t record[2] = {0, 0x3701f119c2f4d8d0};
    EXPECT_TRUE(app_->IsPlayerKindRecord(record));
    const uint64_t otherKind[2] = {0, 0xc9fe66aeeb131417};
    EXPECT_TRUE(app_->IsPlayerKindRecord(otherKind));
    const uint64_t notPlayer[2] = {0x3701f119c2f4d8d0, 0};
    EXPECT_FALSE(app_->IsPlayerKindRecord(notPlayer));
    // Asked again with the record that has just passed, so the world object's blocking byte alone
    // refuses it.
    EngineWorldObject::Get()->blocking = 1;
    EXPECT_FALSE(app_->IsPlayerKindRecord(record));
    EXPECT_FALSE(app_->IsHashInSetA(0x1234));
    EXPECT_TRUE(app_->IsHashInSetA(0xb6da32ab3939ed27));
}

// Defined before the flag below because its registration takes the address, and globals in one
// source file are initialised in order.
ClassDescriptor g_flaggedType{};
// The lambda runs once while globals are initialised, so the type is known before a test looks it
// up.
const bool g_flaggedTypeRegistered = [] {
    TypeRegistry::Register(&g_flaggedType, nullptr, 0xbc0da08d568533e0, nullptr, 0, kWorldEntityTypeHash);
    return true;
}();

TEST_F(AppStateQueriesTest, TheKindFlagOfFamilyAEntitiesAndOfTheFlaggedType) {
    ASSERT_TRUE(g_flaggedTypeRegistered);
    const AppStateLinks links = GetAppStateLinks();
    // Static so that the lambda below, which has no captures, can name it.
    static WorldEntity member;
    // The link has three kinds of answer: -1 for an entity outside the family, 0 for a member
    // whose flag is clear and 1 for one whose flag is set.
    SetFamilyALinks({nullptr, [](const WorldEntity* entity) { return entity == &member ? 1 : -1; }});
    WorldEntity plain;
    EXPECT_TRUE(app_->GetEntityKindFlag(0, &member));
    const uint64_t engineAnswers = app_->engineAnswers;
    // Neither in the family nor of the flagged type, so the question reaches the engine base, as
    // the counter shows.
    EXPECT_FALSE(app_->GetEntityKindFlag(0, &plain));
    EXPECT_EQ(app_->engineAnswers, engineAnswers + 1) << "the engine base's answer";
    WorldEntity flagged;
    flagged.typeRecord = TypeRegistry::RecordOf(&g_flaggedType);
    EXPECT_TRUE(app_->GetEntityKindFlag(0, &flagged));
    // Now 0 instead of -1: the entity belongs to the family, and its own clear flag is the answer.
    SetFamilyALinks({nullptr, [](const WorldEntity*) { return 0; }});
    EXPECT_FALSE(app_->GetEntityKindFlag(0, &member)) << "a family-A entity whose flag is 0";
    RestoreAppStateLinks(links);
}

TEST_F(AppStateQueriesTest, EngineStateAndForwardedQuestions) {
    EXPECT_TRUE(app_->IsProfileKindZero());
    EXPECT_TRUE(app_->IsProfileKindZeroB());
    app_->runtimeProfile.kind = 2;
    EXPECT_FALSE(app_->IsProfileKindZero() || app_->IsProfileKindZeroB() ||
                 app_->IsProfileKindZeroOrForced());
    ProfileOverride = 1;
    // The kind is still 2, so the override alone makes this true.
    EXPECT_TRUE(app_->IsProfileKindZeroOrForced());

    EXPECT_FALSE(app_->IsModeObjectOrFlag());
    GlobalModeByte = 1;
    EXPECT_TRUE(app_->IsModeObjectOrFlag());

    WorldEntity focus;
    FocusEntityHandle = focus.GetHandle();
    EXPECT_FALSE(app_->IsGlobalEntityActive()) << "the world object is not active";
    // A focus entity is not enough: the world object must be active too, as the check before this
    // line shows.
    EngineWorldObject::Get()->active = 1;
    EXPECT_TRUE(app_->IsGlobalEntityActive());
    EXPECT_FALSE(app_->IsGlobalHandleLive());
    SecondGlobalHandle = focus.GetHandle();
    EXPECT_TRUE(app_->IsGlobalHandleLive());

    EXPECT_FALSE(app_->IsGlobalFlagOrEngineKey());
    // Sets the engine key while the global byte has not been touched yet, so the key by itself is
    // enough.
    EngineAnswers::SetKey(0x70981a8a2f8f190b, true);
    EXPECT_TRUE(app_->IsGlobalFlagOrEngineKey());
    GlobalFlagByte = 3;
    EXPECT_EQ(app_->GetGlobalFlagByte(), 3);
    GlobalWordB = 9;
    EXPECT_EQ(app_->GetGlobalWordB(), 9);

    uint64_t out = 9;
    EXPECT_EQ(app_->GetNetworkGameObject(), nullptr);
    // Without a game the output becomes 0 in place of the 9 it held. With one, the event reaches
    // the game, and its second argument 2 is found in lastEvent.
    EXPECT_EQ(*app_->ForwardNetworkEvent(&out, 1, 2), 0u);
    NetworkSessionFlag = 1;
    ASSERT_NE(app_->GetNetworkGameObject(), nullptr);
    EXPECT_EQ(*app_->ForwardNetworkEvent(&out, 1, 2), 1u);
    EXPECT_EQ(Session::GetNetworkGame()->lastEvent[1], 2u);

    app_->ForwardToEventQueueA(5);
    app_->ForwardToEventQueueB(6);
    EXPECT_EQ(EngineAnswers::GetRecord().queueA, 1u);
    EXPECT_EQ(EngineAnswers::GetRecord().queueB, 1u);
    // Queue B was fed last, so its key 6 is the one recorded.
    EXPECT_EQ(EngineAnswers::GetRecord().lastQueueKey, 6u);
    app_->OnWorldStep();
    EXPECT_EQ(EngineWorldObject::Get()->steps, 1u);
    EXPECT_EQ(EngineWorldObject::Get()->lastStepArgument, 0);
    EXPECT_EQ(app_->ForwardToEngineA(7), 7u);
    EXPECT_TRUE(app_->ForwardToEngineB(3, 3));
    app_->ForwardToEngineC(&out);
    EXPECT_EQ(app_->ForwardToEngineD(-4), -4);
    EXPECT_EQ(*app_->ForwardToEngineE(&out), 0u);
    // Five calls went out above, one per forwarding method. A call sent to a wrong routine would
    // leave one count at 0 and another at 2.
    for (uint64_t calls : EngineAnswers::GetRecord().routineCalls) EXPECT_EQ(calls, 1u);
    EXPECT_EQ(*app_->TestSelfConstant(&out), 0x2f524c46acc1222du);
    EXPECT_EQ(*app_->TestSelfConstantB(&out), 0x8b02a7b574c60ad9u);

    const AppStateLinks links = GetAppStateLinks();
    SetGlobalStateByteSource([]() -> uint8_t { return 12; });
    EXPECT_EQ(app_->GetGlobalStateByte(), 12);
    SetModeObjectTest([] { return true; });
    // The byte set earlier would be enough by itself, so it is cleared to show that the mode
    // object's test is asked as well.
    GlobalModeByte = 0;
    EXPECT_TRUE(app_->IsModeObjectOrFlag());
    RestoreAppStateLinks(links);
    // Forwarding reaches the engine's routines directly and does not count as an answer left to
    // the engine base.
    EXPECT_EQ(app_->engineAnswers, 0u);
}

// The player table is consulted only in a networked game that accepts the question. Before that
// even a handle in no entry is answered true.
TEST_F(AppStateQueriesTest, NetworkPlayerHandlesWhileANetworkedGameAsks) {
    WorldEntity player;
    WorldEntity other;
    NetworkPlayerEntry entry = {player.GetHandle(), 0x1};
    // The table holds a pointer, so entry must stay alive while handles are asked for. Slot 5
    // makes the search pass over empty slots.
    Session::GetNetworkPlayerTable()->entries[5] = &entry;
    EXPECT_TRUE(app_->IsNetworkPlayerHandle(0, other.GetHandle())) << "no networked game: the engine's test";
    NetworkSessionFlag = 1;
    EXPECT_TRUE(app_->IsNetworkPlayerHandle(0, other.GetHandle())) << "the engine does not take the question";
    Session::GetNetworkGame()->acceptsPlayerQueries = 1;
    EXPECT_TRUE(app_->IsNetworkPlayerHandle(0, player.GetHandle()));
    WorldEntity first;
    NetworkPlayerEntry firstEntry = {first.GetHandle(), 0x2};
    // Slot 0 is filled as well, to catch a search that starts one entry too late.
    Session::GetNetworkPlayerTable()->entries[0] = &firstEntry;
    EXPECT_TRUE(app_->IsNetworkPlayerHandle(0, first.GetHandle())) << "the first entry counts";
    EXPECT_FALSE(app_->IsNetworkPlayerHandle(0, other.GetHandle()));
    Session::GetNetworkGame()->acceptsPlayerQueries = 0;
    // The game has stopped taking the question, as in the earlier case that gave true, so this
    // byte alone turns the answer into false.
    GlobalFlagByte = 1;
    EXPECT_FALSE(app_->IsNetworkPlayerHandle(0, other.GetHandle()));
    EXPECT_FALSE(app_->IsNetworkPlayerHandle(0, EntityHandle{}));
}

TEST_F(AppStateQueriesTest, TeamsComeFromThePlayerSlots) {
    uint8_t team = 0;
    EXPECT_EQ(*app_->GetPlayerTeamOf(&team, 0), *GetPlayerTeam(&team, 0));
    uint8_t local = 0;
    // The two results go to separate bytes, local and team, so one call cannot overwrite the
    // other's answer before they are compared.
    EXPECT_EQ(*app_->GetLocalPlayerTeamOut(&local), *GetLocalPlayerTeam(&team));
}

}  // namespace
