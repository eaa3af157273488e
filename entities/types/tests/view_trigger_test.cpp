/*
 * Drives a view trigger's two logic components by hand and checks the cones, dwell, messages and
 * counts that result. The first component compares the direction from the view to the entity with
 * the view's own direction, remembers which cones the entity is in and gathers the dwell that
 * finally triggers it; the second reports range and marks disabled entities. Both depend on shared
 * state: the frame view, the player character, the list of triggered ids and the counts, which the
 * fixture sets up before each test. Time enters only as a fixed frame delta, so a dwell is simply
 * a number of ticks.
 */
#include "entities/types/view_trigger.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/players/player_state.h"
#include "engine/render/frame_view.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"

namespace {

// Tests vary one condition at a time from a base where everything is met: the player is at the
// origin with the dwell flag on, and the view looks along +x, where most tests put the trigger.
class ViewTriggerTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetViewTriggerCounts();
        ResetTriggeredIdList();
        // The frame view is a global that outlives the fixture, so the old value is kept and put
        // back in TearDown.
        savedView_ = g_frameView;
        // The view looks down +x from the origin.
        g_frameView = FrameView{{0, 0, 0, 1}, {1, 0, 0, 0}};
        player_.transform.position = Vec4{0, 0, 0, 1};
        SetPlayerCharacter(&player_);
        FlagSet::Set(&player_, ViewTriggerEntity::kDwellFlag, true);
        // Half a second is exact in binary, so four ticks add up to exactly 2.0 and the dwell test
        // can stand right on its boundary.
        SetFrameDeltaTime(0.5f);
    }
    void TearDown() override {
        for (ViewTriggerEntity* trigger : spawned_) Entity::Destroy(trigger);
        // The player is a plain member that no spawn or destroy call handles, so its flags are
        // released by hand. Its registration has to be taken back as well, or the global would
        // point at a dead object once the fixture is gone.
        FlagSet::Release(&player_);
        SetPlayerCharacter(nullptr);
        g_frameView = savedView_;
        ResetWorldState();
    }

    // An enabled trigger at the point, range 10, wide 0.5, narrow 0.9 unless given.
    ViewTriggerEntity* Spawn(const Vec4& at, uint64_t scriptId = 0, uint64_t triggerId = 7, float wide = 0.5f,
                             float narrow = 0.9f) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, ViewTriggerEntity::kTypeHash, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        // The two ids play different parts. The script id is compared with the list of triggered
        // ids at spawn, so it must be in place before SpawnEntity; the trigger id is what goes
        // into that list when the trigger fires.
        params.parameters.scriptId = scriptId;
        SpawnParameterSet::Set(&params.parameters, ViewTriggerEntity::kTriggerIdKey,
                               TypedValue::MakeKey(triggerId));
        SpawnParameterSet::Set(&params.parameters, ViewTriggerEntity::kRangeKey,
                               TypedValue::MakeFloat(10.0f));
        SpawnParameterSet::Set(&params.parameters, ViewTriggerEntity::kWideConeKey,
                               TypedValue::MakeFloat(wide));
        SpawnParameterSet::Set(&params.parameters, ViewTriggerEntity::kNarrowConeKey,
                               TypedValue::MakeFloat(narrow));
        ViewTriggerEntity* trigger = ViewTriggerEntity::Cast(SpawnEntity(&params));
        if (trigger == nullptr) return nullptr;
        spawned_.push_back(trigger);
        // A spawned trigger starts disabled, so without this message its watch would stay idle.
        Send(trigger, ViewTriggerEntity::kEnableMessage);
        return trigger;
    }

    static void Send(ViewTriggerEntity* trigger, uint64_t message) {
        TypedValue reply;
        SendNamedMessage(&reply, trigger->GetHandle(), message, EntityHandle{});
    }
    // The unchecked cast relies on the first logic component being the watch, which the spawn test
    // confirms with a dynamic_cast.
    static ViewWatchComponent* Watch(ViewTriggerEntity* trigger) {
        return static_cast<ViewWatchComponent*>(trigger->logicComponent);
    }

    WorldEntity player_;
    FrameView savedView_{};
    std::vector<ViewTriggerEntity*> spawned_;
};

