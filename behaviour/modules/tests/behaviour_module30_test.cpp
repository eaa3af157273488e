/*
 * Puts module 30 through its states with a stub character, a stub target record and interaction
 * points placed by the test. Activation requests a first state, Sync brings it in, a tick runs its
 * logic, and results are read from the pending switch, the current task, the chosen point and the
 * character's fields. Two fixtures extend the main one, adding a component action with its clip
 * and navigation surface, or starting in the approach state; another uses a variant-A character.
 * Much of the state is global, so set-up, tear-down and the table loops put it back.
 */
#include "behaviour/modules/behaviour_module30.h"

#include <gtest/gtest.h>

#include <vector>

#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/interrupt_record.h"
#include "character/class/item_records.h"
#include "character/class/pose_values.h"
#include "character/core/cue_player.h"
#include "character/variants/character_variants.h"
#include "components/character_component4.h"
#include "components/character_component5.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "events/event_service.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "navigation/inventory.h"
#include "navigation/timed_status.h"
#include "tasks/task12c1.h"
#include "tasks/task69b1.h"
#include "tasks/taskf4a6.h"

namespace {

using Module = BehaviourModule30;
using namespace point_modules;

class Engager : public Actor {
public:
    bool IsStateLocked() const override { return locked; }
    bool IsItemReady() const override { return itemReady; }
    const InterruptRecord* GetInterrupt() const override { return interruptRecord; }
    bool locked = false;
    bool itemReady = true;
    const InterruptRecord* interruptRecord = nullptr;
};

// The distance is a number of its own and is not worked out from the record's position, so a test
// that moves the target has to set whichever of the two the code under test reads. A zero motion
// makes the target count as standing.
class LevelRecord : public Record {
public:
    bool BlockTestB() const override { return blockB; }
    bool IsAware() const override { return aware; }
    WorldEntity* GetSubjectEntity() const override { return subject; }
    float GetDistance() const override { return distance; }
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    Vec4 motion{};
    bool blockB = false;
    bool aware = true;
    WorldEntity* subject = nullptr;
    float distance = 10.0f;
};

// Reading also empties the store, so a call returns the events raised since the call before, and a
// call whose result is ignored discards what is there.
std::vector<uint64_t> Raised() {
    std::vector<uint64_t> keys;
    const DeferredQueueStore* store = GetDeferredQueueStore();
    for (int32_t i = 0; i < store->count; ++i)
        keys.push_back(static_cast<PendingRaise*>(store->items[i])->eventKey);
    ResetDeferredQueueStoreForTests();
    return keys;
}

// A coordinated character at the origin with a known target 10 m ahead, a component in slot
// 2, kinds 4 and 13 filed, and the interaction object 3 m away.
class Module30Test : public PointModuleTest<30, Module, Engager> {
public:
    void SetUp() override {
        PointModuleTest::SetUp();
        knowledge_.primary = &level_;
        level_.clock = &clock_;
        JoinGroup(&self_);
        self_.componentTable = CharacterComponentTable::Create();
        ComponentTable::Set(self_.componentTable, 2, new TableComponent);
        FileKinds({4, 13, 7, 15});
        object_.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
        ResetDeferredQueueStoreForTests();
        // Raised reads the deferred store, so events have to be queued there instead of going out
        // at once.
        GetEventServiceGlobals()->immediateMode = 0;
    }
    void TearDown() override {
        // This fixture made the table, so it deletes it and clears the pointer before the base
        // tear-down runs. The session values below are globals that the approach-event test
        // changes.
        delete self_.componentTable;
        self_.componentTable = nullptr;
        NetworkSessionFlag = 0;
        Session::SetAuthority(true);
        ResetDeferredQueueStoreForTests();
        PointModuleTest::TearDown();
    }
    // Files the point first and reads it back, so the held record is the one the point table
    // gives. A failed assertion here leaves this helper, not the test that called it.
    void Hold(uint16_t id, int32_t kind, const Vec4& at) {
        PlacePoint(id, kind, at);
        InteractionRecord record;
        ASSERT_TRUE(InteractionPoints::Find(id, &record));
        Character::SetInteractionRecord(&self_, record, false);
    }
    void Run() {
        Tick();
        StateRunner::Sync(&module_->runner);
    }

