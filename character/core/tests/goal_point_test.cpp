#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/direction_math.h"
#include "character/core/interactive_entity.h"
#include "character/core/navigation_probe.h"
#include "components/slot_components.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/animation/sequence_component.h"
#include "engine/core/assert.h"
#include "engine/navigation/link_object.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/point_sequence.h"
#include "engine/world/entity_state.h"
#include "tasks/held_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

constexpr Vec4 kFinalBound{1.0e6f, 1.0e6f, 1.0e6f, 0.0f};

void ExpectNear(const Vec4& a, const Vec4& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

Quat Facing(const Vec4& direction) {
    Quat q;
    FacingFromDirection(&q, direction);
    return q;
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        NavMesh::Reset();
        mesh_ = NavMesh::AddArea({0, -1, 0, 0}, {10, 1, 10, 0});
    }
    void TearDown() override { NavMesh::Reset(); }

    LocationRef Probe(const Vec4& start, const Vec4& displacement, uint8_t* reached) {
        LocationRef out;
        ProbeNavigationMove(&out, mesh_, NavMesh::FindPolygonAt(mesh_, start), start, displacement, reached);
        return out;
    }

    NavMesh* mesh_ = nullptr;
};

TEST_F(ProbeTest, WithoutASurfaceTheProbeAnswersTheEmptyLocation) {
    uint8_t reached = 7;
    LocationRef out;
    ProbeNavigationMove(&out, nullptr, nullptr, {1, 0, 1, 1}, {0, 0, 1, 0}, &reached);
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(out.polygonRef, 0u);
    EXPECT_EQ(out.value, 0u);
    EXPECT_TRUE(IsSameXYZ(out.position, kNoGoalPosition));
    ProbeNavigationMove(&out, mesh_, nullptr, {1, 0, 1, 1}, {0, 0, 1, 0}, nullptr);
    EXPECT_TRUE(IsSameXYZ(out.position, kNoGoalPosition));
}

TEST_F(ProbeTest, OnOpenGroundTheThreeMovesTieAndTheStraightOneIsTaken) {
    uint8_t reached = 0;
    const LocationRef out = Probe({5, 0, 5, 1}, {0, 0, 2, 0}, &reached);
    EXPECT_EQ(reached, 1);
    ExpectNear(out.position, {5, 0, 7, 1});
    EXPECT_EQ(out.polygonRef, NavPolygon::GetRef(NavMesh::FindPolygonAt(mesh_, {5, 0, 7, 1})));
}

// On open ground the three moves go equally far; rounding in the turned moves must not make
// one of them count as farther, whatever the direction and the processor's arithmetic.
TEST_F(ProbeTest, OnOpenGroundTheStraightMoveIsTakenInEveryDirection) {
    const Vec4 start{5, 0, 5, 1};
    for (int32_t degree = 0; degree < 360; ++degree) {
        for (const float length : {0.7f, 1.0f, 3.0f}) {
            const float angle = static_cast<float>(degree) * 3.14159265f / 180.0f;
            const Vec4 move{length * std::sin(angle), 0, length * std::cos(angle), 0};
            uint8_t reached = 0;
            const LocationRef out = Probe(start, move, &reached);
            SCOPED_TRACE(testing::Message() << degree << " degrees, length " << length);
            ExpectNear(out.position, {start.x + move.x, 0, start.z + move.z, 1});
            EXPECT_EQ(reached, 1);
        }
    }
}

TEST_F(ProbeTest, EqualSideMovesLeaveTheStraightOneEvenWhenBothGetFarther) {
    // Straight into the border: both turned moves get farther, by the same amount.
    uint8_t reached = 1;
    const LocationRef out = Probe({5, 0, 9.5f, 1}, {0, 0, 2, 0}, &reached);
    ExpectNear(out.position, {5, 0, 10, 1});
    EXPECT_EQ(reached, 0) << "the straight move stopped at the border";
}

TEST_F(ProbeTest, AMoveStrictlyFartherThanBothOthersWins) {
    const Vec4 start{5, 0, 9.5f, 1};
    // The move turned toward the side the displacement leans to reaches the border last.
    const float c = std::cos(0.35f), s = std::sin(0.35f);
    for (const float side : {1.0f, -1.0f}) {
        uint8_t reached = 1;
        const LocationRef out = Probe(start, {0.3f * side, 0, 2, 0}, &reached);
        const Vec4 turned{side * (0.3f * c + 2.0f * s), 0, -0.3f * s + 2.0f * c, 0};
        const float part = 0.5f / turned.z;
        ExpectNear(out.position, {start.x + turned.x * part, 0, 10, 1});
        EXPECT_EQ(reached, 0) << side;
    }
}

