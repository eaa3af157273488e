#include <gtest/gtest.h>

#include <new>

#include "camera/views/view_overrides.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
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

    uint64_t Call(uint64_t native, std::initializer_list<uint64_t> arguments) {
        const std::vector<uint64_t> values(arguments);
        uint64_t out = 0xdeadbeef;
        EXPECT_TRUE(CallScriptNative(native, &out, values.size(), values.data(), 0)) << std::hex << native;
        return out;
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ViewOverrideNativesTest, PointDirectionAndClearSetViewZerosSlot) {
    EXPECT_EQ(Call(kSetDirection, {ScriptResult::Float(540.0f), ScriptResult::Float(-190.0f)}), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    Vec4 point{};
    EXPECT_FALSE(ViewOverride::GetPoint(0, &point));

    // The point is a transform value's world position; anything else sets nothing.
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    auto* transform = ::new (box) Transform;
    Transform::InitIdentity(transform);
    transform->position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    ASSERT_TRUE(ScriptValues::Adopt(box, ScriptValueKind::Box, sizeof(Transform)));
    EXPECT_EQ(Call(kSetPoint, {0}), 0u);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kDirection);
    EXPECT_EQ(Call(kSetPoint, {ScriptResult::Pointer(box)}), 1u);
    ASSERT_TRUE(ViewOverride::GetPoint(0, &point));
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(ViewOverride::GetSlot(1)->state, ViewOverride::kNone);
    ScriptValues::Release(box);

    EXPECT_EQ(Call(kClear, {}), 1u);
    EXPECT_EQ(ViewOverride::GetSlot(GetPrimaryViewIndex())->state, ViewOverride::kNone);
}

TEST_F(ViewOverrideNativesTest, TheActiveCamerasLimitAndTransformAreRead) {
    // Without a camera of the limit class the limit is 0.
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(-0.5f)}), 1u);
    EXPECT_EQ(Call(kBelowLimit, {ScriptResult::Float(0.5f)}), 0u);
    EXPECT_EQ(Call(kCameraTransform, {}), 0u);

    EngineCamera active;
    active.lastView.transform.position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    CameraContext::SetActiveCamera(GetViewCameraContext(0), &active);
    const uint64_t value = Call(kCameraTransform, {});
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

TEST_F(ViewOverrideNativesTest, TheCameraEffectNativeStartsItsEffect) {
    EXPECT_EQ(Call(kStartCameraEffect, {}), 0u);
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
