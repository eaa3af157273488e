/*
 * Hangs a plate by four ropes from the hooks of two carriers and checks its set-up, motion,
 * reaction to hits and debug drawing. File fills the rope lengths into the JSON text and registers
 * three skeletons and one set-up; Carrier and Plate then spawn posed entities from them, and
 * Frames ticks the plate. The plate finishes its initialisation in a tick, once both carriers
 * exist, so tests run one frame before they touch its state. Set-ups and skeletons are global and
 * are emptied after each test.
 */
#include "entities/types/suspended_plate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/character_pose.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/core/time.h"
#include "engine/data/tests/json_data.h"
#include "engine/render/debug_draw.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/events/event_message.h"

namespace {

// A plate of four corners a metre under its four rope ends, and two carriers whose hooks sit
// where the rope ends are when the plate stands at (0, 1, 0).
const char* const kData = R"({
  "plate": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "plate.corner_0", "parent": 0, "offset": [-0.5, 0, -0.3]},
    {"name": "plate.corner_1", "parent": 0, "offset": [0.5, 0, -0.3]},
    {"name": "plate.corner_2", "parent": 0, "offset": [0.5, 0, 0.3]},
    {"name": "plate.corner_3", "parent": 0, "offset": [-0.5, 0, 0.3]},
    {"name": "plate.rope_0", "parent": 1, "offset": [0, 1, 0]},
    {"name": "plate.rope_1", "parent": 2, "offset": [0, 1, 0]},
    {"name": "plate.rope_2", "parent": 3, "offset": [0, 1, 0]},
    {"name": "plate.rope_3", "parent": 4, "offset": [0, 1, 0]}]},
  "one": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "hook.a", "parent": 0, "offset": [-0.5, 2, 0.3]},
    {"name": "hook.b", "parent": 0, "offset": [0.5, 2, 0.3]}]},
  "two": {"bones": [
    {"name": "root", "parent": -1, "offset": [0, 0, 0]},
    {"name": "hook.a", "parent": 0, "offset": [-0.5, 2, -0.3]},
    {"name": "hook.b", "parent": 0, "offset": [0.5, 2, -0.3]}]},
  "setup": {
    "ropes": ["corner_0", "rope_0", "corner_1", "rope_1", "corner_3", "rope_3", "corner_2", "rope_2"],
    "carrier1": {"name": "carrier.one", "anchorA": "hook.a", "anchorB": "hook.b"},
    "carrier2": {"name": "carrier.two", "anchorA": "hook.a", "anchorB": "hook.b"},
    "lengths": [%s]}
})";

// Ties the two halves together: File stores the set-up under this id and Plate spawns with it as
// its definition.
constexpr uint64_t kDefinition = 0x91a7e;

class SuspendedPlateTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetPlateCounts();
        // Speeds expected after one tick are therefore an acceleration divided by 30.
        SetFrameDeltaTime(1.0f / 30.0f);
    }
    void TearDown() override {
        // Entities are destroyed before the set-ups and skeletons they were spawned from are
        // dropped.
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        SuspendedPlateEntity::ResetSetUps();
        SkeletonSetups::Reset();
        SetFrameDeltaTime(0.0f);
        ResetWorldState();
    }

    // The JSON text is a printf format whose one %s takes the four rope lengths, so a literal
    // percent sign in it would have to be doubled. A length of -1 stands for the distance measured
    // when the plate initialises.
    void File(const char* lengths = "-1, -1, -1, -1") {
        char text[4096];
        std::snprintf(text, sizeof(text), kData, lengths);
        const std::string json = text;
        json_.Load(json, "plate.json", 16384, 64);
        ASSERT_NE(json_.Root(), nullptr);
        const char* why = nullptr;
        for (const char* name : {"plate", "one", "two"})
            ASSERT_TRUE(
                SkeletonSetups::AddFromData(HashName64(name), json_.Root()->GetTree(HashName64(name)), &why));
        ASSERT_TRUE(
            SuspendedPlateEntity::AddFromData(kDefinition, json_.Root()->GetTree(HashName64("setup")), &why))
            << why;
    }

    WorldEntity* SpawnPosed(uint64_t type, const char* name, const char* skeleton, const Vec4& at,
                            uint64_t definition = 0) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, type, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        params.definitionId = definition;
        SpawnParameterSet::Set(&params.parameters, SpawnPoses::kSkeletonKey,
                               TypedValue::MakeKey(HashName64(skeleton)));
        WorldEntity* entity = SpawnEntity(&params);
        if (entity == nullptr) return nullptr;
        // The name is given after the spawn. The plate's set-up refers to its carriers by name, so
        // a carrier must carry exactly the name written there.
        entity->nameHash = HashName64(name);
        made_.push_back(entity);
        return entity;
    }
    WorldEntity* Carrier(const char* which, const char* skeleton, float z) {
        return SpawnPosed(kPropEntityType, which, skeleton, Vec4{0, 0, z, 1});
    }
    // At height 1 the rope ends meet the hooks: corner_3 is at (-0.5, 1, 0.3) and its rope end a
    // metre higher at (-0.5, 2, 0.3), which is hook.a of carrier one standing at the origin.
    SuspendedPlateEntity* Plate() {
        return SuspendedPlateEntity::Cast(
            SpawnPosed(SuspendedPlateEntity::kTypeHash, "plate", "plate", Vec4{0, 1, 0, 1}, kDefinition));
    }
    // Only the plate is ticked, so the carriers and their hooks stay where they were spawned.
    static void Frames(SuspendedPlateEntity* plate, int32_t n) {
        for (int32_t i = 0; i < n; ++i) plate->logicComponent->Tick();
    }

    // Kept as a member because a test reads a tree from it again after File has returned.
    JsonData json_;
    std::vector<WorldEntity*> made_;
    ScopedAssertThrow assertThrow_;
};

TEST_F(SuspendedPlateTest, APlateWithoutSetUpIsRefused) {
    File();
    SpawnParams params;
    SpawnParams::ConstructAt(&params, SuspendedPlateEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    // File registers a set-up under kDefinition only, so this id finds none and the spawn itself
    // fails, leaving nothing to destroy.
    params.definitionId = 0x404;
    EXPECT_EQ(SpawnEntity(&params), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), SuspendedPlateEntity::kNoSetUp);
}

TEST_F(SuspendedPlateTest, ThePlateWaitsForBothCarriersThenHangsStillUnderTheirHooks) {
    File();
    SuspendedPlateEntity* plate = Plate();
    ASSERT_NE(plate, nullptr);
    Frames(plate, 3);
    EXPECT_EQ(plate->initialised, 0);
    EXPECT_EQ(plate->failed, 0) << "a missing carrier is waited for";
    Carrier("carrier.one", "one", 0.0f);
    Frames(plate, 2);
    EXPECT_EQ(plate->initialised, 0);
    Carrier("carrier.two", "two", 0.0f);
    Frames(plate, 1);
    ASSERT_EQ(plate->initialised, 1);
    // The set-up lists corner_3's pair before corner_2's, yet index 2 gives corner_2 and index 3
    // gives rope_3: the plate's index does not follow the order of the list. Index 4 is past the
    // last rope and gives null.
    EXPECT_EQ(plate->GetRopeName(2, true), std::string("corner_2"));
    EXPECT_EQ(plate->GetRopeName(3, false), std::string("rope_3"));
    EXPECT_EQ(plate->GetRopeName(4, true), nullptr);
    for (float length : plate->restLengths) EXPECT_NEAR(length, 1.0f, 1e-5f);
    // The corners span 1.0 by 0.6, so the sum of the squared sides is 1 + 0.36.
    EXPECT_NEAR(plate->inertia, (1.0f + 0.36f) / SuspendedPlateEntity::kInertiaDivisor, 1e-5f);

    // Four seconds of steps, enough for the remaining swing to fall under the bounds below.
    Frames(plate, 120);
    EXPECT_LT(Length3(plate->linearVelocity), 0.05f);
    EXPECT_NEAR(plate->transform.position.y, 1.0f, 0.02f) << "the ropes hold it where it hung";
    Vec4 anchors[4];
    ASSERT_TRUE(plate->GetAnchorPoints(anchors));
    const CharacterPose* pose = SpawnPoses::Of(plate);
    // Compared exactly, unlike the plate's own position: the rope end bones are placed on the
    // anchors and do not merely settle near them.
    EXPECT_EQ(pose->bones[plate->ropeEndBones[1]].position.x, anchors[1].x)
        << "the rope ends sit on the hooks";
    EXPECT_EQ(pose->bones[plate->ropeEndBones[1]].position.z, anchors[1].z);
    const Vec4 corner = PlateShape::GetPoint(&plate->shape, 0, 0);
    EXPECT_NEAR(corner.x, plate->transform.position.x - 0.5f, 0.02f) << "the shape's grid starts at corner 0";
    EXPECT_NEAR(corner.z, plate->transform.position.z - 0.3f, 0.02f);
}