// A character whose movement, facing and target the test sets.
class GoalCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    const EngineObject* GetPathLinkObject() const override { return pathLink; }
    const PointSequence* GetMovementPath() const override { return path; }
    float GetRemainingPathLength() const override { return remaining; }
    int32_t GetLocomotionMode() const override { return locomotion; }
    Vec4* GetProbeVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Transform* GetFacingTransform(Transform* out) const override {
        *out = facing;
        return out;
    }
    void* GetHeldItem() const override { return held; }
    bool IsBusyState() const override { return busy; }
    const SequenceComponent* GetSequenceComponent() const override { return sequence; }
    bool HasFacingPoint() const override { return hasFacingPoint; }
    Vec4 GetFacingPoint() const override { return facingPoint; }
    bool IsMovementStateActive() const override { return movementState; }
    bool HasMovementGoal() const override { return movementGoal; }
    Vec4* GetProbePosition(Vec4* out) const override {
        *out = probeAway ? probe : transform.position;
        return out;
    }

    void* target = nullptr;
    const EngineObject* pathLink = nullptr;
    const PointSequence* path = nullptr;
    float remaining = 0.0f;
    int32_t locomotion = 0;
    Vec4 velocity;
    Transform facing;
    HeldItem* held = nullptr;
    bool busy = false;
    const SequenceComponent* sequence = nullptr;
    bool hasFacingPoint = false;
    Vec4 facingPoint;
    bool movementState = false;
    bool movementGoal = false;
    bool probeAway = false;  // routes start at `probe` rather than where the character stands
    Vec4 probe;
};

class GoalPoint : public ProbeTest {
protected:
    void SetUp() override {
        ProbeTest::SetUp();
        Place({5, 0, 5, 1}, {1, 0, 0, 0});
    }
    void TearDown() override {
        c_.activeModule = nullptr;
        ProbeTest::TearDown();
    }
    void Place(const Vec4& position, const Vec4& forward) {
        c_.transform.position = position;
        c_.transform.rotation = Facing(forward);
        c_.facing = c_.transform;
        PhysicsBody::Place(&c_.physicsBody, position);
    }
    Transform Goal(float lookAhead = 2.0f) {
        Transform out;
        mesh_ref_ = poly_ref_ = 0;
        Character::ComputeGoalPointAndFacing(&c_, &out, lookAhead, &mesh_ref_, &poly_ref_);
        EXPECT_TRUE(Transform::IsValidWithin(&out, kFinalBound));
        EXPECT_EQ(out.rotation.x, 0.0f);
        EXPECT_EQ(out.rotation.z, 0.0f);
        return out;
    }
    void ExpectRefsOf(const Vec4& position) {
        const NavPolygon* polygon = NavMesh::FindPolygonAt(mesh_, position);
        EXPECT_EQ(poly_ref_, NavPolygon::GetRef(polygon));
        EXPECT_EQ(mesh_ref_, NavMesh::GetRef(mesh_));
    }
    // Across the axis onto its line through `point`, then to `point`, both moves probed. On open
    // ground the three probes of a move tie, and the hardware's square root estimate (which
    // differs between processors) can tip the tie, so the expected point is probed as well.
    Vec4 AcrossThenTo(const Vec4& point, const Vec4& alignAxis) {
        const Vec4 axis = HorizontalDirection(alignAxis);
        const Vec4 toPoint = point - c_.transform.position;
        const LocationRef first = Probe(c_.transform.position, toPoint - axis * Dot3(toPoint, axis), nullptr);
        return Probe(first.position, point - first.position, nullptr).position;
    }
    void ExpectFacing(const Transform& goal, const Vec4& forward) {
        ExpectNear(ForwardAxis(goal.rotation), HorizontalDirection(forward));
    }
    CharacterComponentTable* GiveTable() {
        table_ = CharacterComponentTable::Create();
        c_.componentTable = table_;
        return table_;
    }
    // A link whose ends stand on the mesh at `entry` and `exit`.
    void PlaceLink(LinkObject* link, const Vec4& entry, const Vec4& exit) {
        LocationRef::MoveTo(&link->entry, entry, NavMesh::FindPolygonAt(mesh_, entry));
        LocationRef::MoveTo(&link->exit, exit, NavMesh::FindPolygonAt(mesh_, exit));
    }
    // A link from (3, 0, 3) to (7, 0, 3), the next one on the character's `path`.
    void LinkAhead(LinkObject* link, PointSequence* path) {
        PlaceLink(link, {3, 0, 3, 1}, {7, 0, 3, 1});
        c_.pathLink = link;
        c_.path = path;
    }

