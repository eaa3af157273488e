/*
 * Tests how BehaviourModule40 judges that its owner stands in the way of a moving host, and how it
 * then walks the owner to an interaction point. A test sets the host's velocity and the owner's
 * position, calls Activate, and then alternates Tick, which runs the evade state, with Update,
 * which tells whether the module goes on. Results are read from the owner: its current move task,
 * the point it has claimed and its controller slots. The settings record, the point and kind
 * tables and the player pointer are shared beyond the fixture, so SetUp fills them and TearDown
 * resets them.
 */
#include <gtest/gtest.h>

#include "behaviour/modules/behaviour_module40.h"
#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "engine/core/assert.h"
#include "engine/interaction/interaction.h"
#include "engine/interaction/interaction_kinds.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "tasks/controller_slots.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "world/interaction_lists.h"

namespace {

// The entity the distinguished character rides, moving as the test says.
class MovingHost : public WorldEntity {
public:
    // Answers whatever the test last stored in velocity, so a test changes the host's motion
    // between calls by plain assignment.
    Vec4* GetMotion(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4 velocity{};
};

// Positions carry w = 1, while the velocities in these tests are written with w = 0.
Vec4 Point(float x, float y, float z) {
    return Vec4{x, y, z, 1.0f};
}

// A host at the origin ridden by the distinguished character, and an owner whose module 40 is
// attached; the cone is 90 degrees (45 each side), the reach at least 4 m or 2 s of motion,
// and the height limit 2 m.
class Module40Test : public ::testing::Test {
protected:
    void SetUp() override {
        SharedSettingsRecord* settings = GetSharedSettingsRecord();
        settings->evadeMinDistance = 4.0f;
        settings->evadeLookAhead = 2.0f;
        settings->evadeConeAngle = 90.0f;
        settings->evadeHeightLimit = 2.0f;
        host_.id = 7001;
        host_.transform.position = Point(0.0f, 0.0f, 0.0f);
        // The player names its host by handle, so a test can take the host away by assigning an
        // empty handle while host_ itself stays as it was.
        player_.hostHandle = host_.GetHandle();
        SetPlayerCharacter(&player_);
        InteractionPoints::Reset();
        InteractionKindDef kind;
        kind.kind = BehaviourModule40::kPointKind;
        InteractionKindTable::File(GetInteractionKindTable(), kind);
        // Refreshed while no point is placed, the owner's list is up to date but empty. That
        // differs from a reset list, on which the evade state waits instead of ending.
        RefreshInteractionList(&owner_, BehaviourModule40::kPointKind);
        ObjectId::Make(&object_);
        BehaviourModule::Init(&module_, &owner_, 40);
    }
    void TearDown() override {
        StateRunner::Destroy(&module_.runner);
        // The player pointer refers to a fixture member, so it must be cleared before the fixture
        // is destroyed.
        SetPlayerCharacter(nullptr);
        InteractionPoints::Reset();
        InteractionKindTable::Reset(GetInteractionKindTable());
        ObjectId::Forget(&object_);
        SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    }
    // Places a point at ground height on object_, whose id a move to that point later reports as
    // its destination object.
    void PlacePoint(uint16_t id, float x, float z) {
        Transform transform;
        Transform::InitIdentity(&transform);
        transform.position = Point(x, 0.0f, z);
        InteractionPoints::PlaceOnObject(id, transform, BehaviourModule40::kPointKind, object_.id);
        // The world's refresh hands the owner the kind's list as it stands now.
        RefreshInteractionList(&owner_, BehaviourModule40::kPointKind);
    }
    // One scheduler tick of the evade state, as the frame gives it.
    bool Tick() {
        // Sync takes up the state that Activate asked for; without it TickCurrent would not yet
        // run the evade state. A false result means the state has ended.
        StateRunner::Sync(&module_.runner);
        return StateRunner::TickCurrent(&module_.runner);
    }
    // The cast is unchecked: it keeps a null as null, but relies on the current task really being
    // a MoveToTask.
    MoveToTask* CurrentMove() { return static_cast<MoveToTask*>(Character::GetCurrentMoveToTask(&owner_)); }

