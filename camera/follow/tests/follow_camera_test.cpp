/*
 * Runs the follow camera through whole frames and through single steps, and checks the fields,
 * probes and views that come out. The fixture registers a clock of its own, files a tuned settings
 * record and creates a camera that follows a scripted character. In a frame the clock moves on,
 * Update submits a batch of collision probes, and Evaluate then fills the view, both with the same
 * context. The type registry, scene, view character, settings names and camera globals are shared
 * by the process, so SetUp puts them in a known state and TearDown clears what it registered.
 */
#include "camera/follow/follow_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "camera/follow/camera_math.h"
#include "camera/follow/follow_camera_tuning.h"
#include "camera/views/view_overrides.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/tests/json_data.h"
#include "engine/render/debug_draw.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "options/frame_state.h"
#include "options/spring_damper.h"

namespace {

using CameraMath::kWorldForward;
using CameraMath::kWorldUp;

constexpr uint64_t kSettingsKey = 0x5e77195e77195e77;
// Expected values worked out with kStep hold because SetUp gives the clock this same step in both
// of its forms, ticks and seconds.
constexpr float kStep = 1.0f / 30.0f;

// A character whose camera answers the tests set.
class CameraCharacter : public Character {
public:
    bool GetStateFlag() const override { return stateFlag; }
    void GetSupportMotion(Vec4* translation, Quat* rotation) const override {
        *translation = supportTranslation;
        *rotation = supportTurn;
    }
    Quat GetSupportRotation() const override { return supportRotation; }
    bool CameraFilterTest() const override { return filterTest; }
    uint64_t GetAnimationStateName() const override { return animationState; }
    Vec4* GetMotion(Vec4* out) const override {
        *out = motion;
        return out;
    }

    // The overrides above only hand these values back, so a value stays in force until the test
    // writes another. A test that runs several cases on one character clears its flags itself.
    bool stateFlag = false;
    bool filterTest = false;
    Vec4 supportTranslation{};
    Quat supportTurn{};
    Quat supportRotation{};
    uint64_t animationState = 0;
    Vec4 motion{};
};

// w is 1, as homogeneous coordinates have it for a point; a direction has w 0.
Vec4 Point(float x, float y, float z) {
    return Vec4{x, y, z, 1.0f};
}

// Gives radians and expects unit vectors. Rounding can bring the dot product of two equal unit
// vectors slightly above 1, where acos gives NaN, hence the clamp.
float Angle(const Vec4& a, const Vec4& b) {
    return std::acos(std::clamp(Dot3(a, b), -1.0f, 1.0f));
}

SceneShapeInfo Solid() {
    return SceneShapeInfo{nullptr, 1, 0xffffffffu};
}

// Each test starts with a camera whose fields are set as if it had been started, following
// character_, which is also the character of view 0. Tests that need another state change the
// fields directly before they call a step.
class FollowCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        clock_ = FrameState::Construct(&clockBlock_);
        ServiceLocator::Register(kFrameStateServiceId, clock_, sizeof(FrameState));
        // Later than the boom goal's longest hold (300 s) after the zero stamps of a fresh camera.
        clock_->time = SecondsToTime(1000.0);
        clock_->timeStep = SecondsToTime(kStep);
        clock_->frameStepSeconds = kStep;
        ResetCameraSystemForTests();
        FollowCameraGlobals::Reset();
        SpatialScene::Clear();
        // In mode 2 an untagged character gets the far probe radius, the one StartAsStartWould
        // puts in, so the radius rests at its goal unless a test changes the mode or the tag.
        SetEngineViewMode(2);
        FollowCameraSettings::InitTuned(&tuned_);
        // The registry holds the address of tuned_ itself. A test may therefore change tuned_ and
        // call ApplySettings to bring the change into the camera.
        NameRegistry::Register(kSettingsKey, &tuned_);

        camera_ = FollowCamera::Create(nullptr);
        ASSERT_NE(camera_, nullptr);
        character_.transform.position = Point(0.0f, 0.0f, 0.0f);
        // The followed entity counts as a character only while it is also the view's character, so
        // both have to name character_.
        SetViewCharacter(0, &character_);
        camera_->followedEntity = character_.GetHandle();
        camera_->viewKey = kSettingsKey;
        StartAsStartWould();
    }
    void TearDown() override {
        // Tests hand over entries from their own stack. Emptying the list here covers a test that
        // a failed assertion ended early.
        SetCameraThreatList(nullptr, 0);
        // The camera goes first, while its settings record, the scene and the clock service are
        // still in place.
        delete camera_;
        SpatialScene::Clear();
        NameRegistry::Unregister(kSettingsKey);
        ResetCameraSystemForTests();
        FollowCameraGlobals::Reset();
        // The service is withdrawn before the clock is destroyed, so no lookup can find a dead
        // object.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        clock_->~FrameState();
    }

    // What activation and Start set before the first frame.
    void StartAsStartWould() {
        FollowCamera& c = *camera_;
        FollowCameraSettings::Assign(&c.settings, &tuned_);
        // The curve is built on the camera's own copy of the settings, so Assign has to come
        // before it.
        BoomCurve::Build(&c.boomCurve, &c.settings.boomCurve, BoomCurve::DefaultData());
        c.boomParam = 0.5f;
        c.boomParamMin = tuned_.boomRangeMin;
        c.boomParamMax = tuned_.boomRangeMax;
        c.zoom = c.zoomSpring = c.inputResponse = 1.0f;
        c.zoomTarget = 1.0f;
        c.boomSide = 1;
        c.boomBias = 1000.0f;
        c.turnSpeedCurrent = tuned_.turnSpeedMin;
        c.offsetScaleSide = c.offsetScaleUp = 1.0f;
        c.probeRadius = tuned_.probeRadiusFar;
        c.viewDirection = kWorldForward;
        // The first frame snaps: SmoothPosition then uses a stiffness of 550 and lands near the
        // target at once, where it would otherwise spring there from the fresh camera's smoothed
        // position.
        c.snapRequested = 1;
    }

    // h is the sideways and v the up and down value of the first stick. Both go in after Init has
    // set up the context, and both at 0 make an idle frame.
    CameraFrameContext Context(float h = 0.0f, float v = 0.0f) {
        CameraFrameContext context{};
        CameraFrameContext::Init(&context);
        context.input.stick[0][0] = h;
        context.input.stick[0][1] = v;
        return context;
    }

    // The clock moves before Update, so both calls see one time, one step later than the frame
    // before. Tests that stop between Update and Evaluate repeat the first three lines themselves.
    CameraView Frame(float h = 0.0f, float v = 0.0f) {
        clock_->time += clock_->timeStep;
        const CameraFrameContext context = Context(h, v);
        camera_->Update(&context);
        CameraView view{};
        camera_->Evaluate(&view, &context);
        return view;
    }

    // The direction from the camera at t toward the curve's look point at `curveT`.
    Vec4 LookDirection(float t, float curveT) {
        FollowCamera& c = *camera_;
        Vec4 pivot{}, position{}, direction{};
        c.GetPivot(&pivot);
        c.BoomPosition(&position, pivot, c.viewDirection, t, c.zoom);
        c.BoomDirectionAt(&direction, t);
        // t places the camera and sets the boom direction, while curveT picks the point on the
        // curve. The two differ only when a test copies the first value of the search, which mixes
        // two parameters.
        const Vec4 point = BoomCurve::PointAt(&c.boomCurve, pivot, c.viewDirection, curveT, direction);
        return CameraMath::Unit(point - position, kWorldForward);
    }

    // A point seen from the camera at t straight through its look-offset point: the offset
    // point is shifted sideways off the boom (about `sideAxis`) and, with the camera, moved
    // `offset` along the boom direction.
    Vec4 PointThroughLookOffset(float t, const Vec4& sideAxis, float offset) {
        FollowCamera& c = *camera_;
        Vec4 pivot{}, position{}, lift{}, direction{};
        c.GetPivot(&pivot);
        c.BoomPosition(&position, pivot, c.viewDirection, t, c.zoom);
        c.ComputeCollisionOffset(&lift, c.viewDirection, t, false);
        c.BoomDirectionAt(&direction, t);
        const Vec4 a = pivot + lift;
        // The sideways shift grows with the distance between the camera and the lifted pivot and
        // is full from lookOffsetDistance on: at half that distance r is 0.5.
        const float r =
            std::clamp(CameraMath::Length(a - position) / c.settings.lookOffsetDistance, 0.0f, 1.0f);
        // kSideAxis is handed over for the case where the view direction and sideAxis are parallel
        // and their cross product has no direction.
        const Vec4 side =
            CameraMath::Unit(CameraMath::Cross(c.viewDirection, sideAxis), CameraMath::kSideAxis);
        const float v = c.SideScale(0.0f, 0.0f, 0.0f) * r;
        // The sign follows boomSide: 0 shifts the point to one side and any other value to the
        // opposite one.
        Vec4 q = c.boomSide == 0 ? a + side * v : a - side * v;
        position = position + direction * offset;
        q = q + direction * offset;
        // Every point on the line beyond q is seen in the same direction, so the distance is free.
        // The result lies five times as far from the camera as q does.
        return q + (q - position) * 4.0f;
    }

    // The camera's wanted boom end for its pivot and direction at zoom 1.
    Vec4 BoomEnd() {
        // The boom starts from the pivot without the collision offset, so the offset is taken off
        // again. With the way free, the camera's target settles on this end.
        Vec4 end{};
        camera_->BoomPosition(&end, camera_->pivot - camera_->collisionOffset, camera_->viewDirection,
                              camera_->boomParam, 1.0f);
        return end;
    }

    // While this lives, a failed engine assert throws AssertionFailure, which the tests on bad
    // keys and non-finite values catch.
    ScopedAssertThrow assertThrow_;
    // Raw storage: FrameState::Construct builds the clock in place, so TearDown has to call the
    // destructor by hand.
    alignas(FrameState) unsigned char clockBlock_[sizeof(FrameState)];
    FrameState* clock_ = nullptr;
    FollowCameraSettings tuned_{};
    FollowCamera* camera_ = nullptr;
    CameraCharacter character_;
};

// ---- springs ----

TEST(CameraSprings, StepsAsCriticallyDampedSprings) {
    struct Case {
        float velocity, current, target, dt, omega;
        bool takesTarget;  // result is the target, velocity kept
        bool unchanged;    // result is the current value, velocity kept
    };
    // A negative omega takes the target at once and a zero step keeps the value; both leave the
    // velocity at 0.5. The last row starts at rest and lands strictly between 2 and 7: a
    // critically damped step gives 7 - 5 * (1 + 0.4) * exp(-0.4), about 2.31.
    const Case cases[] = {
        {0.5f, 2.0f, 7.0f, 0.1f, -1.0f, true, false},
        {0.5f, 2.0f, 7.0f, 0.0f, 4.0f, false, true},
        {0.0f, 2.0f, 7.0f, 0.1f, 4.0f, false, false},
    };
    for (const Case& c : cases) {
        float v = c.velocity;
        const float r = SpringDamperStep(&v, &c.current, &c.target, c.dt, c.omega);
        Vec4 vv{c.velocity, c.velocity, c.velocity, 0.0f};
        Vec4 out{};
        SmoothCritical(&vv, &out, Vec4{c.current, c.current, c.current, 0.0f},
                       Vec4{c.target, c.target, c.target, 0.0f}, c.dt, c.omega);
        EXPECT_FLOAT_EQ(out.x, r) << "the vector step is the float step";
        EXPECT_FLOAT_EQ(vv.y, v);
        if (c.takesTarget) {
            EXPECT_EQ(r, c.target);
            EXPECT_EQ(v, c.velocity);
        } else if (c.unchanged) {
            EXPECT_FLOAT_EQ(r, c.current);
            EXPECT_FLOAT_EQ(v, c.velocity);
        } else {
            EXPECT_GT(r, c.current);
            EXPECT_LT(r, c.target);
        }
    }
    // A reversed input range maps its ends onto the matching outputs.
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 0.0f), 20.0f);
    // Beyond the range the nearer end counts: 3 lies past the input 2 and gives 10, and -1 lies
    // past the input 0 and gives 20.
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(RemapClamped(2.0f, 0.0f, 10.0f, 20.0f, -1.0f), 20.0f);
}

