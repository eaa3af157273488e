// How characters use a door through its use point: when they may, what beginning a use does,
// and where they stand.

#include "entities/types/door/door_use_point.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/platform/session_kind.h"
#include "engine/world/entity_state.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

// A door that refuses its users, and may open both ways or hold by a raised handle.
class RefusingDoor : public SwingDoorEntity {
public:
    bool Vetoes(const WorldEntity* /*user*/) const override { return vetoes; }
    bool IsTwoWay() const override { return twoWay; }
    bool UsesRaisedHandle(bool /*asked*/) const override { return raised; }
    // Refusal is the starting state, so a test has to clear this to get a door that accepts its
    // users.
    bool vetoes = true;
    bool twoWay = false;
    bool raised = false;
};

struct Seen {
    std::vector<NamedMessage> messages;
    static void Listen(void* context, NamedMessage* message) {
        // Keeps copies and not pointers, so ids and arguments can still be read after the call
        // that delivered them has returned.
        static_cast<Seen*>(context)->messages.push_back(*message);
    }
};

class DoorUsePointTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        door_ = Spawn();
        ASSERT_NE(door_, nullptr);
        // Makes the door ready at once, so that Begin can open it without any tick.
        door_->pendingCounter = 0;
        point_ = &door_->usePoint;
    }
    void TearDown() override {
        // Done here and not at the end of a test, so the kind is put back even when a failed
        // assertion leaves the test early.
        Session::SetKind(0);
        DoorTest::TearDown();
    }
    SwingDoorEntity* door_ = nullptr;
    DoorUsePoint* point_ = nullptr;
};

TEST_F(DoorUsePointTest, ACharacterMayUseADoorLeftAloneAndNotWhileAPathCrossesIt) {
    BodyDriveEntity user;
    struct Case {
        int32_t countdown;
        uint8_t pathCrossing;
        uint8_t secondCrossing;
        float angle;
        bool alternative;
        int32_t expected;
    };
    // An answer of 1 means usable and -1 not usable now; the 0 of a refusal comes up in the next
    // test. The angle counts only in the alternative mode: 0.5 gives -1 there but 1 outside it,
    // and 0.05 passes in both senses of near shut, so the limit lies between the two values.
    const Case cases[] = {
        {0, 0, 0, 0.0f, false, 1},  {1, 0, 0, 0.0f, false, -1},  // paused by the countdown
        {0, 1, 0, 0.0f, false, -1}, {0, 1, 1, 0.0f, false, 1},   // a crossing with its second byte
        {0, 0, 0, 0.5f, true, -1},  {0, 0, 0, 0.05f, true, 1},   // the alternative mode: near shut only
        {0, 0, 0, 0.5f, false, 1},
    };
    for (const Case& c : cases) {
        // All the inputs are written each round, so nothing from the case before can decide the
        // answer.
        door_->countdown = c.countdown;
        door_->pathCrossing = c.pathCrossing;
        door_->secondCrossing = c.secondCrossing;
        door_->angle = c.angle;
        GetDoorSettings().alternativeMode = c.alternative ? 1 : 0;
        EXPECT_EQ(point_->CanUseNow(&user), c.expected) << c.countdown << int(c.pathCrossing) << c.angle;
    }
    GetDoorSettings().alternativeMode = 0;
    DoorUsePoint orphan;
    EXPECT_EQ(orphan.CanUseNow(&user), -1) << "no door";
}