TEST_F(ViewTriggerTest, SpawnReadsItsParametersStartsDisabledAndCarriesTheWatchAndTheRangeReport) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, ViewTriggerEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    // Nothing was set after Init, so the fields below show the defaults. This one also skips the
    // fixture's Spawn, whose enable message would hide the disabled start.
    auto* plain = ViewTriggerEntity::Cast(SpawnEntity(&params));
    ASSERT_NE(plain, nullptr);
    spawned_.push_back(plain);
    EXPECT_EQ(plain->enabled, 0);
    EXPECT_EQ(plain->triggerId, ViewTriggerDefaultId);
    EXPECT_FLOAT_EQ(plain->range, ViewTriggerDefaultRange);
    EXPECT_FLOAT_EQ(plain->wideCone, ViewTriggerDefaultWide);
    EXPECT_FLOAT_EQ(plain->narrowCone, ViewTriggerDefaultNarrow);
    EXPECT_NE(plain->flags2 & 0x02, 0);
    EXPECT_NE(dynamic_cast<ViewWatchComponent*>(plain->logicComponent), nullptr);
    EXPECT_NE(dynamic_cast<RangeAndArmComponent*>(plain->secondLogicComponent), nullptr)
        << "the range report with the arming behind it";

    ViewTriggerEntity* given = Spawn(Vec4{5, 0, 0, 1}, 0, 99, 0.25f, 0.75f);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->triggerId, 99u);
    EXPECT_FLOAT_EQ(given->range, 10.0f);
    EXPECT_FLOAT_EQ(given->wideCone, 0.25f);
    EXPECT_FLOAT_EQ(given->narrowCone, 0.75f);
    EXPECT_EQ(given->enabled, 1);
    EXPECT_EQ(given->triggered, 0);
}

// Where the player stands and the entity lies against the view: the cones it ends in and
// whether the watch went idle.
TEST_F(ViewTriggerTest, RangeAndConesFollowTheirStrictBoundaries) {
    struct Case {
        const char* what;
        Vec4 entity;
        Vec4 player;
        float wide;
        float narrow;
        bool inWide;
        bool inNarrow;
        bool idle;
    };
    // The range is 10 and the watch allows a margin of 1: a player 11 from the entity makes it
    // idle, one at 10.99 does not. For the entity at (3, 4) the distance is 5 and the cosine 3 / 5
    // = 0.6, which does not pass a threshold of 0.6. A wide threshold of 2 is beyond any cosine,
    // yet passing the narrow one sets both. At the view position there is no direction to measure,
    // so even thresholds of -2, which any cosine exceeds, are not met.
    const Case cases[] = {
        {"ahead", {5, 0, 0, 1}, {0, 0, 0, 1}, 0.5f, 0.9f, true, true, false},
        {"player at range + margin", {5, 0, 0, 1}, {5, 11, 0, 1}, 0.5f, 0.9f, false, false, true},
        {"player just inside", {5, 0, 0, 1}, {5, 10.99f, 0, 1}, 0.5f, 0.9f, true, true, false},
        {"cosine at the narrow threshold", {3, 4, 0, 1}, {0, 0, 0, 1}, 0.5f, 0.6f, true, false, false},
        {"cosine at the wide threshold", {3, 4, 0, 1}, {0, 0, 0, 1}, 0.6f, 0.7f, false, false, false},
        {"narrow counts as wide", {5, 0, 0, 1}, {0, 0, 0, 1}, 2.0f, 0.9f, true, true, false},
        {"at the view position", {0, 0, 0, 1}, {0, 0, 0, 1}, -2.0f, -2.0f, false, false, false},
        {"behind", {-5, 0, 0, 1}, {0, 0, 0, 1}, 0.5f, 0.9f, false, false, false},
    };
    for (const Case& c : cases) {
        player_.transform.position = c.player;
        ViewTriggerEntity* trigger = Spawn(c.entity, 0, 7, c.wide, c.narrow);
        ASSERT_NE(trigger, nullptr);
        // The idle count keeps growing over the cases, so the difference made by this one tick is
        // compared. Idle depends on the player's distance: an entity behind the view is in neither
        // cone but still watched.
        const int32_t idleBefore = GetViewTriggerCounts().idle;
        trigger->logicComponent->Tick();
        EXPECT_EQ(Watch(trigger)->inWide != 0, c.inWide) << c.what;
        EXPECT_EQ(Watch(trigger)->inNarrow != 0, c.inNarrow) << c.what;
        EXPECT_EQ(GetViewTriggerCounts().idle - idleBefore, c.idle ? 1 : 0) << c.what;
    }
}

