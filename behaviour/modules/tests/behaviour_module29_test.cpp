/*
 * Checks when BehaviourModule29 finds a destination worth moving to, where that destination comes
 * from, and how the module goes from a point, through the wait for a role, to the final move. The
 * base fixture supplies the character, record, knowledge and definition; this one adds a target 10
 * m away and meets the conditions for activation, so a test can break them singly. The session
 * flag and authority are global, so they are set back after each test.
 */
#include "behaviour/modules/behaviour_module29.h"

#include <gtest/gtest.h>

#include "behaviour/modules/tests/point_module_fixture.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/platform/session.h"
#include "navigation/area_pool.h"
#include "navigation/area_records.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task69b1.h"
#include "tasks/task8888.h"

namespace {

using Module = BehaviourModule29;
using namespace point_modules;

// A character sent to a target entity 10 m away, with slot 30 enabled and the behaviour in its
// definition.
class Module29Test : public PointModuleTest<29, Module> {
public:
    void SetUp() override {
        PointModuleTest::SetUp();
        definition_.movesToDestination = 1;
        Enable(Module::kRequiredSlot);
        target_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        // Bit 0x02 marks the character as sent to destinationHandle; with it cleared, that entity
        // is no longer the first choice of destination.
        self_.flags |= 0x02;
        self_.destinationHandle = target_.GetHandle();
    }
    void TearDown() override {
        NetworkSessionFlag = 0;
        Session::SetAuthority(true);
        PointModuleTest::TearDown();
    }
    bool Worth() {
        uint64_t value = 0;
        return module_->CanActivate(&self_, &value);
    }

    Actor target_;
};

// Each row changes one thing, or the few that belong together, from a state in which activation
// holds. A target exactly at the radius counts as far enough, and one just inside it does not.
TEST_F(Module29Test, WhatMakesTheDestinationWorthMovingTo) {
    const float radius = Module::kRadius * Module::kActivateFactor;
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the test and the radius
        // come in as arguments.
        void (*apply)(Module29Test&, float radius);
        bool worth;
    };
    const Case cases[] = {
        {"all met", [](Module29Test&, float) {}, true},
        {"the definition does not move", [](Module29Test& t, float) { t.definition_.movesToDestination = 0; },
         false},
        {"slot 30 disabled", [](Module29Test& t, float) { t.self_.behaviourState->enableMask = 0; }, false},
        {"no primary record", [](Module29Test& t, float) { t.knowledge_.primary = nullptr; }, false},
        {"the record allows its link event", [](Module29Test& t, float) { t.record_.linkEvent = true; },
         false},
        {"exactly at the radius", [](Module29Test& t, float r) { t.target_.transform.position.x = r; }, true},
        {"just inside the radius",
         [](Module29Test& t, float r) { t.target_.transform.position.x = r * 0.999f; }, false},
        {"a smaller area radius value",
         [](Module29Test& t, float r) {
             // At three quarters of the radius the target would be too near with the usual value
             // of 1; the value 0.5 brings the limit down far enough.
             t.target_.transform.position.x = r * 0.75f;
             t.self_.areaRadiusValue = 0.5f;
         },
         true},
        {"no record on a networked game without authority",
         [](Module29Test& t, float) {
             // Without authority in a networked game the missing record is excused; the next row
             // shows that the session flag alone is not enough.
             t.knowledge_.primary = nullptr;
             NetworkSessionFlag = 1;
             Session::SetAuthority(false);
         },
         true},
        {"no record on a networked game with authority",
         [](Module29Test& t, float) {
             t.knowledge_.primary = nullptr;
             NetworkSessionFlag = 1;
         },
         false},
        {"the destination entity gone, the record's subject 10 m away",
         [](Module29Test& t, float) {
             t.self_.destinationHandle = EntityHandle{};
             // There is no navigation data in this test, so the fallback uses the query's origin,
             // which is therefore put where the record is.
             t.self_.navigationQuery.origin = t.record_.position;
         },
         true},
        {"nowhere to go",
         [](Module29Test& t, float) {
             t.self_.destinationHandle = EntityHandle{};
             t.knowledge_.primary = nullptr;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything a row may change is set back here, as later rows would otherwise inherit it;
        // a row that changes something new needs a line here too.
        definition_.movesToDestination = 1;
        Enable(Module::kRequiredSlot);
        knowledge_.primary = &record_;
        record_.linkEvent = false;
        target_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        self_.destinationHandle = target_.GetHandle();
        self_.areaRadiusValue = 1.0f;
        self_.navigationQuery.origin = Vec4{};
        NetworkSessionFlag = 0;
        Session::SetAuthority(true);
        c.apply(*this, radius);
        EXPECT_EQ(Worth(), c.worth);
    }
}

// The sources lie at different coordinates, so the result tells which one was used: x is 10 for
// the entity, 3 for the query's origin and -6 for the record's subject, and z is 7 for the area's
// place and -7 for its marker.
TEST_F(Module29Test, TheDestinationPrefersTheSentEntityThenTheAreaDestinationThenTheRecordsSubject) {
    Vec4 d;
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.x, 10.0f);
    self_.flags &= ~0x02;
    record_.position = Vec4{-6.0f, 0.0f, 0.0f, 1.0f};
    self_.navigationQuery.origin = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.x, 3.0f) << "not sent: the record's subject, off the navigation data the query's origin";
    ASSERT_NE(NavMesh::AddArea({-20, -1, -20, 1}, {20, 1, 20, 1}), nullptr);
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.x, -6.0f) << "on the navigation data the subject itself";
    self_.hasAreaDestination = 1;
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.x, 10.0f) << "the entity stands for the area's destination";
    NavMesh::Reset();

    // Not sent, with an assigned area: the area's marker, else its own place.
    Transform place{Vec4{0.0f, 0.0f, 7.0f, 1.0f}, Quat{}};
    AreaHandle area;
    ASSERT_TRUE(AreaPool::Add(GetAreaPool(), 77, place, &area));
    // hasAreaDestination is still 1, so an assigned area comes before the entity that gave 10 a
    // moment ago.
    ASSERT_TRUE(AreaAssignment::AssignArea(&self_, area));
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.z, 7.0f);
    MarkerObject marker;
    marker.transform.position = Vec4{0.0f, 0.0f, -7.0f, 1.0f};
    AreaPool::Edit(GetAreaPool(), area)->marker = &marker;
    ASSERT_TRUE(Module::ComputeDestination(&self_, &d));
    EXPECT_EQ(d.z, -7.0f);
    // The area points at the local marker, so it leaves the pool before the marker goes out of
    // scope.
    AreaPool::Remove(GetAreaPool(), area);
    AreaAssignment::ClearAssignments();
}

