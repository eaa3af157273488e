/*
 * Calls script natives through the script harness and checks both the 64-bit result and the effect
 * on the engine. Call packs the checks shared by the natives, and the tests then look at view 0's
 * override slot, its active camera, the boxes that hold script values, or the list of started
 * effects. Slots and cameras are global state, so the fixture resets them before and after each
 * test. Cameras local to a test are detached before they go out of scope.
 */
#include <gtest/gtest.h>

#include <new>

#include "camera/modes/limit_camera.h"
#include "camera/views/view_overrides.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"

namespace {

// Natives are looked up by 64-bit hash. The last one is hashed from its name at compile time, the
// others are given as values.
constexpr uint64_t kSetDirection = 0xb55b7daaaf78bdc1;
constexpr uint64_t kSetPoint = 0x521e1009d737f736;
constexpr uint64_t kClear = 0x39a471b57fd72222;
constexpr uint64_t kBelowLimit = 0x1531b28258658518;
constexpr uint64_t kCameraTransform = 0xdf9cd28fa2064ea7;
constexpr uint64_t kStartCameraEffect = HashName64(std::string_view("START_CAMERA_EFFECT"));

class ViewOverrideNativesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ViewOverride::ResetAll();
        ResetCameraSystemForTests();
    }
    void TearDown() override {
        ViewOverride::ResetAll();
        ResetCameraSystemForTests();
    }

    // The result, once the harness saw the native open its reader with `declared` arguments
    // (-1: none) and report nothing.
    uint64_t Call(uint64_t native, std::initializer_list<uint64_t> arguments, int32_t declared) {
        const ScriptCallRecord call = ScriptHarness::Call(native, arguments);
        // EXPECT is used because gtest's ASSERT macros need a function that returns void, and this
        // one returns the result.
        EXPECT_TRUE(call.found) << std::hex << native;
        EXPECT_TRUE(call.resultWritten) << std::hex << native;
        EXPECT_EQ(call.declaredCount, declared) << std::hex << native;
        EXPECT_TRUE(call.reports.empty()) << std::hex << native;
        return call.result;
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ViewOverrideNativesTest, PointDirectionAndClearSetViewZerosSlot) {
    // Floats travel as 64-bit script words. Both angles lie outside a half turn on purpose, and
    // the native still answers 1.
    EXPECT_EQ(Call(kSetDirection, {ScriptResult::Float(540.0f), ScriptResult::Float(-190.0f)}, 2), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    Vec4 point{};
    EXPECT_FALSE(ViewOverride::GetPoint(0, &point));

    // The point is a transform value's world position; anything else sets nothing.
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    // The box is raw memory, so a Transform is constructed in it before its fields are written.
    // Adopt then files it with its kind and size.
    auto* transform = ::new (box) Transform;
    Transform::InitIdentity(transform);
    transform->position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    ASSERT_TRUE(ScriptValues::Adopt(box, ScriptValueKind::Box, sizeof(Transform)));
    // A zero word refers to no box, so the native answers 0.
    EXPECT_EQ(Call(kSetPoint, {0}, 1), 0u);
    void* vector = ScriptValues::AllocateBox(16);
    ASSERT_TRUE(ScriptValues::Adopt(vector, ScriptValueKind::Box, 16));
    EXPECT_EQ(Call(kSetPoint, {ScriptResult::Pointer(vector)}, 1), 0u) << "too small for a transform";
    ScriptValues::Release(vector);
    // Neither refused call may disturb the slot, so the direction set at the start is still there.
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    EXPECT_EQ(Call(kSetPoint, {ScriptResult::Pointer(box)}, 1), 1u);
    ASSERT_TRUE(ViewOverride::GetPoint(0, &point));
    EXPECT_EQ(point.y, 2.0f);
    // The native takes no view argument and writes view 0's slot, so view 1 stays empty.
    EXPECT_EQ(ViewOverride::GetSlot(1)->state, ViewOverride::kNone);
    ScriptValues::Release(box);

    EXPECT_EQ(Call(kClear, {}, -1), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(GetPrimaryViewIndex())->state, ViewOverride::kNone);
}

TEST_F(ViewOverrideNativesTest, TheActiveCamerasLimitAndTransformAreRead) {
    // Without a camera of the limit class the limit is 0.
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(-0.5f)}, 1), 1u);
    // Below means strictly less: -0.5 is below 0 and gives 1, while 0.5 gives 0.
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(0.5f)}, 1), 0u);
    EXPECT_EQ(Call(kCameraTransform, {}, -1), 0u);

    EngineCamera active;
    active.lastView.transform.position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    CameraContext::SetActiveCamera(GetViewCameraContext(0), &active);
    // The result word is the address of a box holding the camera's last view transform, or 0 when
    // there is no active camera.
    const uint64_t value = Call(kCameraTransform, {}, -1);
    ASSERT_NE(value, 0u);
    const auto* transform = reinterpret_cast<const Transform*>(static_cast<uintptr_t>(value));
    size_t size = 0;
    // The box must be filed with the size of a whole Transform, the size that the point native
    // wants from its argument.
    EXPECT_TRUE(ScriptValues::Contains(transform, ScriptValueKind::Box, &size));
    EXPECT_EQ(size, sizeof(Transform));
    EXPECT_EQ(transform->position.z, 6.0f);
    EXPECT_EQ(transform->rotation.w, 1.0f);
    // The test releases the box that the native handed out, after the last read of it.
    ScriptValues::Release(const_cast<Transform*>(transform));
    // The camera is local to this test, and TearDown runs after it is gone, so the view must
    // forget it here.
    CameraContext::SetActiveCamera(GetViewCameraContext(0), nullptr);
}

