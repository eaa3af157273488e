/*
 * Exercises how a character finds the ground below it. Arming places the probes in the point list,
 * SpatialScene::FlipBatches stands for the cast between two frames, and reading turns the hits
 * into the contact normal, point, flags and material kept on the character. ProbingCharacter
 * answers the virtual queries from plain fields, so a test opens or closes one condition by
 * setting a field. The static level, the frame step, the probe switch and the mover state live
 * outside the fixture, so whoever changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_type_ref.h"
#include "engine/core/time.h"
#include "engine/motion/motion_mode.h"
#include "engine/navigation/point_list.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_state.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// Replaces the queries that arming and reading ask by public fields. The defaults describe a
// character that may probe with its main probe alone, so a test changes just the condition it is
// about.
class ProbingCharacter : public Character {
public:
    bool UsesTriangleProbes() const override { return triangle; }
    Vec4* GetProbeVelocity(Vec4* out) const override { return &(*out = velocity); }
    float GetProbeDepth() const override { return 1.0f; }
    int32_t ApplyGroundContact() override { return accepts ? 1 : 0; }
    void SetGroundMaterial(const void* ground) override { material = ground; }
    bool IsCarried() const override { return carried; }
    bool IsActionAllowed() const override { return actionAllowed; }
    bool IsSequenceOverridden() const override { return sequenceOverridden; }
    bool IsInOverrideState() const override { return overridden; }
    bool IsStateBlockA() const override { return blockA; }
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override { return &(*out = report); }

    bool triangle = false;
    bool accepts = true;
    bool carried = false;
    bool actionAllowed = true;
    bool sequenceOverridden = false;
    bool overridden = false;
    bool blockA = false;
    EntityHandle report{};
    Vec4 velocity{};
    // The start value is a non-null address that is never dereferenced. It differs from null and
    // from the objects the tests file, so an untouched field can be told from one that was set.
    const void* material = reinterpret_cast<const void*>(1);
};

class GroundProbes : public ::testing::Test {
protected:
    void SetUp() override {
        StaticLevel::Clear();
        PointList::Construct(&list_, false);
        // The character gets a plain pointer to list_. Since list_ is declared after c_, it is
        // destroyed first, which is why TearDown takes the pointer away again.
        c_.lookAheadPoints = &list_;
        // With a step of 0.1 a velocity of 10 carries the predicted foot one unit ahead.
        SetFrameDeltaTime(0.1f);
    }
    void TearDown() override {
        c_.lookAheadPoints = nullptr;
        // The mask test points this at a record on its own stack, which is gone by the time
        // TearDown runs.
        c_.typeRef.typeRecord = nullptr;
        StaticLevel::Clear();
        SetFrameDeltaTime(0.0f);
    }
    // Armed this frame, cast between frames, read the next.
    void ArmCastAndRead() {
        Character::ArmGroundProbes(&c_);
        // Without the flip the read finds no result and leaves the character as it was.
        SpatialScene::FlipBatches();
        Character::ReadGroundProbes(&c_);
    }
    ProbePoint* Point(int32_t i) { return PointList::GetPoint(&list_, i); }

    ProbingCharacter c_;
    PointList list_;
};

TEST_F(GroundProbes, TheMainProbeIsArmedFromThePredictedFootWithTheTypesMask) {
    c_.transform.position = {1, 0, 2, 1};
    c_.velocity = {10, 0, 0, 0};
    struct Case {
        float dt;
        float x;  // the predicted foot
    };
    // The foot is position plus velocity times the step: 1 + 10 * 0.1 = 2. A step of 0 falls back
    // to a thirtieth, giving 1 + 10 / 30, about 1.33.
    for (const Case& k : {Case{0.1f, 2.0f}, Case{0.0f, 1.0f + 10.0f / 30.0f}}) {
        SetFrameDeltaTime(k.dt);
        Character::ArmGroundProbes(&c_);
        const ProbePoint* main = Point(0);
        EXPECT_EQ(main->flags, ProbePoint::kArmed | ProbePoint::kFromArmedStart) << k.dt;
        EXPECT_NEAR(main->start.x, k.x, 1e-5f) << "a frame step of 0 takes the default step";
        EXPECT_NEAR(main->start.y, kDefaultProbeRise, 1e-6f);
        // The feet are at y 0 and GetProbeDepth answers 1, so the probe ends at -1.
        EXPECT_NEAR(main->end.y, -1.0f, 1e-6f);
        EXPECT_EQ(main->radius, kDefaultProbeRadius);
        EXPECT_EQ(main->mask, 0x100000000000400u);
    }
    CharacterTypeRecord type;
    // Type code 24 adds one bit to the mask, 0x100000000000; the rest stays as for a character
    // without a type record.
    type.typeCode = 24;
    c_.typeRef.typeRecord = &type;
    EXPECT_EQ(c_.GetProbeCollisionMask(), 0x100100000000400u);
}

TEST_F(GroundProbes, WithoutTriangleProbesPointsOneToThreeAreDisarmed) {
    // The three points are armed first, so the later check proves that arming without triangle
    // probes clears them and does not just leave untouched zeros.
    c_.triangle = true;
    Character::ArmGroundProbes(&c_);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Point(i)->flags & ProbePoint::kArmed, ProbePoint::kArmed) << i;
    // Point 0 carries kFromArmedStart as well, the triangle points do not.
    EXPECT_EQ(Point(1)->flags & ProbePoint::kFromArmedStart, 0);
    c_.triangle = false;
    Character::ArmGroundProbes(&c_);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Point(i)->flags & ProbePoint::kArmed, 0) << i;
}

TEST_F(GroundProbes, ACarriedCharacterProbesNothingAndLosesItsContact) {
    // A contact from an earlier frame; being refused the probes must also clear it, or the
    // character would go on standing on ground it no longer tests.
    c_.groundHitFlags = 0x400;
    c_.carried = true;
    EXPECT_FALSE(Character::CanArmGroundProbes(&c_));
    Character::ArmGroundProbes(&c_);
    EXPECT_EQ(Point(0)->flags, 0);
    EXPECT_EQ(c_.groundHitFlags, 0u);
}

TEST_F(GroundProbes, ReadingGivesTheContactNormalAndFlagsOfFlatSteepAndRefusedGround) {
    // The limit slope in radians, 50 degrees. Ground at 70 degrees is reported with a normal
    // tilted by just 50, so y is cos 50, about 0.643, unless flag 0x1000 keeps the true cos 70,
    // about 0.342.
    const float limit = 0.87266463f;
    struct Case {
        const char* name;
        float slopeDegrees;
        uint64_t flags;
        bool accepts;
        uint64_t hitFlags;
        float normalY;
    };
    const Case cases[] = {
        {"flat", 0.0f, 0x400, true, 0x400, 1.0f},
        {"steep: the limit slope", 70.0f, 0x400, true, 0x400, std::cos(limit)},
        {"steep flagged 0x1000 keeps its normal", 70.0f, 0x1400, true, 0x1400,
         std::cos(70.0f * 3.14159265f / 180)},
        {"refused, with hit flags 0", 0.0f, 0x0, false, 1, 1.0f},
    };
    // The last case has to stay flat, because the check after the loop reads the contact point it
    // leaves behind.
    for (const Case& k : cases) {
        StaticLevel::Clear();
        const float a = k.slopeDegrees * 3.14159265f / 180.0f;
        // Of the surface data, the second value comes back as the hit flags, the third as the
        // material id, and the fourth is the object handed to SetGroundMaterial. In the refused
        // case the flags are 0 and the character ends up with 1.
        StaticLevel::AddPlane({std::sin(a), std::cos(a), 0, 0}, -0.2f, {0x400, k.flags, 0x9, &k});
        c_.accepts = k.accepts;
        // A value no case expects, so flags left over from the round before cannot pass.
        c_.groundHitFlags = 77;
        ArmCastAndRead();
        EXPECT_EQ(c_.groundHitFlags, k.hitFlags) << k.name;
        EXPECT_NEAR(c_.groundNormal.y, k.normalY, 1e-4f) << k.name;
        EXPECT_NEAR(c_.groundNormal.x * c_.groundNormal.x + c_.groundNormal.y * c_.groundNormal.y, 1.0f,
                    1e-4f)
            << k.name;
        EXPECT_EQ(c_.groundMaterialId, 0x9u) << k.name;
        EXPECT_EQ(c_.material, &k) << k.name;
    }
    // Flat ground 0.2 below the feet: the contact point lies on it.
    EXPECT_NEAR(c_.groundContactPoint.y, -0.2f, 1e-5f);
}

class SuppressedCharacter : public ProbingCharacter {
public:
    bool IsProbeSuppressed() const override { return true; }
};

TEST_F(GroundProbes, ASuppressedCharacterProbesOnlyWithTheProbeSwitch) {
    SuppressedCharacter c;
    EXPECT_FALSE(Character::CanArmGroundProbes(&c));
    // The switch is global and TearDown does not touch it, so the test sets it back itself. The
    // checks are EXPECT rather than ASSERT, so a failure still reaches that line.
    g_probeSwitch = 1;
    EXPECT_TRUE(Character::CanArmGroundProbes(&c));
    g_probeSwitch = 0;
}

TEST_F(GroundProbes, TheTriangleProbesGiveTheNormalOfTheGroundUnderThemOnlyWhileAllThreeHit) {
    c_.triangle = true;
    // A floor tilted about the x axis; the main probe lands on a flat step above it.
    const float a = 0.3f;
    StaticLevel::AddPlane({0, std::cos(a), std::sin(a), 0}, -0.5f, {0x400, 0x1400, 0, nullptr});
    // The box is 0.02 wide and its top lies at -0.2. The main probe lands on it, while the
    // triangle probes pass beside it and reach the tilted floor below; the expected normal can
    // therefore come from them alone.
    StaticLevel::AddBox({-0.01f, -1, -0.01f, 0}, {0.01f, -0.2f, 0.01f, 0}, {0x400, 0x400, 0, nullptr});
    ArmCastAndRead();
    EXPECT_NEAR(c_.groundNormal.y, std::cos(a), 1e-4f);
    EXPECT_NEAR(c_.groundNormal.z, std::sin(a), 1e-4f);
    // The floor gone, the triangle probes miss: the main probe's own normal stands, whatever
    // the probes hit the frame before.
    StaticLevel::Clear();
    // Clear removed the box too, so it is filed again to give the main probe its hit.
    StaticLevel::AddBox({-0.01f, -1, -0.01f, 0}, {0.01f, -0.2f, 0.01f, 0}, {0x400, 0x400, 0, nullptr});
    ArmCastAndRead();
    EXPECT_NEAR(c_.groundNormal.y, 1.0f, 1e-6f);
}

TEST_F(GroundProbes, TheTriangleNormalFollowsTheGroundWhateverWayTheCharacterFaces) {
    c_.triangle = true;
    c_.transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};  // a quarter turn
    const float a = 0.3f;
    // The floor now tilts about the z axis. The normal is expected in world axes, so turning the
    // character must move the probes without turning the result.
    StaticLevel::AddPlane({std::sin(a), std::cos(a), 0, 0}, -0.5f, {0x400, 0x1400, 0, nullptr});
    // The box carries material id 0x9 but a null object, and the id then reads as 0.
    StaticLevel::AddBox({-0.01f, -1, -0.01f, 0}, {0.01f, -0.2f, 0.01f, 0}, {0x400, 0x400, 0x9, nullptr});
    ArmCastAndRead();
    EXPECT_NEAR(c_.groundNormal.x, std::sin(a), 1e-4f);
    EXPECT_NEAR(c_.groundNormal.y, std::cos(a), 1e-4f);
    EXPECT_EQ(c_.groundMaterialId, 0u) << "ground without an object has no material";
}

TEST_F(GroundProbes, AMissKeepsTheLastContactAndMaterial) {
    StaticLevel::AddPlane({0, 1, 0, 0}, -0.2f, {0x400, 0x400, 0x9, &list_});
    ArmCastAndRead();
    ASSERT_NEAR(c_.groundContactPoint.y, -0.2f, 1e-5f);
    StaticLevel::Clear();
    // Emptied so that a call of SetGroundMaterial during the miss would show.
    c_.material = nullptr;
    ArmCastAndRead();
    EXPECT_EQ(c_.groundHitFlags, 0u);
    EXPECT_NEAR(c_.groundContactPoint.y, -0.2f, 1e-5f);
    EXPECT_EQ(c_.groundMaterialId, 0x9u);
    EXPECT_EQ(c_.material, nullptr) << "no material handed on for a miss";
}

TEST_F(GroundProbes, ArmingMarksAStillCharacterOutsideTheOverrideAndTheFirstBlock) {
    const struct {
        bool still;
        bool overridden;
        bool blockA;
        bool marked;
    } cases[] = {{true, false, false, true},
                 {false, false, false, false},
                 {true, true, false, false},
                 {true, false, true, false}};
    int mover = 0;
    // Overridden characters arm just when they stand on a mover in motion mode 2. Without this the
    // second case would fail to arm at all and prove nothing about the mark.
    Entity::SetMoverRecord(&c_, &mover);  // an overridden character still probes
    Entity::SetMotionMode(&c_, 2, -1.0f);
    for (const auto& k : cases) {
        c_.stateFlags = k.still ? 0x10 : 0;
        c_.overridden = k.overridden;
        c_.blockA = k.blockA;
        // Cleared every round, so that a mark can come from this arming only.
        c_.probeFlags = 0;
        Character::ArmGroundProbes(&c_);
        EXPECT_EQ((c_.probeFlags & 0x08) != 0, k.marked) << k.still << k.overridden << k.blockA;
    }
    c_.stateFlags = 0;
    c_.overridden = false;
    c_.blockA = false;
    // The state kept for the character still names mover, a local of this test.
    Entity::ForgetState(&c_);
}

TEST_F(GroundProbes, NoResultYetChangesNothingAndAMissClearsTheFlags) {
    // Reading keeps this 5 until the batch has flipped; after that an empty level counts as a miss
    // and the flags drop to 0.
    c_.groundHitFlags = 5;
    Character::ArmGroundProbes(&c_);
    Character::ReadGroundProbes(&c_);  // the batch has not flipped
    EXPECT_EQ(c_.groundHitFlags, 5u);
    SpatialScene::FlipBatches();
    Character::ReadGroundProbes(&c_);  // the level is empty: no hit
    EXPECT_EQ(c_.groundHitFlags, 0u);
}

class NoProbingModule : public BehaviourModule {
public:
    bool AllowsGroundProbes() const override { return false; }
};

TEST_F(GroundProbes, EachSkipConditionKeepsTheProbesDown) {
    NoProbingModule module;
    Character reporter;  // a live entity the hit report names
    struct Case {
        const char* name;
        bool withModule;
        bool actionAllowed;
        bool report;
        bool arms;
    };
    const Case cases[] = {
        {"nothing skips", false, true, false, true},
        {"a module that forbids probing while action is allowed", true, true, false, false},
        {"the module's word counts only while action is allowed", true, false, false, true},
        {"a live hit report", false, true, true, false},
    };
    for (const Case& k : cases) {
        c_.activeModule = k.withModule ? &module : nullptr;
        c_.actionAllowed = k.actionAllowed;
        // The handle of a live character makes the report count; a default handle stands for no
        // report.
        c_.report = k.report ? reporter.GetHandle() : EntityHandle{};
        EXPECT_EQ(Character::CanArmGroundProbes(&c_), k.arms) << k.name;
    }
    // The module dies with this test while the character belongs to the fixture.
    c_.activeModule = nullptr;
    c_.report = EntityHandle{};
}

TEST_F(GroundProbes, AnOverriddenCharacterProbesOnlyOnAMoverInItsProbingMode) {
    int mover = 0;
    const struct {
        bool overridden;
        bool onMover;
        int32_t mode;
        bool arms;
    } cases[] = {
        {false, false, 0, true}, {true, false, 2, false}, {true, true, 1, false}, {true, true, 2, true}};
    // Being overridden needs both conditions: mode 2 without a mover does not arm, nor does a
    // mover in mode 1. A character that is not overridden needs neither.
    for (const auto& k : cases) {
        c_.overridden = k.overridden;
        Entity::SetMoverRecord(&c_, k.onMover ? &mover : nullptr);
        Entity::SetMotionMode(&c_, k.mode, -1.0f);
        EXPECT_EQ(Character::CanArmGroundProbes(&c_), k.arms) << k.overridden << k.onMover << k.mode;
    }
    c_.overridden = false;
    Entity::ForgetState(&c_);
}

TEST_F(GroundProbes, ASkippedFrameResetsTheGroundProbesButNotTheLookAheadPoints) {
    c_.triangle = true;
    Character::ArmGroundProbes(&c_);
    // Points 0 to 3 are the ground probes; point 4 is armed by hand to show that a skipped frame
    // stops short of it.
    Point(4)->flags = ProbePoint::kArmed;
    c_.carried = true;
    Character::ArmGroundProbes(&c_);
    for (int32_t i = 0; i <= 3; ++i) EXPECT_EQ(Point(i)->flags, 0) << i;
    EXPECT_EQ(Point(4)->flags, ProbePoint::kArmed) << "a look-ahead point is not a ground probe";
}

TEST_F(GroundProbes, TheTriangleNormalNeedsAllThreeHitsAndTheSequenceKeepsTheMaterial) {
    c_.triangle = true;
    StaticLevel::AddPlane({0, 1, 0, 0}, -0.2f, {0x400, 0x400, 0x9, &c_});
    ArmCastAndRead();
    EXPECT_EQ(c_.material, &c_);
    // Read again with probe 2's hit gone: the two others and its stale hit position must not
    // tilt the normal.
    Point(2)->flags = static_cast<uint8_t>(Point(2)->flags & ~ProbePoint::kHit);
    // Five units above the other two hits, so a normal built with it would lean far from upright.
    Point(2)->hitPosition = {0, 5, 0, 1};
    c_.sequenceOverridden = true;
    // Differs from the 0x9 the plane carries, so a rewritten id would show.
    c_.groundMaterialId = 0x77;
    c_.material = nullptr;
    Character::ReadGroundProbes(&c_);
    EXPECT_NEAR(c_.groundNormal.y, 1.0f, 1e-6f);
    EXPECT_EQ(c_.groundMaterialId, 0x77u) << "an overridden sequence keeps the material";
    EXPECT_EQ(c_.material, nullptr);
}

TEST_F(GroundProbes, APlacementResetsEveryPointAndAnInterruptingOneStopsTheTask) {
    struct Placed : ProbingCharacter {
        void OnPlaced() override { ++placed; }
        int32_t placed = 0;
    };
    Placed c;
    c.lookAheadPoints = &list_;
    c.triangle = true;
    auto pushTask = [&] {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        // Each round starts from an empty controller, so the state looked up after the placement
        // can only be the task pushed here.
        TaskControllerBase::Clear(c.taskController);
        return TaskControllerBase::Push(c.taskController, 1, MoveToTaskParams::kTypeId, &params,
                                        sizeof(params));
    };
    const Quat turned{0, 0.7071068f, 0, 0.7071068f};
    for (bool interrupt : {false, true}) {
        Character::ArmGroundProbes(&c);
        Point(4)->flags = ProbePoint::kArmed;
        c.placementFlags = 0;
        // A frame number that is not the reset value of -1.
        c.interactionListFrames[0] = 7;
        ASSERT_TRUE(pushTask());
        Character::PlaceAndResetProbes(&c, {3, 0, 4, 1}, turned, interrupt, 0);
        EXPECT_EQ(c.interactionListFrames[0], -1) << "the interaction lists start over";
        // Unlike a skipped frame, a placement clears the look-ahead points as well, with or
        // without an interruption.
        for (int32_t i = 0; i < PointList::kCount; ++i) EXPECT_EQ(Point(i)->flags, 0) << i;
        EXPECT_EQ(c.transform.position.x, 3.0f);
        EXPECT_EQ(c.transform.position.w, 1.0f);
        EXPECT_EQ(c.transform.rotation.y, turned.y);
        EXPECT_EQ(c.placementFlags & 0x01, interrupt ? 0x01 : 0) << interrupt;
        // Only the interrupting placement empties the task controller; the other leaves the task
        // running.
        EXPECT_EQ(TaskControllerBase::GetCurrentState(c.taskController) == nullptr, interrupt) << interrupt;
    }
    EXPECT_EQ(c.placed, 2);
    TaskControllerBase::Clear(c.taskController);
    c.lookAheadPoints = nullptr;
}

}  // namespace
