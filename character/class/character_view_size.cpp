// Whether a character is small on the player's screen: the segment that stands for it, seen
// from the main camera, against a size that grows with its depth and the camera's zoom.

#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/render/camera.h"
#include "engine/render/segment_projection.h"
#include "options/frame_state.h"

namespace {

// The segment of a character of neither class A nor B: its feet to its head.
constexpr Vec4 kOffset0{0.0f, 0.2f, 0.0f, 0.0f};
constexpr Vec4 kOffset1{0.0f, 1.8f, 0.0f, 0.0f};
constexpr float kFrontReachA = 0.6f;
constexpr float kBackReachA = 0.4f;
// Also the normal band's smallest size.
constexpr float kBackReachB = 0.2f;
constexpr float kDepthScaleStrict = 0.02f;
constexpr float kDepthScaleNormal = 0.01f;
constexpr float kMinimumSizeStrict = 0.05f;
constexpr float kMaximumSizeStrict = 0.5f;
constexpr float kMaximumSizeNormal = 0.3f;
constexpr float kZoomFactorEnd = 2.0f;
constexpr float kClassFactorB = 1.5f;
constexpr float kViewLength = 100.0f;
constexpr float kFacingEpsilon = 1.0e-6f;
constexpr Vec4 kDefaultFacing{0.0f, 0.0f, 1.0f, 0.0f};

Vec4 HorizontalFacing(const Character* character) {
    Vec4 f = Transform::Forward(&character->transform);
    f.y = 0.0f;
    f.w = 0.0f;
    const float lengthSq = Dot3(f, f);
    return lengthSq < kFacingEpsilon ? kDefaultFacing : f * (1.0f / std::sqrt(lengthSq));
}

}  // namespace

bool Character::PassesScreenSizeTest(const Character* character, int32_t strict) {
    const Camera* camera = Camera::Get(0);
    if (camera == nullptr) return false;
    auto* entity = const_cast<Character*>(character);
    const bool a = CharacterVariantA::CastAny(entity) != nullptr;
    const bool b = CharacterVariantB::CastAny(entity) != nullptr;
    Vec4 c;
    character->GetProbePosition(&c);
    Vec4 p0;
    Vec4 p1;
    if (!a && !b) {
        p0 = character->transform.position + kOffset0;
        p1 = character->transform.position + kOffset1;
    } else {
        const Vec4 f = HorizontalFacing(character);
        p0 = c + f * (a ? kFrontReachA : 1.0f);
        p1 = c - f * (a ? kBackReachA : kBackReachB);
    }
    const float depth = Dot3(c - camera->position, camera->forward);
    const float size =
        ProjectSegmentSize(p0, p1, camera->position, camera->position + camera->forward * kViewLength);
    const float zoom = RemapClamped(0.0f, kMaximumSizeNormal, 1.0f, kZoomFactorEnd, GetCameraZoom(camera));
    const float k = strict != 0 ? kDepthScaleStrict : kDepthScaleNormal;
    const float lo = strict != 0 ? kMinimumSizeStrict : kBackReachB;
    const float hi = strict != 0 ? kMaximumSizeStrict : kMaximumSizeNormal;
    const float d = std::min(std::max(depth * k, lo), hi);
    return zoom * (b ? kClassFactorB : 1.0f) * d > size;
}