TEST_F(FollowCameraTest, PositionStiffnessRisesBySpringDropsAtOnceAndSnapsTo550) {
    FollowCamera& c = *camera_;
    // With the fixture's snap left on, the stiffness would jump to 550 and neither the spring nor
    // the drop would be seen.
    c.snapRequested = 0;
    const float goal = c.settings.positionStiffnessGoal;
    Vec4 p{};
    c.positionStiffness = 0.0f;
    c.SmoothPosition(&p);
    EXPECT_GT(c.positionStiffness, 0.0f);
    EXPECT_LT(c.positionStiffness, goal);

    // A stiffness above its goal is not sprung down. The same call sets it to the goal and clears
    // the velocity of 3, so nothing carries it below the goal afterwards.
    c.positionStiffness = goal * 2.0f;
    c.positionStiffnessVelocity = 3.0f;
    c.SmoothPosition(&p);
    EXPECT_EQ(c.positionStiffness, goal);
    EXPECT_EQ(c.positionStiffnessVelocity, 0.0f);

    c.snapRequested = 1;
    c.targetPosition = Point(10.0f, 0.0f, 0.0f);
    c.smoothedPosition = Point(0.0f, 0.0f, 0.0f);
    c.positionVelocity = Vec4{};
    c.SmoothPosition(&p);
    EXPECT_EQ(c.positionStiffness, 550.0f);
    EXPECT_GT(p.x, 9.0f) << "a snap follows the target almost at once";
    // One step of the spring whose decay is the cubic approximation of exp(-kd).
    const float kd = 550.0f * (static_cast<float>(SecondsToTime(kStep)) * CameraMath::kSecondsPerTick);
    // With kd about 18.33, e is about 0.000614, so p.x is 10 - 10 * 19.33 * 0.000614, about 9.88,
    // and the velocity about 61.9. The true exp(-18.33) is near 0.00000001, so at this stiffness
    // the expected value has to be built from the same cubic.
    const float e = 1.0f / (1.0f + kd + 0.48f * kd * kd + 0.235f * kd * kd * kd);
    EXPECT_NEAR(p.x, 10.0f - 10.0f * (1.0f + kd) * e, 1e-4f);
    EXPECT_NEAR(c.positionVelocity.x, 10.0f * 550.0f * kd * e, 1e-2f);
}

// ---- the update ----

TEST_F(FollowCameraTest, AStaleHandleOnlyCopiesTheContext) {
    character_.GetHandle();
    // With its id off by one the handle resolves to no entity, as if the followed one were gone.
    camera_->followedEntity.id += 1;
    CameraFrameContext context = Context(0.7f, 0.0f);
    context.blendWeight = 0.25f;
    const Vec4 pivotBefore = camera_->pivot;
    camera_->Update(&context);
    EXPECT_EQ(camera_->frameContext.blendWeight, 0.25f);
    EXPECT_EQ(camera_->frameContext.input.stick[0][0], 0.7f);
    EXPECT_EQ(camera_->pivot, pivotBefore);
    EXPECT_EQ(camera_->probeCount, 0u);
    EXPECT_FALSE(ShapeQuery::IsBusy(&camera_->probeQuery));
    // No frame has run, so GetView still gives the fresh camera's placement: the origin without
    // rotation.
    CameraView view{};
    camera_->GetView(&view);
    EXPECT_EQ(view.transform.position, Point(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(view.transform.rotation.w, 1.0f);
}

TEST_F(FollowCameraTest, ProbeRadiusSpringsTowardItsGoalByTagAndViewMode) {
    struct Case {
        bool tagged;
        int32_t viewMode;
        bool stateFlag;
        bool withCharacter;
        bool far;
    };
    // The tag outranks the view mode: row four is near although mode 2 alone gives far. In mode 1
    // only a character with its state flag set gets the far radius; one with the flag clear, or no
    // character at all, gives near. Mode 3 gives far even without a character.
    const Case cases[] = {
        {false, 2, false, true, true}, {false, 1, false, true, false},  {false, 1, true, true, true},
        {true, 2, false, true, false}, {false, 1, false, false, false}, {false, 3, false, false, true},
    };
    for (const Case& k : cases) {
        CameraCharacter other;
        other.stateFlag = k.stateFlag;
        if (k.tagged) Entity::AddTag(&other, FollowCamera::kNearProbeTag);
        SetViewCharacter(0, k.withCharacter ? static_cast<WorldEntity*>(&other) : nullptr);
        camera_->followedEntity = other.GetHandle();
        SetEngineViewMode(k.viewMode);
        camera_->probeRadius = 0.0f;
        camera_->probeRadiusVelocity = 0.0f;
        const float goal = k.far ? tuned_.probeRadiusFar : tuned_.probeRadiusNear;
        float velocity = 0.0f;
        const float zero = 0.0f;
        // One step at omega 2 covers only 1 - (1 + 0.0667) * exp(-0.0667), about 0.2 percent of
        // the way from 0. The test therefore compares with the same spring step and not with the
        // goal.
        const float expected = SpringDamperStep(&velocity, &zero, &goal, kStep, 2.0f);
        EXPECT_FLOAT_EQ(camera_->UpdateProbeRadius(), expected) << k.tagged << k.viewMode << k.stateFlag;
        EXPECT_FLOAT_EQ(camera_->probeRadiusVelocity, velocity);
        // The next case's character may get the same stack address, so what Entity holds for this
        // one, such as its tag, is dropped before it goes.
        Entity::ForgetState(&other);
    }
}

TEST_F(FollowCameraTest, RecentStickInputZeroesTheMeasuredTurnSpeed) {
    // A pushed stick stamps stickInputTime, from which both cases below are counted.
    Frame(0.5f, 0.0f);
    struct Case {
        GameTime sinceInput;
        bool zeroed;
    };
    const GameTime input = camera_->stickInputTime;
    // A second is 1 << 32 in GameTime, so 0x7800000000 is 120 s. One tick short of it the input is
    // still recent and the speed is zeroed; at exactly 120 s the measured value stays.
    for (const Case& k : {Case{0x7800000000 - 1, true}, Case{0x7800000000, false}}) {
        // One step is taken off here and put back two lines down, so Update runs at exactly input
        // + sinceInput.
        clock_->time = input + k.sinceInput - clock_->timeStep;
        camera_->turnSpeedMeasured = 50.0f;
        clock_->time += clock_->timeStep;
        const CameraFrameContext context = Context();
        camera_->Update(&context);
        EXPECT_EQ(camera_->turnSpeedMeasured == 0.0f, k.zeroed) << k.sinceInput;
    }
}

TEST_F(FollowCameraTest, UpdateBuildsTheFanAndSubmitsItAsOneBatch) {
    Frame();
    clock_->time += clock_->timeStep;
    const CameraFrameContext context = Context();
    camera_->Update(&context);
    const FollowCamera& c = *camera_;
    // The fan is one main probe, ten vertical ones at 1 to 10, twenty side ones at 11 to 30 and
    // three more at 31 to 33. Each group ends where the next one starts, and the last ends at the
    // count.
    EXPECT_EQ(c.probeCount, 34u);
    EXPECT_EQ(c.groupStart[0], 0);
    EXPECT_EQ(c.groupStart[1], 1);
    EXPECT_EQ(c.groupStart[2], 11);
    EXPECT_EQ(c.groupStart[3], 31);
    EXPECT_TRUE(c.IsProbeQueryBusy());
    EXPECT_EQ(c.probeQuery.count, 34u);
    EXPECT_EQ(c.probeQuery.filter.flags, FollowCamera::kProbeFlags);
    // The main probe runs from the pivot toward the wanted position, starting one radius out.
    const Vec4 toEnd = c.probeSetUp[2] - c.probeSetUp[1];
    // probeSetUp keeps the points the fan was built from: the look point at 0, the pivot at 1 and
    // the wanted position at 2.
    const Vec4 u = toEnd * (1.0f / CameraMath::Length(toEnd));
    const Vec4 start = c.probeSetUp[1] + u * c.probeRadius;
    EXPECT_NEAR(c.probes[0].start.z, start.z, 1e-5f);
    EXPECT_NEAR((c.probes[0].start + c.probes[0].segment).z, c.probeSetUp[2].z, 1e-5f);
    // Raised and lowered halves of the vertical group.
    EXPECT_GT((c.probes[5].start + c.probes[5].segment).y, (c.probes[1].start + c.probes[1].segment).y);
    // Probes 1 to 5 are the raised half and 6 to 10 the lowered one. Within each, the last probe
    // reaches farther out than the first.
    EXPECT_LT((c.probes[10].start + c.probes[10].segment).y, (c.probes[6].start + c.probes[6].segment).y);
    Vec4 look{};
    camera_->GetLookPoint(&look);
    EXPECT_EQ(c.probeSetUp[0], look) << "the fan starts from the look point";
    EXPECT_EQ(c.stateFlag, 0) << "the followed character's state flag is clear";
    character_.stateFlag = true;
    camera_->Update(&context);
    EXPECT_EQ(c.stateFlag, 1);
    character_.stateFlag = false;
}

// Both forms write one probe at the index, a radius out from the origin toward the end (at
// the origin itself when the two nearly meet), and answer the next index.
TEST_F(FollowCameraTest, BothProbeFormsWriteTheSameProbeAtTheIndex) {
    FollowCamera& c = *camera_;
    c.probeRadius = 0.25f;
    struct Case {
        Vec4 origin, end, start;
    };
    // In the second row the end is 5 away and the unit vector is (-0.6, 0.8), so a radius of 0.25
    // puts the start at (-0.15, 0.2). In the third row the points are the same, there is no
    // direction to move along, and the start stays at the origin point.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f, 0.0f}, {1.0f, 2.0f, 7.0f, 0.0f}, {1.0f, 2.0f, 3.25f, 0.0f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {-3.0f, 4.0f, 0.0f, 0.0f}, {-0.15f, 0.2f, 0.0f, 0.0f}},
        {{1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}},
    };
    for (int32_t form = 0; form < 2; ++form) {
        for (const Case& k : cases) {
            SCOPED_TRACE(form);
            CameraProbe fan[3]{};
            const int32_t next = form == 0 ? c.AddProbe(k.origin, k.end, fan, 1)
                                           : c.AddProbeFromNextSlot(fan, 1, k.origin, k.end);
            EXPECT_EQ(next, 2);
            EXPECT_NEAR(fan[1].start.x, k.start.x, 1e-5f);
            EXPECT_NEAR(fan[1].start.y, k.start.y, 1e-5f);
            EXPECT_NEAR(fan[1].start.z, k.start.z, 1e-5f);
            // Start and segment together end on the end point itself: moving the start out by a
            // radius shortens the segment and does not push the far end on.
            const Vec4 reach = fan[1].start + fan[1].segment;
            EXPECT_NEAR(reach.x, k.end.x, 1e-5f);
            EXPECT_NEAR(reach.y, k.end.y, 1e-5f);
            EXPECT_NEAR(reach.z, k.end.z, 1e-5f);
            EXPECT_EQ(fan[1].radius, 0.25f);
            EXPECT_EQ(fan[0].radius, 0.0f) << "the slot before is untouched";
            EXPECT_EQ(fan[2].radius, 0.0f) << "the slot after is untouched";
        }
    }
}

TEST_F(FollowCameraTest, TheCameraDebugViewDrawsThePivotTwiceAndTheTarget) {
    Frame();
    // Drawn spheres add up until they are cleared, so those of earlier frames must go before the
    // count means anything.
    DebugDraw::Clear();
    clock_->time += clock_->timeStep;
    const CameraFrameContext context = Context();
    camera_->Update(&context);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u) << "the view's debug flag is off";

    GetViewCameraContext(0)->debugDraw = 1;
    clock_->time += clock_->timeStep;
    camera_->Update(&context);
    const FollowCamera& c = *camera_;
    ASSERT_EQ(DebugDraw::SphereCount(), 3u);
    struct Shape {
        Vec4 centre;
        uint32_t colour;
    };
    // The spheres are compared by their place in the list, so the order of drawing counts. The
    // first two share a centre and a radius, and only the colour tells them apart.
    const Shape shapes[] = {
        {c.probeSetUp[1], 0xff0000ff}, {c.probeSetUp[1], 0xff00ffff}, {c.probeSetUp[2], 0xffff0000}};
    for (size_t i = 0; i < 3; ++i) {
        const DebugSphere drawn = DebugDraw::SphereAt(i);
        EXPECT_EQ(drawn.colour, shapes[i].colour) << i;
        EXPECT_EQ(drawn.centre.z, shapes[i].centre.z) << i;
        EXPECT_EQ(drawn.radius, c.probeRadius) << i;
    }
    DebugDraw::Clear();
}