TEST_F(DoorUsePointTest, ARefusingDoorSaysNoToAUserOnlyWhenTwoWayOrInALargeSession) {
    RefusingDoor door;
    // This door is not spawned, so its use point is tied to it by hand; without an owner it would
    // answer -1, as the orphan above does.
    door.usePoint.owner = door.GetHandle();
    BodyDriveEntity user;
    struct Case {
        bool twoWay;
        int32_t session;
        int32_t expected;
    };
    // Vetoed but neither: an animated door with no link is still usable.
    const Case cases[] = {{true, 0, 0}, {false, 3, 0}, {false, 2, 1}};
    for (const Case& c : cases) {
        door.twoWay = c.twoWay;
        Session::SetKind(c.session);
        EXPECT_EQ(door.usePoint.CanUseNow(&user), c.expected) << c.twoWay << c.session;
    }
    UseEvaluation evaluation;
    // Three along x and four along z from a door left at the origin, so the distance, and with it
    // the score, is 5.
    user.transform.position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    // The session is still of kind 2, where CanUseNow gave 1 for the same vetoed user. Evaluate
    // gives 0 all the same, so there the veto counts without a two-way door or a large session.
    door.usePoint.Evaluate(&evaluation, &user, 0);
    EXPECT_EQ(evaluation.code, 0) << "a vetoed user evaluates to 0";
    EXPECT_EQ(evaluation.score, 5.0f) << "scored by its distance, as any use point";
    door.vetoes = false;
    door.usePoint.Evaluate(&evaluation, &user, 0);
    EXPECT_EQ(evaluation.code, 2);
    Entity::ForgetParts(&door);
}

TEST_F(DoorUsePointTest, ASecondaryActorNeedsTheDoorAcceptedOrNearItsPlaneAndAFreeTraversal) {
    SecondaryActor actor;
    struct Case {
        float fromPlane;
        bool accepted;
        uint8_t busy;
        int32_t expected;
    };
    // At 2 from the plane the actor needs the door accepted, and at 0.5 it does not. The last case
    // meets both conditions and still fails, because a busy traversal outweighs them.
    const Case cases[] = {
        {2.0f, false, 0, -1},
        {0.5f, false, 0, 1},
        {2.0f, true, 0, 1},
        {0.5f, true, 1, -1},
    };
    const Vec4 centre = door_->GetBoundingCentre();
    for (const Case& c : cases) {
        // Offset from the bounding centre along x alone, so the distance does not depend on where
        // the model's bounds lie.
        actor.transform.position = Vec4{centre.x + c.fromPlane, centre.y, centre.z, 1.0f};
        actor.traversal.acceptedDoor = c.accepted ? door_ : nullptr;
        actor.traversal.busyStates[2] = c.busy;
        EXPECT_EQ(point_->CanUseNow(&actor), c.expected) << c.fromPlane << c.accepted << int(c.busy);
    }
}

TEST_F(DoorUsePointTest, ATaggedSecondaryActorAsksItsTraversalOthersTheBase) {
    // Static so that the lambda below can read it without a capture and still serve as a plain
    // function.
    static bool s_passes = true;
    SecondaryActor actor;
    actor.traversal.doorTest = [](const SecondaryActor*, const WorldEntity*) { return s_passes; };
    BodyDriveEntity plain;
    EXPECT_TRUE(point_->CanUse(&plain, 0, 0)) << "not a secondary actor: the base answer";
    EXPECT_FALSE(point_->CanUse(&actor, 0, 0)) << "untagged";
    Entity::AddTag(&actor, DoorUsePoint::kStateDoorUserTag);
    EXPECT_FALSE(point_->CanUse(&actor, 0, 0)) << "the third tag needs service 0's state value";
    // The first tag stays on, so from here the actor carries both. This one is enough without the
    // state value that the other needs.
    Entity::AddTag(&actor, DoorUsePoint::kSecondDoorUserTag);
    EXPECT_TRUE(point_->CanUse(&actor, 0, 0));
    s_passes = false;
    EXPECT_FALSE(point_->CanUse(&actor, 0, 0)) << "its traversal refuses the door";
    // The traversal would still refuse, as s_passes is false, so the true answer shows that a
    // disabled door is never put to it.
    door_->enabled = 0;
    EXPECT_TRUE(point_->CanUse(&actor, 0, 0)) << "a disabled door: the base answer";
    Entity::ForgetState(&actor);
}

