/*
 * Checks the Character queries about its current task, its carrier, its facing request and the
 * space in front of it. For the task queries, small task classes are registered before the tests
 * run, then pushed by type id on a character's controller to see which query accepts them. The
 * remaining tests write fields or make requests on a local Character and read the answers back.
 * The restricted area set is shared, so the test that uses it clears it first and last.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/spatial/restricted_areas.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

// Tasks whose class derives from the queried classes, and one that derives from none.
template <uint64_t kId>
class StandInTask : public TaskNode {
public:
    // Each alias below has its own id, which the constructor passes to Construct; the pointer
    // argument is ignored.
    static constexpr uint64_t kTypeId = kId;
    explicit StandInTask(const void*) { TaskNode::Construct(this, kTypeId); }
    ~StandInTask() override { TaskNode::Destroy(this); }
};
using Derived12C1 = StandInTask<0x7a52000000000101>;
using DerivedMoveTo = StandInTask<0x7a52000000000102>;
using Derived78BB = StandInTask<0x7a52000000000103>;
using Unrelated = StandInTask<0x7a52000000000104>;

// In C++ these classes all derive straight from TaskNode, so the parent id given here is the only
// thing that ties one to a queried class. T supplies the id, the factory and the size.
template <typename T>
void RegisterStandIn(TaskTypeDescriptor* descriptor, const char* name, uint64_t parent) {
    TaskTypeRegistry::Register(descriptor, name, T::kTypeId, CreateTaskNode<T, void>, sizeof(T), 0, parent);
}
TaskTypeDescriptor g_derived12C1{};
TaskTypeDescriptor g_derivedMoveTo{};
TaskTypeDescriptor g_derived78BB{};
TaskTypeDescriptor g_unrelated{};
// The value is never read. The variable exists so that its initialiser registers the four types,
// which must happen before a test pushes one by id. Unrelated hangs directly under the root, so it
// shares no queried class with the others.
const bool kRegistered = [] {
    RegisterStandIn<Derived12C1>(&g_derived12C1, "Derived12C1", Task12C1::kTypeId);
    RegisterStandIn<DerivedMoveTo>(&g_derivedMoveTo, "DerivedMoveTo", MoveToTask::kTypeId);
    RegisterStandIn<Derived78BB>(&g_derived78BB, "Derived78BB", Task78BB::kTypeId);
    RegisterStandIn<Unrelated>(&g_unrelated, "Unrelated", TaskTypeRegistry::Root()->TypeId());
    return true;
}();

TEST(CurrentTaskQueries, EachAnswersTheCurrentTaskOfItsClassOrADerivedOne) {
    ScopedAssertThrow assertThrow;
    Character character;
    ASSERT_NE(character.taskController, nullptr);
    EXPECT_EQ(Character::GetCurrentTaskOfTypeD(&character), nullptr) << "no task";
    EXPECT_EQ(Character::GetCurrentMoveToTask(&character), nullptr);
    EXPECT_EQ(Character::GetCurrentTaskOfType78BB(&character), nullptr);

    // The flags name the queries that must accept the pushed type; at most one is true in a row.
    struct Case {
        uint64_t type;
        bool task12C1, moveTo, task78BB;
    };
    const Case cases[] = {
        {Derived12C1::kTypeId, true, false, false},
        {DerivedMoveTo::kTypeId, false, true, false},
        {Derived78BB::kTypeId, false, false, true},
        {Unrelated::kTypeId, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        // Nothing cancels the task of the row before, so later rows push on a controller that has
        // already been used.
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, k.type, nullptr, 0));
        TaskNode* current = TaskControllerBase::GetCurrentState(character.taskController);
        // A match must return the current task itself, not just something non-null. Asking all
        // three queries in every row also checks the refusals.
        EXPECT_EQ(Character::GetCurrentTaskOfTypeD(&character), k.task12C1 ? current : nullptr);
        EXPECT_EQ(Character::GetCurrentMoveToTask(&character), k.moveTo ? current : nullptr);
        EXPECT_EQ(Character::GetCurrentTaskOfType78BB(&character), k.task78BB ? current : nullptr);
    }
    TaskControllerBase::CancelCurrent(character.taskController);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController), nullptr);
}

}  // namespace

namespace {

// A record is held while the character rides attached (modes 1 and 2) or sits in a seat; the
// attachment only while it rides attached on a joint; the driver is the carrier character.
TEST(CarrierQueries, ARiderHasItsRecordItsJointAndItsDriver) {
    Character rider;
    Character carrier;
    // Seat 0 is a real seat and -1 means none, so a test for non-zero would fail the first seat.
    // The two rows without a carrier differ: a seat then gives no record, while mode 1 still gives
    // one but no attachment.
    const struct {
        const char* what;
        int32_t mode;
        int32_t seat;
        bool carried;
        bool record;
        bool attachment;
    } cases[] = {
        {"attached", 1, -1, true, true, true},
        {"attached, mode 2", 2, -1, true, true, true},
        {"in a seat", 0, 2, true, true, false},
        {"in the first seat", 0, 0, true, true, false},
        {"a seat of no carrier", 0, 2, false, false, false},
        {"not riding", 0, -1, true, false, false},
        {"attached to no carrier", 1, -1, false, true, false},
    };
    // The joint stays valid through the loop, so the attachment column depends on the carrier
    // record alone.
    rider.carrierAttachment.jointIndex = 4;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        rider.carrierRecord.mode = k.mode;
        rider.carrierRecord.seatIndex = k.seat;
        // The rider is reused, so mode, seat and carrier are all rewritten for every row; an empty
        // handle stands for no carrier.
        rider.carrierRecord.carrier = k.carried ? carrier.GetHandle() : EntityHandle{};
        EXPECT_EQ(Character::GetCarrierRecord(&rider) != nullptr, k.record);
        EXPECT_EQ(Character::GetCarrierAttachment(&rider) != nullptr, k.attachment);
        // The driver follows the carrier handle alone: the "not riding" row has no record and
        // still expects the carrier.
        EXPECT_EQ(Character::GetLinkedDriver(&rider), k.carried ? &carrier : nullptr);
    }
    // Mode 1 with a carrier gave an attachment in the loop, so the joint index of -1 is what
    // withholds it here.
    rider.carrierRecord = Character::CarrierRecord{1, carrier.GetHandle()};
    rider.carrierAttachment.jointIndex = -1;
    EXPECT_EQ(Character::GetCarrierAttachment(&rider), nullptr) << "no joint";
}

// The turn still to make is the angle to an asked direction while the request holds.
TEST(FacingQueries, TheTurnMeasureIsTheAngleToTheAskedDirectionWhileItHolds) {
    Character character;
    // With the identity rotation the character faces +z, so +x is a quarter turn away (1.5707963)
    // and +z is none.
    character.transform.rotation = Quat{};
    EXPECT_EQ(Character::GetTurnMeasure(&character, 0), 0.0f) << "nothing asked";
    Character::RequestFaceDirection(&character, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, GameTime{2} << 32);
    EXPECT_NEAR(Character::GetTurnMeasure(&character, 0), 1.5707963f, 1e-4f);
    // The direction has length 2, which shows that it need not be a unit vector.
    Character::RequestFaceDirection(&character, Vec4{0.0f, 0.0f, 2.0f, 0.0f}, GameTime{2} << 32);
    EXPECT_NEAR(Character::GetTurnMeasure(&character, 0), 0.0f, 1e-4f);
    Character::RequestFaceDirection(&character, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, GameTime{2} << 32);
    EXPECT_EQ(Character::GetTurnMeasure(&character, 0), 0.0f) << "no way across the ground";
    // This direction is half a turn away and would measure about 3.14 if the request still held.
    Character::RequestFaceDirection(&character, Vec4{-1.0f, 0.0f, 0.0f, 0.0f}, 0);
    EXPECT_EQ(Character::GetTurnMeasure(&character, 0), 0.0f) << "the request has run out";
    Character::RequestFaceDefault(&character, GameTime{2} << 32);
    EXPECT_EQ(Character::GetTurnMeasure(&character, 0), 0.0f) << "no direction";
}

// A companion comes up to the character, and aims, in front of it at its body radius; a
// destination inside a restricted area is blocked.
TEST(CompanionQueries, TheApproachPointIsInFrontAndARestrictedDestinationIsBlocked) {
    Character character;
    // Facing +x from x = 1 with a body radius of 0.5 puts both points at x = 1.5, while z stays at
    // 1.
    character.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    character.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    character.bodyRadius = 0.5f;
    Vec4 approach{};
    Vec4 aim{};
    character.GetApproachPoint(&approach);
    character.GetAimPointForCompanion(&aim);
    EXPECT_NEAR(approach.x, 1.5f, 1e-4f);
    EXPECT_NEAR(approach.z, 1.0f, 1e-4f);
    EXPECT_NEAR(aim.x, 1.5f, 1e-4f);

    RestrictedAreaSet* areas = GetRestrictedAreaSet();
    areas->Clear();
    // The area spans x from 8 to 12, so the destination at 11 lies inside it and the one at 13
    // lies outside.
    ASSERT_TRUE(areas->Add(Vec4{10.0f, 0.0f, 0.0f, 1.0f}, 2.0f));
    EXPECT_EQ(Character::IsDestinationBlocked(&character, Vec4{11.0f, 0.0f, 0.0f, 1.0f}), 1);
    EXPECT_EQ(Character::IsDestinationBlocked(&character, Vec4{13.0f, 0.0f, 0.0f, 1.0f}), 0);
    areas->Clear();
}

}  // namespace
