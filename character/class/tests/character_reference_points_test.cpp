/*
 * Checks the points and frames that Character computes for aiming, looking, following a path and
 * finding bones. The fixture places one character off the origin and turned a quarter, so that
 * mixing up world and local coordinates, or forgetting the position, changes the numbers. Small
 * subclasses replace the virtual inputs with plain fields that the tests set, and the queries then
 * run on them. Results come back through an output argument whose address is also returned, which
 * lets a call sit directly inside a comparison. Services and the player focus are process-wide, so
 * tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "character/class/character.h"
#include "engine/actors/aim_service.h"
#include "engine/actors/player_focus.h"
#include "engine/animation/animation.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/app_state_base.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/navigation/point_sequence.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "tasks/controller_slots.h"
#include "world/handle_and_transform.h"

namespace {

constexpr float kTolerance = 1.0e-4f;
constexpr int32_t kAppService = 0;  // service 0: the application

// Compares x, y and z only. A wrong w passes unnoticed, so a test that cares about w has to check
// it separately.
void ExpectPoint(const Vec4& got, const Vec4& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kTolerance) << what;
    EXPECT_NEAR(got.y, want.y, kTolerance) << what;
    EXPECT_NEAR(got.z, want.z, kTolerance) << what;
}

// Serves fixed points in place of a real record. GetPosition fills in only the position; the
// handle and the rotation stay as the caller passed them.
class PointEntry : public KnowledgeEntryBase {
public:
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = aim); }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    Vec4 aim{};
    Vec4 position{};
};

// Exposes a settable primary entry, null by default and not owned, so a test can add or remove the
// record between calls.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class Path : public PointSequence {
public:
    explicit Path(std::vector<Vec4> p) : points(std::move(p)) {
        // The size is taken from the member because the parameter has already been moved from. It
        // is read only once, so changing points afterwards would leave the count behind.
        count = static_cast<uint32_t>(points.size());
    }
    Vec4* GetPoint(uint32_t i, Vec4* out) const override {
        *out = i < points.size() ? points[i] : Vec4{};
        return out;
    }
    std::vector<Vec4> points;
};

// Turns the virtual inputs of the path, motion and aim queries into fields. The path and link are
// borrowed pointers, null by default, and moving starts false, so a test sets only what its query
// reads.
class Mover : public Character {
public:
    const PointSequence* GetMovementPath() const override { return path; }
    const EngineObject* GetPathLinkObject() const override { return link; }
    bool IsMovementStateActive() const override { return moving; }
    Vec4* GetMotionVector(Vec4* out) const override { return &(*out = motion); }
    Vec4 GetMovementLocalGoal() const override { return localGoal; }
    Vec4* GetAimOrigin(Vec4* out) const override { return &(*out = aimOrigin); }

    const PointSequence* path = nullptr;
    const EngineObject* link = nullptr;
    bool moving = false;
    Vec4 motion{};
    Vec4 localGoal{};
    Vec4 aimOrigin{};
};

// A character at (10, 0, 0) turned a quarter about +y: its forward axis (+z) points along +x.
class ReferencePoints : public ::testing::Test {
protected:
    void SetUp() override {
        Transform::InitIdentity(&c_.transform);
        c_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
        // sqrt(0.5) is both the sine and the cosine of 45 degrees, half the quarter turn. In this
        // frame a local (x, y, z) becomes the world offset (z, y, -x), and a world offset (x, y,
        // z) becomes the local (-z, y, x). The expected values below follow from these two rules.
        const float h = std::sqrt(0.5f);
        c_.transform.rotation = Quat{0.0f, h, 0.0f, h};
    }

    ScopedAssertThrow assertThrow_;
    Mover c_;
};

TEST_F(ReferencePoints, TheCharacterFrameTurnsItsForwardAxisOntoWorldX) {
    // The fixture's frame, checked once, so the tables below can trust the conversions.
    ExpectPoint(Transform::Rotate(&c_.transform, Vec4{0, 0, 1, 0}), Vec4{1, 0, 0, 0}, "forward");
}

// Either flag alone selects the view, and the first row shows that it wins even when a record
// exists. The view direction is local: (0, 0, 2) turns into (2, 0, 0) and is added to the
// position, giving (12, 0, 0).
TEST_F(ReferencePoints, TheAimPointIsTheViewWithAnAimFlagElseThePrimaryRecordsElseZero) {
    auto* knowledge = new PrimaryKnowledge;
    c_.knowledge = knowledge;
    PointEntry record;
    record.aim = Vec4{3, 4, 5, 1};
    c_.viewDirection = Vec4{0, 0, 2, 0};
    const struct {
        uint8_t active, targeted;
        bool hasRecord;
        Vec4 want;
    } cases[] = {{1, 0, true, {12, 0, 0, 1}},
                 {0, 1, false, {12, 0, 0, 1}},
                 {0, 0, true, {3, 4, 5, 1}},
                 {0, 0, false, {}}};
    for (const auto& k : cases) {
        c_.control.aimOverride.overrideActive = k.active;
        c_.control.aimOverride.overrideTargeted = k.targeted;
        knowledge->primary = k.hasRecord ? &record : nullptr;
        // Starting from nines makes the last row meaningful: the zero point has to be written, not
        // merely left over.
        Vec4 out{9, 9, 9, 9};
        ExpectPoint(*Character::GetAimPoint(&c_, &out), k.want, "aim");
    }
}

TEST_F(ReferencePoints, TargetBlocksGiveTheirPointsInTheCharactersFrameByMode) {
    ControllerSlots* slots = c_.controllerSlots;  // the character's own, made with it
    ASSERT_NE(slots, nullptr);
    // World (12, 0, 0) lies 2 ahead of the character and (10, 5, 0) 5 above it; the world
    // origin lies 10 behind it.
    const Vec4 pointA{12, 0, 0, 1};
    const Vec4 pointB{10, 5, 0, 1};
    // Mode 1 reads the first point, mode 2 the second. Mode 7 uses neither and gives the world
    // origin, whose offset (-10, 0, 0) becomes the local (0, 0, -10). Modes 0 and 3 ignore the
    // stored points as well, and there the two queries differ by more than the frame: the target
    // is one unit ahead of the character, the slot point is not.
    const struct {
        int32_t mode;
        Vec4 target, slot;
    } cases[] = {
        {1, {0, 0, 2, 0}, {0, 0, 2, 0}},
        {2, {0, 5, 0, 0}, {0, 5, 0, 0}},
        {7, {0, 0, -10, 0}, {0, 0, -10, 0}},
        // The body's own points: the target's stays a world point, the slot's reads locally.
        {0, {11, 1.6f, 0, 1}, {0, 1.6f, 0, 0}},
        {3, {11, 1.6f, 0, 1}, {0, 1.6f, 0, 0}},
    };
    for (const auto& k : cases) {
        // Both blocks get the same content, so any difference between the two answers comes from
        // the queries themselves.
        for (ControllerOutput* block : {&slots->bankBOutput, &slots->bankAOutput})
            *block = ControllerOutput{pointA, pointB, k.mode};
        Vec4 target{}, slot{};
        SCOPED_TRACE(k.mode);
        ExpectPoint(*Character::GetTargetPoint(&c_, &target, false, 0), k.target, "target block");
        ExpectPoint(*Character::GetControllerSlotPoint(&c_, &slot), k.slot, "slot block");
    }

    // Each block serves its own query.
    slots->bankBOutput = ControllerOutput{pointA, pointB, 1};
    slots->bankAOutput = ControllerOutput{pointA, pointB, 2};
    Vec4 target{}, slot{};
    ExpectPoint(*Character::GetTargetPoint(&c_, &target, false, 0), Vec4{0, 0, 2, 0}, "first block");
    ExpectPoint(*Character::GetControllerSlotPoint(&c_, &slot), Vec4{0, 5, 0, 0}, "second block");
}

// Answers for one chosen entity only. For anyone else it returns false and leaves the output
// untouched, so the caller must supply its own fallback.
class FixedAim : public AimService {
public:
    bool IsActive() const override { return active; }
    bool GetPointFor(const WorldEntity* character, Vec4* out) const override {
        if (character != subject) return false;
        *out = point;
        return true;
    }
    bool active = true;
    const WorldEntity* subject = nullptr;
    Vec4 point{10, 0, 4, 1};
};

TEST_F(ReferencePoints, TheAimServiceDecidesTheTargetPointOnlyWhenAskedActiveAndAnswering) {
    FixedAim aim;
    aim.subject = &c_;
    ServiceLocator::Register(kAimServiceId, &aim, sizeof(aim));
    Vec4 out{};
    // Without controller slots the first block reads as mode 0, the body's point.
    Vec4 body{};
    // The fallback is taken from the query itself with the service not asked for, so the later
    // comparisons hold whatever the body's offset is.
    Character::GetTargetPoint(&c_, &body, false, 0);

    // The service gives the world point (10, 0, 4). Its offset (0, 0, 4) from the character reads
    // as (-4, 0, 0) in the character's frame.
    ExpectPoint(*Character::GetTargetPoint(&c_, &out, true, 0), Vec4{-4, 0, 0, 0}, "service point");
    aim.active = false;
    ExpectPoint(*Character::GetTargetPoint(&c_, &out, true, 0), body, "inactive service");
    aim.active = true;
    aim.subject = nullptr;
    ExpectPoint(*Character::GetTargetPoint(&c_, &out, true, 0), body, "no point for the character");
    // The service is a local object, so its registration has to go before the test returns.
    ServiceLocator::Register(kAimServiceId, nullptr, 0);
}

// The look distance is 2, measured along the path. On the longer path 1 is used up on the first
// leg and the remaining 1 on the second, giving (11, 0, 1). A path of length 1 runs out, and then
// link kind 1 gives the link's position, while kind 2 gives the local goal (0, 0, 3) turned into
// the world point (13, 0, 0).
TEST_F(ReferencePoints, ThePathLookPointFollowsThePathTheLinkOrTheMovementGoal) {
    const Path empty({});
    const Path exact({{10, 0, 0, 1}, {10, 0, 2, 1}});
    const Path longer({{10, 0, 0, 1}, {10, 0, 1, 1}, {13, 0, 1, 1}});
    const Path shorter({{10, 0, 0, 1}, {10, 0, 1, 1}});
    EngineObject link{};
    link.position = Vec4{20, 0, 20, 1};
    c_.localGoal = Vec4{0, 0, 3, 0};
    const struct {
        const PointSequence* path;
        uint8_t linkKind;
        Vec4 want;
        const char* what;
    } cases[] = {
        {nullptr, 1, {10, 0, 0, 1}, "no path"},
        {&empty, 1, {10, 0, 0, 1}, "no points"},
        {&exact, 1, {10, 0, 2, 1}, "exactly the look distance"},
        {&longer, 1, {11, 0, 1, 1}, "along the path"},
        {&shorter, 1, {20, 0, 20, 1}, "short, into a link"},
        {&shorter, 2, {13, 0, 0, 1}, "short, the goal"},
    };
    for (const auto& k : cases) {
        c_.path = k.path;
        link.kind = k.linkKind;
        // The link is attached in every row, including those with no path or no points. Those rows
        // show that it is not consulted until there is a path to run out of.
        c_.link = &link;
        Vec4 out{};
        ExpectPoint(*Character::GetPathLookPoint(&c_, &out), k.want, k.what);
    }
}

TEST_F(ReferencePoints, ThePathPointAheadReachesFartherWhenTheCharacterMovesFast) {
    // The path begins at the world origin, away from the character at x = 10, so the results show
    // that the distance is measured from the path's first point.
    const Path path({{0, 0, 0, 1}, {0, 0, 10, 1}});
    c_.path = &path;
    Vec4 out{};
    ExpectPoint(*Character::GetPathPointAhead(&c_, &out), Vec4{0, 0, 0, 1}, "movement not active");
    // The point comparison skips w, so it is checked here by itself.
    EXPECT_EQ(out.w, 1.0f);

    c_.moving = true;
    // Ground speed is exactly 1.5 here, and the far reach needs more than that, so the point lies
    // 1.5 along the path. Counting the vertical 5 would push it over.
    c_.motion = Vec4{0, 5.0f, 1.5f, 0};  // 1.5 across the ground; the vertical part never counts
    ExpectPoint(*Character::GetPathPointAhead(&c_, &out), Vec4{0, 0, 1.5f, 1}, "at the threshold: near");
    // The ground speed is the length of (1.2, 1.2), about 1.70. Neither component alone exceeds
    // 1.5, so the test also fails if they are compared one by one. The reach becomes 3.
    c_.motion = Vec4{1.2f, 0, 1.2f, 0};
    ExpectPoint(*Character::GetPathPointAhead(&c_, &out), Vec4{0, 0, 3, 1}, "fast: far");

    const Path none({});
    c_.path = &none;
    ExpectPoint(*Character::GetPathPointAhead(&c_, &out), Vec4{0, 0, 0, 1}, "a path without points");
    c_.path = nullptr;
    ExpectPoint(*Character::GetPathPointAhead(&c_, &out), Vec4{0, 0, 0, 1}, "moving without a path");
}

// Service 0 with a list of local players.
class Players : public AppInterface {
public:
    int32_t GetPlayerCount(int32_t) override { return static_cast<int32_t>(entities.size()); }
    // A null entry gives an empty handle, standing for a player without an entity. The index goes
    // into the vector unchecked, so callers must stay below GetPlayerCount.
    EntityHandle* GetPlayerEntityHandle(EntityHandle* out, int32_t index, uint8_t) override {
        *out = entities[static_cast<size_t>(index)] != nullptr
                   ? entities[static_cast<size_t>(index)]->GetHandle()
                   : EntityHandle{};
        return out;
    }
    std::vector<const WorldEntity*> entities;
};

TEST_F(ReferencePoints, WithoutAFocusTheNearestLocalPlayerCountsAndTheFirstOfEqualsWins) {
    Players players;
    ServiceLocator::Register(kAppService, &players, sizeof(players));
    WorldEntity far, nearA, nearB;
    far.transform.position = Vec4{30, 0, 0, 1};
    nearA.transform.position = Vec4{10, 0, 4, 1};
    nearB.transform.position = Vec4{10, 0, -4, 1};
    // From x = 10 the distances are 20, 4 and 4. The far player comes first so that taking the
    // first entry fails, and the null in second place must be skipped without ending the search.
    // Between the two equals, the later one must not replace the earlier.
    players.entities = {&far, nullptr, &nearA, &nearB};
    Vec4 out{};
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), nearA.transform.position,
                "nearest, first of equals");
    // A primary record without a subject leaves the choice to the players.
    auto* knowledge = new PrimaryKnowledge;
    c_.knowledge = knowledge;
    PointEntry record;
    knowledge->primary = &record;
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), nearA.transform.position,
                "a record without subject");
    // With nobody to choose, the result is the zero point and not the previous answer, which is
    // still in the output.
    players.entities = {};
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), Vec4{}, "no players");
    ServiceLocator::Register(kAppService, nullptr, 0);
}

TEST_F(ReferencePoints, ThePlayerFocusIsTheFocusedEntityElseNothing) {
    Character player, focus;
    focus.transform.position = Vec4{1, 2, 3, 1};
    Vec4 out{5, 5, 5, 5};
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), Vec4{}, "no player");

    SetPlayerCharacter(&player);
    PlayerFocus::Set(&player, focus.GetHandle());
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), Vec4{1, 2, 3, 1}, "the focus entity");
    // The focus is now recorded for c_ while player is still the player character. It must not
    // count, because the query looks for the focus belonging to the player, not to the character
    // asked about.
    PlayerFocus::Set(&c_, focus.GetHandle());
    ExpectPoint(*Character::GetPlayerFocusPoint(&c_, &out), Vec4{}, "focus set for another entity");
    // Both the focus and the player character outlive a test, and they refer to locals here, so
    // they are cleared before those go out of scope.
    PlayerFocus::Reset();
    SetPlayerCharacter(nullptr);
}

TEST_F(ReferencePoints, TheRecordPositionAndTheSegmentStartMeasureFromWhereTheyShould) {
    Vec4 out{7, 7, 7, 7};
    ExpectPoint(*Character::GetPrimaryRecordPosition(&c_, &out), Vec4{}, "no record");
    auto* knowledge = new PrimaryKnowledge;
    c_.knowledge = knowledge;
    PointEntry record;
    record.position = Vec4{-1, 2, 6, 1};
    knowledge->primary = &record;
    ExpectPoint(*Character::GetPrimaryRecordPosition(&c_, &out), record.position, "the record's position");

    // Without an action item the line starts where the character stands.
    c_.aimOrigin = Vec4{13, 4, 0, 1};
    ExpectPoint(*Character::ComputeSegmentStart(&c_, &out, Vec4{20, 0, 0, 1}), Vec4{13, 0, 0, 1},
                "the aim origin projected onto the line");
    ExpectPoint(*Character::ComputeSegmentStart(&c_, &out, Vec4{14, 0, 0, 1}), Vec4{13, 0, 0, 1},
                "the line's length does not matter");
    ExpectPoint(*Character::ComputeSegmentStart(&c_, &out, c_.transform.position), c_.transform.position,
                "an end at the start gives the start");
}

TEST_F(ReferencePoints, TheAttachBoneAndThePoseChannelsNeedTheirEngineParts) {
    Vec4 out{1, 1, 1, 1};

    const uint64_t names[] = {0x1234, Character::kMarkerBoneName};
    Transform bones[2];
    Transform::InitIdentity(&bones[0]);
    Transform::InitIdentity(&bones[1]);
    bones[1].position = Vec4{1, 1.5f, 0, 1};
    Skeleton skeleton{2, names, bones};
    c_.GetAnimationDriver()->skeleton = &skeleton;
    // The bone's position comes back exactly as stored, although the character is moved and
    // turned: this query does not apply the character's transform.
    ExpectPoint(*Character::GetAttachBonePosition(&c_, &out), Vec4{1, 1.5f, 0, 1}, "the bone");
    skeleton.boneCount = 1;
    ExpectPoint(*Character::GetAttachBonePosition(&c_, &out), Vec4{}, "the bone is missing");
    c_.GetAnimationDriver()->skeleton = nullptr;

    EXPECT_EQ(Character::GetPoseChannel(&c_, 0), nullptr) << "no animation component";
    // Static storage starts zeroed and outlives the fixture's character, which holds a pointer to
    // it until the component is detached at the end.
    static AnimationComponent animation{};
    Entity::SetAnimationComponent(&c_, &animation);
    for (int32_t index : {0, 1, 2})
        EXPECT_EQ(Character::GetPoseChannel(&c_, index), &animation.poseChannels[index]);
    // Valid indices are 0 to 2. The index is signed, so the range has to be checked at both ends:
    // 3 is the first one past the end and -1 the first one below.
    for (int32_t index : {3, -1, 40}) EXPECT_EQ(Character::GetPoseChannel(&c_, index), nullptr) << index;
    Entity::SetAnimationComponent(&c_, nullptr);
}

TEST_F(ReferencePoints, ThePointAheadMovesAlongTheCharactersForwardAxis) {
    Transform out{};
    Character::GetPointAhead(&c_, &out, 0, 0);
    // One unit along local +z is one unit along world +x, so x goes from 10 to 11, and the
    // rotation is passed on unchanged.
    ExpectPoint(out.position, Vec4{11, 0, 0, 1}, "ahead");
    EXPECT_EQ(out.rotation.y, c_.transform.rotation.y);
    // Both functions give the address of the character's own member, not a copy, so what a caller
    // writes through it changes the character.
    EXPECT_EQ(Character::GetNavigationQuery(&c_), &c_.navigationQuery);
    EXPECT_EQ(Character::GetNavigationQueryAddress(&c_), &c_.navigationQuery);
}

}  // namespace