TEST_F(DoorUsePointTest, BeginningAUseRecordsTheUserAndOpensTheDoor) {
    Seen seen;
    RegisterNamedMessageListener(SwingDoorEntity::kUserSetMessage, &Seen::Listen, &seen);
    RegisterNamedMessageListener(SwingDoorEntity::kUserClearedMessage, &Seen::Listen, &seen);
    BodyDriveEntity user;
    user.scriptId = 812;
    point_->Begin(&user, 0);
    EXPECT_EQ(door_->user.Resolve(), &user);
    EXPECT_NE(door_->stateFlags & kDoorOpen, 0);
    EXPECT_EQ(point_->beginCount, 1u);
    EXPECT_EQ(point_->currentUser.Resolve(), &user);
    // One message only: the door had no user before, so nothing is reported as cleared.
    ASSERT_EQ(seen.messages.size(), 1u);
    EXPECT_EQ(seen.messages[0].id, SwingDoorEntity::kUserSetMessage);
    EXPECT_EQ(seen.messages[0].Arg(0).GetKey(), 812u);
    EntityHandle carried;
    EXPECT_EQ(EventArg::GetHandle(seen.messages[0].Arg(1), &carried)->Resolve(), &user);
    door_->SetUser(nullptr);
    EXPECT_EQ(door_->user.Resolve(), nullptr);
    ASSERT_EQ(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages[1].id, SwingDoorEntity::kUserClearedMessage);
    // The two messages are laid out differently: the set message carries the script id and then
    // the user, while the cleared message has the door as its first argument.
    EXPECT_EQ(EventArg::GetHandle(seen.messages[1].Arg(0), &carried)->Resolve(), door_);
}

TEST_F(DoorUsePointTest, TheUsePlaceIsTheHandleBoneRaisedWhenHeldThereElseBesideTheDoor) {
    RefusingDoor door;
    door.usePoint.owner = door.GetHandle();
    door.transform.position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    BodyDriveEntity user;
    Vec4 at;
    door.usePoint.GetUsePosition(&at, Vec4{});
    // The door stands at x 1 and z 2, so the use offset comes to 0.6 along x and 0.5 along z.
    EXPECT_NEAR(at.x, 1.6f, 1e-5f) << "beside the door by the use offset";
    EXPECT_NEAR(at.z, 2.5f, 1e-5f);
    Transform use;
    EXPECT_NEAR(door.usePoint.GetUseTransform(&use, &user)->position.x, 1.6f, 1e-5f);
    Transform usePose;
    EXPECT_EQ(door.usePoint.GetUsePose(&usePose, 0, 0)->position.z, 2.0f) << "the door's own pose";
    DoorUsePoint orphan;
    // Without an owner there is no place to work from, so the caller's fallback comes back.
    const Vec4 fallback{9.0f, 9.0f, 9.0f, 1.0f};
    EXPECT_EQ(orphan.GetUsePosition(&at, fallback)->x, 9.0f);
    // With a handle bone: its place, raised when the door is held by the raised handle.
    const uint64_t bones[1] = {SwingDoorEntity::kHandleBone};
    Transform bone;
    bone.position = Vec4{1.0f, 1.0f, 2.5f, 1.0f};
    Skeleton skeleton{1, bones, &bone};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(&door, &pose);
    EXPECT_EQ(door.usePoint.GetUsePosition(&at, Vec4{})->z, 2.5f);
    door.vetoes = false;
    // The raise needs both the raised handle and a user who is not vetoed. The bone is at height
    // 1, so anything above 1 shows the raise, and with the veto back the height is exactly 1
    // again.
    door.raised = true;
    EXPECT_GT(door.usePoint.GetUseTransform(&use, &user)->position.y, 1.0f);
    door.vetoes = true;
    EXPECT_EQ(door.usePoint.GetUseTransform(&use, &user)->position.y, 1.0f) << "not for a vetoed user";
    // The pose and skeleton are declared after the door and so are destroyed before it; the door
    // lets go of them first.
    Entity::SetPoseComponent(&door, nullptr);
    Entity::ForgetParts(&door);
}

}  // namespace