    ScopedAssertThrow assertThrow_;
    GoalCharacter c_;
    CharacterComponentTable* table_ = nullptr;
    uint64_t mesh_ref_ = 0, poly_ref_ = 0;
};

TEST_F(GoalPoint, WithNothingToGoByTheGoalIsAProbeAheadAlongTheFacing) {
    const Transform goal = Goal();
    ExpectNear(goal.position, {6, 0, 5, 1});
    ExpectFacing(goal, {1, 0, 0, 0});
    ExpectRefsOf({6, 0, 5, 1});

    // Facing the border from close by, the probe still ends on the surface.
    Place({9.8f, 0, 5, 1}, {1, 0, 0, 0});
    ExpectNear(Goal().position, {10, 0, 5, 1});
}

TEST_F(GoalPoint, OffTheSurfaceTheGoalIsTheCharacterTurnedAboutTheVerticalOnly) {
    InteractiveEntity target;
    c_.target = &target;
    Place({50, 0, 50, 1}, {0, 0, 1, 0});
    const float a = 0.3f, b = 0.5f, n = std::sqrt(a * a + b * b + 0.2f * 0.2f + 0.6f * 0.6f);
    c_.transform.rotation = Quat{0.2f / n, a / n, 0.6f / n, b / n};
    mesh_ref_ = poly_ref_ = 99;
    const Transform goal = Goal();
    EXPECT_EQ(goal.position, c_.transform.position);
    const float yaw = std::sqrt(a * a + b * b);
    EXPECT_NEAR(goal.rotation.y, a / yaw, 1e-6f);
    EXPECT_NEAR(goal.rotation.w, b / yaw, 1e-6f);
    EXPECT_EQ(mesh_ref_, 0u);
    EXPECT_EQ(poly_ref_, 0u);

    c_.transform.rotation = Quat{1, 0, 0, 0};  // no yaw at all
    EXPECT_EQ(Goal().rotation.w, 1.0f);
}

TEST_F(GoalPoint, ALinkTargetGivesItsExitFacingFromEntryToExit) {
    LinkObject link;
    PlaceLink(&link, {1, 0, 1, 1}, {1, 0, 9, 1});
    c_.target = &link;
    Place({8, 0, 2, 1}, {1, 0, 0, 0});  // far from it
    const Transform goal = Goal();
    EXPECT_EQ(goal.position, link.exit.position);
    ExpectFacing(goal, {0, 0, 1, 0});
    ExpectRefsOf(link.exit.position);
}

TEST_F(GoalPoint, AnObjectOfTheLinkKindThatIsNoLinkIsNoLinkTarget) {
    // A world object shares the link's kind but carries no entry or exit to read.
    auto object = std::make_unique<EngineObject>();
    object->kind = LinkObject::kLinkKind;
    c_.target = object.get();
    EXPECT_EQ(LinkObject::Of(object.get()), nullptr);
    ExpectNear(Goal().position, {6, 0, 5, 1});  // the probe ahead, as with no target
}

TEST_F(GoalPoint, AnUpcomingLinkIsTakenOnceThePathLeftIsWithinReach) {
    LinkObject link;
    PointSequence path;
    LinkAhead(&link, &path);
    // With no locomotion the look-ahead of 2 reaches 3 units of path.
    const struct {
        int32_t locomotion;
        float speed;
        bool defaultModule;
        float remaining;
        bool taken;
    } cases[] = {
        {0, 9.0f, true, 3.0f, true},   {0, 9.0f, true, 3.01f, false},    // no locomotion: no velocity factor
        {1, 0.0f, true, 3.0f, true},   {1, 0.0f, true, 3.01f, false},    // standing still: unchanged
        {1, 5.0f, true, 6.0f, true},   {1, 5.0f, true, 6.01f, false},    // at the ceiling velocity: times 2
        {2, 50.0f, false, 4.5f, true}, {2, 50.0f, false, 4.51f, false},  // another module: times 1.5
        {1, 2.5f, true, 4.5f, true},   {1, 2.5f, true, 4.51f, false},    // halfway: 1 + 0.5 x (2 - 1)
    };
    BehaviourModule defaultModule, otherModule;
    defaultModule.slot = 0;
    otherModule.slot = 9;
    for (const auto& k : cases) {
        c_.locomotion = k.locomotion;
        c_.velocity = {0, 0, k.speed, 0};
        c_.activeModule = k.defaultModule ? &defaultModule : &otherModule;
        c_.remaining = k.remaining;
        const Transform goal = Goal();
        EXPECT_EQ(IsSameXYZ(goal.position, link.exit.position), k.taken)
            << k.locomotion << " " << k.speed << " " << k.remaining;
    }
    c_.path = nullptr;
    c_.remaining = 0.0f;
    EXPECT_FALSE(IsSameXYZ(Goal().position, link.exit.position)) << "a link without a path is not taken";
}