TEST_F(FollowCameraTest, TheFilterMaskFollowsTheModeFlagAndTheCharactersTest) {
    struct Case {
        uint8_t modeFlag;
        bool filterTest;
        uint64_t mask;
    };
    // With modeFlag set the character's answer makes no difference to the mask. With it clear, an
    // answer of true takes away bit 0x4: 0x261de06106e becomes 0x261de06106a.
    for (const Case& k : {Case{1, true, 0x261da06104e}, Case{1, false, 0x261da06104e},
                          Case{0, true, 0x261de06106a}, Case{0, false, 0x261de06106e}}) {
        FollowCameraGlobals::modeFlag = k.modeFlag;
        character_.filterTest = k.filterTest;
        QueryExclusions filter{};
        camera_->BuildQueryFilter(&filter);
        EXPECT_EQ(filter.mask, k.mask);
        EXPECT_EQ(filter.flags, 0x2000u);
    }
}

TEST_F(FollowCameraTest, APendingBatchIsResetBeforeTheNextFan) {
    Frame();
    clock_->time += clock_->timeStep;
    const CameraFrameContext context = Context();
    camera_->Update(&context);
    // The batch is left uncollected on purpose. The next Update has to drop it before it can
    // submit a new one.
    ASSERT_TRUE(camera_->IsProbeQueryBusy());
    // A wall appears after the first submission: the fan built next is the one collected.
    SpatialScene::AddBox(Point(-5.0f, -5.0f, 2.0f), Point(5.0f, 5.0f, 2.2f), Solid());
    camera_->Update(&context);
    Vec4 clear{}, raised{}, lowered{}, side{}, normal{}, out{};
    float word = 0.0f;
    camera_->EvaluateProbeFan(camera_->probeSetUp[1], camera_->probeSetUp[2], &clear, &raised, &lowered,
                              &side, &normal, &word, &out);
    EXPECT_FALSE(camera_->IsProbeQueryBusy());
    // The wall's near face is at z 2 and is hit from the low side, so the clear point stays in
    // front of it and the normal points back along -z.
    EXPECT_LT(clear.z, 2.01f);
    EXPECT_EQ(normal.z, -1.0f);
}

// The side an end leans to picks the row scanned: the first row for an end leaning right or
// straight along the view, the second for one leaning left.
TEST_F(FollowCameraTest, TheEndsLeanPicksTheSideRowThatIsScanned) {
    FollowCamera& c = *camera_;
    c.viewDirection = kWorldForward;
    const Vec4 origin = Point(0.0f, 0.0f, 0.0f);
    const struct {
        const char* what;
        Vec4 end;
        int32_t hitRow;  // the first probe of the row that hits half way; the other hits nothing
    } cases[] = {
        {"straight along the view", Point(0.0f, 0.0f, 4.0f), 11},
        {"leaning right", Point(1.0f, 0.0f, 4.0f), 11},
        {"leaning left", Point(-1.0f, 0.0f, 4.0f), 21},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        CameraProbe fan[34];
        for (CameraProbe& probe : fan) {
            // A hit fraction below 0 means no hit. Zeroing alone would leave a fraction of 0,
            // which reads as a hit at the very start, so InitResult has to follow.
            probe = CameraProbe{};
            CameraProbe::InitResult(&probe);
        }
        for (int32_t i = 0; i < 10; ++i) {
            fan[k.hitRow + i].hitFraction = 0.5f;
            fan[k.hitRow + i].hitPoint = Point(0.0f, 0.0f, 2.0f);
        }
        Vec4 out{};
        c.ScanSideProbes(&out, origin, k.end, fan, 11);
        // The ends are 4 or about 4.12 away and the hits lie half way, so a limit of 3 tells a
        // scanned row with hits from one without.
        EXPECT_LT(CameraMath::Length(out - origin), 3.0f) << "pulled in by the scanned row's hits";
    }
}

TEST_F(FollowCameraTest, SideRowsAreBlockedByTheirNearestCountingHit) {
    struct Case {
        float first, second;  // hit fractions of each row's probes, below 0 for no hit
        bool entityHit;       // the first row hit an entity that is no character
        uint8_t blockedA, blockedB;
    };
    // On segments 4 long a hit at 0.5 is 2 out and blocks its row, while one at 0.9 is 3.6 out and
    // does not. The last row has the same near hit, but on an entity that is no character, and it
    // does not count.
    const Case cases[] = {
        {0.5f, -1.0f, false, 1, 0},
        {0.5f, 0.5f, false, 1, 1},
        {0.9f, 0.3f, false, 0, 1},
        {0.5f, -1.0f, true, 0, 0},
    };
    WorldEntity prop;
    for (const Case& k : cases) {
        CameraProbe fan[34];
        for (int32_t i = 0; i < 34; ++i) {
            fan[i] = CameraProbe{};
            CameraProbe::InitResult(&fan[i]);
            fan[i].segment = Vec4{0.0f, 0.0f, 4.0f, 0.0f};
        }
        for (int32_t i = 0; i < 10; ++i) {
            fan[11 + i].hitFraction = k.first;
            fan[21 + i].hitFraction = k.second;
            if (k.entityHit) EntityHandle::FromEntity(&fan[11 + i].hitEntity, &prop);
        }
        camera_->turnSpeedMeasured = 0.0f;
        EXPECT_EQ(camera_->EvaluateProbeDistances(fan, 11), 1.0f);
        EXPECT_EQ(camera_->sideBlockedA, k.blockedA) << k.first << " " << k.second;
        EXPECT_EQ(camera_->sideBlockedB, k.blockedB) << k.first << " " << k.second;
    }
    // Each row is ten probes: the second row's first and last belong to it.
    for (const int32_t only : {21, 30}) {
        CameraProbe fan[34];
        for (CameraProbe& probe : fan) {
            probe = CameraProbe{};
            CameraProbe::InitResult(&probe);
            probe.segment = Vec4{0.0f, 0.0f, 4.0f, 0.0f};
        }
        // One hit among ten probes is enough to block the row. A row edge off by one would give
        // probe 21 to the first row or leave probe 30 out.
        fan[only].hitFraction = 0.5f;
        camera_->EvaluateProbeDistances(fan, 11);
        EXPECT_EQ(camera_->sideBlockedA, 0) << only;
        EXPECT_EQ(camera_->sideBlockedB, 1) << only;
    }
}

// ---- a character passing a wall ----

TEST_F(FollowCameraTest, ACharacterPassingAWallKeepsTheCameraOnItsNearSide) {
    SpatialScene::AddBox(Point(-5.0f, -5.0f, 2.0f), Point(5.0f, 5.0f, 2.2f), Solid());
    for (int32_t i = 0; i < 5; ++i) Frame();
    const Vec4 end = BoomEnd();
    // The free boom has to reach past the wall at z 2, or the checks on the near side below would
    // hold without any collision.
    ASSERT_GT(end.z, 3.0f);
    EXPECT_LT(camera_->targetPosition.z, 2.0f) << "the boom goal stops before the wall";
    EXPECT_GT(camera_->targetPosition.z, 1.0f);
    CameraView view = Frame();
    EXPECT_TRUE(CameraView::IsFinite(&view));
    EXPECT_LT(view.transform.position.z, 2.0f);

    // The character walks sideways past the wall's end; the camera goes back to its boom end.
    for (int32_t i = 0; i < 40; ++i) {
        // Half a unit a frame takes the character from 0 to 20. It passes the wall's end at 5
        // after ten frames, and the other thirty give the camera time to swing back out.
        character_.transform.position.x += 0.5f;
        view = Frame();
    }
    // The boom end is worked out again because the pivot has moved with the character since the
    // first one.
    const Vec4 freeEnd = BoomEnd();
    EXPECT_NEAR(camera_->targetPosition.z, freeEnd.z, 1e-3f);
    EXPECT_TRUE(CameraView::IsFinite(&view));
    EXPECT_GT(view.transform.position.z, 3.0f);
    // The view looks from the camera back toward the character's side.
    const Vec4 forward = CameraMath::Rotate(view.transform.rotation, kWorldForward);
    EXPECT_LT(forward.z, 0.0f);
}

