/*
 * Checks what DoorQueries answers about a door's state, angle, leaf and approach points by writing
 * the door's fields directly instead of letting it swing. The fixture's door stands at the origin
 * with its hinge there and its positive side towards +x, so expected coordinates can be read off
 * directly. Other tests move the door or spawn one elsewhere, which tells results in the door's
 * frame from results in the world. Angle, allowed sides, session kind and door settings all feed
 * the answers, so a test must set those its query depends on first.
 */
#include "entities/types/door/door_queries.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/bodies/entity_parts.h"
#include "engine/navigation/link_object.h"
#include "engine/platform/session_kind.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

class DoorQueriesTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        door_ = Spawn();
        ASSERT_NE(door_, nullptr);
    }
    // The session kind outlives a test, and one test here sets kind 3. Putting it back in TearDown
    // works even when a test stops early at a failed ASSERT.
    void TearDown() override {
        Session::SetKind(0);
        DoorTest::TearDown();
    }
    SwingDoorEntity* door_ = nullptr;
};

TEST_F(DoorQueriesTest, TheStatePredicatesReadTheStateAndTheAngle) {
    door_->stateFlags = kDoorOpen | kDoorHold;
    EXPECT_TRUE(DoorQueries::IsOpen(door_));
    EXPECT_TRUE(DoorQueries::IsHeld(door_));
    EXPECT_FALSE(DoorQueries::HasClosedSide(door_, false));
    door_->stateFlags = kDoorClosedSideB;
    EXPECT_TRUE(DoorQueries::HasClosedSide(door_, false));
    // With kind 3 the query says false although the side B bit is still set; passing true reads
    // the flags all the same.
    Session::SetKind(3);
    EXPECT_FALSE(DoorQueries::HasClosedSide(door_, false)) << "a joined session asks its host";
    EXPECT_TRUE(DoorQueries::HasClosedSide(door_, true));

    struct Case {
        float angle;
        uint8_t swinging;
        bool closedEnough;
        bool openEnough;
    };
    const float closed = SwingDoorEntity::kClosedAngle;
    const float open = SwingDoorEntity::kFullOpenAngle;
    // While swinging, the door at -closed counts as open enough and not as closed, however small
    // the angle. At half the open angle both answers are false, so neither predicate is the
    // negation of the other.
    for (const Case& c : {Case{closed, 0, true, false}, Case{-closed, 1, false, true},
                          Case{open, 0, false, true}, Case{-open * 0.5f, 0, false, false}}) {
        door_->angle = c.angle;
        door_->swinging = c.swinging;
        EXPECT_EQ(DoorQueries::IsClosedEnough(door_), c.closedEnough) << c.angle;
        EXPECT_EQ(DoorQueries::IsOpenEnough(door_), c.openEnough) << c.angle;
    }
}

TEST_F(DoorQueriesTest, ASideIsClosedForTheEntityStandingOnItUnlessTheDoorIsAutomatic) {
    BodyDriveEntity front;
    // Side A is the +x side of the door, so this entity stands on it and the one at x = -1 does
    // not.
    front.transform.position = Vec4{1, 0, 0.5f, 1};
    BodyDriveEntity back;
    back.transform.position = Vec4{-1, 0, 0.5f, 1};
    door_->stateFlags = kDoorClosedSideA;
    EXPECT_TRUE(DoorQueries::IsSideClosedFor(door_, &front));
    EXPECT_FALSE(DoorQueries::IsSideClosedFor(door_, &back));
    EXPECT_FALSE(DoorQueries::IsSideClosedFor(door_, nullptr));
    // The closed-side bit stays set, so the changed answer for the same entity comes from the
    // automatic flag alone.
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    EXPECT_FALSE(DoorQueries::IsSideClosedFor(door_, &front));
}