struct ShortLookState : RunnerState {};
constexpr StateDescriptor kShortLookState{&CreateStateInPlace<ShortLookState>, "short look",
                                          0xc025963016083120, sizeof(ShortLookState)};

TEST_F(GoalPoint, Module20InItsShortLookStateHalvesTheLookAhead) {
    LinkObject link;
    PointSequence path;
    LinkAhead(&link, &path);
    c_.remaining = 1.5f;
    BehaviourModule module;
    module.slot = 20;
    ASSERT_TRUE(StateRunner::Init(&module.runner, &module, sizeof(ShortLookState), 0));
    c_.activeModule = &module;
    EXPECT_TRUE(IsSameXYZ(Goal(1.0f).position, link.exit.position)) << "1 x 1.5 reaches 1.5";
    ASSERT_TRUE(StateRunner::SwitchTo(&module.runner, &kShortLookState));
    StateRunner::Sync(&module.runner);
    EXPECT_FALSE(IsSameXYZ(Goal(1.9f).position, link.exit.position)) << "halved: 0.95 x 1.5 < 1.5";
    EXPECT_TRUE(IsSameXYZ(Goal(2.0f).position, link.exit.position));
    c_.activeModule = nullptr;
}

TEST_F(GoalPoint, AnEngagedItemOrBeingOccupiedKeepsTheCharacterInPlaceFacingTheBlend) {
    c_.facing.rotation = Facing({0, 0, 1, 0});  // looking along +z, the body along +x
    CharacterComponentTable* table = GiveTable();
    auto* holding = CharacterComponent5::Create(&c_);
    holding->holding = 1;
    ComponentTable::Set(table, 5, holding);
    Transform goal = Goal();
    EXPECT_EQ(goal.position, c_.transform.position);
    const float h = std::sqrt(0.5f);
    ExpectFacing(goal, {h, 0, h, 0});  // halfway

    // An item whose kind keeps nobody engaged leaves the holding unengaged.
    HeldItemDefinition definition{0, 20, 0};
    HeldItem item{};
    item.definition = &definition;
    c_.held = &item;
    goal = Goal();
    ExpectNear(goal.position, {5 + h, 0, 5 + h, 1});  // the fallback, ahead along the same blend

    c_.busy = true;
    goal = Goal();
    EXPECT_EQ(goal.position, c_.transform.position);
    const float quarter = 0.25f * 3.14159265f;
    ExpectFacing(goal, {std::cos(0.5f * quarter), 0, std::sin(0.5f * quarter), 0});
    c_.held = nullptr;
}

TEST_F(GoalPoint, AnInteractiveTargetIsApproachedAcrossItsAxisOrAtItsSecondPoint) {
    InteractiveEntity target;
    target.pointA = {8, 0.5f, 8, 1};
    target.alignAxis = {0, 0, 1, 0};
    target.pointB = {2, 3, 8, 1};
    target.faceAxis = {-1, 0, 0, 0};
    c_.target = &target;

    // Without the slot-2 component the situation gives no goal: the fallback does.
    ExpectNear(Goal().position, {6, 0, 5, 1});

    CharacterComponentTable* table = GiveTable();
    auto* state = new CharacterComponent2;
    state->toggle = 0;
    ComponentTable::Set(table, 2, state);
    Transform goal = Goal();
    ExpectNear(goal.position, AcrossThenTo(target.pointA, target.alignAxis));
    ExpectNear(goal.position, {8, 0, 8, 1}, 1.0f);  // near point A, far from the fallback
    ExpectFacing(goal, target.alignAxis);
    ExpectRefsOf(goal.position);

    // Flag bit 4 sends it to the second point, at its own height, unless it may align closely.
    target.flags = 0x10;
    target.subKind = 5;
    goal = Goal();
    ExpectNear(goal.position, {2, 0, 8, 1});
    ExpectFacing(goal, target.faceAxis);
    state->toggle = 1;
    ExpectNear(Goal().position, {2, 0, 8, 1});  // sub-kind 5 may not align closely
    target.subKind = 3;
    ExpectNear(Goal().position, AcrossThenTo(target.pointA, target.alignAxis));
}