TEST_F(FollowCameraTest, AnObstructionReAimsTheBoomUnlessTheAnimationOrAFloorOrCeilingHoldsIt) {
    SetEngineViewMode(1);  // the view is not settled: the state test answers false
    struct Row {
        const char* name;
        bool held;
        bool across;  // a wide slab across the up axis, high on the boom's line, in place of a narrow wall
        bool aims;
    };
    // A narrow wall leaves the side open. A floor or ceiling on the boom's line is followed more
    // closely by the raised probe than by any side probe, so the boom keeps its line.
    const Row rows[] = {
        {"narrow wall", false, false, true},
        {"narrow wall, held by the animation", true, false, false},
        {"ceiling or floor across the boom", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows share one camera, and an earlier row may have swung the view direction and moved
        // the last clear point, so every row starts from the same values.
        camera_->lastClearPoint = Point(0.0f, 0.0f, 0.0f);
        camera_->pivotAtLastChoice = Point(0.0f, 0.0f, 0.0f);
        camera_->viewDirection = kWorldForward;
        camera_->animationTime = 0;
        character_.animationState = row.held ? FollowCamera::kHoldAnimationState : 0;
        SpatialScene::Clear();
        for (int32_t i = 0; i < 3; ++i) Frame();  // clear: the last clear point is the boom end
        if (row.across) {
            const Vec4 from = camera_->probeSetUp[1];
            const Vec4 to = camera_->probeSetUp[2];
            ASSERT_GT(std::fabs(to.y - from.y), 0.5f) << "the boom rises or falls";
            // The slab's near face lies 70 percent of the way from the pivot's height to the boom
            // end's, and its thickness of 0.1 points away from the pivot. With heights of 1.5 and
            // 2.5 it would span 2.2 to 2.3. It crosses the boom whether that rises or falls.
            const float mid = from.y + 0.7f * (to.y - from.y);
            const float far = to.y > from.y ? mid + 0.1f : mid - 0.1f;
            SpatialScene::AddBox(Point(-8.0f, std::min(mid, far), -8.0f),
                                 Point(8.0f, std::max(mid, far), 8.0f), Solid());
        } else {
            SpatialScene::AddBox(Point(-0.6f, -5.0f, 2.0f), Point(0.6f, 5.0f, 2.2f), Solid());
        }
        clock_->time += clock_->timeStep;
        const CameraFrameContext context = Context();
        camera_->Update(&context);
        camera_->upVector = kWorldUp;
        // Kept because ChooseBoomGoal is given the camera's own viewDirection and changes that
        // very vector when it aims the boom anew.
        const Vec4 before = camera_->viewDirection;
        camera_->ChooseBoomGoal(&camera_->frameContext.input, camera_->pivot, camera_->viewDirection,
                                camera_->targetPosition, false, false, &camera_->frameContext,
                                &camera_->zoomTarget, camera_->planarMotionDir);
        if (row.aims) {
            // A zoomTarget of 1000 goes with a boom that was aimed anew. When the line is held the
            // target has another value and the direction is exactly the one before.
            EXPECT_EQ(camera_->zoomTarget, 1000.0f);
            EXPECT_GT(Angle(camera_->viewDirection, before), 0.05f) << "the boom swings to the open side";
        } else {
            EXPECT_NE(camera_->zoomTarget, 1000.0f);
            EXPECT_EQ(camera_->viewDirection, before);
        }
    }
}

// ---- boom searches ----

// ---- activation and placement ----

TEST_F(FollowCameraTest, StartWithoutAnEntityResetsOnlyTheZoomAndTheInputByte) {
    FollowCamera& c = *camera_;
    c.followedEntity.Clear();
    // These values differ from what a start gives, so a field left alone can be told from one that
    // was reset. boomSide stays 0 although a full start sets 1, and neither the given 0.3 nor the
    // key 0x55 is taken.
    c.zoom = 0.4f;
    c.hadInput = 1;
    c.boomSide = 0;
    c.flags = 0;
    c.Start(nullptr, 0, nullptr, 0.3f, true, 0x55);
    EXPECT_EQ(c.zoom, 1.0f);
    EXPECT_EQ(c.hadInput, 0);
    EXPECT_EQ(c.boomSide, 0);
    EXPECT_EQ(c.boomParam, 0.5f);
    EXPECT_EQ(c.viewKey, kSettingsKey);
    EXPECT_EQ(c.flags & FollowCamera::kStartedFlag, 0u);
    EXPECT_EQ(c.followedEntity.Resolve(), nullptr);
}

TEST_F(FollowCameraTest, ActivationStartsFollowingTheTargetWithASearchedBoomAndTheProfilesKey) {
    FollowCamera& c = *camera_;
    // This has to run before viewKey is cleared below, since a key of 0 makes ApplySettings
    // assert.
    c.ApplySettings();
    c.followedEntity.Clear();
    c.boomSide = 0;
    // Every field the start should set is first moved off its expected value, or the checks below
    // would pass on what the fixture had put there.
    c.boomBias = c.inputResponse = c.zoomSpring = c.turnSpeedCurrent = 0.0f;
    c.offsetScaleSide = c.offsetScaleUp = 0.0f;
    c.holdRamp = 0.5f;
    c.zoom = 0.4f;
    c.viewKey = 0;
    c.boomParam = 0.3f;
    CameraStartParams params;
    params.target = character_.GetHandle();
    CameraActivation result{};
    EXPECT_EQ(c.Activate(&result, &params), &result);
    EXPECT_EQ(result.transitionTime, 0) << "the standard cut";
    EXPECT_EQ(c.activations, 1u);

    EXPECT_EQ(c.followedEntity.Resolve(), &character_);
    EXPECT_NE(c.flags & FollowCamera::kStartedFlag, 0u);
    EXPECT_EQ(c.boomSide, 1);
    EXPECT_EQ(c.boomBias, 1000.0f);
    EXPECT_EQ(c.zoom, 1.0f);
    EXPECT_EQ(c.inputResponse, 1.0f);
    EXPECT_EQ(c.zoomSpring, 1.0f);
    EXPECT_EQ(c.holdRamp, 0.0f);
    EXPECT_EQ(c.turnSpeedCurrent, tuned_.turnSpeedMin);
    EXPECT_EQ(c.offsetScaleSide, 1.0f);
    EXPECT_EQ(c.offsetScaleUp, 1.0f);
    uint64_t profile = 0;
    c.SelectProfile(&profile);
    EXPECT_EQ(c.viewKey, profile);
    // The parameter is the search's along the view direction, from the parameter held before.
    const float searched = c.boomParam;
    // The first value of the search reads the look point at boomParam, so the parameter Activate
    // found must be replaced by the 0.3 it began with before the same call can give the same
    // answer.
    c.boomParam = 0.3f;
    EXPECT_EQ(c.FindBoomParameter(c.viewDirection), searched);
}

TEST_F(FollowCameraTest, AGivenParameterAndKeyAreTakenAndARestartKeepsTheParameter) {
    FollowCamera& c = *camera_;
    // The parameter and the key are both taken as given here. Activation passes a negative
    // parameter to ask for a search and a key of 0 to have SelectProfile choose.
    c.Start(&character_, 0, nullptr, 0.3f, true, 0x1234);
    EXPECT_EQ(c.boomParam, 0.3f);
    EXPECT_EQ(c.viewKey, 0x1234u);

    c.boomParam = 0.42f;
    c.Restart(&character_, nullptr);
    EXPECT_EQ(c.boomParam, 0.42f);
    uint64_t profile = 0;
    c.SelectProfile(&profile);
    EXPECT_EQ(c.viewKey, profile) << "a restart asks the profile choice for its key";
}

// A camera that replaces Start, to see what activation and restart hand it.
class StartRecordingCamera : public FollowCamera {
public:
    // Stands in for the whole start: nothing is followed or searched, and the recorded arguments
    // alone tell what the caller handed over.
    void Start(WorldEntity* entity, uint64_t, const Transform* view, float t, bool keep,
               uint64_t key) override {
        started = entity;
        startView = view;
        boomParameter = t;
        keepDirection = keep;
        startKey = key;
    }
    // All of these but startView begin with values the first check rejects, so a Start that was
    // not called would fail: null against the character, 0 against a negative parameter, false
    // against true and 1 against 0.
    WorldEntity* started = nullptr;
    const Transform* startView = nullptr;
    float boomParameter = 0.0f;
    bool keepDirection = false;
    uint64_t startKey = 1;
};

TEST_F(FollowCameraTest, ActivationAndRestartHandStartTheViewAndTheDirectionFlag) {
    StartRecordingCamera c;
    CameraStartParams params;
    params.target = character_.GetHandle();
    CameraActivation result{};
    c.Activate(&result, &params);
    EXPECT_EQ(c.started, &character_);
    EXPECT_EQ(c.startView, nullptr) << "a start view not marked present";
    EXPECT_LT(c.boomParameter, 0.0f) << "searched";
    EXPECT_TRUE(c.keepDirection);
    EXPECT_EQ(c.startKey, 0u);
    // The start view is handed on only when this mark is set, and then as the address inside
    // params, so it is good only as long as params lives.
    params.startViewValid = 1;
    c.Activate(&result, &params);
    EXPECT_EQ(c.startView, &params.startView);

    const Transform view{};
    // Restart passes the parameter the camera holds, which is why it comes back as 0.6 and not as
    // the negative value that asks for a search.
    c.boomParam = 0.6f;
    for (const uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
        c.restartKeepsDirection = flag;
        c.Restart(&character_, &view);
        EXPECT_EQ(c.startView, &view);
        EXPECT_EQ(c.boomParameter, 0.6f);
        EXPECT_EQ(c.keepDirection, flag != 0);
    }
}

TEST_F(FollowCameraTest, PlacingThroughAPointTakesTheOffsetSearchsParameter) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    struct Case {
        Vec4 point;
        float boomParam;
    };
    // The second result is the sum of nineteen halving steps, 1/2 + 1/4 and so on down to 2^-19,
    // which is 1 - 2^-19 or about 0.999998. It is as far as twenty steps get when the first one
    // only wraps the parameter to 0.
    for (const Case& k : {Case{Point(0.0f, 1000.0f, 0.0f), 0.0f},
                          Case{Point(0.0f, -1000.0f, -1000.0f), 1.0f - std::ldexp(1.0f, -19)}}) {
        c.boomParam = 0.3f;
        c.PlaceThrough(k.point);
        EXPECT_FLOAT_EQ(c.boomParam, k.boomParam) << k.point.y;
    }
}

TEST_F(FollowCameraTest, BoomSearchesStopWithinToleranceOrAfterTwentySteps) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    Vec4 pivot{};
    c.GetPivot(&pivot);
    Vec4 position{}, direction{};
    c.BoomPosition(&position, pivot, c.viewDirection, 0.5f, c.zoom);
    c.BoomDirectionAt(&direction, 0.5f);
    const Vec4 point = BoomCurve::PointAt(&c.boomCurve, pivot, c.viewDirection, c.boomParam, direction);
    // This is the line from the camera at 0.5 to its own look point, so the search finds its first
    // value already within tolerance, takes no step and gives back exactly 0.5.
    const Vec4 met = CameraMath::Unit(point - position, kWorldForward);
    EXPECT_EQ(c.FindBoomParameter(met), 0.5f) << "a first value within tolerance returns the start";

    // Never met and always below 0: the first step clamps to 1.0 and wraps to 0, then the
    // halving steps climb toward 1 and the search ends after twenty of them.
    EXPECT_FLOAT_EQ(c.FindBoomParameter(direction * -100.0f), 1.0f - std::ldexp(1.0f, -19));
    // Always above 0: held at 0.
    EXPECT_EQ(c.FindBoomParameter(direction * 100.0f), 0.0f);

    // Unlike the plain search, the one with an offset starts from the camera's own parameter, so
    // it is set here to a known value.
    c.boomParam = 0.3f;
    Vec4 wantedPoint = Point(0.0f, 1000.0f, -1000.0f);
    const float found = c.FindBoomParameterWithOffset(wantedPoint, 0.0f);
    EXPECT_GE(found, 0.0f);
    EXPECT_LT(found, 1.0f);
    // Points no parameter sees through its look offset: straight above, the search stays at
    // the bottom of the range; far below on the character's far side, it wraps to 0 and then
    // climbs toward the top in twenty shrinking steps.
    struct Beyond {
        Vec4 wanted;
        float found;
    };
    for (const Beyond& k : {Beyond{Point(0.0f, 1000.0f, 0.0f), 0.0f},
                            Beyond{Point(0.0f, -1000.0f, -1000.0f), 1.0f - std::ldexp(1.0f, -19)}}) {
        EXPECT_FLOAT_EQ(c.FindBoomParameterWithOffset(k.wanted, 0.0f), k.found) << k.wanted.y;
    }
}

TEST_F(FollowCameraTest, BoomSearchesStepTowardTheParameterThatMeetsTheirAim) {
    FollowCamera& c = *camera_;
    // A look point that rises steeply along the curve, so each parameter sees its own.
    float* lift = tuned_.boomCurve.reachLift + BoomCurveSettings::kReachKnots;
    // The offset skips the first kReachKnots entries, and the next ones become 0, 0.8, 1.6 and so
    // on. tuned_ is the registered record, so the camera sees the new lift only after
    // ApplySettings.
    for (int32_t i = 0; i < BoomCurveSettings::kReachKnots; ++i) lift[i] = 0.8f * static_cast<float>(i);
    c.ApplySettings();
    // The start reads the look point at the current parameter, every later step at its own.
    c.boomParam = 0.9f;
    // The search starts at 0.5 although boomParam is 0.9; boomParam only picks the look point for
    // the first value. A direction made from that pair is met at once, so the answer is exact.
    EXPECT_EQ(c.FindBoomParameter(LookDirection(0.5f, 0.9f)), 0.5f);
    for (const float wanted : {0.2f, 0.35f, 0.7f}) {
        EXPECT_NEAR(c.FindBoomParameter(LookDirection(wanted, wanted)), wanted, 0.01f) << wanted;
    }

    // On a tilted up axis the first value's side axis (across the boom) and the later steps'
    // (across world up) differ; only the first value moves along the boom by the offset.
    const Quat tilt = CameraMath::AxisAngle(kWorldForward, 0.6f);
    c.upVector = CameraMath::Rotate(tilt, kWorldUp);
    c.boomSide = 0;
    Vec4 alongBoom{};
    c.BoomDirectionAt(&alongBoom, c.boomParam);
    // This search starts at boomParam itself. The point was built for 0.9 with the same offset of
    // 0.7, so the first value meets it and 0.9 comes back unchanged.
    EXPECT_EQ(c.FindBoomParameterWithOffset(PointThroughLookOffset(0.9f, alongBoom, 0.7f), 0.7f), 0.9f);
    for (const float wanted : {0.2f, 0.35f, 0.7f}) {
        const Vec4 through = PointThroughLookOffset(wanted, kWorldUp, 0.0f);
        EXPECT_NEAR(c.FindBoomParameterWithOffset(through, 0.7f), wanted, 0.01f) << wanted;
    }

    // The offset search says each step it takes; the plain one says nothing.
    auto stepLines = [](const ScopedLogCapture& capture) {
        int32_t lines = 0;
        // rfind with position 0 can match only at the start of the text, so only lines that begin
        // with the prefix count.
        for (const LogLine& line : capture.Lines()) lines += line.text.rfind("boom search: ", 0) == 0 ? 1 : 0;
        return lines;
    };
    {
        // The first capture ends with its block, so the plain search's lines cannot be counted
        // among those of the search after it.
        ScopedLogCapture capture;
        c.FindBoomParameter(LookDirection(0.2f, 0.2f));
        EXPECT_EQ(stepLines(capture), 0);
    }
    ScopedLogCapture capture;
    c.FindBoomParameterWithOffset(PointThroughLookOffset(0.2f, kWorldUp, 0.0f), 0.7f);
    EXPECT_GT(stepLines(capture), 0);
}