TEST_F(SuspendedPlateTest, ASpinningPlateTurnsByItsSpeedEachStepAndBadSetUpsAreRefused) {
    File("5, 5, 5, 5");  // slack ropes: nothing but the fall and the turn
    Carrier("carrier.one", "one", 0.0f);
    Carrier("carrier.two", "two", 0.0f);
    SuspendedPlateEntity* plate = Plate();
    Frames(plate, 1);
    ASSERT_EQ(plate->initialised, 1);
    // Reset after the initialising step, so the two steps below start from no rotation. At 1
    // radian a second they turn the plate by 2 x dt, and a quaternion holds half the angle, hence
    // the cosine and sine of dt.
    plate->transform.rotation = Quat{};
    plate->angularVelocity = Vec4{0, 1, 0, 0};
    Frames(plate, 2);
    const float dt = 1.0f / 30.0f;
    EXPECT_NEAR(plate->transform.rotation.w, std::cos(dt), 1e-5f) << "two steps of dt about +y";
    EXPECT_NEAR(plate->transform.rotation.y, std::sin(dt), 1e-5f);

    const char* why = nullptr;
    // The skeleton's tree is valid JSON but has bones in place of ropes, so it is refused and the
    // reason is written to why.
    EXPECT_FALSE(SuspendedPlateEntity::AddFromData(0x5, json_.Root()->GetTree(HashName64("plate")), &why))
        << "a tree without rope names";
    EXPECT_NE(why, nullptr);
}

TEST_F(SuspendedPlateTest, RopeLengthsDecideWhetherTheRopesPull) {
    struct Case {
        const char* lengths;
        // What the plate reports after its first step, so the case given as -1 expects the
        // measured 1.0.
        float length0;  // rope 0's length
        bool pulls;     // the first step corrects the fall
    };
    const Case cases[] = {
        {"-1, -1, -1, -1", 1.0f, true},  // the measured rest lengths: taut at once
        {"5, 5, 5, 5", 5.0f, false},     // slack ropes apply nothing: a free fall
        {"0, 0, 0, 0", 0.0f, true},      // pulls the corners onto the hooks
    };
    for (const Case& c : cases) {
        File(c.lengths);
        Carrier("carrier.one", "one", 0.0f);
        Carrier("carrier.two", "two", 0.0f);
        SuspendedPlateEntity* plate = Plate();
        // Cleared after the spawns, so the correction count covers the single step that follows.
        ResetPlateCounts();
        Frames(plate, 1);
        ASSERT_EQ(plate->initialised, 1) << c.lengths;
        EXPECT_EQ(plate->GetRopeLength(0), c.length0) << c.lengths;
        EXPECT_EQ(GetPlateCounts().tautCorrections > 0, c.pulls) << c.lengths;
        if (!c.pulls) {
            // From rest, one step of free fall gives gravity x 1/30; any pull from a rope would
            // change it.
            EXPECT_FLOAT_EQ(plate->linearVelocity.y, SuspendedPlateEntity::kGravity / 30.0f);
        }
        if (c.length0 == 0.0f) {
            // With no length left the ropes draw the corners up to the hooks at height 2, so the
            // plate climbs a metre from where it spawned.
            Frames(plate, 60);
            EXPECT_NEAR(plate->transform.position.y, 2.0f, 0.05f) << "the corners reach the hooks";
        }
        // Each case needs an empty world, or the next plate would meet two carriers of each name.
        // The list is cleared too, since TearDown would otherwise destroy the same entities again.
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        made_.clear();
        SuspendedPlateEntity::ResetSetUps();
        SkeletonSetups::Reset();
        json_.Clear();
    }
}