TEST_F(ViewTriggerTest, TheConesAreMeasuredFromTheViewPositionAlongItsDirection) {
    // From (2, 3, 10) to the first trigger is (0, 3, -4), length 5, which is exactly the view
    // direction, cosine 1. To the second it is (0, 0, -5), cosine 0.8, below the wide 0.9. The
    // player is about 3.2 from the second one, well in range, so it is the cone that rejects it.
    g_frameView = FrameView{{2, 3, 10, 1}, {0, 0.6f, -0.8f, 0}};
    player_.transform.position = Vec4{2, 6, 6, 1};
    ViewTriggerEntity* ahead = Spawn(Vec4{2, 6, 6, 1}, 0, 7, 0.9f, 0.99f);
    ViewTriggerEntity* aside = Spawn(Vec4{2, 3, 5, 1}, 0, 7, 0.9f, 0.99f);
    ASSERT_NE(ahead, nullptr);
    ASSERT_NE(aside, nullptr);
    ahead->logicComponent->Tick();
    aside->logicComponent->Tick();
    EXPECT_EQ(Watch(ahead)->inNarrow, 1);
    EXPECT_EQ(Watch(aside)->inWide, 0) << "straight down the z axis is 37 degrees off the view";
}

TEST_F(ViewTriggerTest, EnteringAndLeavingTheConesSendsEachMessageOnce) {
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1});
    ASSERT_NE(trigger, nullptr);
    trigger->logicComponent->Tick();
    // The second tick sees the same cones as the first and must add nothing, as messages go out on
    // a change and not while a state lasts.
    trigger->logicComponent->Tick();
    ViewTriggerCounts counts = GetViewTriggerCounts();
    EXPECT_EQ(counts.wideEnters, 1);
    EXPECT_EQ(counts.narrowEnters, 1);

    // Turn the view so the entity is in the wide cone only, then out of both.
    g_frameView.forward[0] = 0.8f;
    // The trigger lies along +x, so its cosine is simply forward[0]. At 0.8 it is between the
    // narrow 0.9 and the wide 0.5; at 0, further down, it is below both. The components are chosen
    // to keep the direction at unit length.
    g_frameView.forward[1] = 0.6f;
    trigger->logicComponent->Tick();
    // The counts are held as a copy, so they have to be fetched again after each tick.
    counts = GetViewTriggerCounts();
    EXPECT_EQ(counts.narrowLeaves, 1);
    EXPECT_EQ(counts.wideLeaves, 0);
    g_frameView.forward[0] = 0.0f;
    g_frameView.forward[1] = 1.0f;
    trigger->logicComponent->Tick();
    trigger->logicComponent->Tick();
    counts = GetViewTriggerCounts();
    EXPECT_EQ(counts.wideLeaves, 1);
    EXPECT_EQ(counts.narrowLeaves, 1);
    EXPECT_EQ(counts.wideEnters, 1);
    EXPECT_EQ(counts.narrowEnters, 1);
}

TEST_F(ViewTriggerTest, OnlyAnUnbrokenDwellLongerThanTheDwellTimeTriggersAndOnlyOnce) {
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1}, 0, 41);
    ASSERT_NE(trigger, nullptr);
    // 0.5 s a tick: four ticks reach the dwell time exactly, which is not enough.
    for (int i = 0; i < 4; ++i) trigger->logicComponent->Tick();
    EXPECT_EQ(trigger->triggered, 0);
    EXPECT_FLOAT_EQ(Watch(trigger)->dwell, 2.0f);

    // Dropping the flag resets the dwell; so does leaving the narrow cone.
    FlagSet::Set(&player_, ViewTriggerEntity::kDwellFlag, false);
    trigger->logicComponent->Tick();
    EXPECT_FLOAT_EQ(Watch(trigger)->dwell, 0.0f);
    FlagSet::Set(&player_, ViewTriggerEntity::kDwellFlag, true);
    for (int i = 0; i < 4; ++i) trigger->logicComponent->Tick();
    // A cosine of 0.8 leaves the narrow cone but stays in the wide one, so being in the wide cone
    // alone does not keep a dwell alive.
    g_frameView.forward[0] = 0.8f;
    g_frameView.forward[1] = 0.6f;
    trigger->logicComponent->Tick();
    EXPECT_FLOAT_EQ(Watch(trigger)->dwell, 0.0f);
    EXPECT_EQ(trigger->triggered, 0);

    g_frameView.forward[0] = 1.0f;
    g_frameView.forward[1] = 0.0f;
    // The dwell starts again from zero, so it takes five ticks: four reach 2.0, and the fifth
    // makes 2.5, the first value above the limit.
    for (int i = 0; i < 5; ++i) trigger->logicComponent->Tick();
    EXPECT_EQ(trigger->triggered, 1);
    EXPECT_EQ(GetViewTriggerCounts().triggered, 1);
    // The trigger id, 41, is what was listed; the script id of this spawn is 0.
    EXPECT_TRUE(TriggeredIdList::Contains(GetTriggeredIdList(), 41));
    for (int i = 0; i < 5; ++i) trigger->logicComponent->Tick();
    EXPECT_EQ(GetViewTriggerCounts().triggered, 1);
    EXPECT_EQ(GetTriggeredIdList()->count, 1u);
}

