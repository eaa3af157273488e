/*
 * Drives one character through its spatial decisions and checks the answers: where to approach a
 * target, which points its facing cone admits, where it aims, what it notices, which requests it
 * takes and which navigation candidates it keeps. Both fixtures build on a shared scene holding
 * the character, its target, the record the character has of that target, and the knowledge
 * pointing to that record; a test alters one of these and calls the character again. Much of the
 * input lives in global registries (entity variables, probe regions, scene shapes, players,
 * candidates), so tests clear what they add before their local objects go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "behaviour/behaviour_module.h"
#include "character/class/character_component_table.h"
#include "character/class/character_request.h"
#include "character/class/character_snapshot.h"
#include "character/core/character_base_snapshot.h"
#include "character/variants/tests/variant_e_test_scene.h"
#include "engine/data/keyed_vector.h"
#include "engine/navigation/nav_candidates.h"
#include "engine/players/player_entities.h"
#include "engine/players/player_registry.h"
#include "engine/spatial/spatial.h"
#include "engine/spatial/static_level.h"
#include "engine/spatial/swept_probe.h"
#include "engine/spatial/volume_query.h"
#include "engine/world/entity_component.h"
#include "navigation/navigation_helper.h"

namespace {

using variant_e_test::Units;

// The sine and the cosine of 45 degrees are equal, so this one number serves as both parts of a 90
// degree rotation, since a quaternion stores half the angle.
constexpr float kQuarterTurnSin = 0.70710678f;

// Components run x, y, z, w. This is a quarter turn about +y, which carries the unrotated forward
// +z onto +x and the local +x axis onto world -z.
Quat FacingPlusX() {
    return Quat{0.0f, kQuarterTurnSin, 0.0f, kQuarterTurnSin};
}

// Rounding can push the cosine of two parallel vectors just past 1, where acos gives NaN, hence
// the clamp. Neither vector may have zero length, as both lengths are divided by.
float AngleBetween(const Vec4& a, const Vec4& b) {
    return std::acos(std::clamp(Dot3(a, b) / (Length3(a) * Length3(b)), -1.0f, 1.0f));
}

// The character guards a zone of radius 4 (so L = 5) around the anchor.
class VariantEApproachTest : public variant_e_test::VariantEScene {
protected:
    void SetUp() override {
        VariantEScene::SetUp();
        // The anchor is looked up by this id, so it has to equal the key stored in the zone anchor
        // variable below. Changing either one alone leaves the zone without an anchor.
        anchor_.scriptId = 0xa11;
        anchor_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        EntityVariables::Set(character_.scriptId, CharacterVariantE::kZoneRadiusVariable,
                             TypedValue::MakeFloat(4.0f));
        EntityVariables::Set(character_.scriptId, CharacterVariantE::kZoneAnchorVariable,
                             TypedValue::MakeKey(0xa11));
        SetApproachEnabled(true);
    }
    // Writes the switch into the character's keyed store. A second call replaces the earlier
    // value, so a test can turn the approach off and on again.
    void SetApproachEnabled(bool on) {
        SortedKeyInsertResult result;
        const uint64_t key = CharacterVariantE::kApproachEnabledKey;
        LockedKeyVector::InsertOrAssign(character_.GetKeyedStore(), &result, &key, TypedValue::MakeBool(on));
    }
    // Moves the entity and the remembered position together, so that results don't depend on which
    // of the two a method reads.
    void PlaceTarget(const Vec4& at) { record_.position = target_.transform.position = at; }

    WorldEntity anchor_;
};

TEST_F(VariantEApproachTest, TheWayToATargetOutsideTheZoneIsCutWhereItLeavesTheZone) {
    Transform out;
    ASSERT_TRUE(character_.ComputeApproachPoint(&out));
    EXPECT_NEAR(out.position.z, 5.0f, 1e-4f);
    EXPECT_NEAR(out.position.x, 0.0f, 1e-4f);

    // Turned and off the anchor: the cut is still made in world space.
    character_.transform.rotation = FacingPlusX();
    // With the anchor at x = 2 and the way running along x = 0, the way leaves the circle of
    // radius 5 where 2 * 2 + z * z = 25, so z = sqrt(21), about 4.58. If the character's rotation
    // leaked into the cut, x would no longer be 0.
    anchor_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    ASSERT_TRUE(character_.ComputeApproachPoint(&out));
    EXPECT_NEAR(out.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.position.z, std::sqrt(21.0f), 1e-4f);
    EXPECT_TRUE(character_.ComputeApproachPoint(nullptr)) << "the answer does not need an out";
}

// Pins the comparison at the edge: a distance of 5 counts as outside the zone and gives a point,
// while 4.9 is inside and gives none.
TEST_F(VariantEApproachTest, ATargetExactlyLFromTheAnchorPassesAndOneInsideDoesNot) {
    PlaceTarget(Vec4{0.0f, 0.0f, 5.0f, 1.0f});
    Transform out;
    EXPECT_TRUE(character_.ComputeApproachPoint(&out));
    PlaceTarget(Vec4{0.0f, 0.0f, 4.9f, 1.0f});
    EXPECT_FALSE(character_.ComputeApproachPoint(&out));
}

TEST_F(VariantEApproachTest, EachMissingPieceMeansNoApproachPoint) {
    Transform out;
    SetApproachEnabled(false);
    EXPECT_FALSE(character_.ComputeApproachPoint(&out)) << "approach switched off";
    // Each piece is put back before the next is taken away, so that a refusal can be laid to the
    // piece just removed.
    SetApproachEnabled(true);

    anchor_.scriptId = 0xb22;
    EXPECT_FALSE(character_.ComputeApproachPoint(&out)) << "no anchor with the stored id";
    anchor_.scriptId = 0xa11;

    // This drops the radius and the anchor's id together. Setting only the radius again then
    // leaves the id as the missing half.
    EntityVariables::Clear(character_.scriptId);
    EXPECT_FALSE(character_.ComputeApproachPoint(&out)) << "no zone variables";
    EntityVariables::Set(character_.scriptId, CharacterVariantE::kZoneRadiusVariable,
                         TypedValue::MakeFloat(4.0f));
    EXPECT_FALSE(character_.ComputeApproachPoint(&out)) << "the anchor's id missing";

    knowledge_.primary = nullptr;
    EXPECT_FALSE(character_.ComputeApproachPoint(&out)) << "no primary record";
}

TEST_F(VariantEApproachTest, TheVolumeQueryClampsItsWayToLAndNeedsARegionAndASnapshot) {
    // Level geometry or regions left from elsewhere could stop the query early or supply a scene,
    // so both start empty. The requirements are then added one at a time: first the region, then
    // the snapshot.
    StaticLevel::Clear();
    ProbeRegions::Reset();
    Transform out;
    const Vec4 target{0.0f, 0.0f, 20.0f, 1.0f};
    EXPECT_FALSE(character_.ApproachByVolumeQuery(target, 5.0f, &out)) << "outside every region";

    PhysicsScene scene{};
    // A zeroed frame has no valid rotation. With an identity frame, scene coordinates equal world
    // coordinates, and the expected values below can be read directly.
    Transform::InitIdentity(&scene.frame);
    ProbeRegions::Add(0x7, Vec4{-50.0f, -5.0f, -50.0f, 1.0f}, Vec4{50.0f, 5.0f, 50.0f, 1.0f}, &scene);
    EXPECT_FALSE(character_.ApproachByVolumeQuery(target, 5.0f, &out)) << "no snapshot";

    Character::CreateOwnedSnapshot(&character_);
    ASSERT_NE(character_.ownedSnapshot, nullptr);
    character_.transform.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};  // the query starts at the probe
    // The target is 20 away from the start at (1, 0, 0), but only 5 may be travelled, so the way
    // ends at (1, 0, 5). The start is moved off the origin to show that the answer is measured
    // from the character.
    ASSERT_TRUE(character_.ApproachByVolumeQuery(Vec4{1.0f, 0.0f, 20.0f, 1.0f}, 5.0f, &out));
    EXPECT_NEAR(out.position.x, 1.0f, 1e-4f);
    EXPECT_NEAR(out.position.z, 5.0f, 1e-4f);
    // The recorded query shows that the way was shortened before the query was issued: its
    // displacement is already 5 long, not 20.
    const SceneVolumeQuery last = SceneVolumeQueries::Last();
    EXPECT_EQ(last.flags, 0x10000u);
    EXPECT_EQ(last.index, -1);
    EXPECT_NEAR(Length3(last.displacement), 5.0f, 1e-4f);
    // Releases the snapshot created above. The region was given the address of the local scene, so
    // the regions are reset before that scene goes out of scope.
    Character::ReleaseOwnedSnapshot(&character_);
    ProbeRegions::Reset();
}

// Offsets are relative to the character, and `moved` is the expected return value: true only when
// the point had to be turned.
struct ConeCase {
    const char* what;
    Quat rotation;
    Vec4 offset;  // from the character
    bool moved;
    Vec4 expected;  // offset after the call
};

TEST_F(VariantEApproachTest, TheFacingConeKeepsPointsInsideAndTurnsOthersOntoItsEdge) {
    CharacterVariantE::facingConeHalfAngle = 1.04719755f;  // 60 degrees
    // The turned points lie 5 from the character, so an edge point has a sideways part of 5 * sin
    // 60 = 4.33 and a forward part of 5 * cos 60 = 2.5. For example (3, 0, -4), also 5 long,
    // becomes (4.33, 0, 2.5): the distance and the side are kept and only the angle changes.
    const float s = std::sin(1.04719755f) * 5.0f;
    const float c = std::cos(1.04719755f) * 5.0f;
    const Quat ahead{0.0f, 0.0f, 0.0f, 1.0f};
    const ConeCase cases[] = {
        {"straight ahead", ahead, {0, 0, 5, 0}, false, {0, 0, 5, 0}},
        {"its own position", ahead, {0, 0, 0, 0}, false, {0, 0, 0, 0}},
        {"inside the cone", ahead, {1, 0, 5, 0}, false, {1, 0, 5, 0}},
        {"level, behind on the +x side", ahead, {3, 0, -4, 0}, true, {s, 0, c, 0}},
        {"level, behind on the -x side", ahead, {-3, 0, -4, 0}, true, {-s, 0, c, 0}},
        {"facing +x, a point on -z", FacingPlusX(), {0, 0, -5, 0}, true, {c, 0, -s, 0}},
    };
    // Standing away from the origin makes a clamp that measures from the world origin instead of
    // the character fail these cases.
    character_.transform.position = Vec4{10.0f, 0.0f, 10.0f, 1.0f};
    for (const ConeCase& k : cases) {
        character_.transform.rotation = k.rotation;
        Vec4 point = character_.transform.position + k.offset;
        EXPECT_EQ(character_.ClampPointToFacingCone(&point), k.moved) << k.what;
        const Vec4 offset = point - character_.transform.position;
        EXPECT_NEAR(offset.x, k.expected.x, 1e-4f) << k.what;
        EXPECT_NEAR(offset.y, k.expected.y, 1e-4f) << k.what;
        EXPECT_NEAR(offset.z, k.expected.z, 1e-4f) << k.what;
    }

    // Straight behind it lands on the edge at the same distance, whichever side it takes.
    character_.transform.rotation = ahead;
    Vec4 behind = character_.transform.position + Vec4{0, 0, -5, 0};
    EXPECT_TRUE(character_.ClampPointToFacingCone(&behind));
    // A point straight behind is equally far from both edges, so only its distance and its angle
    // to the facing are checked, not the sign of x.
    const Vec4 offset = behind - character_.transform.position;
    EXPECT_NEAR(Length3(offset), 5.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(offset, Vec4{0, 0, 1, 0}), 1.04719755f, 1e-4f);
    EXPECT_FALSE(character_.ClampPointToFacingCone(nullptr));
}

TEST_F(VariantEApproachTest, TheTrackedPointLeadsAFreshRecordAndRaisesAnOldOne) {
    entry_.attackRangeMax = 30.0f;
    entry_.aimLeadScale = 2.0f;
    character_.launchSpeed = 10.0f;
    PlaceTarget(Vec4{0.0f, 0.0f, 10.0f, 1.0f});
    record_.motion = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 out;
    // The first flight takes 10 / 10 = 1, giving a lead of 2 * 1 = 2. The point (2, 0, 10) is
    // sqrt(104) = 10.198 away, so the second pass flies 1.0198 and leads by 2.0396. A third pass
    // would give about 2.0412, which the tolerance is tight enough to reject.
    character_.GetTrackedTargetPoint(&out);
    // The motion scaled by aimLeadScale over the flight, refined twice: 2 * sqrt(104) / 10.
    EXPECT_NEAR(out.x, 2.0396f, 5e-4f);
    EXPECT_NEAR(out.z, 10.0f, 1e-4f);

    // `out` still holds the previous lead, so reading zeros afterwards proves that the point is
    // overwritten when it is out of range, not left as it was.
    entry_.attackRangeMax = 9.0f;
    character_.GetTrackedTargetPoint(&out);
    EXPECT_EQ(out.x, 0.0f) << "the lead lies beyond the attack range";
    EXPECT_EQ(out.z, 0.0f);

    // One unit past the limit makes the record old: the motion no longer adds a lead, and the
    // remembered position is raised by a fixed offset. The attack range is still 9 here while z
    // comes back as 10, so the range limit does not apply to an old record.
    record_.age = Units(300) + 1;
    character_.GetTrackedTargetPoint(&out);
    EXPECT_FLOAT_EQ(out.z, 10.0f);
    EXPECT_FLOAT_EQ(out.y, CharacterVariantE::kTrackedPointOffset);

    record_.subject = EntityHandle{};
    character_.GetTrackedTargetPoint(&out);
    EXPECT_EQ(out.z, 0.0f) << "no subject";
}

TEST_F(VariantEApproachTest, ReadinessIsRefusedOnlyWhileTheKeyedHoldIsOne) {
    EXPECT_TRUE(character_.CheckReadiness()) << "no hold kept";
    const uint64_t key = CharacterVariantE::kHoldKeyedValue;
    // The held value is compared with exactly one, not tested for being non-zero: true refuses,
    // while 2 and false both leave the character ready. Each pass replaces the value of the pass
    // before.
    for (const auto& [value, ready] :
         {std::pair{TypedValue::MakeBool(true), false}, std::pair{TypedValue::MakeInt(2), true},
          std::pair{TypedValue::MakeBool(false), true}}) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(character_.GetKeyedStore(), &result, &key, value);
        EXPECT_EQ(character_.CheckReadiness(), ready) << value.GetInt();
    }
}

TEST_F(VariantEApproachTest, TheNavigationHelperIsAskedInTheCharactersFrameAndRetriedAfterAReset) {
    Transform out;
    EXPECT_FALSE(character_.QueryNavigationHelper(Vec4{}, 0, 0, &out, nullptr, 0, true)) << "no helper";
    NavigationHelper helper(&character_);
    // The character is lent a helper that lives on the stack, so the pointer is cleared at the end
    // of the test.
    character_.navHelper = &helper;
    EXPECT_FALSE(character_.QueryNavigationHelper(Vec4{}, 0, 0, nullptr, nullptr, 0, true)) << "no out";

    // The area's value is 0, yet the queries succeed: what matters is that a pointer is given.
    // Update(nullptr) further down is the state without an area.
    const int area = 0;
    helper.Update(&area);
    character_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    character_.transform.rotation = FacingPlusX();
    // The point is 5 along world +z from the character. Facing +x, its local +x axis points along
    // world -z, so the helper sees x = -5 and z = 0. Turning that back and adding the position
    // gives (10, 0, 5) again.
    const Vec4 point{10.0f, 0.0f, 5.0f, 1.0f};
    ASSERT_TRUE(character_.QueryNavigationHelper(point, 0, 0, &out, nullptr, 0, false));
    EXPECT_NEAR(out.position.x, 10.0f, 1e-4f) << "the helper's local answer is put back in the world";
    EXPECT_NEAR(out.position.z, 5.0f, 1e-4f);
    EXPECT_NEAR(helper.lastAnswer.x, -5.0f, 1e-4f) << "asked in the character's frame";
    // Half-way between x = 10 and x = 14 is 12; z is 5 in both points, so only x can move.
    const Vec4 extra{14.0f, 0.0f, 5.0f, 1.0f};
    ASSERT_TRUE(character_.QueryNavigationHelper(point, 0, 0, &out, &extra, 0, false));
    EXPECT_NEAR(out.position.x, 12.0f, 1e-4f) << "the extra point pulls it half-way";

    // Without an area the helper finds nothing: a retry resets it (its keys go) and asks again.
    helper.Update(nullptr);
    // The key serves as a witness of the reset: it outlives the query without a retry and is gone
    // after the one with a retry, although both queries fail.
    ASSERT_TRUE(helper.AddKey(0x77));
    LocationRef keyed;
    // Containment is decided by this reference, so it carries the same value as the key added
    // above.
    keyed.polygonRef = 0x77;
    EXPECT_TRUE(character_.NavHelperContains(&keyed));
    EXPECT_FALSE(character_.QueryNavigationHelper(point, 0, 0, &out, nullptr, 0, false));
    EXPECT_TRUE(helper.HasKey(0x77)) << "no retry, no reset";
    EXPECT_FALSE(character_.QueryNavigationHelper(point, 0, 0, &out, nullptr, 0, true));
    EXPECT_FALSE(character_.NavHelperContains(&keyed));
    EXPECT_FALSE(character_.NavHelperContains(nullptr));
    character_.navHelper = nullptr;
}

TEST_F(VariantEApproachTest, AnEntityIsNoticedOnlyWhileTheKnowledgeHoldsARecordOfIt) {
    EXPECT_FALSE(character_.CanNoticeEntity(nullptr));
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "the primary record is not listed";
    // Being the primary record is not enough; the entity's record has to be reachable through the
    // list. The stranger below has no record at all and stays unnoticed.
    knowledge_.listed = &record_;
    EXPECT_TRUE(character_.CanNoticeEntity(&target_));
    WorldEntity stranger;
    EXPECT_FALSE(character_.CanNoticeEntity(&stranger));
    character_.activeModuleIndex = 0;
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "module 0 runs";
    // Back to no running module index, so that the checks below depend on `activeModule` alone.
    character_.activeModuleIndex = -1;

    // The active module has the last word: one that refuses the target keeps it unnoticed, and
    // it is asked about the entity in question.
    class RefusingModule : public BehaviourModule {
    public:
        const WorldEntity* refused = nullptr;
        // `refused` starts as null, so at first the module turns down no real entity. Pointing it
        // at the target then changes the answer for that entity.
        bool RefusesEntity(const WorldEntity* entity) const override { return entity == refused; }
    } module;
    character_.activeModule = &module;
    EXPECT_TRUE(character_.CanNoticeEntity(&target_)) << "the module refuses someone else";
    module.refused = &target_;
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "the module refuses it";
    // The module is local to this test and is detached before the remaining check.
    character_.activeModule = nullptr;

    character_.knowledge = nullptr;
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "no knowledge";
}

TEST_F(VariantEApproachTest, AMainComponentThatHoldsItBackOrChangedThisFrameKeepsItFromNoticing) {
    knowledge_.listed = &record_;
    EntityComponent* main = Entity::CreateMainComponent(&character_);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(character_.CanNoticeEntity(&target_)) << "a fresh component never changed";
    main->blocked = 1;
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "blocked";
    // Cleared first, so that the next refusal can only come from the time of the last change. That
    // time is compared with the current clock: equal to now refuses, one unit earlier does not.
    main->blocked = 0;
    main->lastChange = clock_.now;
    EXPECT_FALSE(character_.CanNoticeEntity(&target_)) << "changed this frame";
    main->lastChange = clock_.now - 1;
    EXPECT_TRUE(character_.CanNoticeEntity(&target_)) << "changed before now";
    Entity::ReleaseMainComponent(&character_);
}

// The local player controls a player entity with a valid controller; the character has no
// component table, so its own request test refuses every request.
TEST_F(VariantEApproachTest, AKindOneRequestIsTakenWhileTheLocalPlayersControllerHasFlagFourOrFive) {
    TypeRegistry::Build();
    const ClassDescriptor* savedPlayer = PlayerEntityClass;
    // Which class counts as a player is a global. Pointing it at the snapshot's descriptor makes
    // the entity below, which carries that class's type record, pass as a player; the old value is
    // kept so that it can be put back.
    PlayerEntityClass = CharacterBaseSnapshot::Descriptor();
    WorldEntity player;
    player.typeRecord = TypeRegistry::RecordOf(CharacterBaseSnapshot::Descriptor());
    PlayerController controller;
    PlayerEntities::SetController(&player, &controller);
    PlayerObject local;
    local.controlled = player.GetHandle();
    ASSERT_TRUE(PlayerRegistry::Add(GetPlayerRegistry(), &local, true));
    const CharacterRequest kindOne{CharacterVariantE::kPlayerDrivenRequestKind, nullptr};
    const CharacterRequest kindTwo{2, nullptr};

    struct Case {
        const char* what;
        uint32_t flags;
        uint8_t valid;
        bool expected;
    };
    // The flags are bit positions: 0x10 is bit 4, 0x20 is bit 5 and 0x48 is bits 3 and 6. Either
    // of the two wanted bits is enough, but the last row has both and is still refused because the
    // controller isn't valid.
    const Case cases[] = {
        {"no flag", 0x00, 1, false},
        {"flag 4", 0x10, 1, true},
        {"flag 5", 0x20, 1, true},
        {"flags 3 and 6 only", 0x48, 1, false},
        {"an invalid controller", 0x30, 0, false},
    };
    for (const Case& c : cases) {
        controller.flags = c.flags;
        controller.valid = c.valid;
        EXPECT_EQ(character_.AcceptsRequest(kindOne), c.expected) << c.what;
    }
    // Restores a controller that would let kind one through, so that the refusal of kind two comes
    // from its kind alone.
    controller.flags = 0x30;
    controller.valid = 1;
    EXPECT_FALSE(character_.AcceptsRequest(kindTwo)) << "another kind is the base's to answer";
    // Besides restoring the global, this takes the player status from the controlled entity while
    // its controller keeps both flags, which shows that the entity's class is checked as well.
    PlayerEntityClass = savedPlayer;
    EXPECT_FALSE(character_.AcceptsRequest(kindOne)) << "the controlled entity is no player";

    // With a component table the character's own test takes requests of any kind.
    character_.componentTable = CharacterComponentTable::Create();
    EXPECT_TRUE(character_.AcceptsRequest(kindTwo));
    // The player route was closed above, so this acceptance comes from the character's own test.
    EXPECT_TRUE(character_.AcceptsRequest(kindOne));
    // The registries were given the addresses of local objects, which end with this test.
    PlayerRegistry::Clear(GetPlayerRegistry());
    PlayerEntities::Forget(&player);
}

TEST_F(VariantEApproachTest, TheNavigationValueIsTheAreaHoldingTheRecordsPosition) {
    EXPECT_EQ(character_.GetNavPointValue(), CharacterVariantE::kNavPointDefault) << "no area holds both";
    // The first area lies away from both the character and the record. The second covers them, and
    // the expected value of 1 matches its place in the order of adding, counted from zero.
    NavigationService::AddWalkableArea(Vec4{50, -1, 50, 1}, Vec4{60, 1, 60, 1});
    NavigationService::AddWalkableArea(Vec4{-30, -1, -30, 1}, Vec4{30, 1, 30, 1});
    // The agent keeps its own position apart from the transform, so it has to be brought to where
    // the character stands.
    character_.navAgent.position = character_.transform.position;
    EXPECT_EQ(character_.GetNavPointValue(), 1.0f);
    knowledge_.primary = nullptr;
    EXPECT_EQ(character_.GetNavPointValue(), CharacterVariantE::kNavPointDefault);
}

struct ApproachTargetCase {
    float distance;
    bool ignoreMinimum;
    bool expected;
};

TEST_F(VariantEApproachTest, ApproachingTheTargetNeedsItWithinTheAttackRanges) {
    // A shape between keeps every target out of plain view.
    SpatialScene::Clear();
    // The sphere spans z from 0.7 to 1.3, in front of even the nearest target at 2, so visibility
    // stays the same in each case and only the distance decides.
    SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 1.0f, 1.0f}, 0.3f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    entry_.attackRangeMin = 3.0f;
    entry_.attackRangeMax = 10.0f;
    character_.variantFlagsC = CharacterVariantE::kApproachAllowed;
    // With ranges 3 to 10, a target at 2 fails unless the minimum is ignored, and one at exactly
    // 10 still passes. Ignoring the minimum doesn't lift the maximum: 12 fails even then.
    const ApproachTargetCase cases[] = {
        {2.0f, false, false}, {2.0f, true, true},   {5.0f, false, true},
        {10.0f, false, true}, {12.0f, true, false},
    };
    for (const ApproachTargetCase& k : cases) {
        PlaceTarget(Vec4{0.0f, 0.0f, k.distance, 1.0f});
        EXPECT_EQ(character_.CanApproachTarget(k.ignoreMinimum), k.expected)
            << k.distance << " " << k.ignoreMinimum;
    }

    PlaceTarget(Vec4{0.0f, 0.0f, 5.0f, 1.0f});
    record_.testA = true;
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "a record that already holds its subject";
    record_.testA = false;
    character_.variantFlagsC = 0;
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "approach not allowed";
    character_.variantFlagsC = CharacterVariantE::kApproachAllowed;
    record_.subject = EntityHandle{};
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "a record without its subject";
    SpatialScene::Clear();
}

// A record that knows its subject but not where it is.
class PlacelessRecord : public variant_e_test::SceneRecord {
public:
    bool HasPosition() const override { return false; }
};

TEST_F(VariantEApproachTest, OnlyATargetOutOfPlainViewWithAPoseFromTheRecordIsApproached) {
    entry_.attackRangeMax = 10.0f;
    character_.variantFlagsC = CharacterVariantE::kApproachAllowed;
    PlaceTarget(Vec4{0.0f, 0.0f, 5.0f, 1.0f});
    SpatialScene::Clear();
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "nothing between: acted on from where it stands";
    // This sphere covers x from 2.5 to 3.5 and misses the line to the target along x = 0. The next
    // one is centred on that line and blocks it.
    SpatialScene::AddSphere(Vec4{3.0f, 0.0f, 2.5f, 1.0f}, 0.5f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "a shape beside the line";
    SpatialScene::AddSphere(Vec4{0.0f, 0.0f, 2.5f, 1.0f}, 0.5f, SceneShapeInfo{nullptr, 0, 0xffffffffu});
    ASSERT_TRUE(character_.CanApproachTarget(false)) << "a shape across the line";

    // The blocking sphere stays in place and the subject is the same, so the missing position is
    // the only difference from the accepted case above.
    PlacelessRecord placeless;
    placeless.subject = target_.GetHandle();
    knowledge_.primary = &placeless;
    EXPECT_FALSE(character_.CanApproachTarget(false)) << "no pose from a record without a place";
    knowledge_.primary = &record_;
    SpatialScene::Clear();
}

// Candidates whose placements are on or off the walkable box.
class VariantECandidateTest : public variant_e_test::VariantEScene {
protected:
    void SetUp() override {
        VariantEScene::SetUp();
        MakeWalkable(10.0f);
        // Written in tenths: the registered positions are (3, 0, 0.2), (0.2, 0, 0.2), (0.3, 0,
        // -0.2) and (4, 0, 0). Their distances from the origin are about 3.01, 0.28, 0.36 and 4,
        // and the radius test at the end relies on these gaps.
        const Vec4 places[] = {{30, 0, 2, 1}, {2, 0, 2, 1}, {3, 0, -2, 1}, {40, 0, 0, 1}};
        for (int32_t i = 0; i < 4; ++i) {
            candidates_[i].position = Vec4{places[i].x * 0.1f, 0.0f, places[i].z * 0.1f, 1.0f};
            candidates_[i].kind = 5;
            NavCandidates::Add(&candidates_[i]);
        }
    }
    void TearDown() override {
        // The registry was given pointers to this fixture's members, so it is emptied before they
        // are destroyed.
        NavCandidates::Reset();
        VariantEScene::TearDown();
    }

    // Places itself at `placement`, whatever its registered position.
    class PlacedCandidate : public NavCandidate {
    public:
        // Placement succeeds whatever the extent, so a candidate can only fail by where it lands,
        // on or off the walkable box.
        bool GetPlacement(float /*extent*/, Vec4* out) const override {
            *out = placement;
            return true;
        }
        Vec4 placement{};
    };
    PlacedCandidate candidates_[4];
};