    LevelRecord level_;
};

TEST_F(Module30Test, ItEngagesOnlyACoordinatedCharacterWithAKnownTarget) {
    struct Case {
        const char* name;
        void (*apply)(Module30Test&);
        bool eligible;
    };
    const Case cases[] = {
        {"all met", [](Module30Test&) {}, true},
        {"no coordinator", [](Module30Test& t) { t.self_.coordinatorIndex = -1; }, false},
        {"no primary record", [](Module30Test& t) { t.knowledge_.primary = nullptr; }, false},
        {"of the player's side but no variant A", [](Module30Test& t) { t.self_.flags |= 0x02; }, false},
        {"busy", [](Module30Test& t) { Character::SetBusy(&t.self_, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved because one row overwrites it. After the check the index, record, side flag and
        // busy state are put back whichever row ran, so the next row starts from an eligible
        // character.
        const int32_t index = self_.coordinatorIndex;
        c.apply(*this);
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&self_, &value), c.eligible);
        self_.coordinatorIndex = index;
        knowledge_.primary = &level_;
        self_.flags &= ~0x02;
        Character::SetBusy(&self_, false);
    }
}

// A held kind-4 point goes to the point task at 2 m but to the approach at 6 m, so the claim
// distance lies between. With nothing held, the points by the object at 3 m are searched, kind 13
// in state A and kind 4 out of it, and the one taken becomes the held point. A held kind-0 point
// leads to the item task if there is a target; without one it becomes the approach's chosen point.
TEST_F(Module30Test, TheFirstStateFollowsTheCarrierTheLockAndTheHeldOrNearestPoint) {
    struct Case {
        const char* name;
        void (*apply)(Module30Test&);
        const StateDescriptor* state;
        uint16_t held;    // the point held after activation
        uint16_t chosen;  // the module's chosen point
    };
    constexpr uint16_t kNone = InteractionRecord::kNoPoint;
    // Static, because lambdas without captures can name static variables but not the test's
    // locals.
    static EngineObject target{};
    static CharacterVariantB carrier;
    const Case cases[] = {
        {"a carrier", [](Module30Test& t) { t.self_.carrierHandle = carrier.GetHandle(); },
         &Module::kPointTaskState, kNone, kNone},
        {"a locked state", [](Module30Test& t) { t.self_.locked = true; }, &Module::kItemTaskState, kNone,
         kNone},
        {"a held kind-4 point near it",
         [](Module30Test& t) {
             t.Hold(1, 4, Vec4{2.0f, 0.0f, 0.0f, 1.0f});
         },
         &Module::kPointTaskState, 1, kNone},
        {"a held point beyond the claim distance",
         [](Module30Test& t) {
             t.Hold(1, 4, Vec4{6.0f, 0.0f, 0.0f, 1.0f});
         },
         &Module::kApproachState, 1, kNone},
        {"no held point: the nearest object's kind-13 point",
         [](Module30Test& t) {
             t.PlacePoint(2, 4, Vec4{3.5f, 0.0f, 0.0f, 1.0f});
             t.PlacePoint(3, 13, Vec4{3.5f, 0.0f, 0.0f, 1.0f});
         },
         &Module::kPointTaskState, 3, kNone},
        {"out of state A: the nearest object's kind-4 point",
         [](Module30Test& t) {
             t.self_.inStateA = false;
             t.PlacePoint(2, 4, Vec4{3.5f, 0.0f, 0.0f, 1.0f});
             t.PlacePoint(3, 13, Vec4{3.5f, 0.0f, 0.0f, 1.0f});
         },
         &Module::kPointTaskState, 2, kNone},
        {"a held kind-0 point and a current target",
         [](Module30Test& t) {
             t.Hold(1, 0, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
             t.self_.target = &target;
         },
         &Module::kItemTaskState, 1, kNone},
        {"a held kind-0 point without a target",
         [](Module30Test& t) {
             t.Hold(1, 0, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
         },
         &Module::kApproachState, 1, 1},
        {"nothing near", [](Module30Test&) {}, &Module::kApproachState, kNone, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*this);
        Activate();
        EXPECT_EQ(State(), c.state);
        EXPECT_EQ(Character::GetInteractionRecord(&self_)->pointId, c.held);
        EXPECT_EQ(module_->chosenPoint.pointId, c.chosen);
        if (c.state == &Module::kPointTaskState && self_.carrierHandle.IsSet()) {
            EXPECT_EQ(carrier.touched, 1);
        }
        // The runner is stopped and the fields a row may have set go back to their defaults, the
        // held point included. Placed points are dropped too, or the nearest-point rows could find
        // those of an earlier row.
        StateRunner::Stop(&module_->runner);
        self_.carrierHandle = EntityHandle{};
        self_.locked = false;
        self_.target = nullptr;
        self_.inStateA = true;
        Character::SetInteractionRecord(&self_, InteractionRecord{}, false);
        InteractionPoints::Reset();
        FileKinds({4, 13});
    }
}

TEST_F(Module30Test, EachPassArmsTheTimedStatusByTheRecordsLevelAndEndDisarmsIt) {
    TimedStatus status{};
    status.mode = 7;
    self_.timedStatus = &status;
    Activate();
    struct Case {
        const char* name;
        int32_t level;
        bool blockB;
        int32_t mode;
    };
    // A level below the low value gives mode 0 and the low value itself already gives 2, so the
    // comparison is strict. A blocked record gives 2 even at level 0.
    const Case cases[] = {
        {"a low level", Module::kLowValue - 1, false, 0},
        {"at the low value", Module::kLowValue, false, 2},
        {"low but blocked", 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level_.Level = c.level;
        level_.blockB = c.blockB;
        module_->Update(&self_);
        EXPECT_EQ(status.mode, c.mode);
        EXPECT_EQ(status.modeExpiry, kNeverTime);
    }
    module_->End(&self_);
    EXPECT_EQ(status.mode, 0);
    self_.timedStatus = nullptr;
}

TEST_F(Module30Test, TheSwitchRequestAndALostTargetEndTheModule) {
    Activate();
    EXPECT_TRUE(module_->Update(&self_));
    // The request takes effect at the next Update, which answers false. Activation has to clear it
    // again, or a module once asked to stop would end at the start of its next run.
    module_->OnSwitchRequest(&self_, nullptr, nullptr);
    EXPECT_FALSE(module_->Update(&self_));
    Activate();
    EXPECT_EQ(module_->stopRequested, 0) << "activation clears it";
    knowledge_.primary = nullptr;
    EXPECT_FALSE(module_->Update(&self_));
}

TEST_F(Module30Test, AnItemTaskUsedTenTimesIsResetAndItsSpotRememberedAPointTasksIsNot) {
    self_.locked = true;
    Activate();
    ASSERT_EQ(State(), &Module::kItemTaskState);
    // The item task is left alone while the character was active lately, so the clock first passes
    // that calm period; without this step the use count would not be acted on.
    clock_.now += Module::kActivityCalm;
    auto* item = dynamic_cast<Task12C1*>(Current());
    ASSERT_NE(item, nullptr);
    item->repeatCount = Module::kSpentUses;
    Tick();
    EXPECT_EQ(item->repeatCount, 0);
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + Module::kSpentMemory);

    self_.rememberedPosition = Character::RememberedPosition{};
    StateRunner::SwitchTo(&module_->runner, &Module::kPointTaskState);
    StateRunner::Sync(&module_->runner);
    auto* point = dynamic_cast<TaskF4A6*>(Current());
    ASSERT_NE(point, nullptr);
    // Nine uses leave the memory untouched and ten set it. Unlike the item task's count, this one
    // is not put back to zero: it still reads ten after the tick.
    point->completedCycles = Module::kSpentUses - 1;
    Tick();
    EXPECT_EQ(self_.rememberedPosition.until, Character::RememberedPosition{}.until) << "nine uses";
    point->completedCycles = Module::kSpentUses;
    Tick();
    EXPECT_EQ(point->completedCycles, Module::kSpentUses);
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + Module::kSpentMemory);
}

TEST_F(Module30Test, TheItemTaskHoldsWhileTheCharacterWasActiveWithin900Seconds) {
    self_.locked = true;
    self_.activityStamp = clock_.now;
    Activate();
    auto* item = dynamic_cast<Task12C1*>(Current());
    ASSERT_NE(item, nullptr);
    item->repeatCount = Module::kSpentUses;
    // One tick short of the calm period the spent count stays; at exactly the full period it is
    // reset, so the bound belongs to the calm side.
    clock_.now += Module::kActivityCalm - 1;
    Tick();
    EXPECT_EQ(item->repeatCount, Module::kSpentUses);
    clock_.now += 1;
    Tick();
    EXPECT_EQ(item->repeatCount, 0);
}

TEST_F(Module30Test, WithoutAnItemComponentTheItemTaskEndsTheModule) {
    self_.locked = true;
    // Setting the slot to null takes the component away. The item state is still entered, but it
    // starts no task, and after the next tick Update answers false.
    ComponentTable::Set(self_.componentTable, 2, nullptr);
    Activate();
    EXPECT_EQ(Current(), nullptr) << "no task without the component";
    Tick();
    EXPECT_FALSE(module_->Update(&self_));
}

// Counts the messages and keeps the first argument of the latest one. Registration takes a plain
// function and a context pointer, so Take gets its object back from the context.
struct Posted {
    static void Take(void* context, NamedMessage* message) {
        auto* self = static_cast<Posted*>(context);
        ++self->count;
        self->tag = message->Arg(0).tag;
        self->id = message->Arg(0).GetKey();
    }
    int32_t count = 0;
    int32_t tag = 0;
    uint64_t id = 0;
};

TEST_F(Module30Test, TheItemTaskStateAnnouncesTheCharacterAndEndsWithAFailedTask) {
    Posted posted;
    // Messages are queued and reach the listener at Pump. Clearing first keeps leftovers out of
    // the count, and the listener is removed again before its stack object goes.
    GetGlobalMessageQueue()->Clear();
    RegisterNamedMessageListener(Module::kItemTaskEvent, &Posted::Take, &posted);
    self_.scriptId = 0x3131;
    self_.locked = true;
    Activate();
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(Module::kItemTaskEvent, &Posted::Take, &posted);
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(posted.tag, 7);
    EXPECT_EQ(posted.id, 0x3131u);
    clock_.now += Module::kActivityCalm;
    TaskNode* item = Current();
    ASSERT_NE(item, nullptr);
    TaskNode::Finish(item, 0);
    Tick();
    EXPECT_FALSE(module_->Update(&self_)) << "a failed item task ends the module";
}

TEST_F(Module30Test, TheItemTaskLetsAPointOutOfRangeGoOnlyAfter600sOfTheRoleStamp) {
    self_.locked = true;
    Activate();
    clock_.now += Module::kActivityCalm;
    Hold(5, 13, Vec4{40.0f, 0.0f, 0.0f, 1.0f});  // far out of range
    struct Case {
        const char* name;
        GameTime sinceRole;
        bool candidate;
        bool kept;
    };
    // For a role candidate the point is kept up to and including 600 s after the role stamp and
    // let go one tick later. Without a candidate the stamp gives no protection, even when it is
    // set to the present moment.
    const Case cases[] = {
        {"600 s since the role stamp", Module::kRoleGap, true, true},
        {"just over 600 s", Module::kRoleGap + 1, true, false},
        {"no role candidate", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hold(5, 13, Vec4{40.0f, 0.0f, 0.0f, 1.0f});
        self_.roleStamp = clock_.now - c.sinceRole;
        self_.candidate = c.candidate;
        Tick();
        EXPECT_EQ(InteractionRecord::IsValid(Character::GetInteractionRecord(&self_)), c.kept);
    }
}

TEST_F(Module30Test, ActivationDrawsTheItemAndSetsTheModeAndEndUndoesIt) {
    TimedStatus status{};
    self_.timedStatus = &status;
    Activate();
    EXPECT_EQ(self_.modeCode, 2);
    // Activate and End both write 2 to this field, so it is zeroed in between; otherwise the
    // second check would pass on the value left by the first.
    self_.modeCode = 0;
    Hold(1, 4, Vec4{2.0f, 0.0f, 0.0f, 1.0f});
    module_->stopRequested = 1;
    module_->End(&self_);
    EXPECT_EQ(module_->stopRequested, 0);
    EXPECT_EQ(self_.modeCode, 2);
    EXPECT_FALSE(InteractionRecord::IsValid(Character::GetInteractionRecord(&self_)))
        << "the point is given up";
    Hold(1, 4, Vec4{2.0f, 0.0f, 0.0f, 1.0f});
    // This bit in the holding flags makes End leave the point with the character, where a moment
    // ago it gave the same point up.
    self_.pointHoldingFlags |= 0x02;
    module_->End(&self_);
    EXPECT_TRUE(InteractionRecord::IsValid(Character::GetInteractionRecord(&self_))) << "a kept point stays";
    self_.timedStatus = nullptr;
}

// Kind A is 15 (the item is ready), kind B 7 for a role candidate and 8 otherwise.
TEST_F(Module30Test, ThePointSearchTakesKindAForARoleCandidateAndKindBOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool placeA;
        bool candidate;
        bool allowB;
        bool holdA;
        bool found;
        uint16_t point;
    };
    // Point 11 is of kind A at 0.5 m, point 12 of kind B at 6 m. A candidate gets 11. If it
    // already holds 11 and stands at it, nothing is found, although kind B is allowed. A character
    // that is no candidate gets 12, provided the caller allows kind B. If kind A has not been
    // filed, the search ends there and point 12 is not considered.
    const Case cases[] = {
        {"kind A for a candidate", true, true, false, false, true, 11},
        {"kind A held and stood on", true, true, true, true, false, 0},
        {"no candidate: kind B when allowed", true, false, true, false, true, 12},
        {"no candidate, kind B not allowed", true, false, false, false, false, 0},
        {"kind A unknown: kind B is not looked at", false, false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        if (c.placeA) FileKinds({15});
        FileKinds({8});
        if (c.placeA) PlacePoint(11, 15, Vec4{0.5f, 0.0f, 0.0f, 1.0f});
        PlacePoint(12, 8, Vec4{6.0f, 0.0f, 0.0f, 1.0f});
        if (c.holdA) Hold(11, 15, Vec4{0.5f, 0.0f, 0.0f, 1.0f});
        self_.candidate = c.candidate;
        InteractionRecord r;
        EXPECT_EQ(module_->FindPoint(&r, c.allowB), c.found);
        if (c.found) {
            EXPECT_EQ(r.pointId, c.point);
        }
        Character::SetInteractionRecord(&self_, InteractionRecord{}, false);
    }
    static CharacterVariantB carrier;
    carrier.touched = 0;
    self_.candidate = true;
    self_.carrierHandle = carrier.GetHandle();
    InteractionRecord r;
    EXPECT_FALSE(module_->FindPoint(&r, true)) << "a rider looks to its carrier";
    EXPECT_EQ(carrier.touched, 1);
    self_.carrierHandle = EntityHandle{};
}

TEST_F(Module30Test, ThePointTaskMovesOnWhenTheTargetStandsOrIsCloseUnderTheCloseCheck) {
    self_.carrierHandle = EntityHandle{};
    Hold(1, 4, Vec4{2.0f, 0.0f, 0.0f, 1.0f});
    Activate();
    ASSERT_EQ(State(), &Module::kPointTaskState);
    FileKinds({8});
    PlacePoint(11, 15, Vec4{20.0f, 0.0f, 0.0f, 1.0f});
    PlacePoint(12, 8, Vec4{6.0f, 0.0f, 0.0f, 1.0f});
    // The held point in reach reports its use busy, so only the record can ask to move on; only
    // kind B (8) is then taken, and only when moving on is wanted.
    self_.candidate = false;
    struct Case {
        const char* name;
        bool moving;
        uint8_t closeCheck;
        float distance;
        bool movesOn;
    };
    // The rows share the same held point and differ in the target alone. Under the close check a
    // moving target at exactly the close distance changes nothing, 0.1 m less moves the character
    // on; without the check even 1 m does not.
    const Case cases[] = {
        {"a standing target", false, 0, 10.0f, true},
        {"a moving target", true, 0, 1.0f, false},
        {"a moving target, far, under the close check", true, 1, Module::kCloseDistance, false},
        {"a moving target, close, under the close check", true, 1, Module::kCloseDistance - 0.1f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level_.motion = c.moving ? Vec4{1.0f, 0.0f, 0.0f, 0.0f} : Vec4{};
        definition_.closeCheck = c.closeCheck;
        level_.distance = c.distance;
        Tick();
        // The request is read while still pending. The Sync below carries it out, and the state is
        // then put back to the point task for the next row.
        EXPECT_EQ(module_->runner.GetPendingSwitch() == &Module::kApproachState, c.movesOn);
        if (c.movesOn) {
            EXPECT_EQ(module_->chosenPoint.pointId, 12);
        }
        StateRunner::Sync(&module_->runner);
        StateRunner::SwitchTo(&module_->runner, &Module::kPointTaskState);
        StateRunner::Sync(&module_->runner);
    }
}

// A slot-5 component whose item action (hand 0, action 1) plays a clip that stays on a strip
// of navigation surface ahead of the character, and the target 10 m ahead.
class ComponentActionTest : public Module30Test {
public:
    void SetUp() override {
        Module30Test::SetUp();
        Entity::SetAnimationComponent(&self_, &animation_);
        // The key ties the clip to the item action below, which names the same 0xc30. The clip
        // carries the character 3 m along z and the navigation area reaches to z = 5, so the
        // movement ends on the surface.
        clip_.key = 0xc30;
        clip_.duration = 1.0f;
        clip_.tracks[0].name = 0x5fed8d7a1d8cf89;
        clip_.tracks[0].displacement = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
        clip_.trackCount = 1;
        AnimClips::File(&clip_);
        NavMesh::Reset();
        ASSERT_NE(NavMesh::AddArea({-1, -1, -1, 1}, {1, 1, 5, 1}), nullptr);
        type_.itemActions[CharacterComponent5::ItemActionIndex(0, 1)].definition = &action_;
        self_.typeRef.typeRecord = &type_;
        ComponentTable::Set(self_.componentTable, 5, CharacterComponent5::Create(&self_));
        level_.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        Activate();
    }
    void TearDown() override {
        // The type record, clip and animation component are members of this fixture, so references
        // to them are dropped here, before the members are destroyed.
        self_.typeRef.typeRecord = nullptr;
        NavMesh::Reset();
        AnimClips::Reset();
        Entity::ForgetState(&self_);
        Module30Test::TearDown();
    }

    AnimationComponent animation_{};
    AnimClip clip_;
    const ItemActionDefinition action_{0xc30};
    CharacterTypeRecord type_;
};

TEST_F(ComponentActionTest, ItStartsAtMostOnceIn600SecondsAndOnlyTowardANearTargetAhead) {
    ASSERT_TRUE(module_->TryStartComponentAction());
    EXPECT_EQ(module_->runner.GetPendingSwitch(), &Module::kComponentActionState);
    EXPECT_EQ(module_->componentActionStamp, clock_.now);
    const GameTime started = clock_.now;
    clock_.now = started + Module::kComponentActionGap - 1;
    EXPECT_FALSE(module_->TryStartComponentAction());
    clock_.now = started + Module::kComponentActionGap;
    struct Case {
        const char* name;
        void (*apply)(ComponentActionTest&);
        bool starts;
    };
    // The clock now stands exactly at the end of the gap, so a refusal comes from the row's own
    // change. The last row changes nothing and starts, which also shows that refused attempts left
    // the stamp alone: had one renewed it, the gap would have begun again.
    const Case cases[] = {
        {"the target out of range",
         [](ComponentActionTest& t) { t.level_.distance = Module::kActionRange + 0.1f; }, false},
        {"the target behind",
         [](ComponentActionTest& t) {
             t.level_.position = Vec4{0.0f, 0.0f, -10.0f, 1.0f};
         },
         false},
        {"no slot-5 component",
         [](ComponentActionTest& t) { ComponentTable::Set(t.self_.componentTable, 5, nullptr); }, false},
        {"an idle slot-4 component that could move it itself",
         [](ComponentActionTest& t) {
             ComponentTable::Set(t.self_.componentTable, 4, CharacterComponent4::Create(&t.self_));
         },
         false},
        {"watching a point it turned to",
         [](ComponentActionTest& t) { Character::RequestFaceDefault(&t.self_, GameTime{10} << 32); }, false},
        {"at exactly 600 s", [](ComponentActionTest&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(*this);
        EXPECT_EQ(module_->TryStartComponentAction(), c.starts);
        level_.distance = 10.0f;
        level_.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        ComponentTable::Set(self_.componentTable, 4, nullptr);
        self_.faceRequest = Character::FaceRequest{};
        if (ComponentTable::Get(self_.componentTable, 5) == nullptr)
            ComponentTable::Set(self_.componentTable, 5, CharacterComponent5::Create(&self_));
    }
}

class ApproachTest : public Module30Test {
public:
    void SetUp() override {
        Module30Test::SetUp();
        // Holding a kind-0 point without a target makes activation pick the approach, with that
        // point as the chosen one. The chosen point is then replaced, after activation, by the
        // kind-4 point at 8 m, so that the first tick has somewhere to move to.
        Hold(1, 0, Vec4{1.0f, 0.0f, 0.0f, 1.0f});
        PlacePoint(3, 4, Vec4{8.0f, 0.0f, 0.0f, 1.0f});
        InteractionRecord far;
        ASSERT_TRUE(InteractionPoints::Find(3, &far));
        Activate();
        ASSERT_EQ(State(), &Module::kApproachState);
        module_->chosenPoint = far;
    }
    // Null when there is no task or the current one is of another type, so it also tells a move
    // from a point task.
    Task69B1* Move() { return dynamic_cast<Task69B1*>(Current()); }
};

TEST_F(ApproachTest, AHurriedMoveSlowsDownWhenTheItemIsNoLongerReady) {
    Tick();
    Task69B1* move = Move();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.moveMode, 0);
    EXPECT_EQ(move->params.settings.intSettingB, 1);
    // The running move is adjusted in place: when the item stops being ready, the same task object
    // goes from mode 0 with setting 1 to mode 1 with setting 0.
    self_.itemReady = false;
    Tick();
    ASSERT_EQ(Move(), move);
    EXPECT_EQ(move->params.settings.moveMode, 1);
    EXPECT_EQ(move->params.settings.intSettingB, 0);
}

TEST_F(ApproachTest, WithoutAReadyItemTheMoveIsNotHurried) {
    self_.itemReady = false;
    Tick();
    ASSERT_NE(Move(), nullptr);
    EXPECT_EQ(Move()->params.settings.moveMode, 1);
    EXPECT_EQ(Move()->params.settings.intSettingB, 0);
}

TEST_F(ApproachTest, ACloseFightKeepsAPointTaskAtAKind0PointInsteadOfMoving) {
    WorldEntity target;
    level_.subject = &target;
    self_.inStateA = false;
    // The chosen point is now the held one. Aware of the target, the character gets a point task
    // there; unaware, it gets a move. In neither case is another state asked for, though point 11
    // is on offer.
    module_->chosenPoint = *Character::GetInteractionRecord(&self_);  // the kind-0 point 1 m away
    FileKinds({15});
    PlacePoint(11, 15, Vec4{0.0f, 0.0f, 4.0f, 1.0f});  // what choosing again would take
    struct Case {
        const char* name;
        bool aware;
        bool pointTask;
    };
    const Case cases[] = {
        {"aware of a target that is no character", true, true},
        {"not aware", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        level_.aware = c.aware;
        StateRunner::SwitchTo(&module_->runner, &Module::kApproachState);
        StateRunner::Sync(&module_->runner);
        Tick();
        EXPECT_EQ(Current() != nullptr && TaskNode::IsOfType(Current(), TaskF4A6::StaticType()), c.pointTask);
        EXPECT_EQ(Move() != nullptr, !c.pointTask);
        EXPECT_EQ(module_->runner.GetPendingSwitch(), nullptr) << "the approach goes on";
    }
}

TEST_F(ApproachTest, AFailedPointTaskWithoutAMoveRemembersTheSpot) {
    Tick();
    ASSERT_NE(Move(), nullptr);
    // A point task is pushed by hand while the move is current. As long as it runs the tick
    // remembers nothing; once it has failed, with result 0, the next tick stores the spot for the
    // spent-memory time.
    TaskF4A6Params params;
    TaskF4A6Params::Init(&params);
    ASSERT_TRUE(ModuleSteps::PushTask(&self_, TaskF4A6Params::kTypeId, params));
    Tick();
    EXPECT_EQ(self_.rememberedPosition.until, Character::RememberedPosition{}.until)
        << "a running one does not";
    TaskNode::Finish(Current(), 0);
    Tick();
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + Module::kSpentMemory);
}

TEST_F(ApproachTest, AFreePointIsTakenDuringTheMoveOnlyAfterASuccessfulPointUse) {
    FileKinds({15});
    PlacePoint(11, 15, Vec4{0.0f, 0.0f, 4.0f, 1.0f});
    Tick();
    ASSERT_NE(Move(), nullptr);
    Tick();
    EXPECT_EQ(module_->runner.GetPendingSwitch(), nullptr) << "the held point's use fails";
}

TEST_F(ApproachTest, AnUnhurriedMoveWalksInTheDefinitionsMode) {
    // Unaware of the target the move is not hurried, and its mode then follows the definition:
    // hurry mode 1 gives move mode 2, where an aware character without a ready item gets 1.
    level_.aware = false;
    definition_.hurryMode = 1;
    Tick();
    ASSERT_NE(Move(), nullptr);
    EXPECT_EQ(Move()->params.settings.moveMode, 2);
    EXPECT_EQ(Move()->params.settings.intSettingB, 0);
}

TEST_F(ApproachTest, TheApproachEventIsRaisedOnlyOfflineWithoutAuthority) {
    struct Case {
        const char* name;
        uint8_t networked;
        bool authority;
        bool raised;
    };
    // The networked row is also without authority, so the network flag alone must be what holds
    // the event back there.
    const Case cases[] = {
        {"offline, not authoritative", 0, false, true},
        {"offline, authoritative", 0, true, false},
        {"networked", 1, false, false},
    };
    self_.scriptId = 0x3030;  // the event names the character by it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkSessionFlag = c.networked;
        Session::SetAuthority(c.authority);
        // Throws away whatever the set-up or earlier rows raised, so the read after the tick sees
        // this approach alone.
        Raised();
        StateRunner::SwitchTo(&module_->runner, &Module::kApproachState);
        StateRunner::Sync(&module_->runner);
        Tick();
        ASSERT_NE(Move(), nullptr);
        const std::vector<uint64_t> raised = Raised();
        EXPECT_EQ(raised == std::vector<uint64_t>{Module::kApproachEvent}, c.raised);
    }
}

TEST_F(ApproachTest, AFailedMoveRemembersTheSpotAndAFinishedOneChoosesAgain) {
    Tick();
    Task69B1* move = Move();
    ASSERT_NE(move, nullptr);
    // The one failed end has two effects in the same tick: the spot is remembered, and the next
    // state is chosen anew from the point now held.
    TaskNode::Finish(move, 0);
    Tick();
    EXPECT_EQ(self_.rememberedPosition.until, clock_.now + Module::kSpentMemory);
    EXPECT_EQ(module_->runner.GetPendingSwitch(), &Module::kPointTaskState)
        << "the held point is of kind 4 now";
}

TEST_F(ApproachTest, TheComponentActionStateGivesWayWhenTheInterruptionEnds) {
    // A fresh record counts as an interruption still going on; setting active to 0 ends it, and
    // the next tick asks for the approach.
    InterruptRecord record;
    self_.interruptRecord = &record;
    StateRunner::SwitchTo(&module_->runner, &Module::kComponentActionState);
    StateRunner::Sync(&module_->runner);
    Tick();
    EXPECT_EQ(module_->runner.GetPendingSwitch(), nullptr);
    record.active = 0;
    Tick();
    EXPECT_EQ(module_->runner.GetPendingSwitch(), &Module::kApproachState);
}

// A variant-A character with an animation record, moving at 1 m/s.
class Mover : public CharacterVariantA {
public:
    Vec4* GetVelocity(Vec4* out) const override { return &(*out = velocity); }
    bool HasDistinguishedLookupEntry() const override { return true; }
    Vec4 velocity{1.0f, 0.0f, 0.0f, 0.0f};
};

class VariantATest : public PointModuleTest<30, Module, Mover> {
public:
    void SetUp() override {
        PointModuleTest::SetUp();
        knowledge_.primary = &level_;
        JoinGroup(&self_);
        Entity::CreateAnimationComponent(&self_);
        SetFrameDeltaTime(0.1f);
        // The agent is bound by hand to the fixture's own path, so a test decides what path the
        // character follows. TearDown unbinds it before the base tear-down and before the path
        // itself goes.
        self_.navAgent.index = 0;
        self_.navAgent.path = &path_;
    }
    void TearDown() override {
        self_.navAgent.index = NavAgentRecord::kUnbound;
        self_.cuePlayer = nullptr;
        Entity::ForgetState(&self_);
        PointModuleTest::TearDown();
    }
    float Scalar() {
        float s = 0.0f;
        EXPECT_TRUE(GetEntityPoseScalar(&self_, &s));
        return s;
    }
    void SetPath(std::initializer_list<Vec4> points) {
        path_.count = 0;
        for (const Vec4& p : points) path_.points[path_.count++] = p;
    }

    LevelRecord level_;
    NavPath path_;
};

TEST_F(VariantATest, ItStartsWithTheApproachAndEndResetsThePoseScalar) {
    module_->Activate(&self_, 0, 0);
    EXPECT_EQ(module_->runner.GetPendingSwitch(), &Module::kApproachState);
    SetEntityPoseScalar(&self_, 0.3f);
    module_->End(&self_);
    EXPECT_EQ(Scalar(), 1.0f);
}

TEST_F(VariantATest, ThePoseScalarMovesAtMostTheRateTowardAGoalWithinFloorAndCap) {
    // The frame lasts 0.1 s, so this is the most a single pass may move the scalar. From 1.1 the
    // goal of 1.0 is 0.1 away and is reached without overshoot, while rows with a goal further off
    // end one full step from where they began: 2 goes down to 2 - rate, 0.5 up to 0.5 + rate.
    const float rate = 0.1f * Module::kScalarRate;
    const Vec4 o{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 ahead{0.0f, 0.0f, 1.0f, 1.0f};
    const Vec4 further{0.0f, 0.0f, 2.0f, 1.0f};
    const Vec4 back{0.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        float s;
        float speed;
        std::vector<Vec4> path;
        float expected;
    };
    const Case cases[] = {
        // r = 0.5, a straight turn gives c = 1.5: t / r = 3, capped.
        {"a straight path ahead, capped", 2.0f, 1.0f, {o, ahead, further}, 2.0f - rate},
        {"already at the cap", Module::kScalarCap, 0.5f, {o, ahead, further}, Module::kScalarCap},
        {"a 2-point path keeps t = r", 1.1f, 1.0f, {o, ahead}, 1.0f},
        {"a turn back gives no turn term", 0.5f, 1.0f, {o, ahead, back}, 0.5f + rate},
        {"standing still aims at the floor", 1.0f, 0.0f, {o, ahead}, 1.0f - rate},
        {"a zero scalar aims at the floor", 0.0f, 1.0f, {o, ahead}, rate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEntityPoseScalar(&self_, c.s);
        self_.velocity = Vec4{c.speed, 0.0f, 0.0f, 0.0f};
        path_.count = 0;
        for (const Vec4& p : c.path) path_.points[path_.count++] = p;
        Module::UpdatePoseScalar(&self_);
        EXPECT_NEAR(Scalar(), c.expected, 1e-5f);
    }
}

TEST_F(VariantATest, TheCuePlaysAgainOnlyAfterTheTargetLeftTheRadius) {
    // The global is pointed at the character class for this test so that the subject qualifies,
    // and the old value is put back at the end for the tests that follow.
    const ClassDescriptor* saved = ControlledObjectClass;
    ControlledObjectClass = Character::Descriptor();
    Character subject;
    level_.subject = &subject;
    const CueRecord cue{0x30c0e};
    CuePlayer player{};
    CuePlayer::Init(&player, &self_, 0, nullptr);
    player.active = 1;
    player.current = &cue;
    self_.cuePlayer = &player;
    const float inside = Module::kCueRadius - 0.5f;
    const float outside = Module::kCueRadius + 0.5f;
    struct Step {
        float x;
        uint8_t played;
    };
    // Entering plays the cue and sets the flag, staying inside does not play it again, leaving
    // clears the flag, and entering once more plays it: two plays in three passes inside.
    for (const Step step : {Step{inside, 1}, Step{inside, 1}, Step{outside, 0}, Step{inside, 1}}) {
        subject.transform.position = Vec4{step.x, 0.0f, 0.0f, 1.0f};
        CuePlayer::Stop(&player);  // each cue has ended by the next pass
        module_->Update(&self_);
        EXPECT_EQ(module_->cuePlayed, step.played);
    }
    EXPECT_EQ(player.last.cue, cue.cueId);
    EXPECT_EQ(player.last.stimulus, Module::kCueStimulus);
    EXPECT_EQ(player.playCount, 2u);
    ControlledObjectClass = saved;
}

TEST(Module30Handles, OnlyAHandleNamingALiveCharacterIsKept) {
    Character character;
    WorldEntity other;
    EntityHandle out = other.GetHandle();
    EXPECT_EQ(*Module::CharacterHandleOnly(&out, character.GetHandle()), character.GetHandle());
    EXPECT_EQ(*Module::CharacterHandleOnly(&out, other.GetHandle()), EntityHandle{});
    EXPECT_EQ(*Module::CharacterHandleOnly(&out, EntityHandle{}), EntityHandle{});
}

TEST(CharacterItemReadiness, AKind4ItemInHandIsReadyAndGivesItsValueAsReach) {
    Character character;
    Character::ItemValueRecord record;
    EXPECT_FALSE(character.IsItemReady()) << "no inventory";
    EXPECT_EQ(character.GetItemValueRecord(&record)->range, -1.0f);
    character.inventory = new Inventory;
    ASSERT_TRUE(Inventory::AddNewItem(character.inventory, 0x3001, true));
    InventoryItem* item = Inventory::GetSelectedItem(character.inventory);
    ASSERT_NE(item, nullptr);
    // The value is already 12 while the item is of kind 2, yet the range stays -1, the answer for
    // no reach. The kind decides, and the value is used once the kind is 4.
    item->value = 12.0f;
    item->kind = 2;
    EXPECT_FALSE(character.IsItemReady()) << "an item of another kind";
    EXPECT_EQ(character.GetItemValueRecord(&record)->range, -1.0f);
    item->kind = 4;
    EXPECT_TRUE(character.IsItemReady());
    EXPECT_EQ(character.GetItemValueRecord(&record)->range, 12.0f);
    Inventory::Release(character.inventory);
    character.inventory = nullptr;
}

}  // namespace