    ScopedAssertThrow assertThrow_;
    MovingHost host_;
    Character player_;
    Character owner_;
    EngineObject object_{};
    // Declared after owner_, which it is initialised with, so it is destroyed before it.
    BehaviourModule40 module_;
};

// The reach is the larger of 4 m and speed times 2 s. At 3 m/s that is 6 m, so 5.9 is inside and
// 6.0 is not; at 1 m/s the motion gives just 2 m and the minimum of 4 stands. The point (5, 0, 1)
// is about 5.1 m away, within reach, but about 79 degrees off the motion, outside the 45 on each
// side. The height limit is inclusive and bounds the owner above the host.
TEST_F(Module40Test, InThePathExactlyInsideTheConeNearerThanTheReachAndNotTooHighAbove) {
    struct Case {
        const char* what;
        float speed;  // along +z
        Vec4 owner;
        bool inPath;
    };
    const Case cases[] = {
        {"ahead, inside the speed's reach", 3.0f, Point(0.0f, 0.0f, 5.9f), true},
        {"on the speed's reach", 3.0f, Point(0.0f, 0.0f, 6.0f), false},
        {"inside the minimum distance", 1.0f, Point(0.0f, 0.0f, 3.9f), true},
        {"on the minimum distance", 1.0f, Point(0.0f, 0.0f, 4.0f), false},
        {"beside the cone", 3.0f, Point(5.0f, 0.0f, 1.0f), false},
        {"behind", 3.0f, Point(0.0f, 0.0f, -2.0f), false},
        {"too high above", 3.0f, Point(0.0f, 2.5f, 3.0f), false},
        {"at the height limit", 3.0f, Point(0.0f, 2.0f, 3.0f), true},
        {"far below counts the distance alone", 3.0f, Point(0.0f, -2.0f, 4.0f), true},
        {"a standing host", 0.0f, Point(0.0f, 0.0f, 1.0f), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        host_.velocity = Vec4{0.0f, 0.0f, k.speed, 0.0f};
        owner_.transform.position = k.owner;
        EXPECT_EQ(BehaviourModule40::IsInPathOfHost(&module_), k.inPath);
    }

    // Measured from wherever the host stands.
    host_.transform.position = Point(0.0f, 0.0f, 10.0f);
    // The owner is 5.9 m ahead of the host but 15.9 m from the origin, so a distance measured from
    // the origin would exceed the 6 m reach.
    host_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    owner_.transform.position = Point(0.0f, 0.0f, 15.9f);
    EXPECT_TRUE(BehaviourModule40::IsInPathOfHost(&module_)) << "ahead of a host away from the origin";
    host_.transform.position = Point(0.0f, 0.0f, 0.0f);

    // Taken with its vertical part, this motion would point about 59 degrees upward and leave the
    // owner outside the 45 degree half cone. Its horizontal part is still 3 m/s along +z, which
    // gives the reach of 6 m.
    host_.velocity = Vec4{0.0f, 5.0f, 3.0f, 0.0f};
    owner_.transform.position = Point(0.0f, 0.0f, 5.9f);
    EXPECT_TRUE(BehaviourModule40::IsInPathOfHost(&module_)) << "only the horizontal motion counts";
    // Position and velocity would still pass; the missing host alone makes the answer false.
    player_.hostHandle = EntityHandle{};
    EXPECT_FALSE(BehaviourModule40::IsInPathOfHost(&module_)) << "no host entity";
}

// Both points lie 8 m from the owner, one on each side, so distance does not separate them. Point
// 4 is expected first and point 5 once the first move has finished.
TEST_F(Module40Test, ItWalksToAFreeKind59PointAndStopsOnceOutOfThePath) {
    host_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    owner_.transform.position = Point(0.0f, 0.0f, 3.0f);
    PlacePoint(4, 8.0f, 3.0f);
    PlacePoint(5, -8.0f, 3.0f);
    // Starts at 1 so that the 0 expected below must have been written by CanActivate.
    uint64_t value = 1;
    ASSERT_TRUE(module_.CanActivate(&owner_, &value));
    EXPECT_EQ(value, 0u);

    module_.Activate(&owner_, value, 0);
    // The mode is set by Activate itself, before any tick has run.
    EXPECT_EQ(owner_.modeCode, 2);
    EXPECT_TRUE(Tick());
    MoveToTask* move = CurrentMove();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->params.settings.moveMode, 2);
    EXPECT_EQ(move->params.settings.engineKey, BehaviourModule40::kTargetKey);
    EXPECT_EQ(move->params.controllerRequest.type, BehaviourModule40::kControllerType);
    EXPECT_EQ(move->params.destinationObject, object_.id);
    EXPECT_FLOAT_EQ(move->params.destination.position.x, 8.0f);
    // The claim is held on both sides: the owner names its point, and the point names the owner as
    // its user.
    EXPECT_EQ(owner_.interaction.pointId, 4);
    EXPECT_EQ(InteractionPoints::GetUser(4), &owner_);
    EXPECT_TRUE(module_.Update(&owner_));
    EXPECT_TRUE(Tick()) << "still in the path while the move runs";
    EXPECT_EQ(CurrentMove(), move) << "the running move is kept";
    EXPECT_EQ(owner_.interaction.pointId, 4);

    // The move ends with the character still in the path: the next free point is taken.
    TaskNode::Finish(move, 0);
    EXPECT_TRUE(Tick());
    ASSERT_NE(CurrentMove(), nullptr);
    EXPECT_NE(CurrentMove(), move);
    EXPECT_EQ(owner_.interaction.pointId, 5);
    EXPECT_EQ(InteractionPoints::GetUser(4), nullptr) << "the old point is let go";

    // Out of the path while the move still runs: the state ends at once, and with it the move.
    owner_.transform.position = Point(0.0f, 0.0f, 20.0f);
    // At 20 m the owner is far beyond the 6 m reach. The failing tick leaves the move task
    // current; it is found gone after StopRunner.
    EXPECT_FALSE(Tick());
    EXPECT_NE(CurrentMove(), nullptr);
    EXPECT_FALSE(module_.Update(&owner_));
    BehaviourModule::StopRunner(&module_);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(owner_.taskController), nullptr);
}

TEST_F(Module40Test, WithoutAFreePointOrAHostTheStateEndsAndASwitchRequestOnlyStopsIt) {
    host_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    owner_.transform.position = Point(0.0f, 0.0f, 3.0f);
    module_.Activate(&owner_, 0, 0);
    EXPECT_FALSE(Tick()) << "no kind-59 point is placed";
    EXPECT_FALSE(module_.Update(&owner_));
    // A reset list does not count as an empty one: the tick returns true and starts no task, where
    // the refreshed empty list above ended the state.
    Character::ResetInteractionList(&owner_, BehaviourModule40::kPointKind);
    module_.Activate(&owner_, 0, 0);
    EXPECT_TRUE(Tick()) << "a stale list is asked again next tick";
    EXPECT_EQ(TaskControllerBase::GetCurrentState(owner_.taskController), nullptr);

    PlacePoint(4, 8.0f, 3.0f);
    module_.Activate(&owner_, 0, 0);
    EXPECT_TRUE(Tick());
    module_.OnSwitchRequest(&owner_, "other", "evade host path");
    // The request leaves the evade state in place in the runner; it shows in the next Update,
    // which returns false.
    EXPECT_EQ(module_.runner.GetCurrentNameHash(), BehaviourModule40::kEvadeState.nameHash);
    EXPECT_FALSE(module_.Update(&owner_));

    module_.Activate(&owner_, 0, 0);
    // The state is synced but not ticked, so the true result below rests on the cleared request
    // and not on a tick.
    StateRunner::Sync(&module_.runner);
    EXPECT_TRUE(module_.Update(&owner_)) << "activation clears the stop request";
    const EntityHandle host = player_.hostHandle;
    player_.hostHandle = EntityHandle{};
    // Update looks at the host itself: it fails here with no tick since the handle was cleared.
    EXPECT_FALSE(module_.Update(&owner_));
    module_.Activate(&owner_, 0, 0);
    EXPECT_FALSE(Tick()) << "without a host the state ends before it looks for a point";
    player_.hostHandle = host;
}

// Whatever held the module's controller slot before goes on activation, in both banks.
TEST_F(Module40Test, ActivationResetsItsControllerSlot) {
    ControllerSlots* slots = owner_.controllerSlots;
    ASSERT_NE(slots, nullptr);
    ControllerRequest request;
    request.hasParams = 0;
    request.type = BehaviourModule40::kControllerType;
    constexpr int32_t slot = BehaviourModule40::kControllerSlot;
    ControllerSlots::ActivateInBothBanks(slots, slot, request, 5.0f);
    // Confirms that both banks really hold the request with a finite end time; otherwise the
    // checks after activation could pass on slots that were never filled.
    ASSERT_EQ(slots->bankA[slot].type, BehaviourModule40::kControllerType);
    ASSERT_NE(slots->bankB[slot].endTime, NeverExpires);

    host_.velocity = Vec4{0.0f, 0.0f, 3.0f, 0.0f};
    owner_.transform.position = Point(0.0f, 0.0f, 3.0f);
    module_.Activate(&owner_, 0, 0);
    // The casts give both entries one pointer type, which the braced list needs to deduce its
    // element type.
    for (const ControllerSlot* held : {static_cast<const ControllerSlot*>(&slots->bankA[slot]),
                                       static_cast<const ControllerSlot*>(&slots->bankB[slot])}) {
        EXPECT_NE(held->type, BehaviourModule40::kControllerType);
        EXPECT_EQ(held->endTime, NeverExpires);
    }
}

}  // namespace