// A path of points on the mesh, each naming the polygon under it.
class MeshPath : public PointSequence {
public:
    MeshPath(const NavMesh* mesh, std::initializer_list<Vec4> points) : mesh_(mesh), points_(points) {
        count = static_cast<uint32_t>(points_.size());
    }
    Vec4* GetPoint(uint32_t i, Vec4* out) const override {
        *out = i < points_.size() ? points_[i] : Vec4{};
        return out;
    }
    uint64_t GetPointRef(uint32_t i) const override {
        return i < points_.size() ? NavPolygon::GetRef(NavMesh::FindPolygonAt(mesh_, points_[i])) : 0;
    }
    uint32_t GetLinkObjectId() const override { return linkId; }
    uint32_t linkId = ObjectId::kNone;

private:
    const NavMesh* mesh_;
    std::vector<Vec4> points_;
};

class GoalSituations : public GoalPoint {
protected:
    void SetUp() override {
        GoalPoint::SetUp();
        entity_.kind = 10;
        InteractiveEntity::Register(&entity_);
    }
    void TearDown() override {
        InteractiveEntity::Forget(&entity_);
        TaskControllerBase::Clear(c_.taskController);
        Entity::SetAnimationComponent(&c_, nullptr);
        AnimClips::Reset();
        GoalPoint::TearDown();
    }
    LocationRef OnMesh(const Vec4& point) {
        LocationRef location;
        LocationRef::MoveTo(&location, point, NavMesh::FindPolygonAt(mesh_, point));
        return location;
    }
    // The entity stands where the character is (so it is near), its location and footprint
    // centred on `location`, spanned by the unit x and z axes.
    void WorkOnEntity(const Vec4& location, uint32_t flags = 0) {
        entity_.world.position = c_.transform.position;
        entity_.location = OnMesh(location);
        entity_.footprintCentre = location;
        Task4DBDParams params;
        Task4DBDParams::Init(&params);
        params.objectId = entity_.id;
        params.flags = flags;
        TaskControllerBase::Clear(c_.taskController);
        ASSERT_TRUE(
            TaskControllerBase::Push(c_.taskController, 1, Task4DBDParams::kTypeId, &params, sizeof(params)));
    }
    // The root joint moves 4 units ahead over a clip of four steps: two steps ahead it has gone 2.
    void PlayRootMotion() {
        clip_.key = 0x77;
        clip_.duration = 1.0f;
        clip_.frameTime = 0.25f;
        clip_.tracks[0].name = 0x509903bb65ac341e;
        clip_.tracks[0].displacement = {0, 0, 4, 0};
        clip_.trackCount = 1;
        AnimClips::File(&clip_);
        state_.clip.key = clip_.key;
        animation_.graphBPresent = 1;
        animation_.graphBCurrent = &state_;
        Entity::SetAnimationComponent(&c_, &animation_);
    }

    InteractiveEntity entity_;
    AnimClip clip_;
    AnimationState state_;
    AnimationComponent animation_{};
    SequenceComponent sequence_;
};

TEST_F(GoalSituations, ANearTaskEntityIsPlacedAtItsLocationOrBesideItsFootprint) {
    // Mode 3 stands at the location, facing away from the object's forward (+z).
    WorkOnEntity({7, 0, 7, 1});
    entity_.mode = 3;
    Transform goal = Goal();
    EXPECT_EQ(goal.position, entity_.location.position);
    ExpectFacing(goal, {0, 0, -1, 0});
    ExpectRefsOf(goal.position);

    // Otherwise the side the character comes from picks the leading axis: from the -x side the
    // x axis leads, from the -z side the z axis.
    entity_.mode = 0;
    const struct {
        Vec4 from;
        Vec4 goal;
        Vec4 facing;
    } cases[] = {
        {{5, 0, 8, 1}, {7.25f, 0, 7.5f, 1}, {1, 0, 0, 0}},
        {{8, 0, 5, 1}, {7.5f, 0, 7.25f, 1}, {0, 0, 1, 0}},
    };
    for (const auto& k : cases) {
        Place(k.from, {1, 0, 0, 0});
        WorkOnEntity({7, 0, 7, 1});
        goal = Goal();
        ExpectNear(goal.position, k.goal, 1e-3f);
        ExpectFacing(goal, k.facing);
        ExpectRefsOf(goal.position);
    }

    // Near the border either clearance probe is blocked: the goal stays at the first offset.
    const struct {
        Vec4 location;
        Vec4 goal;
    } blocked[] = {
        {{9.8f, 0, 9, 1}, {9.55f, 0, 9.5f, 1}},  // along the leading axis
        {{7, 0, 9.3f, 1}, {6.75f, 0, 9.8f, 1}},  // across it
    };
    for (const auto& k : blocked) {
        Place({5, 0, 8, 1}, {1, 0, 0, 0});
        WorkOnEntity(k.location);
        ExpectNear(Goal().position, k.goal, 1e-3f);
        ExpectRefsOf(k.goal);
    }
}