TEST_F(ViewTriggerTest, DisablingSendsTheLeaveMessagesNextTickAndGoesIdle) {
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1});
    ASSERT_NE(trigger, nullptr);
    trigger->logicComponent->Tick();
    Send(trigger, ViewTriggerEntity::kDisableMessage);
    EXPECT_EQ(trigger->enabled, 0);
    // The message itself only clears the enabled field. The watch still remembers both cones and
    // sends the two leaves when it next ticks, so a disabled trigger needs one more tick to close
    // what it opened.
    EXPECT_EQ(GetViewTriggerCounts().wideLeaves, 0);

    const int32_t idleBefore = GetViewTriggerCounts().idle;
    trigger->logicComponent->Tick();
    const ViewTriggerCounts counts = GetViewTriggerCounts();
    EXPECT_EQ(counts.wideLeaves, 1);
    EXPECT_EQ(counts.narrowLeaves, 1);
    EXPECT_EQ(counts.idle, idleBefore + 1);
}

TEST_F(ViewTriggerTest, ARespawnedEntityWhoseScriptIdIsListedIsTriggeredAtOnce) {
    TriggeredIdList::Add(GetTriggeredIdList(), 500);
    ViewTriggerEntity* listed = Spawn(Vec4{5, 0, 0, 1}, 500, 500);
    // This one carries the listed number as its trigger id, while its script id is 501. It stays
    // untriggered, which shows that the script id alone is looked up.
    ViewTriggerEntity* other = Spawn(Vec4{5, 0, 0, 1}, 501, 500);
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(listed->triggered, 1);
    EXPECT_EQ(other->triggered, 0);

    // A triggered entity never accumulates a dwell.
    for (int i = 0; i < 6; ++i) listed->logicComponent->Tick();
    EXPECT_FLOAT_EQ(Watch(listed)->dwell, 0.0f);
    EXPECT_EQ(GetViewTriggerCounts().triggered, 0);
}

TEST(TriggeredIdList, KeepsTwoHundredFiftySixDistinctIds) {
    TriggeredIdList list{};
    TriggeredIdList::Add(&list, 3);
    TriggeredIdList::Add(&list, 3);
    EXPECT_EQ(list.count, 1u);
    // Id 3 is already in, so the loop adds 255 more, 100 to 354, and the last is 100 + 256 - 2. It
    // ends because each new id raises the count. The next add finds the list full and is dropped
    // without displacing an older id.
    for (uint64_t id = 100; list.count < TriggeredIdList::kCapacity; ++id) TriggeredIdList::Add(&list, id);
    TriggeredIdList::Add(&list, 9999);
    EXPECT_EQ(list.count, TriggeredIdList::kCapacity);
    EXPECT_FALSE(TriggeredIdList::Contains(&list, 9999));
    EXPECT_TRUE(TriggeredIdList::Contains(&list, 3));
    EXPECT_TRUE(TriggeredIdList::Contains(&list, 100 + TriggeredIdList::kCapacity - 2));
}

