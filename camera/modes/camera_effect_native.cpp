// The native that starts the camera effect scripts use for a hard jolt of the view.

#include <cstdint>

#include "engine/camera/camera_system.h"
#include "engine/core/name_hash.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"

namespace {

constexpr uint64_t kEffectName = 0x12875b8fa8705cb7;
constexpr int32_t kEffectValue = 100;
constexpr float kEffectScale = 1.0f;
constexpr int32_t kEffectRange[2] = {0, 30};

// The script's arguments are not read, so each call starts the same effect from the constants
// above. The request is filled from the global record before Start gets it, and the native answers
// 0 whatever comes of the start.
uint64_t* StartCameraEffectNative(uint64_t* out, uint64_t, const uint64_t*, uint64_t) {
    EngineEffectRequest request{};
    EngineEffect::Prepare(&request, EngineEffect::GlobalRecord());
    EngineEffect::Start(&request, kEffectName, kEffectValue, kEffectScale, kEffectRange);
    return ScriptArgReader::Answer(nullptr, out, 0);
}

// Constructed during static initialisation, which ties the hashed script name to the function
// before scripts can call it.
const ScriptNativeRegistration kStartCameraEffect{HashName64(std::string_view("START_CAMERA_EFFECT")),
                                                  &StartCameraEffectNative};

}  // namespace