// When the footprint's corner cannot be reached, the side is read where the route arrives
// from, short of its end, rather than where the character stands.
TEST_F(GoalSituations, AnUnreachableCornerReadsTheSideFromTheRoutesApproach) {
    Place({5, 0, 8, 1}, {1, 0, 0, 0});
    WorkOnEntity({0.5f, 0, 8.5f, 1});
    entity_.footprintCentre = {0.3f, 0, 5, 1};  // its corner lies off the mesh
    const Transform goal = Goal();
    ExpectNear(goal.position, {0.75f, 0, 9, 1}, 1e-3f);
    ExpectFacing(goal, {1, 0, 0, 0});
}

// The side comes from where the character stands while the footprint's near corner is in its
// reach, else from the end of its route, which starts at its probe point (on another side here).
TEST_F(GoalSituations, AFootprintCornerInReachLetsTheCharactersSideLeadOverTheRoute) {
    const struct {
        Vec4 location;
        Vec4 probe;
        Vec4 goal;
    } cases[] = {
        {{7, 0, 9.3f, 1}, {7, 0, 5, 1}, {6.75f, 0, 9.8f, 1}},        // corner (6, 8.3) in reach: x leads
        {{0.5f, 0, 7, 1}, {0.5f, 0, 9.9f, 1}, {0.75f, 0, 7.5f, 1}},  // corner (-0.5, 6) off the surface
    };
    c_.probeAway = true;
    for (const auto& k : cases) {
        c_.probe = k.probe;
        Place({5, 0, 9, 1}, {1, 0, 0, 0});
        WorkOnEntity(k.location);
        ExpectNear(Goal().position, k.goal, 1e-3f);
    }
    c_.probeAway = false;
}

TEST_F(GoalSituations, PlacementWithoutAValidLocationLeavesTheGoalUntouched) {
    Transform out;
    out.position = {1, 2, 3, 1};
    uint64_t mesh = 11, polygon = 12;
    Character::PlaceAtInteractiveEntity(&c_, &entity_, &out, &mesh, &polygon);
    EXPECT_EQ(out.position, (Vec4{1, 2, 3, 1}));
    EXPECT_EQ(mesh, 11u);
    EXPECT_EQ(polygon, 12u);
}

