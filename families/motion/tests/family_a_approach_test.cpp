/*
 * Checks when an entity counts as arrived at its target object and how its approach is chosen,
 * kept or remade. A scripted handler stands between the controller and the object: each test sets
 * what its three preparations answer, runs one controller step, then reads the record, the stored
 * approach and the call counts. Goal mode 0 is the mode in which the entity approaches, and mode 1
 * is the one it has at the entry. The last test runs arrival checks on several threads and
 * compares the profile count with the number of checks made.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "engine/interaction/interaction_user.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/navigation/object_nav_area.h"
#include "engine/world/entity_targets.h"
#include "families/entity/family_a_profile.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_record.h"

namespace {

// A quaternion holds half the angle, so kPi / 4 below makes a quarter turn about y. That takes the
// +z axis to +x, or to -x when the sine is negated.
constexpr float kPi = 3.14159265f;
// Facing +x and facing -x.
const Quat kFacingX{0.0f, std::sin(kPi / 4.0f), 0.0f, std::cos(kPi / 4.0f)};
const Quat kFacingMinusX{0.0f, -std::sin(kPi / 4.0f), 0.0f, std::cos(kPi / 4.0f)};

// A handler whose three entry preparations answer as set, filling the pair they were given.
struct PreparingHandler : InteractionHandler {
    // Indexed by preparation: 0 for QueryA, 1 for QueryB, 2 for QueryC. A call is counted even
    // when the answer is no, and a refusal leaves the caller's pair untouched.
    bool answers[3] = {};
    TargetParamsPair fills[3] = {};
    int calls[3] = {};

    bool Prepare(int which, TargetParamsPair* pair) {
        ++calls[which];
        if (answers[which]) *pair = fills[which];
        return answers[which];
    }
    bool QueryA(void*, void*, TargetParamsPair* pair) override { return Prepare(0, pair); }
    bool QueryB(void*, void*, TargetParamsPair* pair) override { return Prepare(1, pair); }
    bool QueryC(void*, void*, TargetParamsPair* pair) override { return Prepare(2, pair); }
};

// Returns the same handler for whatever id is asked. It starts out null, so a test that sets none
// exercises the path without a handler.
struct OneHandlerUser : InteractionUser {
    InteractionHandler* handler = nullptr;
    InteractionHandler* HandlerFor(int32_t) override { return handler; }
};

// The point index is stored in objectId, which the tests read back to tell which preparation's
// entry became the approach.
TargetParamsPair EntryAt(const Vec4& position, const Quat& rotation, uint32_t pointIndex) {
    TargetParamsPair pair{};
    TargetParamsPair::Init(&pair);
    pair.objectId = pointIndex;
    pair.fit.position = position;
    pair.fit.rotation = rotation;
    return pair;
}

// SetUp makes the entity, the controller and the object anew, but leaves user_, handler_, agent_
// and area_ as they are. A test that calls SetUp again must reset those itself if it changed them
// in a way that matters.
class FamilyAApproachTest : public FamilyAFixture {
public:  // the cases of a table change the fixture
    void SetUp() override {
        FamilyAFixture::SetUp();
        entity_ = Make(false);
        entity_->transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        entity_->transform.rotation = kFacingX;
        controller_ = FamilyAMotionController::Create(0);
        ASSERT_NE(controller_, nullptr);
        ASSERT_TRUE(FamilyAMotionController::Init(controller_, &user_, entity_));
        entity_->motionController = controller_;
        object_ = EngineObject{};
        object_.kind = EngineObject::kWorldKind;
        object_.position = Vec4{0.3f, 0.0f, 0.0f, 1.0f};
        object_.rotation = kFacingX;
        objectId_ = static_cast<int32_t>(ObjectId::Make(&object_));
        FamilyAMotionRecord& r = record();
        // The baseline passes every arrival condition: the object lies 0.3 from the entity, inside
        // the range of 0.5, and the goal is 0.5 away. A case can therefore break one condition and
        // know that this one decided.
        r.object = objectId_;
        r.goalMode = 0;
        r.range = 0.5f;
        r.goal.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        // agent_ is a member of the fixture, so the entity lets go of it before being destroyed.
        // The object's id and the area entries are dropped too, or they would carry over into the
        // next case.
        entity_->navAgent = nullptr;
        Entity::Destroy(entity_);
        ObjectId::Forget(&object_);
        ObjectNavArea::Reset();
        FamilyAFixture::TearDown();
    }

    FamilyAMotionRecord& record() { return entity_->motionRecord; }

    FamilyAEntity* entity_ = nullptr;
    FamilyAMotionController* controller_ = nullptr;
    OneHandlerUser user_;
    PreparingHandler handler_;
    EngineObject object_{};
    int32_t objectId_ = -1;
    NavigationAgent agent_;
    NavRegion area_{};
};

// Runs without a handler, so the object itself decides. Each row changes the baseline and names
// the expected answer; two of the altered rows still arrive, which pins down the limit and the
// shared area as well as the refusals.
TEST_F(FamilyAApproachTest, ArrivalNeedsTheApproachModeAnAcceptingObjectOnTheSameAreaNearAndFacingIt) {
    WorldEntity other;
    struct Case {
        const char* name;
        std::function<void(FamilyAApproachTest*)> change;
        bool arrived;
    };
    const Case cases[] = {
        {"at the object, facing along it", [](FamilyAApproachTest*) {}, true},
        {"goal mode 1", [](FamilyAApproachTest* t) { t->record().goalMode = 1; }, false},
        {"goal mode 3", [](FamilyAApproachTest* t) { t->record().goalMode = 3; }, false},
        {"a use under way", [](FamilyAApproachTest* t) { t->controller_->usePhase = 1; }, false},
        {"no object", [](FamilyAApproachTest* t) { t->record().object = FamilyAMotionRecord::kNoObject; },
         false},
        {"a stale object", [](FamilyAApproachTest* t) { ObjectId::Forget(&t->object_); }, false},
        {"the object refuses the entity",
         [&other](FamilyAApproachTest* t) {
             // Admission is required but granted to a different entity. That entity is declared
             // outside the table, so it outlives the pointer kept here.
             t->object_.requiresAdmission = 1;
             t->object_.admitted = &other;
         },
         false},
        {"goal at the arrival distance",
         [](FamilyAApproachTest* t) {
             // The entity stands at the origin, so this goal is exactly 1.0 away and still
             // accepted, while 1.2 in the next row is refused.
             t->record().goal.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
         },
         true},
        {"goal beyond the arrival distance",
         [](FamilyAApproachTest* t) {
             t->record().goal.position = Vec4{1.2f, 0.0f, 0.0f, 1.0f};
         },
         false},
        {"the object on another area",
         [](FamilyAApproachTest* t) { ObjectNavArea::Set(&t->object_, &t->area_); }, false},
        {"both on one area",
         [](FamilyAApproachTest* t) {
             // The object's area is the same as in the refused row above. What turns the answer is
             // the entity's agent, whose region now points to that area too.
             ObjectNavArea::Set(&t->object_, &t->area_);
             t->agent_.region = &t->area_;
             t->entity_->navAgent = &t->agent_;
         },
         true},
        {"facing away from the object", [](FamilyAApproachTest* t) { t->object_.rotation = kFacingMinusX; },
         false},
        {"outside the record's range", [](FamilyAApproachTest* t) { t->record().range = 0.3f; }, false},
    };
    for (const Case& c : cases) {
        // Each case changes the fixture, so it is torn down and set up again after the check. The
        // first case uses the framework's own SetUp, and the SetUp after the last case is what the
        // framework's final TearDown undoes.
        c.change(this);
        EXPECT_EQ(FamilyAMotionController::CheckArrival(controller_), c.arrived) << c.name;
        TearDown();
        SetUp();
    }
}

TEST_F(FamilyAApproachTest, TheHandlersEntryDecidesArrivalAndBecomesTheApproach) {
    user_.handler = &handler_;
    // The object itself would not do: it faces away.
    object_.rotation = kFacingMinusX;
    // Both preparations refuse, leaving only the object, which faces the wrong way. The counts
    // below show that each was asked once before the check gave up.
    EXPECT_FALSE(FamilyAMotionController::CheckArrival(controller_));
    EXPECT_EQ(handler_.calls[0], 1);
    EXPECT_EQ(handler_.calls[1], 1);

    const Vec4 entry{0.2f, 0.0f, 0.0f, 1.0f};
    handler_.answers[0] = true;
    handler_.fills[0] = EntryAt(entry, kFacingX, 70007);
    // The object still faces away, so this success can come only from the handler's entry, 0.2
    // from the entity and facing +x.
    EXPECT_TRUE(FamilyAMotionController::CheckArrival(controller_));
    EXPECT_EQ(controller_->approach.objectId, 70007u);
    EXPECT_EQ(controller_->approach.fit.position.x, entry.x);

    // The second preparation stands in for the first one.
    handler_.answers[0] = false;
    handler_.answers[1] = true;
    handler_.fills[1] = EntryAt(Vec4{0.45f, 0.0f, 0.0f, 1.0f}, kFacingX, 70009);
    record().range = 0.4f;  // the first entry would still be within it, the second is not
    // The entry at 0.45 misses the range of 0.4, so arrival fails. The stored approach is replaced
    // all the same: a refused arrival does not mean an unchanged approach.
    EXPECT_FALSE(FamilyAMotionController::CheckArrival(controller_));
    EXPECT_EQ(controller_->approach.objectId, 70009u);

    // With the object's own approach a refusing first preparation ends it: the second is not asked.
    controller_->approach.objectId = static_cast<uint32_t>(objectId_);
    object_.rotation = kFacingX;
    // The object faces the right way again, so it would pass on its own. The refusal below
    // therefore comes from the first preparation, and the unchanged count shows that the second
    // was not tried.
    const int second = handler_.calls[1];
    EXPECT_FALSE(FamilyAMotionController::CheckArrival(controller_));
    EXPECT_EQ(handler_.calls[1], second);
}

TEST_F(FamilyAApproachTest, AtTheEntryTheApproachIsKeptWhileTheHandlerHoldsItAndItsPointIsClear) {
    user_.handler = &handler_;
    record().goalMode = 1;
    const Vec4 entry{0.4f, 0.0f, 0.2f, 1.0f};
    controller_->approach = EntryAt(entry, kFacingMinusX, 3);
    // The third preparation answers whether the handler still holds the entry. Filling in the
    // current approach means yes, with nothing moved.
    handler_.answers[2] = true;
    handler_.fills[2] = controller_->approach;
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(record().goalMode, 1);
    EXPECT_EQ(record().goalValid, 1);
    EXPECT_EQ(record().goal.position.z, entry.z);
    EXPECT_EQ(record().goal.rotation.y, kFacingMinusX.y);

    // An obstacle on the entry point: the approach is made again by the second preparation.
    agent_.obstacles[0] = NavObstacle{entry, 0.1f, 1, 0xffff};
    agent_.obstacleCount = 1;
    // The handler still holds the entry here, so the obstacle alone causes the remake. Mode 1 then
    // falls back to 0, because the entity has a new point to reach.
    entity_->navAgent = &agent_;
    record().goalMode = 1;
    const Vec4 remade{0.6f, 0.0f, -0.2f, 1.0f};
    handler_.answers[1] = true;
    handler_.fills[1] = EntryAt(remade, kFacingX, 4);
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(record().goalMode, 0);
    EXPECT_EQ(controller_->approach.objectId, 4u);
    EXPECT_EQ(record().goal.position.z, remade.z);

    // The handler no longer holds it: also made again, and the entity approaches anew.
    entity_->navAgent = nullptr;
    record().goalMode = 1;
    handler_.answers[2] = false;
    handler_.fills[1] = EntryAt(entry, kFacingX, 5);
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(record().goalMode, 0);
    EXPECT_EQ(controller_->approach.objectId, 5u);
    EXPECT_EQ(record().goal.position.z, entry.z);
}

TEST_F(FamilyAApproachTest, AtTheEntryFarAwayNothingChangesAndOnceArrivedTheHandlerRefinesTheApproach) {
    user_.handler = &handler_;
    record().goalMode = 1;
    record().goal.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    controller_->approach = EntryAt(Vec4{3.0f, 0.0f, 0.0f, 1.0f}, kFacingX, 3);
    handler_.answers[1] = true;
    handler_.answers[2] = true;
    // The second and third preparations would both answer, with indexes 8 and 6. The approach
    // staying at 3 thus shows that neither result was used while the goal is 3.0 away.
    handler_.fills[1] = EntryAt(Vec4{}, kFacingX, 8);
    handler_.fills[2] = EntryAt(Vec4{2.5f, 0.0f, 0.0f, 1.0f}, kFacingX, 6);
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(controller_->approach.objectId, 3u);
    EXPECT_EQ(record().goalValid, 0);
    EXPECT_EQ(handler_.calls[2], 0);

    // The distance has not changed; the arrived flag alone lets the third preparation be asked.
    // Its entry at 2.5 replaces the approach, but the goal stays at 3.0 and the mode at 1.
    record().arrived = 1;
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(controller_->approach.objectId, 6u);
    EXPECT_EQ(record().goalMode, 1);
    EXPECT_EQ(record().goal.position.x, 3.0f);  // the goal is left where it was
    EXPECT_EQ(handler_.calls[1], 0);
}

TEST_F(FamilyAApproachTest, ApproachingTheFirstPreparationsClearEntrySendsTheEntityToIt) {
    user_.handler = &handler_;
    record().goal.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 entry{2.5f, 0.0f, 0.4f, 1.0f};
    handler_.answers[0] = true;
    handler_.fills[0] = EntryAt(entry, kFacingX, 70002);
    // Far away, but the approach has no point yet.
    controller_->approach = EntryAt(Vec4{}, kFacingX, UINT32_MAX);
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(record().goalMode, 1);
    EXPECT_EQ(controller_->approach.objectId, 70002u);
    EXPECT_EQ(record().goal.position.z, entry.z);

    // Far away with a point: nothing is asked.
    record().goalMode = 0;
    // The goal now lies at the entry, about 2.5 away and still far. Because the approach has a
    // point, the call count stays at 1 and the mode stays 0.
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(handler_.calls[0], 1);
    EXPECT_EQ(record().goalMode, 0);
}

TEST_F(FamilyAApproachTest,
       ApproachingNearAnEntryThatIsBlockedTheApproachIsRemadeUnlessTheObjectsOwnStillHolds) {
    user_.handler = &handler_;
    const Vec4 entry{0.4f, 0.0f, 0.2f, 1.0f};
    handler_.answers[0] = true;
    handler_.fills[0] = EntryAt(entry, kFacingX, 70002);
    // The obstacle sits exactly on the first preparation's entry, so that entry is offered but
    // cannot be used.
    agent_.obstacles[0] = NavObstacle{entry, 0.1f, 1, 0xffff};
    agent_.obstacleCount = 1;
    entity_->navAgent = &agent_;
    const Vec4 remade{0.6f, 0.0f, -0.2f, 1.0f};
    handler_.answers[1] = true;
    handler_.fills[1] = EntryAt(remade, kFacingX, 70004);
    controller_->approach = EntryAt(Vec4{}, kFacingX, 70001);  // another object's
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(record().goalMode, 0);
    EXPECT_EQ(record().goalValid, 1);
    EXPECT_EQ(controller_->approach.objectId, 70004u);
    EXPECT_EQ(record().goal.position.z, remade.z);
    // Index 70001 is not this object's id, so the third preparation is not consulted and the
    // second one supplies the new entry directly.
    EXPECT_EQ(handler_.calls[2], 0);

    // The object's own approach that the third preparation still holds is kept as it is.
    controller_->approach = EntryAt(Vec4{0.1f, 0.0f, 0.0f, 1.0f}, kFacingX, static_cast<uint32_t>(objectId_));
    // Cleared so that the check below proves that this update marks the goal valid again, not the
    // earlier one.
    record().goalValid = 0;
    handler_.answers[2] = true;
    handler_.fills[2] = controller_->approach;
    FamilyAMotionController::UpdateApproach(controller_, entity_, &record(), &object_);
    EXPECT_EQ(controller_->approach.objectId, static_cast<uint32_t>(objectId_));
    // The kept approach lies at z 0, yet the goal still has the z of -0.2 from the remake: keeping
    // an approach does not rewrite the goal.
    EXPECT_EQ(record().goal.position.z, remade.z);
    EXPECT_EQ(record().goalValid, 1);
    EXPECT_EQ(handler_.calls[1], 1);
}

TEST_F(FamilyAApproachTest, OnlyTheMoveStatesPostUpdateFollowsTheObjectAndOnlyWhileTheObjectExists) {
    user_.handler = &handler_;
    record().goal.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    handler_.answers[0] = true;
    handler_.fills[0] = EntryAt(Vec4{2.5f, 0.0f, 0.4f, 1.0f}, kFacingX, 70002);
    controller_->approach = EntryAt(Vec4{}, kFacingX, UINT32_MAX);  // no point yet

    // The record, the object and the handler are all ready for an approach, so the standing state
    // is the only thing that holds the handler back.
    FamilyAMotionController::SetMode(controller_, FamilyAMotionController::kStandMode, 0.0f);
    FamilyAMotionController::PostUpdate(controller_);
    EXPECT_EQ(handler_.calls[0], 0);

    FamilyAMotionController::SetMode(controller_, FamilyAMotionController::kMoveMode, 0.0f);
    // Without this check, the zero count after the next update could mean that the move state was
    // not entered, not that the object was gone.
    ASSERT_TRUE(FamilyAMotionController::IsMoving(controller_));
    ObjectId::Forget(&object_);  // gone: nothing is asked
    FamilyAMotionController::PostUpdate(controller_);
    EXPECT_EQ(handler_.calls[0], 0);

    // Registering the object again may give a different id, so the record has to take the new one;
    // the id it held was forgotten above.
    record().object = static_cast<int32_t>(ObjectId::Make(&object_));
    FamilyAMotionController::PostUpdate(controller_);
    EXPECT_EQ(handler_.calls[0], 1);
    EXPECT_EQ(record().goalMode, 1);
    EXPECT_EQ(controller_->approach.objectId, 70002u);
}

}  // namespace

// Each thread works on an entity and controller of its own. What they share is user_, which they
// only read, and the profile counter under test, so a lost increment would show as a total below 6
// * 200 = 1200.
TEST_F(FamilyAApproachTest, ControllersTestingArrivalOnSeveralThreadsAtOnceAddEveryProfileScope) {
    constexpr int32_t kThreads = 6;
    constexpr int32_t kTests = 200;
    std::vector<FamilyAMotionController*> controllers;
    for (int32_t i = 0; i < kThreads; ++i) {
        FamilyAEntity* entity = Make(false);
        FamilyAMotionController* controller = FamilyAMotionController::Create(0);
        ASSERT_TRUE(FamilyAMotionController::Init(controller, &user_, entity));
        entity->motionController = controller;
        controllers.push_back(controller);
    }
    // Earlier tests in the same process may already have added to the counter, so the difference
    // is compared, not the total.
    const uint32_t before = ReadFamilyAProfile(FamilyAProfileId::kArrival).count;
    std::vector<std::thread> threads;
    for (FamilyAMotionController* controller : controllers)
        threads.emplace_back([controller] {
            // The answer is ignored: the entities have no approach set up, and an arrival check
            // counts whether it succeeds or not.
            for (int32_t i = 0; i < kTests; ++i) FamilyAMotionController::CheckArrival(controller);
        });
    // All threads must finish before the counter is read and the entities are destroyed, since the
    // checks use both.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(ReadFamilyAProfile(FamilyAProfileId::kArrival).count - before, uint32_t{kThreads * kTests});
    for (FamilyAMotionController* controller : controllers) Entity::Destroy(controller->entity);
}
