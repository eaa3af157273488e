#include <gtest/gtest.h>

#include <cstring>

#include "behaviour/modules/behaviour_module43.h"
#include "behaviour/modules/module_steps.h"
#include "behaviour/modules/tests/point_module_fixture.h"
#include "character/class/character_component_table.h"
#include "components/character_component9.h"
#include "engine/core/timed_value.h"
#include "engine/interaction/station.h"
#include "engine/script/script_harness.h"
#include "engine/world/messages.h"
#include "tasks/move_to_task.h"
#include "tasks/task8888.h"

namespace {

using point_modules::PointModuleTest;

class StationModuleTest : public PointModuleTest<43, BehaviourModule43> {
protected:
    void SetUp() override {
        PointModuleTest::SetUp();
        stationEntity_.transform.position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
        station_.reach = 5.0f;
        Station::File(&station_, &stationEntity_);
        TimedValue::Reset();
    }
    void TearDown() override {
        Station::Forget(&station_);
        TimedValue::Reset();
        PointModuleTest::TearDown();
    }
    GameTime Now() const { return clock_.now; }

    WorldEntity stationEntity_;
    WorldEntity other_;
    Station station_;
};

// A station is claimed only when no other live character uses it and its last user did not
// let it go too recently; a claim makes the character its user.
TEST_F(StationModuleTest, AStationIsClaimedOnlyWhenFreeAndNotJustLeft) {
    const struct {
        const char* name;
        bool otherUses;
        GameTime sinceLastUse;  // 0: never used
        bool claimed;
    } cases[] = {{"free, never used", false, 0, true},
                 {"used by another live character", true, 0, false},
                 {"left 100 units ago", false, GameTime{100} << 32, false},
                 {"left 2000 units ago", false, GameTime{2000} << 32, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        module_->stationId = -1;
        station_.user = k.otherUses ? other_.GetHandle() : EntityHandle{};
        station_.lastUse = k.sinceLastUse == 0 ? kNeverTime : Now() - k.sinceLastUse;
        uint64_t value = 0;
        EXPECT_EQ(module_->CanActivate(&self_, &value), k.claimed);
        EXPECT_EQ(station_.user == self_.GetHandle(), k.claimed);
        // A station another character uses stays chosen, unclaimed; one just left is dropped.
        EXPECT_EQ(module_->stationId == static_cast<int32_t>(station_.object.id), k.claimed || k.otherUses);
        if (!k.claimed && !k.otherUses) {
            EXPECT_EQ(module_->stationId, -1);
        }
    }
    // The claimed station keeps the module running; one that no longer covers the subject ends it.
    EXPECT_TRUE(BehaviourModule43::IsStationUsable(module_, &self_));
    record_.position = Vec4{40.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(BehaviourModule43::IsStationUsable(module_, &self_));
}

// The station the character is linked to is taken when it covers the subject, without a search;
// without a primary record, or with no station covering it, there is none.
TEST_F(StationModuleTest, TheLinkedStationIsTakenFirstAndNoneWithoutACoveredSubject) {
    self_.linkedEntity = stationEntity_.GetHandle();
    module_->stationId = -1;
    EXPECT_TRUE(BehaviourModule43::IsStationUsable(module_, &self_)) << "the linked station covers it";
    uint64_t value = 0;
    EXPECT_TRUE(module_->CanActivate(&self_, &value));
    EXPECT_EQ(module_->stationId, static_cast<int32_t>(station_.object.id));
    EXPECT_EQ(station_.user, self_.GetHandle());
    station_.user = other_.GetHandle();
    EXPECT_FALSE(BehaviourModule43::IsStationUsable(module_, &self_)) << "another uses it now";
    station_.user = EntityHandle{};
    self_.linkedEntity = EntityHandle{};

    module_->stationId = -1;
    knowledge_.primary = nullptr;
    EXPECT_FALSE(BehaviourModule43::IsStationUsable(module_, &self_));
    EXPECT_FALSE(module_->CanActivate(&self_, &value));
    knowledge_.primary = &record_;
    record_.position = Vec4{-20.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(module_->CanActivate(&self_, &value)) << "no station covers the subject";
    EXPECT_EQ(module_->stationId, -1);
}

// Activation puts the character into posture 2; its update keeps the use task running while
// the linked station covers the aim and is in use.
TEST_F(StationModuleTest, TheUpdateKeepsTheUseTaskOfTheLinkedStation) {
    uint64_t value = 0;
    ASSERT_TRUE(module_->CanActivate(&self_, &value));
    self_.postureMode = 0;
    Activate();
    EXPECT_EQ(self_.postureMode, 2);
    self_.linkedEntity = stationEntity_.GetHandle();
    module_->stationFlags |= BehaviourModule43::kSubjectCovered;
    station_.flags = Station::kInUse;
    TaskControllerBase::Clear(self_.taskController);
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_NE(ModuleSteps::CurrentTaskOfType(&self_, Task8888Params::kTypeId), nullptr);
    self_.linkedEntity = EntityHandle{};
}

// Aiming at the subject gives way to a target as soon as both aim bits are set.
TEST_F(StationModuleTest, AimingAtTheSubjectGivesWayToATarget) {
    self_.linkedEntity = stationEntity_.GetHandle();
    BehaviourModule43::EnterStationAimSubject(module_);
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(State(), &BehaviourModule43::kAimSubject);
    self_.controlFlags = 0x0c;
    Tick();
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &BehaviourModule43::kAimTarget);
    self_.controlFlags = 0;
    self_.linkedEntity = EntityHandle{};
}

// A record whose subject is active, so the subject aim goes on.
class ActiveRecord : public point_modules::Record {
public:
    bool StateTestC() const override { return true; }
};

// The aim reaches the slot-9 component: the view point 10 m ahead while aiming at the subject,
// the given target while aiming at it, and whatever a notification names.
TEST_F(StationModuleTest, TheAimGoesToTheSlotNineComponent) {
    CharacterComponentTable* table = CharacterComponentTable::Create();
    ASSERT_NE(table, nullptr);
    self_.componentTable = table;  // released with the character
    CharacterComponent9* nine = CharacterComponent9::Create(&self_);
    ASSERT_NE(nine, nullptr);
    ComponentTable::Set(table, 9, nine);
    ActiveRecord active;
    active.position = record_.position;
    knowledge_.primary = &active;
    self_.linkedEntity = stationEntity_.GetHandle();
    self_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    self_.viewDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};

    BehaviourModule43::EnterStationAimSubject(module_);
    StateRunner::Sync(&module_->runner);
    Tick();
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(State(), &BehaviourModule43::kAimSubject);
    EXPECT_FLOAT_EQ(nine->aimVector.x, 12.0f);
    EXPECT_NE(module_->stationFlags & BehaviourModule43::kSubjectCovered, 0) << "the station covers it";

    module_->targetPoint = Vec4{11.0f, 0.0f, 1.0f, 1.0f};
    self_.controlFlags = 0x0c;
    Tick();
    StateRunner::Sync(&module_->runner);
    ASSERT_EQ(State(), &BehaviourModule43::kAimTarget);
    Tick();
    EXPECT_FLOAT_EQ(nine->aimVector.z, 1.0f);
    EXPECT_EQ(module_->stationFlags & BehaviourModule43::kSubjectCovered, 0) << "target aims are not enabled";
    module_->stationFlags |= BehaviourModule43::kAimTargetEnabled;
    Tick();
    EXPECT_NE(module_->stationFlags & BehaviourModule43::kSubjectCovered, 0);

    const Vec4 notified{0.0f, 5.0f, 0.0f, 0.0f};
    const float value = 0.75f;
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    module_->OnNotification(reinterpret_cast<uintptr_t>(&notified), bits, 0);
    EXPECT_FLOAT_EQ(nine->aimVector.y, 5.0f);
    EXPECT_FLOAT_EQ(nine->aimValues[0], 0.75f);
    EXPECT_FLOAT_EQ(nine->aimValues[1], 0.75f);

    self_.controlFlags = 0;
    self_.linkedEntity = EntityHandle{};
    knowledge_.primary = &record_;
}

// Activated without any station (a forced selection) the module ends at its next update; with
// its claimed station it goes on.
TEST_F(StationModuleTest, AForcedActivationWithoutAStationEndsAtTheNextUpdate) {
    module_->stationId = -1;
    Activate();
    EXPECT_EQ(State(), &BehaviourModule43::kGoTo);
    EXPECT_FALSE(module_->Update(&self_));

    uint64_t value = 0;
    ASSERT_TRUE(module_->CanActivate(&self_, &value));
    Activate();
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_TRUE(module_->Update(&self_)) << "every state keeps it running";
}

TEST_F(StationModuleTest, TheAimTargetMessageNeedsAnArgumentAndIsForwardedEitherWay) {
    Activate();
    NamedMessage bare;
    bare.id = BehaviourModule43::kAimTargetMessage;
    module_->OnMessage(&self_, &bare);
    EXPECT_EQ(module_->stationFlags & BehaviourModule43::kAimTargetSet, 0);
    EXPECT_EQ(module_->forwardedMessages, 1u) << "forwarded to the current state";

    NamedMessage full;
    full.id = BehaviourModule43::kAimTargetMessage;
    full.sender = other_.GetHandle();
    full.AddArg(TypedValue::MakeVector(Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    full.AddArg(TypedValue::MakeVector(Vec4{4.0f, 5.0f, 6.0f, 0.0f}));
    full.AddArg(TypedValue::MakeInt(9));
    module_->OnMessage(&self_, &full);
    EXPECT_NE(module_->stationFlags & BehaviourModule43::kAimTargetSet, 0);
    EXPECT_FLOAT_EQ(module_->targetPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(module_->targetExtra.z, 6.0f);
    EXPECT_TRUE(ObjectLink::IsActive(&module_->heldTarget));
    EXPECT_EQ(module_->heldTarget.target, other_.GetHandle());
    EXPECT_EQ(module_->heldTarget.value, 9);

    NamedMessage one;
    one.id = BehaviourModule43::kAimTargetMessage;
    one.AddArg(TypedValue::MakeVector(Vec4{7.0f, 0.0f, 0.0f, 1.0f}));
    module_->OnMessage(&self_, &one);
    EXPECT_FLOAT_EQ(module_->targetExtra.z, 0.0f) << "no second argument: zero";
    EXPECT_FALSE(ObjectLink::IsActive(&module_->heldTarget)) << "released, not set again";
    EXPECT_EQ(module_->forwardedMessages, 3u);
}

// The native overrides the shared value for 30 units; a missing argument is reported and
// changes nothing.
TEST_F(StationModuleTest, TheNativeOverridesTheSharedValueForThirtyUnits) {
    const uint64_t native = HashName64("SET_STATION_VALUE_OVERRIDE");
    EXPECT_FLOAT_EQ(BehaviourModule43::QueryValue(), BehaviourModule43::stationValue);
    const ScriptCallRecord bad = ScriptHarness::Call(native, {});
    EXPECT_EQ(bad.reports.size(), 1u);
    EXPECT_FLOAT_EQ(BehaviourModule43::QueryValue(), BehaviourModule43::stationValue);
    const GameTime start = GetEntityClock()->now;
    const ScriptCallRecord call = ScriptHarness::Call(native, {ScriptHarness::Float(4.5f)});
    EXPECT_TRUE(call.ReaderClosedProperly());
    EXPECT_EQ(call.result, 0u);
    EXPECT_FLOAT_EQ(BehaviourModule43::QueryValue(), 4.5f);
    EXPECT_FLOAT_EQ(
        TimedValue::Read(BehaviourModule43::kValueOverrideKey, 1.0f, start + (GameTime{29} << 32)), 4.5f);
    EXPECT_FLOAT_EQ(
        TimedValue::Read(BehaviourModule43::kValueOverrideKey, 1.0f, start + (GameTime{30} << 32)), 1.0f);
}

// The use task is handed over while the linked station is in use and covers the aim, and is
// ended otherwise.
TEST_F(StationModuleTest, TheUseTaskRunsOnlyWhileTheCoveredStationIsInUse) {
    self_.linkedEntity = stationEntity_.GetHandle();
    const struct {
        const char* name;
        bool covered;
        bool inUse;
        bool runs;
    } cases[] = {{"covered and in use", true, true, true},
                 {"not covered", false, true, false},
                 {"not in use", true, false, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TaskControllerBase::Clear(self_.taskController);
        module_->stationFlags = k.covered ? BehaviourModule43::kSubjectCovered : 0;
        station_.flags = k.inUse ? Station::kInUse : 0;
        BehaviourModule43::KeepUseTask(module_, &self_);
        EXPECT_EQ(ModuleSteps::CurrentTaskOfType(&self_, Task8888Params::kTypeId) != nullptr, k.runs);
        if (!k.runs) continue;
        station_.flags = 0;
        BehaviourModule43::KeepUseTask(module_, &self_);
        EXPECT_EQ(ModuleSteps::CurrentTask(&self_), nullptr) << "ended once the station is no longer in use";
    }
    self_.linkedEntity = EntityHandle{};
}

// The walk: the first tick sends the character to the station's use place; once the walk is
// over the character links to the station and uses it, then aims at the subject while it may act
// on it, or at a target only while both aim bits of its control flags are set.
TEST_F(StationModuleTest, TheCharacterWalksToTheStationLinksToItAndAims) {
    uint64_t value = 0;
    ASSERT_TRUE(module_->CanActivate(&self_, &value));
    Activate();
    ASSERT_TRUE(Tick());
    TaskNode* walk = ModuleSteps::CurrentTaskOfType(&self_, MoveToTaskParams::kTypeId);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(static_cast<const MoveToTask*>(walk)->params.destinationObject, station_.object.id);
    EXPECT_EQ(self_.GetLinkedEntity(), nullptr) << "not linked while walking";
    Tick();
    EXPECT_EQ(State(), &BehaviourModule43::kGoTo);
    TaskNode::Complete(walk);
    Tick();
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(self_.GetLinkedEntity(), &stationEntity_);
    EXPECT_EQ(State(), &BehaviourModule43::kUse);

    self_.controlFlags = 0x04;  // only one of the two aim bits
    Tick();
    StateRunner::Sync(&module_->runner);
    EXPECT_NE(State(), &BehaviourModule43::kAimTarget);
    self_.controlFlags = 0x0c;
    Tick();
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &BehaviourModule43::kAimTarget);
    self_.controlFlags = 0;
    Tick();
    StateRunner::Sync(&module_->runner);
    EXPECT_EQ(State(), &BehaviourModule43::kUse) << "the target aim ends with the bits";
    module_->End(&self_);
    EXPECT_EQ(self_.GetLinkedEntity(), nullptr);
    EXPECT_EQ(station_.user, EntityHandle{}) << "the end gives the station up";
    EXPECT_EQ(module_->stationId, -1);
}

}  // namespace