TEST_F(FollowCameraTest, BoomStepsStayInsideTheCurve) {
    // 0.2 - 1 is held at 0, which belongs to the curve. 0.9 + 1 is held just under 1, since 1
    // itself lies outside the range.
    EXPECT_EQ(BoomCurve::Step(&camera_->boomCurve, 0.2f, -1.0f), 0.0f);
    const float top = BoomCurve::Step(&camera_->boomCurve, 0.9f, 1.0f);
    EXPECT_LT(top, 1.0f);
    EXPECT_GT(top, 0.999f);
}

// ---- collision offset ----

TEST_F(FollowCameraTest, CollisionOffsetIsTheLiftAloneWithoutProbes) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    c.pivot = Point(0.0f, 0.0f, 0.0f);
    // Half scale, so that a scale applied to the lift would show: the offset expected below is the
    // boom direction times the full lift.
    c.offsetScaleUp = 0.5f;
    Vec4 a{};
    c.BoomDirectionAt(&a, 0.5f);
    float reach = 0.0f, lift = 0.0f;
    BoomCurve::EvaluateReach(&c.boomCurve, 0.5f, 0.5f, &reach, &lift);
    Vec4 out{};
    c.ComputeCollisionOffset(&out, kWorldForward, 0.5f, false);
    EXPECT_NEAR(out.y, a.y * lift, 1e-6f);
    EXPECT_NEAR(out.z, a.z * lift, 1e-6f);
    EXPECT_EQ(c.offsetScaleUp, 0.5f) << "the scale factors keep their values";

    // Without a character the forward probe has no length: the lift plus the scaled reach.
    SetViewCharacter(0, nullptr);
    c.followedEntity.Clear();
    c.offsetScaleUp = 1.0f;
    c.ComputeCollisionOffset(&out, kWorldForward, 0.5f, true);
    // The view direction is +z and the up scale is 1, so the whole reach is added to z on top of
    // the lift's share.
    EXPECT_NEAR(out.z, a.z * lift + reach, 1e-5f);
}

// The lift raises a point only as far as it lies below the lift level.
TEST_F(FollowCameraTest, TheLiftOffsetLiftsOnlyAPointBelowTheLiftLevel) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    Vec4 anchor{};
    c.GetAnchorPoint(&anchor);
    c.pivot = anchor + Vec4{0.0f, 1.6f, 0.0f, 0.0f};
    // The camera stands 6 behind the pivot, on the same side as the tested point 3 behind the
    // anchor.
    c.cameraPosition = c.pivot + Vec4{0.0f, 0.0f, -6.0f, 0.0f};
    Vec4 up{};
    c.GetUpVector(&up);
    // Behind and above the anchor, at height 1, past the look offset from the pivot: every
    // factor of the lift but its depth is above zero.
    const Vec4 p = anchor + Vec4{0.0f, 1.0f - Dot3(anchor, up), -3.0f, 0.0f};
    const float height = Dot3(p, up);
    // A point below the anchor would get no lift for another reason, and the level would not be
    // what decides.
    ASSERT_GT(Dot3(p - anchor, up), 0.0f);
    const struct {
        float level;
        bool lifted;
    } cases[] = {{height + 1.0f, true}, {height - 0.5f, false}};
    for (const auto& k : cases) {
        c.liftLevel = k.level;
        // Filled with ones, so the zero expected for a point above the level has to be written by
        // the call itself.
        Vec4 out{1.0f, 1.0f, 1.0f, 0.0f};
        c.ComputeLiftOffset(&out, p);
        EXPECT_EQ(Dot3(out, up) > 0.0f, k.lifted) << k.level - height;
        if (!k.lifted) {
            EXPECT_EQ(CameraMath::Length(out), 0.0f);
        }
    }
}

TEST_F(FollowCameraTest, OffsetScalesFollowTheForwardProbeAndTheUpScaleIsCappedByTheReach) {
    struct Case {
        Vec4 boxMin, boxMax;
        bool forwardBlocked, reachBlocked;
    };
    // The reach probe runs along +x, the forward probe along the character's facing (+z).
    const Case cases[] = {
        {Point(0.6f, -2.0f, -1.0f), Point(0.7f, 2.0f, 1.0f), false, true},
        {Point(-1.0f, -2.0f, 0.5f), Point(1.0f, 2.0f, 0.6f), true, false},
    };
    const Vec4 side{1.0f, 0.0f, 0.0f, 0.0f};
    for (const Case& k : cases) {
        SpatialScene::Clear();
        SpatialScene::AddBox(k.boxMin, k.boxMax, Solid());
        FollowCamera& c = *camera_;
        c.ApplySettings();
        c.viewDirection = side;
        c.pivot = Point(0.0f, 0.0f, 0.0f);
        c.offsetScaleSide = c.offsetScaleUp = 1.0f;
        c.offsetScaleSideVelocity = c.offsetScaleUpVelocity = 0.0f;
        // The call leaves a batch for the next one to collect. Without this reset the second case
        // would read probes that were cast against the first case's box.
        ShapeQuery::Reset(&c.offsetQuery);
        // Cleared so that the flags found after the call are known to be set by it.
        c.offsetQuery.castFlags = 0;
        Vec4 out{};
        c.ComputeCollisionOffset(&out, side, 0.5f, true);
        if (k.reachBlocked) {
            EXPECT_EQ(c.offsetScaleSide, 1.0f);
            // The scale falls from 1 to below 0.5 in a single call: the reach probe's cap applies
            // at once, while the forward fraction is approached by a spring.
            EXPECT_LT(c.offsetScaleUp, 0.5f) << "capped by the reach probe";
        }
        if (k.forwardBlocked) {
            EXPECT_LT(c.offsetScaleSide, 0.9f);
            EXPECT_GT(c.offsetScaleUp, c.offsetScaleSide) << "springs toward the forward fraction from above";
            EXPECT_LT(c.offsetScaleUp, 1.0f);
        }
        EXPECT_TRUE(ShapeQuery::IsBusy(&c.offsetQuery)) << "the next call collects this one's batch";
        // The pair is cast with the offset probes' own flags, not the probe fan's.
        EXPECT_EQ(c.offsetQuery.castFlags, 0x840);
        EXPECT_EQ(c.offsetQuery.probes, c.offsetPair);
        EXPECT_EQ(c.offsetQuery.count, 2u);
    }
}

TEST_F(FollowCameraTest, ASweepToItsOwnStartReturnsThatPoint) {
    SpatialScene::AddSphere(Point(0.0f, 0.0f, 1.0f), 0.5f, Solid());
    Vec4 out{};
    const Vec4 s = Point(3.0f, 1.0f, 2.0f);
    // A sweep without length has no direction to divide out. It must give the point back exactly
    // and not NaN.
    camera_->SweepToTarget(&out, s, s, s);
    EXPECT_EQ(out, s);
    // The line along z from -2 to 4 meets the sphere at 1 - 0.5 = 0.5. The middle point s lies off
    // that line and does not change the result.
    camera_->SweepToTarget(&out, Point(0.0f, 0.0f, -2.0f), s, Point(0.0f, 0.0f, 4.0f));
    EXPECT_NEAR(out.z, 0.5f, 1e-4f) << "stops where the sphere touches";
}

// ---- look input ----

TEST_F(FollowCameraTest, LookInputAnswersFalseWithIdleSticksAndNoRequest) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    c.zoom = 0.5f;
    const CameraFrameContext context = Context();
    Vec4 view = kWorldForward;
    // False says that no stick and no request took part, not that nothing changed: the zoom is
    // moved on in the same call. A caller must not skip its zoom work on this answer.
    EXPECT_FALSE(c.ApplyLookInput(&view, &context.input, Vec4{}, true, kWorldForward, 0.0f, &context));
    EXPECT_GT(c.zoom, 0.5f) << "the zoom still moved";
    const CameraFrameContext pushed = Context(0.0f, 0.6f);
    EXPECT_TRUE(c.ApplyLookInput(&view, &pushed.input, Vec4{}, true, kWorldForward, 0.0f, &pushed));
}

TEST_F(FollowCameraTest, ALookRequestWithinOneDegreeEndsAtOnce) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    const float a = 0.5f * CameraMath::kDegreesToRadians;
    // Half a degree off the view, which is inside the one degree where a request counts as met.
    // The sine and cosine give a unit direction in the ground plane, turned from +z toward +x.
    c.SetLookRequest(Vec4{std::sin(a), 0.0f, std::cos(a), 0.0f}, 0);
    const CameraFrameContext context = Context();
    Vec4 view = kWorldForward;
    EXPECT_FALSE(c.ApplyLookInput(&view, &context.input, Vec4{}, false, kWorldForward, 0.0f, &context));
    EXPECT_EQ(c.lookRequestPending, 0);
    EXPECT_EQ(view, kWorldForward);

    // Farther away, the view turns toward the point over frames.
    const float far = 40.0f * CameraMath::kDegreesToRadians;
    const Vec4 wanted{std::sin(far), 0.0f, std::cos(far), 0.0f};
    c.SetLookRequest(wanted, 0);
    for (int32_t i = 0; i < 5; ++i)
        c.ApplyLookInput(&view, &context.input, Vec4{}, false, kWorldForward, 0.0f, &context);
    // The first distance was 40 degrees, so any smaller angle shows that the request is turning
    // the view. It need not arrive within these five calls.
    EXPECT_LT(Angle(view, wanted), far);
}

TEST_F(FollowCameraTest, AnIdleStickLeavesTheViewToAutoTurnAndAPushedOneTurnsByHand) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    // The tuning slots are filled from the settings, so this has to come after ApplySettings.
    c.SelectDeviceTuning();
    const Vec4 right{1.0f, 0.0f, 0.0f, 0.0f};
    c.SetTurnOverride(right);
    const CameraFrameContext idle = Context();
    Vec4 view = kWorldForward;
    c.ApplyLookInput(&view, &idle.input, Vec4{}, true, kWorldForward, 0.0f, &idle);
    EXPECT_GT(Dot3(view, right), 0.0f) << "an idle stick reaches the look handler";

    const CameraFrameContext pushed = Context(1.0f, 0.0f);
    Vec4 manual = kWorldForward;
    // The idle call above may have changed the turn speed, so the pushed one starts from the
    // minimum again.
    c.turnSpeedCurrent = c.settings.turnSpeedMin;
    c.ApplyLookInput(&manual, &pushed.input, Vec4{}, true, kWorldForward, 0.0f, &pushed);
    // yawRate is in radians per second, so one frame turns the view by yawRate * kStep. A match
    // this close leaves no room for a turn by the override, which is still set.
    const float expected = std::fabs(c.yawRate) * kStep;
    EXPECT_NEAR(Angle(manual, kWorldForward), expected, 1e-4f) << "turned by the stick's yaw alone";
    EXPECT_LT(Dot3(manual, right), 0.0f) << "a stick to the right turns the boom the other way";
}