TEST_F(ViewTriggerTest, TheStartStepAnnouncesATaggedAndATriggeredEntityAndTheResetClearsTheWatch) {
    TriggeredIdList::Add(GetTriggeredIdList(), 800);
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1}, 800);
    ASSERT_NE(trigger, nullptr);
    // The tag has to be there before the first tick, since the start step runs once, in that tick,
    // together with the ordinary watch.
    Entity::AddTag(trigger, ViewTriggerEntity::kStartTag);
    ViewWatchComponent* watch = Watch(trigger);
    watch->Tick();
    EXPECT_EQ(watch->inNarrow, 1);
    EXPECT_EQ(GetViewTriggerCounts().taggedStarts, 1);
    EXPECT_EQ(GetViewTriggerCounts().alreadyTriggered, 1);
    watch->Tick();
    EXPECT_EQ(GetViewTriggerCounts().taggedStarts, 1);

    NamedMessage request{};
    trigger->OnResetMessage(&request, 0, TypedValue{});
    watch->Tick();
    // The reset runs before the tick's watch, so the entity is back in both cones with fresh
    // enter messages.
    EXPECT_EQ(GetViewTriggerCounts().narrowEnters, 2);
    EXPECT_EQ(GetViewTriggerCounts().wideEnters, 2);
    EXPECT_EQ(GetViewTriggerCounts().resets, 1);
    // The reset clears the remembered cones without sending leaves, so whoever pairs enters with
    // leaves will see two enters in a row.
    EXPECT_EQ(GetViewTriggerCounts().narrowLeaves, 0);
}

TEST_F(ViewTriggerTest, TheRangeReportCallsBothAnswersInOneTickAndTheArmingMarksADisabledEntity) {
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1});
    ASSERT_NE(trigger, nullptr);
    Send(trigger, ViewTriggerEntity::kDisableMessage);
    // The arming also sets this bit when it handles the disable message, so it is cleared here to
    // show that the tick sets it by itself.
    trigger->interfaceFlags &= static_cast<uint16_t>(~PropEntity::kInterfaceDisabledBit);
    trigger->secondLogicComponent->Tick();
    ViewTriggerCounts counts = GetViewTriggerCounts();
    EXPECT_EQ(counts.notEligible, 1);
    EXPECT_EQ(counts.inRange, 1);
    EXPECT_EQ(counts.armTicks, 1);
    EXPECT_EQ(counts.disarmedMarks, 1);
    EXPECT_NE(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    Send(trigger, ViewTriggerEntity::kEnableMessage);
    EXPECT_EQ(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0)
        << "the arming takes the enable message too";
    trigger->secondLogicComponent->Tick();
    EXPECT_EQ(GetViewTriggerCounts().idle, counts.idle + 1) << "enabled with an active player: idle";
    Send(trigger, ViewTriggerEntity::kDisableMessage);

    // Out of range: the distance is above the range, and no player measures against the far
    // distance.
    player_.transform.position = Vec4{5, 10.5f, 0, 1};
    // At a distance of 10.5 the watch would still be working, as it allows up to 11. The range
    // report has no such margin and stops at 10.
    trigger->secondLogicComponent->Tick();
    SetPlayerCharacter(nullptr);
    trigger->secondLogicComponent->Tick();
    counts = GetViewTriggerCounts();
    // The three ticks made while disabled: in range, out of range and without a player.
    // Eligibility is thus reported whatever the distance.
    EXPECT_EQ(counts.notEligible, 3);
    EXPECT_EQ(counts.inRange, 2) << "only the enabled tick in range";
}

TEST_F(ViewTriggerTest, TheArmComponentMarksADisabledEntityAndIdlesAnEnabledOne) {
    ViewTriggerEntity* trigger = Spawn(Vec4{5, 0, 0, 1});
    ASSERT_NE(trigger, nullptr);
    // A separate arming component, not the one the trigger carries. It is tied to the trigger only
    // through its entity pointer, and the test deletes it at the end.
    auto* arm = ComponentBase::Create<ArmComponent>(nullptr);
    arm->entity = trigger;
    arm->Tick();
    EXPECT_EQ(GetViewTriggerCounts().idle, 1);
    EXPECT_EQ(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);

    NamedMessage disable{};
    disable.id = ViewTriggerEntity::kDisableMessage;
    // Handed straight to the component and not sent to the entity, so the changes to the enabled
    // field and the bit are both the component's own work.
    arm->HandleMessage(&disable);
    EXPECT_EQ(trigger->enabled, 0);
    EXPECT_NE(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);

    NamedMessage enable{};
    enable.id = ViewTriggerEntity::kEnableMessage;
    arm->HandleMessage(&enable);
    EXPECT_EQ(trigger->enabled, 1);
    EXPECT_EQ(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);

    // Without an active player an enabled entity is left alone and a disabled one is marked.
    SetPlayerCharacter(nullptr);
    arm->Tick();
    EXPECT_EQ(GetViewTriggerCounts().idle, 1);
    EXPECT_EQ(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    // The field is written directly, without a message, so the mark checked below can come only
    // from the tick.
    trigger->enabled = 0;
    arm->Tick();
    EXPECT_NE(trigger->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    delete arm;
}

}  // namespace