// The kind is filed but no point placed, so the first state finds nothing and its tick asks for
// the destination move.
TEST_F(Module29Test, WithoutAFreePointItGoesStraightToTheDestinationMoveAndEndsWithIt) {
    FileKinds({Module::kPointKind});
    self_.modeCode = 5;
    Activate();
    EXPECT_EQ(State(), &Module::kGoToPointState);
    EXPECT_EQ(self_.modeCode, 2);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kDestinationMoveState);
    EXPECT_TRUE(Tick());
    TaskNode* move = Current();
    ASSERT_NE(move, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(move, Task69B1::StaticType()));
    const auto* task = static_cast<Task69B1*>(move);
    EXPECT_EQ(task->params.destination.position.x, 10.0f);
    EXPECT_EQ(task->params.controllerRequest.type, Module::kMoveController);
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_)) << "the move runs";
    TaskNode::Complete(move);
    EXPECT_FALSE(Tick());
    EXPECT_FALSE(module_->Update(&self_)) << "the move is over";
}

TEST_F(Module29Test, AtAPointItWaitsForTheMoveRoleAndTheEndDropsIt) {
    FileKinds({Module::kPointKind});
    PlacePoint(1, Module::kPointKind, Vec4{2.0f, 0.0f, 0.0f, 1.0f});
    JoinGroup(&self_);
    Activate();
    EXPECT_TRUE(Tick());
    TaskNode* walk = Current();
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(walk, MoveToTask::StaticType()));
    EXPECT_FALSE(TaskNode::IsOfType(walk, Task69B1::StaticType()));
    EXPECT_EQ(static_cast<MoveToTask*>(walk)->params.destination.position.x, 2.0f);
    TaskNode::Complete(walk);

    self_.roleStamp = clock_.now - Module::kRoleWait;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kGoToPointState) << "900 s exactly is not enough";
    // One unit more than the wait: the elapsed time has to exceed it, not just reach it.
    self_.roleStamp -= 1;
    self_.inStateA = false;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kGoToPointState) << "out of state A it keeps waiting";
    self_.inStateA = true;
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_));
    EXPECT_EQ(State(), &Module::kDestinationMoveState);
    EXPECT_TRUE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kMoveRole));

    module_->OnSwitchRequest(&self_, "", "");
    EXPECT_FALSE(module_->Update(&self_));
    // Update has already reported the end; that the role is given up and the stop request cleared
    // is checked after End.
    module_->End(&self_);
    EXPECT_EQ(module_->stopRequested, 0);
    EXPECT_FALSE(ActorCoordinator::HasRole(&coordinator_, &self_, Module::kMoveRole));
}

// The slot is checked while the module runs too, not just at activation.
TEST_F(Module29Test, DisablingSlot30EndsARunningModule) {
    FileKinds({Module::kPointKind});
    Activate();
    EXPECT_TRUE(Tick());
    EXPECT_TRUE(module_->Update(&self_));
    self_.behaviourState->enableMask = 0;
    EXPECT_FALSE(module_->Update(&self_));
}

}  // namespace