TEST_F(DoorQueriesTest, PassingAndOpeningTowardsAUserFollowTheAngleAndTheAllowedSides) {
    const float closed = SwingDoorEntity::kClosedAngle;
    const float open = SwingDoorEntity::kFullOpenAngle;
    struct Case {
        float angle;
        bool sideA;
        bool sideB;
        bool positive;
        bool canPass;
    };
    // At angle 0 the door can be passed even with neither side allowed. Beyond the closed angle
    // the side must fit: at 0.5 with side A allowed, the positive direction passes and the
    // negative does not; at -0.5 side B mirrors this. The full open angle refuses although both
    // sides are allowed, and twice the closed angle is already too far for a door with no side
    // allowed.
    const Case cases[] = {
        {open, true, true, true, false},   {0.0f, false, false, false, true},
        {0.5f, true, false, true, true},   {0.5f, true, false, false, false},
        {-0.5f, false, true, false, true}, {closed * 2.0f, false, false, true, false},
    };
    for (const Case& c : cases) {
        door_->angle = c.angle;
        door_->sideAAllowed = c.sideA ? 1 : 0;
        door_->sideBAllowed = c.sideB ? 1 : 0;
        EXPECT_EQ(DoorQueries::CanPass(door_, c.positive), c.canPass)
            << c.angle << c.sideA << c.sideB << c.positive;
    }
    // A door swung by animation opens towards the side it may open to; a physical one by its angle.
    door_->sideAAllowed = 1;
    door_->sideBAllowed = 0;
    door_->angle = 0.0f;
    EXPECT_TRUE(DoorQueries::OpensTowardsUser(door_, false));
    EXPECT_TRUE(DoorQueries::OpensAwayFromUser(door_, true));
    // Neither side is allowed now, so the angle decides: at 0.5 the door opens towards a user on
    // the positive side and away from one on the negative side.
    door_->sideAAllowed = 0;
    door_->angle = 0.5f;
    EXPECT_TRUE(DoorQueries::OpensTowardsUser(door_, true));
    EXPECT_FALSE(DoorQueries::OpensTowardsUser(door_, false));
    EXPECT_TRUE(DoorQueries::OpensAwayFromUser(door_, false));
    // The same angle with the mode set swaps the answers for the positive side: towards becomes
    // away.
    GetDoorSettings().alternativeMode = 1;
    EXPECT_FALSE(DoorQueries::OpensTowardsUser(door_, true));
    EXPECT_TRUE(DoorQueries::OpensAwayFromUser(door_, true));
}

TEST_F(DoorQueriesTest, TheSectorAndFrontBoxAreTakenInTheDoorsFrame) {
    door_->sideAAllowed = 1;
    // The sector lies on the side the leaf may swing to. With side A allowed and angle 0, z = 0.5
    // is inside, z = -0.5 is across the door and z = 3 is beyond its reach.
    EXPECT_TRUE(DoorQueries::IsPointInSwingSector(door_, Vec4{0.3f, 0, 0.5f, 1}, 0.1f));
    EXPECT_FALSE(DoorQueries::IsPointInSwingSector(door_, Vec4{0.3f, 0, -0.5f, 1}, 0.1f)) << "the other side";
    EXPECT_FALSE(DoorQueries::IsPointInSwingSector(door_, Vec4{0.3f, 0, 3.0f, 1}, 0.1f)) << "out of reach";
    // The point at z = -0.5 refused above is inside now, so the sector depends on the current
    // angle and not just on the allowed sides.
    door_->angle = -SwingDoorEntity::kFullOpenAngle;  // fully open to the negative side
    EXPECT_TRUE(DoorQueries::IsPointInSwingSector(door_, Vec4{0.3f, 0, -0.5f, 1}, 0.1f));
    EXPECT_TRUE(DoorQueries::IsPointInFrontBox(door_, Vec4{0.5f, 0, 0.5f, 1}));
    EXPECT_FALSE(DoorQueries::IsPointInFrontBox(door_, Vec4{-0.5f, 0, 0.5f, 1}));
    EXPECT_FALSE(DoorQueries::IsPointInFrontBox(door_, Vec4{0.5f, 0, 1.5f, 1}));
}

