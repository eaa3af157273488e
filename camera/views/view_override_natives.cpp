// Natives through which scripts steer a view's look override and read the active camera: set
// a point or a direction to look at, clear the override, compare a value with the active
// camera's limit, and take the active camera's view as a transform value.

#include <cstdint>
#include <new>

#include "camera/views/view_overrides.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"

namespace {

// The class of camera whose limit the comparison reads.
constexpr uint64_t kLimitCameraTypeHash = 0xa45989005c60981a;

uint64_t* SetDirection(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 2);
    const float first = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const float second = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    ViewOverride::SetDirection(0, first, second);
    return ScriptArgReader::Answer(&reader, out, 1);
}

// The argument is a transform value; its world position is the point.
uint64_t* SetPoint(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const void* object = ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance);
    size_t size = 0;
    if (object == nullptr || !ScriptValues::Contains(object, ScriptValueKind::Box, &size) ||
        size < sizeof(Transform))
        return ScriptArgReader::Answer(&reader, out, 0);
    Transform world;
    Transform::GetWorld(static_cast<const Transform*>(object), &world);
    ViewOverride::SetPoint(0, world.position);
    return ScriptArgReader::Answer(&reader, out, 1);
}

uint64_t* Clear(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    ViewOverride::Clear(GetPrimaryViewIndex());
    return ScriptArgReader::Answer(nullptr, out, 1);
}

uint64_t* IsBelowCameraLimit(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    const float x = ScriptArgReader::ReadFloat(&reader, ScriptArgAdvance);
    const EngineCamera* camera = GetViewActiveCamera(0);
    const bool limitClass =
        camera != nullptr && camera->kind != nullptr && camera->kind->classTypeHash == kLimitCameraTypeHash;
    const float limit = limitClass ? camera->LimitValue() : 0.0f;
    return ScriptArgReader::Answer(&reader, out, ScriptResult::Bool(x < limit));
}

// A new transform value of the active camera's last view; 0 without an active camera.
uint64_t* GetCameraTransform(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    const EngineCamera* camera = GetViewActiveCamera(GetPrimaryViewIndex());
    if (camera == nullptr) return ScriptArgReader::Answer(nullptr, out, 0);
    void* box = ScriptValues::AllocateBox(sizeof(Transform));
    if (box == nullptr) return ScriptArgReader::Answer(nullptr, out, 0);
    auto* transform = ::new (box) Transform;
    Transform identity;
    Transform::InitIdentity(&identity);
    identity.position = Vec4{};
    Transform::Multiply(transform, &camera->lastView.transform, &identity);
    if (!ScriptValues::Adopt(box, ScriptValueKind::Box, sizeof(Transform))) {
        ScriptValues::FreeBox(box, sizeof(Transform));
        return ScriptArgReader::Answer(nullptr, out, 0);
    }
    return ScriptArgReader::Answer(nullptr, out, ScriptResult::Pointer(box));
}

const ScriptNativeRegistration kViewOverrideNatives[] = {
    {0xb55b7daaaf78bdc1, &SetDirection},
    {0x521e1009d737f736, &SetPoint},
    {0x39a471b57fd72222, &Clear},
    {0x1531b28258658518, &IsBelowCameraLimit},
    {0xdf9cd28fa2064ea7, &GetCameraTransform},
};

}  // namespace