TEST_F(FollowCameraTest, TheDevelopersStickReplacesTheCameraStickAndTheSlowOptionSlowsTheResponse) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    const CameraFrameContext idle = Context();
    Vec4 view = kWorldForward;
    FollowCameraGlobals::stickOverride[0] = 1.0f;
    c.turnSpeedCurrent = c.settings.turnSpeedMin;
    EXPECT_TRUE(c.ApplyLookInput(&view, &idle.input, Vec4{}, true, kWorldForward, 0.0f, &idle));
    EXPECT_LT(c.yawRate, 0.0f) << "turned as by a stick to the right";

    // The response spring from one start: fast with a stick, slow with the option or without one.
    auto response = [&](const CameraFrameContext& frame) {
        // Value and velocity both start at 0 for every call, so the results differ only by the
        // stiffness the frame chose.
        c.inputResponse = 0.0f;
        c.inputResponseVelocity = 0.0f;
        Vec4 v = kWorldForward;
        c.ApplyLookInput(&v, &frame.input, Vec4{}, true, kWorldForward, 0.0f, &frame);
        return c.inputResponse;
    };
    // Either value of the pair counts as input.
    FollowCameraGlobals::stickOverride[0] = 0.0f;
    FollowCameraGlobals::stickOverride[1] = 0.6f;
    EXPECT_TRUE(c.ApplyLookInput(&view, &idle.input, Vec4{}, true, kWorldForward, 0.0f, &idle));
    FollowCameraGlobals::stickOverride[1] = 0.0f;
    const CameraFrameContext pushed = Context(0.0f, 0.6f);
    const float fast = response(pushed);
    const float still = response(idle);
    FollowCameraGlobals::slowInputResponse = 1;
    EXPECT_GT(fast, still);
    // The option takes the same stiffness as a frame without a stick, so the two results can be
    // compared exactly.
    EXPECT_EQ(response(pushed), still);
}

// A locked view, or one with a blocker while the value is below the limit, takes no input at all.
TEST_F(FollowCameraTest, ALockedOrBlockedViewIgnoresTheStick) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    WorldEntity lock;
    // The type record alone makes a plain entity pass for a lock; no object of that class is
    // needed. The blocker below is made the same way from the first blocker class.
    lock.typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(kLookLockTypeHash));
    WorldEntity blocker;
    blocker.typeRecord = TypeRegistry::RecordOf(LookBlockerClasses::Blocker(0));
    const CameraFrameContext pushed = Context(0.8f, 0.6f);
    struct Case {
        WorldEntity* entity;
        float value;
        bool takesInput;
    };
    // The lock holds at any of the values tried here, even 1. The blocker holds only below the
    // limit: 0.01 under it the stick is ignored, and at the limit itself input is taken.
    for (const Case& k :
         {Case{&lock, 1.0f, false}, Case{&blocker, FollowCameraTuning::kLookBlockerLimit - 0.01f, false},
          Case{&blocker, FollowCameraTuning::kLookBlockerLimit, true}}) {
        *GetViewCameraContext(0) = CameraContext{};
        CameraContext::AddEntity(GetViewCameraContext(0), k.entity->GetHandle());
        // The entity is made active for its own case and inactive again at the end of the loop.
        SetEntityActivity(k.entity, 1);
        c.zoom = 0.5f;
        Vec4 view = kWorldForward;
        EXPECT_EQ(c.ApplyLookInput(&view, &pushed.input, Vec4{}, true, kWorldForward, k.value, &pushed),
                  k.takesInput)
            << k.value;
        // The zoom moves even with idle sticks, so a zoom still at 0.5 shows that a held view
        // returns before any work is done.
        EXPECT_EQ(c.zoom != 0.5f, k.takesInput) << k.value;
        SetEntityActivity(k.entity, 0);
    }
    *GetViewCameraContext(0) = CameraContext{};
}

// Recent input is stamped again by a sideways stick only; an old stamp is left.
TEST_F(FollowCameraTest, ASidewaysStickRenewsOnlyARecentLookInputStamp) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    const GameTime now = clock_->time;
    struct Case {
        double ago;
        float h;
        bool renewed;
    };
    // A stamp 0.1 s old is renewed, but one of exactly 0.5 s is already too old. With the stick at
    // rest even the fresh stamp is left alone.
    for (const Case& k :
         {Case{0.1, 0.0f, false}, Case{0.1, 0.7f, true}, Case{0.5, 0.7f, false}, Case{0.6, 0.7f, false}}) {
        c.lastLookInputTime = now - SecondsToTime(k.ago);
        const GameTime before = c.lastLookInputTime;
        const CameraFrameContext frame = Context(k.h, 0.0f);
        Vec4 view = kWorldForward;
        c.ApplyLookInput(&view, &frame.input, Vec4{}, true, kWorldForward, 0.0f, &frame);
        EXPECT_EQ(c.lastLookInputTime, k.renewed ? now : before) << k.ago << " " << k.h;
    }
}

TEST_F(FollowCameraTest, ALookRequestTellsTheActiveCamerasLookNotifyComponent) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    CameraLookNotify notify{};
    EngineCamera active;
    active.lookNotify = &notify;
    CameraContext::SetActiveCamera(GetViewCameraContext(0), &active);
    const float far = 40.0f * CameraMath::kDegreesToRadians;
    const Vec4 wanted{std::sin(far), 0.0f, std::cos(far), 0.0f};
    c.SetLookRequest(wanted, 0);
    const CameraFrameContext context = Context();
    Vec4 view = kWorldForward;
    c.ApplyLookInput(&view, &context.input, Vec4{}, false, kWorldForward, 0.0f, &context);
    EXPECT_EQ(notify.told, 1u);
    EXPECT_EQ(notify.point.x, c.lookRequestPoint.x);
    // active and notify are locals, while the view's context outlives this test, so the pointer is
    // taken back before they go.
    CameraContext::SetActiveCamera(GetViewCameraContext(0), nullptr);
}

TEST_F(FollowCameraTest, TheSettingsPageShowsTheRecordUntilItIsOnThenReplacesItsPart) {
    FollowCamera& c = *camera_;
    FollowCameraSettingsPage* page = FollowCameraSettingsPage::Get();
    c.ApplySettings();
    EXPECT_EQ(page->values.turnScale, tuned_.turnScale) << "an idle page shows what was applied";

    page->enabled = 1;
    float FollowCameraSettings::*const pageFloats[] = {
        &FollowCameraSettings::boomRangeMin,   &FollowCameraSettings::boomStickRate,
        &FollowCameraSettings::boomRangeMax,   &FollowCameraSettings::probeRadiusNear,
        &FollowCameraSettings::probeRadiusFar, &FollowCameraSettings::turnScale,
        &FollowCameraSettings::boomStepScale};
    float value = 0.25f;
    // The seven fields get 1.25, 2.25 and so on up to 7.25. Since no two are alike, a value copied
    // into the wrong field would show when the second loop counts through them in the same order.
    for (float FollowCameraSettings::*field : pageFloats) page->values.*field = (value += 1.0f);
    page->values.noAutoTurn = 1;
    page->values.engine.fieldOfView = 40.0f;
    page->values.boomCurve.distance[0] = 9.0f;
    page->values.boomCurve.key = 77;
    page->values.pivotHeight = 123.0f;  // not a page value
    c.ApplySettings();
    value = 0.25f;
    for (float FollowCameraSettings::*field : pageFloats) EXPECT_EQ(c.settings.*field, value += 1.0f);
    EXPECT_EQ(c.settings.noAutoTurn, 1);
    EXPECT_EQ(c.settings.engine.fieldOfView, 40.0f);
    EXPECT_EQ(c.settings.boomCurve.distance[0], 9.0f);
    EXPECT_EQ(c.settings.boomCurve.key, 77u);
    EXPECT_EQ(c.settings.pivotHeight, tuned_.pivotHeight);

    // A reset takes the record's values back onto the page first.
    page->resetRequested = 1;
    c.ApplySettings();
    EXPECT_EQ(c.settings.turnScale, tuned_.turnScale);
    // The request is good for one call; left set, it would undo every later change on the page.
    EXPECT_EQ(page->resetRequested, 0);
}

TEST_F(FollowCameraTest, TheEvaluationLogLineIsWrittenOnlyWithTheOption) {
    camera_->ApplySettings();
    for (uint8_t option : {uint8_t{0}, uint8_t{1}}) {
        FollowCameraGlobals::logEvaluation = option;
        ScopedLogCapture capture;
        Frame();
        int32_t lines = 0;
        for (const LogLine& line : capture.Lines())
            lines += line.text.rfind("follow camera ", 0) == 0 ? 1 : 0;
        // The option's own value is the expected count: no line at 0, one line for the frame's
        // evaluation at 1.
        EXPECT_EQ(lines, option) << int(option);
    }
}

TEST_F(FollowCameraTest, DeviceTuningTakesBlockBOnlyInViewModeThree) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    for (int32_t mode : {1, 2, 3}) {
        SetEngineViewMode(mode);
        EXPECT_EQ(c.SelectDeviceTuning(), mode - 1);
        // The blocks are not copied index for index: index 3 comes from B[2] in mode 3 and from
        // A[3] otherwise, and index 7 from B[7] or A[8].
        if (mode == 3) {
            EXPECT_EQ(c.deviceTuning[3], c.settings.deviceTuningB[2]);
            EXPECT_EQ(c.deviceTuning[7], c.settings.deviceTuningB[7]);
        } else {
            EXPECT_EQ(c.deviceTuning[3], c.settings.deviceTuningA[3]) << "slot 3 takes block A's slot 4";
            EXPECT_EQ(c.deviceTuning[7], c.settings.deviceTuningA[8]) << "slot 7 takes block A's slot 9";
        }
    }
}

// ---- auto-turn and up axis ----

// Auto-turn waits out its delay after the newer of the two input stamps.
TEST_F(FollowCameraTest, AutoTurnWaitsForItsDelayAfterTheLastInput) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    c.SelectDeviceTuning();
    c.settings.noAutoTurn = 0;
    c.flagTest = 0;
    clock_->time = GameTime{100} << 32;
    const CameraFrameContext frame = Context();
    const float a = 30.0f * CameraMath::kDegreesToRadians;
    const Vec4 wanted{std::sin(a), 0.0f, std::cos(a), 0.0f};
    for (const bool waited : {false, true}) {
        const GameTime last = FollowCameraClock::Now() - (waited ? GameTime{3} << 32 : GameTime{1} << 32);
        c.markedInputTime = last;
        // Ten seconds older than the other stamp. If the older one counted, the first case would
        // already be 11 s past it and the view would turn.
        c.inputStartTime = last - (GameTime{10} << 32);
        // The rate is carried from call to call, so both cases start it at rest.
        c.turnRate = 0.0f;
        c.turnRateVelocity = 0.0f;
        Vec4 view = kWorldForward;
        c.AutoTurn(true, 1.0f, &frame, wanted, &view);
        EXPECT_EQ(view.x > 0.0f, waited) << (waited ? "3 s after the input" : "1 s after the input");
    }
}

TEST_F(FollowCameraTest, AutoTurnNeverOvershootsAndAnOverrideTurnsDespiteNoAutoTurn) {
    FollowCamera& c = *camera_;
    c.ApplySettings();
    c.SelectDeviceTuning();
    c.settings.noAutoTurn = 1;
    const CameraFrameContext frame = Context();
    const float a = 0.5f * CameraMath::kDegreesToRadians;
    const Vec4 near{std::sin(a), 0.0f, std::cos(a), 0.0f};

    Vec4 view = kWorldForward;
    c.AutoTurn(true, 1.0f, &frame, near, &view);
    EXPECT_EQ(view, kWorldForward) << "auto-turn is off in the settings";

    c.SetTurnOverride(near);
    // The rate is cut to 180. Even then a thirtieth of a second covers more than the half degree
    // that is left, so the turn has to end on the wanted direction and not go past it.
    c.turnRate = 1000.0f;
    // The argument asks for kWorldForward, where the view already is, so any movement comes from
    // the override.
    c.AutoTurn(true, 1.0f, &frame, kWorldForward, &view);
    EXPECT_NEAR(view.x, near.x, 1e-6f);
    EXPECT_NEAR(view.z, near.z, 1e-6f);
    EXPECT_FLOAT_EQ(c.turnRate, 180.0f) << "the rate is never beyond its target";
}