TEST_F(DoorQueriesTest, TheApproachPointIsTheArcPointTowardsTheTargetOrTheLeafPointBehind) {
    const Vec4 target{3.0f, 0.0f, 0.0f, 1.0f};
    // The true flag asks for the arc point whatever the direction, so an empty direction will do.
    // The target lies 3 out along +x and the point stops at 1.2, the door's reach.
    const Vec4 arc = DoorQueries::GetApproachPoint(door_, true, target, Vec4{});
    EXPECT_NEAR(arc.x, 1.2f, 1e-5f);
    EXPECT_EQ(DoorQueries::GetApproachPoint(door_, false, target, Vec4{1, 0, 0, 0}).x, arc.x);
    // The direction points away from the target here, which selects the leaf point.
    const Vec4 leaf = DoorQueries::GetApproachPoint(door_, false, target, Vec4{-1, 0, 0, 0});
    EXPECT_NE(leaf.x, arc.x);
    // Across the direction: the nearer of the two to the target.
    const Vec4 across = DoorQueries::GetApproachPoint(door_, false, target, Vec4{0, 0, 1, 0});
    // The arc point is 3 - 1.2 = 1.8 from the target, while the leaf point is farther off, so the
    // arc point wins.
    EXPECT_EQ(across.x, arc.x);
    const Transform pose = DoorQueries::GetPose(door_);
    EXPECT_EQ(pose.position, door_->transform.position);
    EXPECT_EQ(DoorQueries::GetHandleBonePosition(door_), door_->transform.position) << "no skeleton";
}

}  // namespace

namespace {

TEST_F(DoorQueriesTest, TheLeafTurnsAboutTheHingeByItsAngleWrappedIntoOneTurn) {
    struct Case {
        float degrees;
        Vec4 farEdge;
    };
    // The closed leaf runs along +z; a quarter turn takes it to +x.
    const Case cases[] = {{0.0f, {0, 0, 1, 0}},    {90.0f, {1, 0, 0, 0}},   {450.0f, {1, 0, 0, 0}},
                          {-270.0f, {1, 0, 0, 0}}, {270.0f, {-1, 0, 0, 0}}, {-90.0f, {-1, 0, 0, 0}}};
    door_->transform.position = Vec4{2.0f, 0.0f, 3.0f, 1.0f};
    for (const Case& c : cases) {
        Vec4 hinge;
        Vec4 edge;
        // The angle is an argument in degrees, so the door's own angle plays no part. 450 and -270
        // both wrap to 90, and 270 equals -90. With the hinge at x = 2, z = 3, 90 degrees puts the
        // far edge at x = 3, z = 3.
        DoorQueries::GetLeafPointsAtAngle(door_, c.degrees, &hinge, &edge);
        EXPECT_EQ(hinge.x, 2.0f) << c.degrees;
        EXPECT_EQ(hinge.z, 3.0f) << c.degrees;
        EXPECT_NEAR(edge.x, 2.0f + c.farEdge.x, 1e-4f) << c.degrees;
        EXPECT_NEAR(edge.z, 3.0f + c.farEdge.z, 1e-4f) << c.degrees;
        EXPECT_NEAR(edge.y, 0.0f, 1e-4f) << c.degrees;
    }
}

TEST_F(DoorQueriesTest, TheClosestLeafPointIsClampedToTheLeafAndFallsBackWithoutAUser) {
    // The leaf runs from the hinge at the door's position to its contact point.
    const Vec4 contact = door_->GetContactPoint();
    BodyDriveEntity user;
    struct Case {
        Vec4 at;
        Vec4 expected;
    };
    // With the hinge at the origin, the contact point doubles as the vector along the leaf.
    // Factors of it are then places on the leaf's line: 3 is clamped to 1, -2 to 0, and 0.5 stays.
    const Vec4 middle = contact * 0.5f;
    const Case cases[] = {
        {contact * 3.0f, contact},  // beyond the far end: the far end
        {contact * -2.0f, Vec4{}},  // behind the hinge: the hinge
        {middle, middle},           // on the leaf: itself
    };
    for (const Case& c : cases) {
        user.transform.position = Vec4{c.at.x, c.at.y, c.at.z, 1.0f};
        const Vec4 p = DoorQueries::GetClosestLeafPoint(door_, user.GetHandle(), Vec4{});
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
    }
    const Vec4 fromFallback = DoorQueries::GetClosestLeafPoint(door_, EntityHandle{}, contact * 3.0f);
    EXPECT_NEAR(fromFallback.y, contact.y, 1e-4f) << "no user: the point nearest the fallback";
    // kInvalidPoint as the fallback means that there is none, and it comes back as the result. A
    // caller has to compare against it before using the point.
    const Vec4 none = DoorQueries::GetClosestLeafPoint(door_, EntityHandle{}, DoorQueries::kInvalidPoint);
    EXPECT_EQ(none.x, DoorQueries::kInvalidPoint.x) << "no user and no fallback: no point";
}

}  // namespace

