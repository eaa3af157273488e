#include <gtest/gtest.h>

#include <new>

#include "camera/views/view_overrides.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"

namespace {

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
        EXPECT_TRUE(call.found) << std::hex << native;
        EXPECT_TRUE(call.resultWritten) << std::hex << native;
        EXPECT_EQ(call.declaredCount, declared) << std::hex << native;
        EXPECT_TRUE(call.reports.empty()) << std::hex << native;
        return call.result;
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ViewOverrideNativesTest, PointDirectionAndClearSetViewZerosSlot) {
    EXPECT_EQ(Call(kSetDirection, {ScriptResult::Float(540.0f), ScriptResult::Float(-190.0f)}, 2), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    Vec4 point{};
    EXPECT_FALSE(ViewOverride::GetPoint(0, &point));

    // The point is a transform value's world position; anything else sets nothing.
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    auto* transform = ::new (box) Transform;
    Transform::InitIdentity(transform);
    transform->position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    ASSERT_TRUE(ScriptValues::Adopt(box, ScriptValueKind::Box, sizeof(Transform)));
    EXPECT_EQ(Call(kSetPoint, {0}, 1), 0u);
    void* vector = ScriptValues::AllocateBox(16);
    ASSERT_TRUE(ScriptValues::Adopt(vector, ScriptValueKind::Box, 16));
    EXPECT_EQ(Call(kSetPoint, {ScriptResult::Pointer(vector)}, 1), 0u) << "too small for a transform";
    ScriptValues::Release(vector);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    EXPECT_EQ(Call(kSetPoint, {ScriptResult::Pointer(box)}, 1), 1u);
    ASSERT_TRUE(ViewOverride::GetPoint(0, &point));
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(ViewOverride::GetSlot(1)->state, ViewOverride::kNone);
    ScriptValues::Release(box);

    EXPECT_EQ(Call(kClear, {}, -1), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(GetPrimaryViewIndex())->state, ViewOverride::kNone);
}

TEST_F(ViewOverrideNativesTest, TheActiveCamerasLimitAndTransformAreRead) {
    // Without a camera of the limit class the limit is 0.
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(-0.5f)}, 1), 1u);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(0.5f)}, 1), 0u);
    EXPECT_EQ(Call(kCameraTransform, {}, -1), 0u);

    EngineCamera active;
    active.lastView.transform.position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    CameraContext::SetActiveCamera(GetViewCameraContext(0), &active);
    const uint64_t value = Call(kCameraTransform, {}, -1);
    ASSERT_NE(value, 0u);
    const auto* transform = reinterpret_cast<const Transform*>(static_cast<uintptr_t>(value));
    size_t size = 0;
    EXPECT_TRUE(ScriptValues::Contains(transform, ScriptValueKind::Box, &size));
    EXPECT_EQ(size, sizeof(Transform));
    EXPECT_EQ(transform->position.z, 6.0f);
    EXPECT_EQ(transform->rotation.w, 1.0f);
    ScriptValues::Release(const_cast<Transform*>(transform));
    CameraContext::SetActiveCamera(GetViewCameraContext(0), nullptr);
}

// A camera of the limit class keeps the limit; only view 0's camera is asked.
class LimitCamera : public EngineCamera {
public:
    float LimitValue() const override { return 2.0f; }
};

TEST_F(ViewOverrideNativesTest, TheLimitIsTheViewZeroLimitCamerasOwn) {
    CameraKindDescriptor limitKind{1, 0, nullptr, 0, 2, nullptr, 0xa45989005c60981a};
    CameraKindDescriptor otherKind{2, 0, nullptr, 0, 2, nullptr, 0x1234};
    LimitCamera camera;
    struct Case {
        int32_t view;
        const CameraKindDescriptor* kind;
        float x;
        uint64_t below;
    };
    for (const Case& k :
         {Case{0, &limitKind, 1.5f, 1}, Case{0, &limitKind, 2.0f, 0}, Case{0, &otherKind, 1.5f, 0},
          Case{0, nullptr, 1.5f, 0}, Case{1, &limitKind, 1.5f, 0}}) {
        ResetCameraSystemForTests();
        camera.kind = k.kind;
        CameraContext::SetActiveCamera(GetViewCameraContext(k.view), &camera);
        EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(k.x)}, 1), k.below) << k.view << " " << k.x;
    }
    ResetCameraSystemForTests();
}

TEST_F(ViewOverrideNativesTest, TheCameraEffectNativeStartsItsEffect) {
    EXPECT_EQ(Call(kStartCameraEffect, {}, -1), 0u);
    ASSERT_EQ(EngineEffect::StartedCount(), 1);
    const EngineEffectRequest* started = EngineEffect::Started(0);
    EXPECT_EQ(started->name, 0x12875b8fa8705cb7u);
    EXPECT_EQ(started->value, 100);
    EXPECT_EQ(started->scale, 1.0f);
    EXPECT_EQ(started->range[0], 0);
    EXPECT_EQ(started->range[1], 30);
    EXPECT_EQ(started->weight, EngineEffect::GlobalRecord()->weight);
}

}  // namespace