TEST_F(FollowCameraTest, UpAxisFollowsTheSupportOrWorldUp) {
    FollowCamera& c = *camera_;
    const Quat tilt = CameraMath::AxisAngle(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0.5f);
    const Vec4 tilted = CameraMath::Rotate(tilt, kWorldUp);
    character_.supportRotation = tilt;
    struct Case {
        bool character;
        uint8_t upsideDown;
        float stiffness;
        bool snap;
        Vec4 expected;
        bool exact;
    };
    // Without a character the axis is world up, or its opposite with upsideDown set, and is taken
    // at once. With one, a snap takes the support's tilt at once, and so does a stiffness of 0,
    // which means no spring and not no movement. Only the last row springs.
    const Case cases[] = {
        {false, 0, 5.0f, false, kWorldUp, true}, {false, 1, 5.0f, false, kWorldUp * -1.0f, true},
        {true, 0, 5.0f, true, tilted, true},     {true, 0, 0.0f, false, tilted, true},
        {true, 0, 5.0f, false, tilted, false},
    };
    for (const Case& k : cases) {
        c.followedEntity = k.character ? character_.GetHandle() : EntityHandle{};
        c.upVector = kWorldUp;
        c.upVelocity = Vec4{};
        c.upsideDown = k.upsideDown;
        FollowCameraGlobals::upStiffness = k.stiffness;
        c.UpdateUpVector(k.snap);
        const float off = Angle(c.upVector, k.expected);
        if (k.exact) {
            EXPECT_LT(off, 1e-5f) << k.character << int(k.upsideDown) << k.stiffness << k.snap;
        } else {
            EXPECT_GT(off, 1e-3f) << "the spring moves part of the way";
            // The tilt is 0.5 rad, so an axis that had not moved would be 0.5 off and one that had
            // arrived would be at 0.
            EXPECT_LT(off, 0.5f);
        }
    }
}

TEST_F(FollowCameraTest, MovingGroundCarriesTheCamerasPoints) {
    FollowCamera& c = *camera_;
    Transform::InitIdentity(&c.referenceTransform);
    c.targetPosition = Point(0.0f, 1.0f, 4.0f);
    c.orbitCentre = Point(0.0f, 0.0f, 0.0f);
    c.viewDirection = kWorldForward;
    character_.supportTranslation = Vec4{2.0f, 0.0f, 0.0f, 0.0f};
    // The character has moved by the same 2 as the ground under it, as one standing still on a
    // platform does.
    character_.transform.position = Point(2.0f, 0.0f, 0.0f);
    c.CarryWithPlatform(&character_);
    EXPECT_NEAR(c.targetPosition.x, 2.0f, 1e-6f);
    EXPECT_NEAR(c.orbitCentre.x, 2.0f, 1e-6f);
    EXPECT_EQ(c.viewDirection, kWorldForward) << "a translation carry leaves the direction";
    // The reference ends at the character's new place, which makes it the centre of the next
    // carry.
    EXPECT_EQ(c.referenceTransform.position.x, 2.0f);

    // A full carry turns with the ground: a quarter turn about up around the reference.
    FollowCameraGlobals::platformRotation = 1.0f;
    // With no translation left, any change from here on comes from the turn.
    character_.supportTranslation = Vec4{};
    character_.supportTurn = CameraMath::AxisAngle(kWorldUp, CameraMath::kPi * 0.5f);
    c.CarryWithPlatform(&character_);
    // The target stands 4 along +z from the reference at x 2. The quarter turn takes +z into +x,
    // so it comes to x 6 and z 0, and the view direction turns along.
    EXPECT_NEAR(c.targetPosition.x, 2.0f + 4.0f, 1e-5f);
    EXPECT_NEAR(c.targetPosition.z, 0.0f, 1e-5f);
    EXPECT_NEAR(c.viewDirection.x, 1.0f, 1e-5f);
}

// ---- threats near the character ----

TEST_F(FollowCameraTest, AHostileThreatCloseByOrAheadUnsettlesTheView) {
    TeamRelationTable* relations = TeamRelations::GetTable();
    character_.team = 1;
    TeamRelations::SetHostile(relations, 1, 2, true);
    // A threat right beside a still character, first without a motion component: nothing to
    // read a speed from, so nothing counts.
    CameraThreatEntry beside{};
    beside.position = Point(1.0f, 0.0f, 0.0f);
    beside.team = 2;
    beside.state = 4;
    SetCameraThreatList(&beside, 1);
    EXPECT_FALSE(camera_->HasNearbyHostile());
    character_.componentTable = CharacterComponentTable::Create();
    ASSERT_NE(character_.componentTable, nullptr);
    ComponentTable::Set(character_.componentTable, 0, new TableComponent);
    EXPECT_TRUE(camera_->HasNearbyHostile());
    struct Case {
        Vec4 at;
        // A threat counts with bit 2 of its state set and bit 1 clear: 4 and 5 pass, 6 and 2 do
        // not.
        uint8_t team, state;
        Vec4 motion;
        bool hostile;
    };
    const Vec4 still{};
    const Vec4 walking{0.0f, 0.0f, 2.0f, 0.0f};
    // In the ground plane 6 and 7.9 make a distance of about 9.92, which counts, and 6 and 8.1
    // make about 10.08, which does not. Height is tested apart: 2.9 above is near enough and 3.1
    // below is not. A threat behind is left out at a speed of 2 but still counts at 0.4.
    const Case cases[] = {
        {Point(3.0f, 0.0f, 0.0f), 2, 4, still, true},
        {Point(3.0f, 0.0f, 0.0f), 2, 5, still, true},  // only bits 1 and 2 are read
        {Point(3.0f, 0.0f, 0.0f), 2, 6, still, false},
        {Point(3.0f, 0.0f, 0.0f), 2, 2, still, false},
        {Point(3.0f, 0.0f, 0.0f), 3, 4, still, false},  // not hostile to the character's team
        {Point(3.0f, 2.9f, 0.0f), 2, 4, still, true},
        {Point(3.0f, -3.1f, 0.0f), 2, 4, still, false},  // too far above or below
        {Point(6.0f, 0.0f, 7.9f), 2, 4, still, true},
        {Point(6.0f, 0.0f, 8.1f), 2, 4, still, false},  // beyond the radius in the plane
        {Point(1.0f, 0.0f, 5.0f), 2, 4, walking, true},
        {Point(1.0f, 0.0f, -5.0f), 2, 4, walking, false},                      // behind a moving character
        {Point(1.0f, 0.0f, -5.0f), 2, 4, Vec4{0.0f, 0.0f, 0.4f, 0.0f}, true},  // too slow to leave it
    };
    for (const Case& k : cases) {
        CameraThreatEntry entry{};
        entry.position = k.at;
        entry.team = k.team;
        entry.state = k.state;
        character_.motion = k.motion;
        SetCameraThreatList(&entry, 1);
        EXPECT_EQ(camera_->HasNearbyHostile(), k.hostile)
            << k.at.x << " " << k.at.y << " " << k.at.z << " team " << int(k.team) << " state "
            << int(k.state);
        EXPECT_EQ(camera_->TestCharacterState(), !k.hostile) << "a near threat unsettles the view";
        character_.stateFlag = true;
        EXPECT_TRUE(camera_->TestCharacterState()) << "the state flag settles it anyway";
        character_.stateFlag = false;
    }

    // The one threat counts among others, and only while the list is registered.
    CameraThreatEntry list[3]{};
    // Each of the first two entries fails on its own: entry 0 is hostile but 50 away, and entry 1
    // is near but of team 3. Entry 2 alone decides, so a count of 2 turns the answer to false.
    list[0].position = Point(50.0f, 0.0f, 0.0f);
    list[1].position = Point(0.0f, 0.0f, 2.0f);
    list[2].position = Point(2.0f, 0.0f, 0.0f);
    for (CameraThreatEntry& e : list) e.state = 4;
    list[0].team = list[2].team = 2;
    list[1].team = 3;
    character_.motion = Vec4{};
    SetCameraThreatList(list, 3);
    EXPECT_TRUE(camera_->HasNearbyHostile());
    SetCameraThreatList(list, 2);
    EXPECT_FALSE(camera_->HasNearbyHostile());
    // Without a list the count of 3 means nothing, and the answer is the one for an empty list.
    SetCameraThreatList(nullptr, 3);
    EXPECT_FALSE(camera_->HasNearbyHostile());

    // Without a followed character nothing is near.
    SetCameraThreatList(list, 3);
    camera_->followedEntity.id += 1;
    EXPECT_FALSE(camera_->HasNearbyHostile());
    SetCameraThreatList(nullptr, 0);
    // The relation table is shared with other tests, so the hostility set at the start is taken
    // back.
    TeamRelations::SetHostile(relations, 1, 2, false);
}

// ---- settings and profile ----

StartupData* LoadTree(StartupDataService* service, const std::string& text) {
    // The service is constructed anew by each call, so a caller releases the data of one tree
    // before it loads the next with the same service.
    StartupDataService::Construct(service);
    // The hash has to be set before the load, where it turns the text's keys into numbers. It
    // takes hexadecimal keys as well as names such as FieldOfView.
    StartupDataService::SetKeyHash(service, &JsonData::HexOrNameKey);
    const StartupDataLoadParams params = {nullptr, "camera.json", text.data(), text.size(), 8192, 64,
                                          {},      false};
    return StartupDataService::Load(service, params);
}

TEST(FollowCameraSettingsRead, ReadsTheSevenFloatKeysAndTheNegatedAutoTurnKey) {
    StartupDataService service{};
    StartupData* data = LoadTree(&service, R"({"0xfa4ca467b5c483f2": 0.1, "0x72025068adb48618": 0.9,
        "0x0a60d9d9b202ced5": 7, "0x115e985e2a775a56": 0.15, "0x4118843491de39e1": 0.45,
        "0x22b07df7c59ad1e4": 30, "0xaec1012d7256144a": 2.5, "0xc3bf3298ee62f279": 0, "FieldOfView": 60})");
    ASSERT_NE(data, nullptr);
    FollowCameraSettings s{};
    FollowCameraSettings::InitTuned(&s);
    // Set to 0 so that the 1 expected after reading can only come from the data.
    s.noAutoTurn = 0;
    // The data has no key for this value, so it shows that reading leaves other fields alone.
    const float stickRate = s.boomStickRate;
    FollowCameraSettings::Read(nullptr, &s, &data->root, 0);
    EXPECT_FLOAT_EQ(s.boomRangeMin, 0.1f);
    EXPECT_FLOAT_EQ(s.boomRangeMax, 0.9f);
    EXPECT_FLOAT_EQ(s.pageValue, 7.0f);
    EXPECT_FLOAT_EQ(s.probeRadiusNear, 0.15f);
    EXPECT_FLOAT_EQ(s.probeRadiusFar, 0.45f);
    EXPECT_FLOAT_EQ(s.startYaw, 30.0f);
    EXPECT_FLOAT_EQ(s.turnScale, 2.5f);
    EXPECT_FLOAT_EQ(s.engine.fieldOfView, 60.0f);
    EXPECT_EQ(s.noAutoTurn, 1) << "a stored 0 sets it";
    EXPECT_EQ(s.boomStickRate, stickRate);
    StartupDataService::Release(data);

    struct Case {
        const char* text;
        uint8_t before, after;
    };
    // The stored number is negated as a truth value: 3 gives 0, just as 0 gives 1. Without the key
    // the field keeps what it had, whether 1 or 0.
    for (const Case& k : {Case{R"({"0xc3bf3298ee62f279": 3})", 1, 0},
                          Case{R"({"0xfa4ca467b5c483f2": 0.3})", 1, 1}, Case{R"({})", 0, 0}}) {
        data = LoadTree(&service, k.text);
        ASSERT_NE(data, nullptr);
        FollowCameraSettings t{};
        FollowCameraSettings::InitTuned(&t);
        t.noAutoTurn = k.before;
        const float min = t.boomRangeMin;
        FollowCameraSettings::Read(nullptr, &t, &data->root, 0);
        EXPECT_EQ(t.noAutoTurn, k.after) << k.text;
        if (std::string(k.text) == "{}") {
            EXPECT_EQ(t.boomRangeMin, min) << "a missing key keeps its value";
        }
        StartupDataService::Release(data);
    }
}

