/*
 * Drives the static Character functions from a bare character and checks what they return, write
 * into the caller's storage or send to other objects. A Probe character answers three virtual
 * queries from plain fields, so a test steers the function under test by setting a field.
 * Components, modules, listeners and records are attached one at a time, which lets the same call
 * be checked first without its collaborator and then with it. The scene, selection, view, player
 * and team relations are shared by the whole process, so the tests that touch them put them back
 * before they end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component20.h"
#include "engine/actors/component_table.h"
#include "engine/actors/cue_listener.h"
#include "engine/actors/rule_record.h"
#include "engine/animation/anim_clip.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/render/view_service.h"
#include "engine/spatial/spatial.h"
#include "engine/world/developer_selection.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"

namespace {

// The getters hand out the fields as void pointers. The conversion keeps the address of the
// CueListener or WorldEntity itself, so the field types decide what a reader may cast the pointer
// back to.
class Probe : public Character {
public:
    void* GetCueListener() const override { return listener; }
    void* GetCurrentTarget() const override { return target; }
    bool IsActionBlocked() const override { return blocked; }
    CueListener* listener = nullptr;
    WorldEntity* target = nullptr;
    bool blocked = false;
};

class InterfaceForwards : public ::testing::Test {
protected:
    // Declared ahead of the character, so it is constructed before it and destroyed after it; its
    // scope covers the character's own construction and destruction.
    ScopedAssertThrow assertThrow_;
    Probe c_;
};

TEST_F(InterfaceForwards, WithoutTheirComponentsTheSlotForwardsDoNothing) {
    // The seat starts away from the origin and the flag at 9, so a call that returned without
    // writing would fail the checks below. Without the component both outputs must still be filled
    // in: identity and zero.
    Transform seat;
    seat.position = Vec4{5.0f, 5.0f, 5.0f, 1.0f};
    uint8_t flag = 9;
    EXPECT_FALSE(Character::IsBlockedBySlot15(&c_, false, false, true));
    Character::GetSlot15Transform(&c_, &seat, &flag, 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(seat.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "the identity";
    Character::ForwardToComponent20(&c_, 0);

    c_.componentTable = CharacterComponentTable::Create();
    CharacterComponent20* clips = CharacterComponent20::Create(&c_);
    ComponentTable::Set(c_.componentTable, CharacterComponent20::kSlot, clips);
    clips->Start(&c_, 0);
    // Sending 0 and then 1 shows that the field follows the argument, whatever value Start left in
    // it.
    Character::ForwardToComponent20(&c_, 0);
    EXPECT_EQ(clips->enabled, 0);
    Character::ForwardToComponent20(&c_, 1);
    EXPECT_EQ(clips->enabled, 1);
}

// Keeps the last three arguments and a count, so a test can tell one delivery from two as well as
// check the argument order.
class HearingModule : public BehaviourModule {
public:
    void OnNotification(uint64_t first, uint64_t second, uint64_t third) override {
        heard[0] = first, heard[1] = second, heard[2] = third;
        ++count;
    }
    uint64_t heard[3] = {};
    int32_t count = 0;
};

TEST_F(InterfaceForwards, TheActiveModuleHearsTheForwardedNotification) {
    Character::ForwardToActiveModule(&c_, 1, 2, 3);  // no module: only the engine's step
    HearingModule module;
    c_.activeModule = &module;
    Character::ForwardToActiveModule(&c_, 4, 5, 6);
    EXPECT_EQ(module.count, 1);
    EXPECT_EQ(module.heard[0], 4u);
    EXPECT_EQ(module.heard[1], 5u);
    EXPECT_EQ(module.heard[2], 6u);
    // The module is a local and dies with the test body, while the character lives until the
    // fixture is destroyed; the pointer must not outlast the module.
    c_.activeModule = nullptr;
}

TEST_F(InterfaceForwards, TheHitPointValueIsWhatTheScaledAmountWouldLeaveAndIsKept) {
    c_.vitals.points = 80;
    c_.vitals.maxPoints = 200;
    c_.vitals.scales[0] = 1.0f;
    c_.vitals.scales[1] = 2.0f;
    // With 80 points, an amount of 10 leaves 70 at scale 1 and 60 at scale 2. Index 7 lies outside
    // the scales set here and acts like a scale of 1. As a level, 60 of 200 is 30 percent. An
    // amount of 90 stops at 0 instead of -10, while a negative amount or NaN takes nothing off and
    // gives 80.
    const struct {
        float amount;
        int32_t scale;
        bool level;
        float want;
    } cases[] = {
        {10.0f, 0, false, 70.0f}, {10.0f, 1, false, 60.0f}, {10.0f, 7, false, 70.0f}, {10.0f, 1, true, 30.0f},
        {90.0f, 0, false, 0.0f},  {-5.0f, 0, false, 80.0f}, {NAN, 1, false, 80.0f},
    };
    for (const auto& k : cases) {
        EXPECT_FLOAT_EQ(Character::RefreshHitPointValue(&c_, k.amount, k.scale, k.level), k.want)
            << k.amount << " " << k.scale << " " << k.level;
        // The result is also stored in the character, so each row checks the returned and the kept
        // value. The points stay at 80 throughout, which keeps the rows independent of each other.
        EXPECT_FLOAT_EQ(c_.hitPointValue, k.want);
    }
    // A level divides by the maximum, so a maximum of zero needs its own answer, 0.
    c_.vitals.maxPoints = 0;
    EXPECT_FLOAT_EQ(Character::RefreshHitPointValue(&c_, 10.0f, 0, true), 0.0f)
        << "no level without a maximum";
    EXPECT_EQ(c_.vitals.points, 80) << "the value takes nothing off";
    EXPECT_EQ(VitalsComponent::ComputeValue(nullptr, 1.0f, 0, false), 0.0f);
}

TEST_F(InterfaceForwards, TheCueListenerIsAskedForTheTwoCuesThenTheTargetsNonZeroNames) {
    Character::RequestTargetResources(&c_);  // no listener: nothing to ask
    CueListener listener;
    c_.listener = &listener;
    WorldEntity target, other;
    c_.target = &target;
    Character::RequestTargetResources(&c_);
    ASSERT_EQ(listener.requestCount, 2) << "no table, no record of the target";
    EXPECT_EQ(listener.requested[0], Character::kCueResourceA);
    EXPECT_EQ(listener.requested[1], Character::kCueResourceB);

    c_.componentTable = CharacterComponentTable::Create();
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c_.componentTable, &other, 0x77, 0x78));
    Character::RequestTargetResources(&c_);
    // The count runs on from the first call: 2 plus 2 means that this call again asked for the two
    // cues alone.
    EXPECT_EQ(listener.requestCount, 4) << "the record of another entity does not count";
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c_.componentTable, &target, 0, 0x55));
    // Setting the count back makes the listener fill from index 0 again, so the target's names
    // begin at index 2, right after the two cues.
    listener.requestCount = 0;
    Character::RequestTargetResources(&c_);
    ASSERT_EQ(listener.requestCount, 3) << "the zero name is skipped";
    EXPECT_EQ(listener.requested[2], 0x55u);
    // A second record for the same target replaces the first, so the names are now 0x44 and 0x55
    // and neither is skipped.
    ASSERT_TRUE(ComponentTable::AddTargetRecord(c_.componentTable, &target, 0x44, 0x55));
    listener.requestCount = 0;
    Character::RequestTargetResources(&c_);
    ASSERT_EQ(listener.requestCount, 4);
    EXPECT_EQ(listener.requested[2], 0x44u) << "index 0 first";
    EXPECT_EQ(listener.requested[3], 0x55u);
}

TEST(ComponentTableTargetRecords, ARecordIsReplacedForItsTargetAndTheTableRefusesAFifth) {
    ComponentTable table;
    WorldEntity targets[5];
    EXPECT_EQ(ComponentTable::FindForTarget(&table, nullptr), nullptr);
    EXPECT_EQ(ComponentTable::FindForTarget(nullptr, &targets[0]), nullptr);
    // Targets 0 to 3 take all four places, each with its own index as the first name. Target 4 is
    // then refused, while target 1 can still be written because it already has a place.
    for (int32_t i = 0; i < 4; ++i) EXPECT_TRUE(ComponentTable::AddTargetRecord(&table, &targets[i], i, 0));
    EXPECT_FALSE(ComponentTable::AddTargetRecord(&table, &targets[4], 9, 9));
    EXPECT_TRUE(ComponentTable::AddTargetRecord(&table, &targets[1], 10, 11)) << "replacing needs no room";
    const TableTargetRecord* record = ComponentTable::FindForTarget(&table, &targets[1]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(TableTargetRecord::GetName(record, 0), 10u);
    EXPECT_EQ(TableTargetRecord::GetName(record, 1), 11u);
    // Only indices 0 and 1 hold names; an index on either side gives 0, the same answer as a name
    // that was never set.
    EXPECT_EQ(TableTargetRecord::GetName(record, 2), 0u);
    EXPECT_EQ(TableTargetRecord::GetName(record, -1), 0u);
    EXPECT_EQ(ComponentTable::FindForTarget(&table, &targets[4]), nullptr);
    // Target 0 was added with both names zero, so this also shows that a record is found by its
    // target and not by having a name.
    EXPECT_NE(ComponentTable::FindForTarget(&table, &targets[0]), nullptr) << "the first record counts too";
}

TEST_F(InterfaceForwards, TheLineQueryLetsTheCharactersOwnShapePass) {
    // The box spans z 4 to 6 and the line runs along z from 0 to 10 through its middle. The query
    // answers true for a free line, so with the box in place it can only be true if the box's
    // owner is left out.
    SpatialScene::Clear();
    SpatialScene::AddBox(Vec4{-1.0f, -1.0f, 4.0f, 1.0f}, Vec4{1.0f, 1.0f, 6.0f, 1.0f},
                         SceneShapeInfo{&c_, 0, 0xffffffffu});
    const Vec4 from{0.0f, 0.0f, 0.0f, 1.0f}, to{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_TRUE(Character::QueryWithHandle(&c_, from, to)) << "the character's own box";
    EXPECT_FALSE(Character::QueryWithHandle(nullptr, from, to)) << "an empty handle lets every shape count";
    Probe other;
    EXPECT_FALSE(Character::QueryWithHandle(&other, from, to));
    // With the scene empty even the null character gets a free line, which shows that the box
    // alone caused the refusals. It also leaves no shape behind that points to this test's
    // character.
    SpatialScene::Clear();
    EXPECT_TRUE(Character::QueryWithHandle(nullptr, from, to));
}

TEST_F(InterfaceForwards, TheKeyedQuerySamplesTheRootTrackFromTheRecordsStart) {
    // The root track sits second, behind a track with another displacement, so taking the first
    // track instead of searching by name would show. Half of the root's 4 added to the start's 5
    // gives z 7; the other track would give 9.5.
    AnimClip clip;
    clip.trackCount = 2;
    clip.tracks[0].name = 0x1234;
    clip.tracks[0].displacement = Vec4{9.0f, 9.0f, 9.0f, 0.0f};
    clip.tracks[1].name = Character::kKeyedQueryTrack;
    clip.tracks[1].displacement = Vec4{0.0f, 0.0f, 4.0f, 0.0f};
    Character::KeyedQueryRecord record{0, &clip, {}};
    record.start.position = Vec4{10.0f, 0.0f, 5.0f, 1.0f};
    Transform out;
    EXPECT_EQ(Character::RunKeyedQuery(&record, &out, 0.5f), &out);
    EXPECT_NEAR(out.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(out.position.z, 7.0f, 1e-4f) << "half the root track's way, not the other track's";
}

TEST_F(InterfaceForwards, TheRuleRecordTakesTheCharactersKeyWhileActionsAreNotBlocked) {
    RuleRecord record{};
    EXPECT_EQ(Character::GetRuleKeyFor(&c_, &record, 3, 4), &record);
    EXPECT_EQ(record.key, Character::GetRuleKey());
    EXPECT_EQ(record.a, 3);
    EXPECT_EQ(record.b, 4);
    // Blocking changes only the key, which falls back to the default; the two numbers are still
    // written, as the new 6 shows.
    c_.blocked = true;
    Character::GetRuleKeyFor(&c_, &record, 5, 6);
    EXPECT_EQ(record.key, RuleRecord::kDefaultRuleKey);
    EXPECT_EQ(record.b, 6);
}

TEST_F(InterfaceForwards, TheSmallObjectsCarryTheirOwnOperationsAndTheValue) {
    Character::ValueObject* a = Character::CreateObjectA(0x1234);
    Character::PlainObject* b = Character::CreateObjectB();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->value, 0x1234u);
    EXPECT_NE(a->operations, nullptr);
    EXPECT_NE(b->operations, nullptr);
    EXPECT_NE(a->operations, b->operations);
    // Both objects belong to the caller, who frees them with the size of their own type.
    MemFree(a, sizeof(*a));
    MemFree(b, sizeof(*b));
}

TEST_F(InterfaceForwards, TheRootReadsAreTheTimerStampTheUpdateGroupAndTheTransform) {
    // The stamp needs more than 32 bits, so a read that cut it short would return 0.
    c_.timerStamps[0] = 0x500000000;
    c_.updateGroup = 7;
    EXPECT_EQ(Character::GetTimedStamp(&c_), 0x500000000);
    EXPECT_EQ(Character::GetRootStateWord(&c_), 7u);
    // The address is compared, not the content: the caller gets the character's own transform and
    // not a copy.
    EXPECT_EQ(Character::GetRootSubRecord(&c_), &c_.transform);
    EXPECT_EQ(Character::GetSharedTable()[0], Character::GetInterfaceKey(0));
}

// What a struck entity heard of the event message it was sent.
struct HitLog {
    void Note(const NamedMessage* message) {
        // A message without an event leaves the log untouched. The source handle is resolved and
        // the first hit point copied on arrival, so the test can read them after the message is
        // gone.
        const EventMessage* event = GetFirstListItem(message);
        if (event == nullptr) return;
        ++hits;
        kind = event->kind;
        source = event->source.Resolve();
        pointCount = event->hit.pointCount;
        point = event->hit.points[0].position;
        direction = event->hit.points[0].direction;
        normal = event->hit.points[0].normal;
    }
    int32_t hits = 0;
    int32_t kind = -1;
    const WorldEntity* source = nullptr;
    uint32_t pointCount = 0;
    Vec4 point{}, direction{}, normal{};
};

// Logs the message and does not pass it to the base class, so a hit has no effect beyond the log.
class HitTarget : public WorldEntity {
public:
    void HandleMessage(NamedMessage* message) override { log.Note(message); }
    HitLog log;
};

class HitCharacter : public Character {
public:
    void HandleMessage(NamedMessage* message) override { log.Note(message); }
    HitLog log;
};

TEST_F(InterfaceForwards, TheDeveloperHitStrikesEachSelectedEntityNotOfTheLocalTeamFromThePlayer) {
    Probe player;
    // The allied entity comes first in the walk: passing it over must not end the walk.
    HitTarget allied, struck, unselected;
    struck.scriptId = 0x5ca7000000000901;
    allied.scriptId = 0x5ca7000000000902;
    unselected.scriptId = 0x5ca7000000000903;
    // Shares its team with the struck entity, so only the missing selection keeps it from being
    // hit; the allied one is selected, so only its team does.
    unselected.team = 3;
    struck.team = 3;
    struck.transform.position = Vec4{2.0f, 0.0f, 1.0f, 1.0f};
    allied.team = 0;  // the local player's team
    // The team relations outlive the test, so the two entries it changes are read first and
    // written back at the end.
    const bool wasAllied = TeamRelations::AreAllied(0, 0), wasAlliedOther = TeamRelations::AreAllied(3, 0);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 0, 0, true);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 0, false);
    DebugContext::ClearSelection(GetDebugContext());
    DebugContext::AddToSelection(GetDebugContext(), struck.scriptId);
    DebugContext::AddToSelection(GetDebugContext(), allied.scriptId);
    ViewService::SetViewFrame(ViewService::Get(), ViewFrame{{}, {1.0f, 0.0f, 0.0f, 0.0f}});

    EXPECT_FALSE(Character::DebugHitFromPlayer(nullptr, 5)) << "no player: nobody strikes";
    EXPECT_EQ(struck.log.hits, 0);
    SetPlayerCharacter(&player);
    EXPECT_FALSE(Character::DebugHitFromPlayer(nullptr, 4));
    EXPECT_EQ(struck.log.hits, 0) << "only the activation event hits";
    // The answer is false even when a hit is dealt, so the logs, not the return value, tell
    // whether anyone was struck.
    EXPECT_FALSE(Character::DebugHitFromPlayer(nullptr, 5));
    EXPECT_EQ(struck.log.hits, 1);
    EXPECT_EQ(struck.log.kind, kEventKindPlain);
    EXPECT_EQ(struck.log.source, &player);
    EXPECT_EQ(struck.log.point, struck.transform.position)
        << "an entity without a skeleton is hit where it stands";
    EXPECT_EQ(struck.log.direction, (Vec4{1.0f, 0.0f, 0.0f, 0.0f})) << "along the view";
    EXPECT_EQ(struck.log.normal, (Vec4{-1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(struck.log.pointCount, 1u);

    // A character is struck at its head bone.
    HitCharacter head;
    head.scriptId = 0x5ca7000000000904;
    head.team = 3;
    // Names and transforms are parallel arrays: the head bone is entry 0, placed at (1, 2, 3),
    // away from the character's own position.
    const uint64_t names[2] = {Character::kHeadBone, 0x1111};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    bones[0].position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    Skeleton skeleton = {2, names, bones};
    head.GetAnimationDriver()->skeleton = &skeleton;
    DebugContext::AddToSelection(GetDebugContext(), head.scriptId);
    Character::DebugHitFromPlayer(nullptr, 5);
    EXPECT_EQ(head.log.hits, 1);
    EXPECT_EQ(head.log.point, bones[0].position);
    // The skeleton is declared after the character and so is destroyed before it; the driver must
    // let go of it first.
    head.GetAnimationDriver()->skeleton = nullptr;
    // Still zero after every call above, including the last one, which ran with the allied entity
    // still selected.
    EXPECT_EQ(allied.log.hits, 0);
    EXPECT_EQ(unselected.log.hits, 0);

    SetPlayerCharacter(nullptr);
    DebugContext::ClearSelection(GetDebugContext());
    ViewService::Reset(ViewService::Get());
    TeamRelations::SetAllied(TeamRelations::GetTable(), 0, 0, wasAllied);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 0, wasAlliedOther);
}

}  // namespace