// A limit camera that a request made keeps the limit the native compares with; a camera of
// another class compares with 0, and only view 0's camera is asked.
TEST_F(ViewOverrideNativesTest, TheLimitIsTheViewZeroLimitCamerasOwn) {
    CameraRequest request{};
    request.descriptor = &LimitCamera::kind;
    for (int32_t view : {0, 1}) ASSERT_TRUE(CameraContext::PushRequest(GetViewCameraContext(view), request));
    CameraFrameContext frame;
    CameraFrameContext::Init(&frame);
    // A single step serves both views: each request pushed above becomes the active camera of its
    // own view.
    CameraSystem::Step(0, &frame);
    LimitCamera* made[2] = {};
    for (int32_t view : {0, 1}) {
        made[view] = LimitCamera::Cast(CameraContext::GetActiveCamera(GetViewCameraContext(view)));
        ASSERT_NE(made[view], nullptr) << view;
    }
    for (const float x : {-1.0f, 0.0f})
        EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(x)}, 1), x < 0.0f ? 1u : 0u) << "a new limit is 0";
    // The two limits differ so that the answer tells which camera was asked: 5.0 is below 9 but
    // not below 2, so it must give 0.
    made[0]->limit = 2.0f;
    made[1]->limit = 9.0f;
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(1.5f)}, 1), 1u);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(2.0f)}, 1), 0u);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(5.0f)}, 1), 0u) << "view 1's limit is not asked";

    // The descriptor is declared before the camera that points to it, so it is destroyed after it.
    CameraKindDescriptor otherKind{2, 0, nullptr, 0, 2, nullptr, 0x1234};
    EngineCamera other;
    other.kind = &otherKind;
    CameraContext::SetActiveCamera(GetViewCameraContext(0), &other);
    // 1.5 was below the limit camera's 2 a moment ago; with another class active it is compared
    // with 0 and gives 0.
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(1.5f)}, 1), 0u);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(-0.5f)}, 1), 1u) << "other cameras compare with 0";
    CameraContext::SetActiveCamera(GetViewCameraContext(0), nullptr);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(-0.5f)}, 1), 1u) << "no camera compares with 0";
    ResetCameraSystemForTests();
}

TEST_F(ViewOverrideNativesTest, TheCameraEffectNativeStartsItsEffect) {
    EXPECT_EQ(Call(kStartCameraEffect, {}, -1), 0u);
    // ASSERT stops the test here if nothing was started, before the first record is read. The
    // native's own result is 0 even though it starts an effect.
    ASSERT_EQ(EngineEffect::StartedCount(), 1);
    const EngineEffectRequest* started = EngineEffect::Started(0);
    EXPECT_EQ(started->name, 0x12875b8fa8705cb7u);
    EXPECT_EQ(started->value, 100);
    EXPECT_EQ(started->scale, 1.0f);
    EXPECT_EQ(started->range[0], 0);
    EXPECT_EQ(started->range[1], 30);
    // The weight is compared with the global record and not with a constant, so the expectation
    // follows that record.
    EXPECT_EQ(started->weight, EngineEffect::GlobalRecord()->weight);
}

}  // namespace