TEST_F(SuspendedPlateTest, HitsPushThePlateAndNonFiniteOnesAreLeftAlone) {
    File();
    Carrier("carrier.one", "one", 0.0f);
    Carrier("carrier.two", "two", 0.0f);
    SuspendedPlateEntity* plate = Plate();
    Frames(plate, 1);
    ASSERT_EQ(plate->initialised, 1);
    // The initialising step has already let the plate move; from rest, the speeds below come from
    // the hit alone.
    plate->linearVelocity = Vec4{};
    plate->angularVelocity = Vec4{};

    EventMessage record(kEventKindPlain);
    record.strength = 10.0f;
    record.hit.pointCount = 1;
    // The point lies 0.5 along +x from the centre and the push goes along +z, so the torque (0.5,
    // 0, 0) x (0, 0, 1) = (0, -0.5, 0) turns the plate about -y.
    record.hit.points[0].position = Vec4{0.5f, 1, 0, 1};
    record.hit.points[0].direction = Vec4{0, 0, 1, 0};
    SendEventMessage(&record, plate);
    EXPECT_FLOAT_EQ(plate->linearVelocity.z, 10.0f * SuspendedPlateEntity::staticRecord.hitImpulseScale);
    EXPECT_LT(plate->angularVelocity.y, 0.0f) << "pushed at its side, it turns";

    const Vec4 before = plate->linearVelocity;
    // A hit at a point that is not finite is dropped whole: the speed stays and the plate goes on
    // working.
    record.hit.points[0].position = Vec4{NAN, 1, 0, 1};
    SendEventMessage(&record, plate);
    EXPECT_EQ(plate->linearVelocity.z, before.z);
    EXPECT_EQ(plate->failed, 0);

    plate->AddForceAtPoint(Vec4{0.5f, 1, 0, 1}, Vec4{INFINITY, 0, 0, 0});
    EXPECT_EQ(plate->failed, 1) << "a push to no finite speed leaves the plate inert";
    EXPECT_EQ(GetPlateCounts().inert, 1);
    // Height is the telling value, since a plate that still moved would fall under gravity.
    const Vec4 at = plate->transform.position;
    Frames(plate, 3);
    EXPECT_EQ(plate->transform.position.y, at.y);
}

}  // namespace

namespace {

TEST_F(SuspendedPlateTest, TheDebugSwitchMarksEachCornerAndItsRopesReach) {
    File("2, 2, 2, 2");
    SuspendedPlateEntity* plate = Plate();
    Carrier("carrier.one", "one", 0.0f);
    Carrier("carrier.two", "two", 0.0f);
    Frames(plate, 1);
    ASSERT_EQ(plate->initialised, 1);
    DebugDraw::Clear();
    Frames(plate, 1);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u) << "off by default";

    // The switch is static and shared by all plates, so it goes off again right after the one
    // frame that is to draw.
    SuspendedPlateEntity::debugDraw = 1;
    Frames(plate, 1);
    SuspendedPlateEntity::debugDraw = 0;
    ASSERT_EQ(DebugDraw::SphereCount(), 8u);
    Vec4 anchors[4];
    ASSERT_TRUE(plate->GetAnchorPoints(anchors));
    for (size_t i = 0; i < 4; ++i) {
        // The spheres come in pairs, one per rope: even places hold the corner and odd ones the
        // rope's reach.
        const DebugSphere corner = DebugDraw::SphereAt(2 * i);
        const DebugSphere reach = DebugDraw::SphereAt(2 * i + 1);
        EXPECT_EQ(corner.colour, SuspendedPlateEntity::kCornerColour);
        EXPECT_EQ(reach.colour, SuspendedPlateEntity::kRopeReachColour);
        // The slack rope of 2 m reaches past the corner, a metre under its hook, to 2 m under it.
        EXPECT_NEAR(Length3(anchors[i] - reach.centre), 2.0f, 1e-4f) << i;
        // After so few steps the plate has hardly moved, so the reach is still almost straight
        // below its hook.
        EXPECT_NEAR(reach.centre.x, anchors[i].x, 0.05f) << i;
        EXPECT_LT(reach.centre.y, corner.centre.y) << i;
    }
    DebugDraw::Clear();
}

}  // namespace