TEST(FollowCameraSettingsRead, TheDefaultsLeaveBothLensValuesUnsetAndNoSourceKeepsTheSettings) {
    FollowCameraSettings s{};
    FollowCameraSettings::InitDefault(&s);
    EXPECT_EQ(s.engine.fieldOfView, 75.0f);
    // Both lens values are -1 when unset; 0 would be a value like any other.
    EXPECT_EQ(s.engine.lensValues[0], -1.0f);
    EXPECT_EQ(s.engine.lensValues[1], -1.0f);
    EXPECT_EQ(s.boomCurve.enabled, 1);

    FollowCameraSettings::InitTuned(&s);
    s.turnScale = 4.0f;
    // A null source is allowed and changes nothing.
    FollowCameraSettings::Read(nullptr, &s, nullptr, 0);
    EXPECT_EQ(s.turnScale, 4.0f);
}

TEST_F(FollowCameraTest, AZeroOrUnknownKeyAssertsAndKeepsTheSettings) {
    FollowCamera& c = *camera_;
    c.settings.turnScale = 9.0f;
    for (uint64_t key : {uint64_t{0}, uint64_t{0x1234}}) {
        c.viewKey = key;
        // The assert comes before anything is copied, so the 9 survives a key of 0 as well as one
        // that nothing is filed under.
        EXPECT_THROW(c.ApplySettings(), AssertionFailure);
        EXPECT_EQ(c.settings.turnScale, 9.0f);
    }
    c.viewKey = kSettingsKey;
    c.ApplySettings();
    EXPECT_EQ(c.settings.turnScale, tuned_.turnScale);
    EXPECT_NEAR(c.pivotOffset.y, tuned_.pivotHeight, 1e-6f);
}

TEST_F(FollowCameraTest, TheProfileWithoutACharacterDependsOnTheModeFlag) {
    SetViewCharacter(0, nullptr);
    camera_->followedEntity.Clear();
    uint64_t key = 0;
    FollowCameraGlobals::modeFlag = 1;
    EXPECT_EQ(*camera_->SelectProfile(&key), 0xa1b6d75c867db884u);
    FollowCameraGlobals::modeFlag = 0;
    EXPECT_EQ(*camera_->SelectProfile(&key), FollowCameraProfiles::kDefault);

    // A followed entity that is not the view's character counts as no character.
    CameraCharacter other;
    SetViewCharacter(0, &other);
    camera_->followedEntity = character_.GetHandle();
    EXPECT_EQ(camera_->GetFollowedCharacter(), nullptr);
    FollowCameraGlobals::modeFlag = 1;
    EXPECT_EQ(*camera_->SelectProfile(&key), 0xa1b6d75c867db884u);
}

// A module that asks the following camera for a profile of its own.
class ProfileModule : public BehaviourModule {
public:
    uint64_t GetCameraProfile() const override { return profile; }
    // 0 is the value for naming no profile.
    uint64_t profile = 0;
};

// The character's active module may name the profile; a module that names none leaves the
// later rules to choose.
TEST_F(FollowCameraTest, TheActiveModuleNamesTheProfileWhenItAsksForOne) {
    constexpr uint64_t kModuleProfile = 0x5eed0f11ab1e0001;
    ProfileModule module;
    uint64_t key = 0;
    // The choice without a module is kept first, since the last check needs it to show that the
    // later rules run again unchanged.
    const uint64_t without = *camera_->SelectProfile(&key);
    ASSERT_NE(without, kModuleProfile);
    character_.activeModule = &module;
    module.profile = kModuleProfile;
    EXPECT_EQ(*camera_->SelectProfile(&key), kModuleProfile);
    module.profile = 0;
    EXPECT_EQ(*camera_->SelectProfile(&key), without);
    // The module is a local and the character outlives it, so the pointer is cleared before the
    // test ends.
    character_.activeModule = nullptr;
}

// ---- evaluation ----

TEST_F(FollowCameraTest, EvaluationKeepsTheZoomTargetInRangeAndMeasuresNoTurnWithoutTime) {
    for (int32_t i = 0; i < 3; ++i) Frame();
    camera_->zoom = 0.4f;
    camera_->zoomSpring = 0.4f;
    clock_->time += clock_->timeStep;
    const CameraFrameContext context = Context();
    camera_->Update(&context);
    camera_->viewDirectionOut = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    // The step is taken away between Update and Evaluate. The outgoing direction was just set to
    // +x, but with no time passed there is nothing to divide a turn by, so the measured speed has
    // to be 0 and not infinite.
    clock_->timeStep = 0;
    camera_->lastLookInputTime = 0;
    CameraView view{};
    camera_->Evaluate(&view, &context);
    EXPECT_EQ(camera_->lastLookInputTime, 0)
        << "a zoom target far from the camera's near limit renews nothing";
    EXPECT_EQ(camera_->turnSpeedMeasured, 0.0f);
    EXPECT_GE(camera_->zoomTarget, 0.0f);
    // Recovery at 0.5 a second over one step of 1/30 s adds about 0.0167, so the target may reach
    // about 0.4167 and no more.
    EXPECT_LE(camera_->zoomTarget, 0.4f + 0.5f * kStep + 1e-6f) << "at most the zoom plus one recovery step";
    EXPECT_TRUE(CameraView::IsFinite(&view));
}

TEST_F(FollowCameraTest, TheLookPointLiesOnEitherSideOfThePivotByBoomSide) {
    float sideOf[2] = {};
    for (int32_t boomSide : {0, 1}) {
        camera_->boomSide = boomSide;
        CameraView view{};
        for (int32_t i = 0; i < 3; ++i) view = Frame();
        sideOf[boomSide] = view.lookPoint.x - camera_->pivot.x;
    }
    // A product below 0 needs one distance on each side of the pivot. It also fails if either look
    // point lies straight in line with it.
    EXPECT_LT(sideOf[0] * sideOf[1], 0.0f);
}

TEST_F(FollowCameraTest, AnInactiveCameraPassesTheContextThroughCarriedByTheGround) {
    camera_->followedEntity.Clear();
    // With no character for the view either, there is no ground to be carried by, so the context's
    // placement must come out unchanged.
    SetViewCharacter(0, nullptr);
    CameraFrameContext context = Context();
    Transform::SetPosition(&context.view.transform, Point(1.0f, 2.0f, 3.0f));
    CameraView view{};
    camera_->Evaluate(&view, &context);
    EXPECT_EQ(view.transform.position, Point(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(view.transform.rotation.w, 1.0f);
}

TEST_F(FollowCameraTest, AnInactiveCameraMovesWithTheGroundUnderTheViewsCharacter) {
    // Not following anyone, but the view's character stands on ground that moved and turned.
    camera_->followedEntity.Clear();
    character_.supportTranslation = Vec4{0.5f, 0.0f, -1.0f, 1.0f};
    // A unit quaternion, since 0.36 + 0.64 is 1, so it can be compared directly with the view's
    // rotation, which began as none.
    character_.supportTurn = Quat{0.0f, 0.6f, 0.0f, 0.8f};
    CameraFrameContext context = Context();
    Transform::SetPosition(&context.view.transform, Point(1.0f, 2.0f, 3.0f));
    CameraView view{};
    camera_->Evaluate(&view, &context);
    // The position is only shifted: 1 + 0.5 and 3 - 1. The ground's turn goes into the rotation
    // and does not swing the position around.
    EXPECT_EQ(view.transform.position, Point(1.5f, 2.0f, 2.0f));
    EXPECT_FLOAT_EQ(view.transform.rotation.y, 0.6f);
    EXPECT_FLOAT_EQ(view.transform.rotation.w, 0.8f);
}

// The hint message hands its first value, or the world's forward without one, to the
// camera's orientation hint; every message reaches the engine camera as well.
TEST_F(FollowCameraTest, TheHintMessageHandsItsDirectionToTheOrientationHint) {
    class HintedCamera : public FollowCamera {
    public:
        void OrientationHint(const Vec4& direction) override { hints.push_back(direction); }
        std::vector<Vec4> hints;
    };
    HintedCamera hinted;
    HintedCamera* camera = &hinted;
    const Vec4 given{1.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t before = camera->messagesHandled;
    camera->HandleMessage(FollowCamera::kHintMessage, &given, 1);
    camera->HandleMessage(FollowCamera::kHintMessage, nullptr, 0);
    camera->HandleMessage(FollowCamera::kHintMessage, &given, 0);  // values, but none counted
    // A message of another kind gives no hint but is still counted as handled, which makes four
    // messages and three hints.
    camera->HandleMessage(0x1234, &given, 1);
    ASSERT_EQ(camera->hints.size(), 3u);
    EXPECT_EQ(camera->hints[0], given);
    EXPECT_EQ(camera->hints[1], kWorldForward);
    EXPECT_EQ(camera->hints[2], kWorldForward);
    EXPECT_EQ(camera->messagesHandled, before + 4u);
}

TEST_F(FollowCameraTest, FiniteChecksReportTheirLine) {
    // Followed but not the view's character: the carry (with checks of its own) does not run.
    CameraCharacter viewCharacter;
    SetViewCharacter(0, &viewCharacter);
    const struct {
        Vec4 FollowCamera::*field;
        // The text looked for in the failure's message. It tells which of the checks fired, so a
        // failure raised by another check does not pass.
        const char* line;
    } cases[] = {{&FollowCamera::orbitCentre, "2826"}, {&FollowCamera::collisionOffset, "2843"}};
    for (const auto& k : cases) {
        const Vec4 kept = camera_->*k.field;
        camera_->*k.field = Vec4{NAN, 0.0f, 0.0f, 1.0f};
        // The message is needed as well as the throw, so the exception is caught by hand.
        try {
            const CameraFrameContext context = Context();
            camera_->Update(&context);
            ADD_FAILURE() << "a non-finite value passed, line " << k.line;
        } catch (const AssertionFailure& failure) {
            EXPECT_NE(failure.message.find(k.line), std::string::npos) << failure.message;
        }
        // Put back so that the next case has one bad value only and reaches its own check.
        camera_->*k.field = kept;
    }
}

// ---- class and relocation ----

TEST_F(FollowCameraTest, TheRegistryMakesTheCameraAndTheCopyingDriverMovesItsCurve) {
    ClassDescriptor* descriptor = TypeRegistry::Find(FollowCamera::kTypeHash);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->parentHash, 0x443b2314c0949ba3u);
    EXPECT_EQ(descriptor->registrationWord, 0xc000u);
    auto* made = static_cast<FollowCamera*>(TypeRegistry::Create(FollowCamera::kTypeHash));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->upVector, kWorldUp);
    // Creation through the registry also sets up the probe results, which a zeroed block would
    // leave at 0.
    EXPECT_EQ(made->probes[7].hitValue, -1.0f);
    delete made;

    camera_->ApplySettings();
    ASSERT_EQ(camera_->boomCurve.data, &camera_->settings.boomCurve);
    void* block = MemAllocAligned(sizeof(FollowCamera), 32);
    // The curve points into its own camera's settings. After the move both pointers must lead into
    // the new block, because a plain copy of the bytes would leave them in the old one, which is
    // freed below.
    auto* moved = static_cast<FollowCamera*>(RelocateCamera(camera_, sizeof(FollowCamera), block));
    EXPECT_EQ(moved->boomCurve.data, &moved->settings.boomCurve);
    EXPECT_EQ(moved->boomCurve.source, &moved->settings.boomCurve);
    float distance = 0.0f, height = 0.0f;
    BoomCurve::Evaluate(&moved->boomCurve, 0.5f, &distance, &height);
    EXPECT_GT(distance, 0.0f);
    // The old block is raw memory now; the moved camera is the one to end.
    MemFreeAligned(camera_, sizeof(FollowCamera), 32);
    camera_ = moved;
}

}  // namespace