namespace {

TEST_F(DoorQueriesTest, AnAnimatedDoorOpensTowardsAUserOnTheSideItMayNotOpenTo) {
    // Closed (angle 0) so the angle rules say nothing: only the allowed sides decide.
    struct Case {
        bool sideA;
        bool sideB;
        bool positive;
        bool towards;
        bool away;
    };
    // With side B alone allowed, a user on the positive side has the door come towards them and
    // one on the negative side has it go away. Side A alone turns this round. With neither side
    // allowed both answers are false, so a false from one query does not imply a true from the
    // other.
    const Case cases[] = {
        {false, true, true, true, false},
        {false, true, false, false, true},
        {false, false, true, false, false},
        {true, false, true, false, true},
    };
    door_->angle = 0.0f;
    for (const Case& c : cases) {
        door_->sideAAllowed = c.sideA ? 1 : 0;
        door_->sideBAllowed = c.sideB ? 1 : 0;
        EXPECT_EQ(DoorQueries::OpensTowardsUser(door_, c.positive), c.towards)
            << c.sideA << c.sideB << c.positive;
        EXPECT_EQ(DoorQueries::OpensAwayFromUser(door_, c.positive), c.away)
            << c.sideA << c.sideB << c.positive;
    }
    EXPECT_FALSE(DoorQueries::IsHeld(door_));
}

TEST_F(DoorQueriesTest, APhysicalDoorOpensTowardsAUserByItsAngleAlone) {
    BodyPart hinge;
    PhysicsBody body;
    hinge.name = SwingDoorEntity::kHingeName;
    hinge.physics = &body;
    // A hinge part under this name whose body carries both follow bits makes IsAnimated false,
    // which the ASSERT below confirms before the angle rule is tested.
    body.partState = kPartFollowBitA | kPartFollowBitB;
    BodyPartList parts{1, &hinge};
    door_->physicsParts = &parts;
    ASSERT_FALSE(door_->IsAnimated());
    // Both sides are allowed, so a false answer below cannot come from a side being refused.
    door_->sideAAllowed = door_->sideBAllowed = 1;
    door_->angle = 0.0f;
    EXPECT_FALSE(DoorQueries::OpensTowardsUser(door_, true)) << "shut: towards nobody";
    EXPECT_FALSE(DoorQueries::OpensAwayFromUser(door_, true));
    // The part list is a local, while the door lives on until TearDown, so the pointer must be
    // taken back before the list goes.
    door_->physicsParts = nullptr;
}

TEST_F(DoorQueriesTest, TheFrontBoxIsTakenFromWhereTheDoorStands) {
    door_->transform.position = Vec4{5.0f, 0.0f, 5.0f, 1.0f};
    // In the door's frame this is (0.5, 0.5), inside the box. The later points come to x = -4.5
    // and x = -0.15, both below its lower bound.
    EXPECT_TRUE(DoorQueries::IsPointInFrontBox(door_, Vec4{5.5f, 0, 5.5f, 1}));
    EXPECT_FALSE(DoorQueries::IsPointInFrontBox(door_, Vec4{0.5f, 0, 0.5f, 1})) << "the world origin";
    EXPECT_FALSE(DoorQueries::IsPointInFrontBox(door_, Vec4{4.85f, 0, 5.5f, 1})) << "behind the lower bound";
}

TEST_F(DoorQueriesTest, AcrossTheDirectionTheNearerOfTheArcAndLeafPointsIsTaken) {
    // Targets straight out along the door's z axis, heading along x: the direction is exactly
    // across, so only the distances decide.
    const struct {
        float out;
        bool leafNearer;
    } cases[] = {{0.5f, true}, {1.4f, false}};
    const Vec4 o = door_->transform.position;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const Vec4 target{o.x, 0.0f, o.z + c.out, 1.0f};
        // Heading along -z is straight away from a target on +z, which gives the leaf point
        // without comparing distances. The next call gets the arc point through its flag.
        const Vec4 leaf = DoorQueries::GetApproachPoint(door_, false, target, Vec4{0, 0, -1, 0});
        const Vec4 arc = DoorQueries::GetApproachPoint(door_, true, target, Vec4{});
        // If the two points coincided, the comparison below would pass whichever was chosen.
        ASSERT_GT(std::fabs(leaf.x - arc.x) + std::fabs(leaf.z - arc.z), 0.1f) << "two different points";
        const Vec4 chosen = DoorQueries::GetApproachPoint(door_, false, target, Vec4{1, 0, 0, 0});
        const Vec4& expected = c.leafNearer ? leaf : arc;
        // Exact equality is wanted: the chosen point must be one of the two computed above and not
        // a blend of them.
        EXPECT_EQ(chosen.x, expected.x);
        EXPECT_EQ(chosen.z, expected.z);
    }
}

}  // namespace