TEST_F(GoalSituations, AFarTaskEntityIsWalkedTowardOrTheCharacterStaysBesideIt) {
    WorkOnEntity({9, 0, 5, 1});
    entity_.world.position = {9, 0, 9, 1};  // estimate 5.66, beyond twice the look-ahead
    Transform goal = Goal();
    ExpectNear(goal.position, {7, 0, 5, 1}, 1e-3f);  // cut to the look-ahead
    ExpectFacing(goal, {1, 0, 0, 0});

    entity_.location = OnMesh({5.5f, 0, 5, 1});  // closer than 1 across the ground
    goal = Goal();
    EXPECT_EQ(goal.position, c_.transform.position);
    ExpectFacing(goal, {1, 0, 0, 0});

    // Following the animation without a clip: no goal here, the fallback places it.
    WorkOnEntity({9, 0, 5, 1}, 0x2);
    entity_.world.position = {9, 0, 9, 1};
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

TEST_F(GoalSituations, AFollowedPathIsWalkedForTheBudgetOrStopsAtTheFirstShortProbe) {
    sequence_.hasState = 1;
    sequence_.stateId = 0xa9f3a1fea055751b;
    c_.sequence = &sequence_;
    c_.remaining = 5.0f;
    MeshPath path(mesh_, {{5, 0, 5, 1}, {5, 0, 8, 1}, {8, 0, 8, 1}});
    c_.path = &path;
    Transform goal = Goal();
    ExpectNear(goal.position, {5, 0, 7, 1}, 1e-3f);
    ExpectFacing(goal, {0, 0, 1, 0});
    ExpectRefsOf(goal.position);

    // The first probe stops at the border: point 0, facing along the first segment.
    MeshPath beyond(mesh_, {{5, 0, 9.5f, 1}, {5, 0, 12, 1}, {1, 0, 12, 1}});
    c_.path = &beyond;
    goal = Goal();
    ExpectNear(goal.position, {5, 0, 9.5f, 1});
    ExpectFacing(goal, {0, 0, 1, 0});

    // Without a budget the goal is the first point, facing along the first segment.
    c_.path = &path;
    Place({5, 0, 5, 1}, {1, 0, 0, 0});
    goal = Goal(0.0f);
    ExpectNear(goal.position, {5, 0, 5, 1});
    ExpectFacing(goal, {0, 0, 1, 0});

    // A facing point turns the goal toward it.
    c_.path = &path;
    c_.hasFacingPoint = true;
    c_.facingPoint = {1, 0, 5, 1};
    ExpectFacing(Goal(), {-1, 0, 0, 0});
}

TEST_F(GoalSituations, NearThePathEndWithoutALinkTheGoalIsTheEndFacingTheHeading) {
    sequence_.hasState = 1;
    sequence_.stateId = 0xa9f3a1fea055751b;
    sequence_.heading = {1, 0, 0, 0};
    c_.sequence = &sequence_;
    MeshPath path(mesh_, {{5, 0, 5, 1}, {5, 0, 8, 1}});
    c_.path = &path;
    c_.remaining = 0.5f;
    Transform goal = Goal();
    ExpectNear(goal.position, {5, 0, 8, 1});
    ExpectFacing(goal, {1, 0, 0, 0});
    ExpectRefsOf(goal.position);

    // Further out, a probe beyond the end by the look-ahead left, clamped to [0.25, 1].
    c_.remaining = 1.5f;
    ExpectNear(Goal().position, {5, 0, 8.5f, 1}, 1e-3f);
}

TEST_F(GoalSituations, AMoveToDestinationWithinTheLookAheadIsUsedAndAFartherOneIsCut) {
    BehaviourModule module;
    module.nameId = HashName64(std::string_view("walk_to_location"));
    c_.activeModule = &module;
    const struct {
        Vec4 destination;
        Vec4 goal;
    } cases[] = {{{5, 0, 6, 1}, {5, 0, 6, 1}}, {{5, 0, 9, 1}, {5, 0, 7, 1}}};
    for (const auto& k : cases) {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        params.destination = OnMesh(k.destination);
        TaskControllerBase::Clear(c_.taskController);
        ASSERT_TRUE(TaskControllerBase::Push(c_.taskController, 1, MoveToTaskParams::kTypeId, &params,
                                             sizeof(params)));
        const Transform goal = Goal();
        ExpectNear(goal.position, k.goal, 1e-3f);
        ExpectFacing(goal, {0, 0, 1, 0});
    }
    module.nameId = 0;  // another module leaves it to the fallback
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

TEST_F(GoalSituations, TheComponent13LocationOverridesItsRootMotion) {
    CharacterComponentTable* table = GiveTable();
    CharacterComponent13* component = CharacterComponent13::Create(&c_);
    ComponentTable::Set(table, 13, component);
    CharacterComponent13::EnterActive(component);  // the use state, whose root motion it reads
    StateRunner::Sync(&component->runner);
    PlayRootMotion();
    // Facing +x, the joint's 2 units ahead move the character along +x.
    Transform goal = Goal();
    ExpectNear(goal.position, {7, 0, 5, 1}, 1e-3f);
    ExpectFacing(goal, {1, 0, 0, 0});

    component->targetLocation = OnMesh({5, 0, 9, 1});
    goal = Goal();
    ExpectNear(goal.position, {5, 0, 7, 1}, 1e-3f);  // toward it, cut to the look-ahead
    ExpectFacing(goal, {0, 0, 1, 0});

    // A root motion too short to count leaves the goal to the fallback.
    component->targetLocation = LocationRef{};
    clip_.tracks[0].displacement = {0, 0, 0.01f, 0};
    ExpectNear(Goal().position, {6, 0, 5, 1}, 1e-3f);
}

TEST_F(GoalSituations, TheSequenceGoalFollowsTheRouteTheLookAheadAlong) {
    sequence_.goals[0].state = 2;
    sequence_.goals[0].location = OnMesh({5, 0, 9, 1});
    c_.sequence = &sequence_;
    c_.movementGoal = true;
    const Transform goal = Goal();
    ExpectNear(goal.position, {5, 0, 7, 1}, 1e-3f);
    ExpectFacing(goal, {0, 0, 1, 0});

    // A goal off the surface gives no route: the fallback places the goal.
    sequence_.goals[0].location = LocationRef{};
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

TEST_F(GoalSituations, TheMovementStateWithoutAClipProbesAlongTheForward) {
    sequence_.hasState = 1;
    sequence_.stateId = 0x26f1010112dc88ea;
    c_.sequence = &sequence_;
    c_.movementState = true;
    ExpectNear(Goal().position, {6.5f, 0, 5, 1}, 1e-3f);  // the other modules' ceiling of 1.5
}

TEST_F(GoalSituations, DefaultRootMotionMovesAlongTheJointOrLeavesItToTheFallback) {
    clip_.tracks[0].name = HashName64(std::string_view("mover"));
    PlayRootMotion();
    clip_.tracks[0].name = HashName64(std::string_view("mover"));
    const Transform goal = Goal();
    ExpectNear(goal.position, {7, 0, 5, 1}, 1e-3f);
    ExpectFacing(goal, {1, 0, 0, 0});

    clip_.tracks[0].displacement = {0, 0, 0.1f, 0};  // too short a displacement
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

TEST_F(GoalSituations, TheSequenceGoalStateCountsAsMovingOnlyWhileItsGoalRecordsSaySo) {
    sequence_.hasState = 1;
    sequence_.stateId = 0x25eaa8c98bbc9e31;
    c_.sequence = &sequence_;
    c_.movementState = true;
    const struct {
        const char* name;
        SequenceGoalRecord first;
        SequenceGoalRecord second;
        bool moving;
    } cases[] = {
        {"the first goal runs", {2, 0, 0, {}}, {}, true},
        {"the first goal is reached", {1, 0, 0, {}}, {2, 1, 1, {}}, false},
        {"the second goal runs with both words", {0, 0, 0, {}}, {2, 1, 1, {}}, true},
        {"the second goal without its second word", {0, 0, 0, {}}, {2, 1, 0, {}}, false},
        {"the second goal reached", {0, 0, 0, {}}, {1, 1, 1, {}}, false},
    };
    for (const auto& k : cases) {
        sequence_.goals[0] = k.first;
        sequence_.goals[1] = k.second;
        SCOPED_TRACE(k.name);
        ExpectNear(Goal().position, k.moving ? Vec4{6.5f, 0, 5, 1} : Vec4{6, 0, 5, 1}, 1e-3f);
    }
    sequence_.stateId = 0x1234;  // another state
    sequence_.goals[0] = {2, 0, 0, {}};
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

TEST_F(GoalSituations, NearTheEndOfAPathLeadingIntoALinkTheGoalIsTheLinkEntry) {
    sequence_.hasState = 1;
    sequence_.stateId = 0xa9f3a1fea055751b;
    c_.sequence = &sequence_;
    LinkObject link;
    PlaceLink(&link, {5, 0, 8, 1}, {8, 0, 8, 1});
    MeshPath path(mesh_, {{5, 0, 5, 1}, {5, 0, 8, 1}});
    path.linkId = ObjectId::Make(&link);
    c_.path = &path;
    c_.remaining = 1.5f;
    const Transform goal = Goal();
    EXPECT_EQ(goal.position, link.entry.position);
    ExpectFacing(goal, {1, 0, 0, 0});
    ExpectRefsOf(goal.position);

    PlaceLink(&link, {5, 0, 8, 1}, {5.05f, 0, 8, 1});  // entry and exit nearly one point
    ExpectNear(Goal().position, {6, 0, 5, 1});         // no goal: the fallback
    ObjectId::Forget(&link);
}

TEST_F(GoalSituations, TheMovementStateTurnsTowardTheFacingPoint) {
    sequence_.hasState = 1;
    sequence_.stateId = 0x26f1010112dc88ea;
    c_.sequence = &sequence_;
    c_.movementState = true;
    c_.hasFacingPoint = true;
    c_.facingPoint = {5, 0, 9, 1};
    const Transform goal = Goal();
    ExpectNear(goal.position, {5, 0, 6.5f, 1}, 1e-3f);
    ExpectFacing(goal, {0, 0, 1, 0});
}

// A far task entity that neither is near nor calls for the walk toward it leaves the goal to
// the followed path.
TEST_F(GoalSituations, AFarTaskEntityBeyondBothCasesLeavesTheGoalToThePath) {
    WorkOnEntity({9, 0, 5, 1});
    entity_.world.position = {9, 0, 9, 1};
    sequence_.hasState = 1;
    sequence_.stateId = 0xa9f3a1fea055751b;
    c_.sequence = &sequence_;
    c_.remaining = 5.0f;
    MeshPath path(mesh_, {{5, 0, 5, 1}, {5, 0, 8, 1}, {8, 0, 8, 1}});
    c_.path = &path;
    ExpectNear(Goal().position, {5, 0, 7, 1}, 1e-3f);
}

TEST_F(GoalSituations, APathOffTheSurfaceOrEndingInAPointLeavesTheGoalToTheFallback) {
    sequence_.hasState = 1;
    sequence_.stateId = 0xa9f3a1fea055751b;
    c_.sequence = &sequence_;
    c_.remaining = 5.0f;
    MeshPath off(mesh_, {{50, 0, 50, 1}, {50, 0, 53, 1}});
    c_.path = &off;
    ExpectNear(Goal().position, {6, 0, 5, 1});

    // Near the end, a last segment of no length gives no direction to probe.
    c_.remaining = 1.5f;
    MeshPath still(mesh_, {{5, 0, 8, 1}, {5, 0, 8, 1}});
    c_.path = &still;
    ExpectNear(Goal().position, {6, 0, 5, 1});
}

}  // namespace