TEST_F(VariantECandidateTest, AFailedCandidateIsReplacedByTheLastAndAllFailingLeavesNone) {
    const Vec4 onBox{1, 0, 1, 1};
    const Vec4 offBox{30, 0, 0, 1};
    candidates_[0].placement = offBox;
    candidates_[1].placement = onBox;
    candidates_[2].placement = onBox;
    candidates_[3].placement = offBox;
    // At the start of the path the placements are checked. With progress 1, further down, the same
    // failing candidates all come through.
    character_.pathProgress = 0.0f;
    NavCandidate* found[4] = {};
    // A replaced slot has to be checked again before moving on. Slot 0 fails and takes the fourth
    // candidate (count 3), which fails too and gives way to the third (count 2). The order found
    // is therefore not kept.
    ASSERT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 4, found, 5), 2);
    // The last (failing) took slot 0 and was dropped, then the third took its place.
    EXPECT_EQ(found[0], &candidates_[2]);
    EXPECT_EQ(found[1], &candidates_[1]);
    EXPECT_EQ(character_.candidateBody.searchRadius, 0.0f) << "the body's own setting is restored";

    for (PlacedCandidate& candidate : candidates_) candidate.placement = offBox;
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 4, found, 5), 0);

    character_.pathProgress = 1.0f;
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 4, found, 5), 4)
        << "far along its way the candidates are not checked";
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 2, found, 5), 2)
        << "at most count";
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 1, found, 5), 1);
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 0, found, 5), 0);
    // The candidates were all registered with kind 5, so asking for 6 finds none, even with the
    // placement check skipped.
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 10.0f, 4, found, 6), 0)
        << "another kind";
}

TEST_F(VariantECandidateTest, TheSearchReachesExtraRadiusBeyondThePointsProjection) {
    // Skips the placement check, so that the counts below depend on the search radius alone.
    character_.pathProgress = 1.0f;
    NavCandidate* found[4] = {};
    // Two metres above the ground: the search reaches 2 + 0.3 around (0, 0, 0).
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 2, 0, 1}, 0.3f, 4, found, 5), 2);
    // On the ground the reach is just 0.3: the candidate at 0.28 is found and the one at 0.36 is
    // missed. From two metres up the reach is 2.3, which takes in both but not the one at 3.01.
    EXPECT_EQ(character_.FilterNavigationCandidates(Vec4{0, 0, 0, 1}, 0.3f, 4, found, 5), 1);
}

}  // namespace