namespace {

// A door that keeps the speeds it is handed.
class SpeedDoor : public SwingDoorEntity {
public:
    void ApplySpeed(float a, float speed) override {
        applied = a;
        own = speed;
    }
    float applied = 0.0f;
    // Starts at -1 so that the 0 expected later proves ApplySpeed was called with it.
    float own = -1.0f;
};

TEST_F(DoorQueriesTest, ASwingSpeedIsHandedOnBesideTheLeafsOwnAndTheLinkObjectResolves) {
    SpeedDoor door;
    EXPECT_EQ(DoorQueries::ApplySwingSpeed(&door, 0.75f), 0.75f);
    EXPECT_EQ(door.applied, 0.75f);
    EXPECT_EQ(door.own, 0.0f) << "a door without a hinge part is still";
    EXPECT_EQ(DoorQueries::GetNavigationLinkObject(&door), nullptr) << "no link";
    LinkObject link;
    // The door keeps an id and not a pointer to the link. The id is forgotten further down, before
    // the local link goes out of scope.
    door.navigationLink = ObjectId::Make(&link);
    EXPECT_EQ(DoorQueries::GetNavigationLinkObject(&door), &link);
    ObjectId::Forget(&link);
    Entity::ForgetParts(&door);
}

}  // namespace

namespace {

TEST_F(DoorQueriesTest, TheQueriesOfADoorAwayFromTheOriginAreTakenFromWhereItStands) {
    // A second door beside the fixture's own at the origin, so an answer taken from the origin
    // would differ from one taken at x = 2, z = 3.
    SwingDoorEntity* door = Spawn({}, Vec4{2.0f, 0.0f, 3.0f, 1.0f});
    ASSERT_NE(door, nullptr);
    BodyDriveEntity front;
    front.transform.position = Vec4{2.5f, 0, 3.5f, 1};
    door->stateFlags = kDoorClosedSideA;
    EXPECT_TRUE(DoorQueries::IsSideClosedFor(door, &front));
    // The arc point towards a target straight along +x, the door's reach away.
    const Vec4 arc = DoorQueries::GetApproachPoint(door, true, Vec4{6.0f, 0.0f, 3.0f, 1.0f}, Vec4{});
    // The door's x of 2 plus its reach of 1.2; z stays at 3, as the target lies straight along x.
    EXPECT_NEAR(arc.x, 3.2f, 1e-5f);
    EXPECT_NEAR(arc.z, 3.0f, 1e-5f);
    // Shut, the leaf point lies to the negative side; beyond the leaf's end, its end.
    const Vec4 leaf =
        DoorQueries::GetApproachPoint(door, false, Vec4{6.0f, 0.0f, 3.0f, 1.0f}, Vec4{-1, 0, 0, 0});
    EXPECT_NEAR(leaf.x, 2.0f - 0.4f, 1e-5f);
    const Vec4 contact = door->GetContactPoint();
    // Puts the user twice as far from the hinge as the contact point, on the same line, so the
    // nearest leaf point must be clamped to the contact point.
    front.transform.position = contact + (contact - door->transform.position);
    const Vec4 nearest = DoorQueries::GetClosestLeafPoint(door, front.GetHandle(), Vec4{});
    EXPECT_NEAR(nearest.x, contact.x, 1e-4f);
    EXPECT_NEAR(nearest.z, contact.z, 1e-4f);
    // At the closed angle itself the door still lets anyone pass.
    door->sideAAllowed = door->sideBAllowed = 0;
    // The limit is inclusive: at exactly the closed angle the door passes with no side allowed,
    // while the earlier table shows twice that angle refused.
    door->angle = SwingDoorEntity::kClosedAngle;
    EXPECT_TRUE(DoorQueries::CanPass(door, true));
}

}  // namespace
