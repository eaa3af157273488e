/*
 * Activates a shot camera and picks its transition from the kind it was requested as. The kinds
 * share one class, so Activate tells them apart by the camera's kind descriptor. For the third
 * kind, MeasureThirdKind works out a cosine against the view's forward axis, storing the point or
 * start angles it finds, and ChooseMeasuredTransition turns that cosine into a cut, a timed blend
 * or the standard transition. A service, when present, can decide the cut instead and supplies two
 * values the camera keeps.
 */
#include "camera/modes/shot_camera.h"

#include <cmath>
#include <type_traits>

#include "camera/character_reads.h"
#include "camera/modes/camera_angles.h"
#include "camera/modes/camera_class.h"
#include "character/character_fwd.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/world/entity_state.h"
#include "engine/world/registered_class.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

constexpr int32_t kShotServiceId = 8;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979f;
constexpr double kTicksPerSecond = 4294967296.0;

const ShotCameraParams kShotDefaults{};
// Activation reads the record through its first member, which needs a standard layout.
static_assert(std::is_standard_layout_v<ShotCameraParams>);

// Equal names count as well as equal addresses, so a copy of a descriptor still matches; a null
// descriptor matches no kind.
bool IsKind(const CameraKindDescriptor* descriptor, const CameraKindDescriptor& kind) {
    return descriptor != nullptr && (descriptor == &kind || descriptor->name == kind.name);
}

Vec4 Normalised(const Vec4& v) {
    const float length = std::sqrt(Dot3(v, v));
    // A target at the view's own position has no direction, so lengths up to 1e-6 skip the
    // division.
    return length > 1e-6f ? v * (1.0f / length) : Vec4{};
}

// Where the character's current target is, when it has one.
bool TargetPointOf(const WorldEntity* entity, Vec4* out) {
    const Character* character = CastToCharacter(entity);
    const KnowledgeEntryBase* record = character != nullptr ? PrimaryKnowledgeRecordOf(character) : nullptr;
    // On failure `out` is left untouched.
    if (record == nullptr) return false;
    HandleAndTransform at{};
    record->GetPosition(&at);
    *out = at.transform.position;
    return true;
}

}  // namespace

// The three kinds carry the same class hash and defaults, so the descriptor's address or name is
// what separates them at activation.
CameraKindDescriptor ShotCamera::firstKind =
    MakeCameraKind("FirstShotCameraKind", kTypeHash, &kShotDefaults, sizeof(kShotDefaults));
CameraKindDescriptor ShotCamera::secondKind =
    MakeCameraKind("SecondShotCameraKind", kTypeHash, &kShotDefaults, sizeof(kShotDefaults));
CameraKindDescriptor ShotCamera::thirdKind =
    MakeCameraKind("ThirdShotCameraKind", kTypeHash, &kShotDefaults, sizeof(kShotDefaults));

ClassDescriptor* ShotCamera::Descriptor() {
    return FiledDescriptor<ShotCamera, EngineCamera>(
        {kTypeHash, kParentTypeHash, BuildCameraOfClass<ShotCamera>, 0});
}

namespace {
const bool kRegistered = RegisterCameraKind(&ShotCamera::firstKind, ShotCamera::Descriptor(), "shot") &&
                         RegisterCameraKind(&ShotCamera::secondKind, ShotCamera::Descriptor(), "shot") &&
                         RegisterCameraKind(&ShotCamera::thirdKind, ShotCamera::Descriptor(), "shot");
}  // namespace

ShotCamera* ShotCamera::Cast(EngineCamera* camera) {
    return CastByClass<ShotCamera>(camera, Descriptor());
}

ShotCamera* ShotCamera::CastAny(EngineCamera* camera) {
    return CastByClass<ShotCamera>(camera, Descriptor());
}

ClassDescriptor* ShotCamera::GetTypeDescriptor() {
    return Descriptor();
}

CameraActivation* ShotCamera::Activate(CameraActivation* result, const CameraStartParams* params) {
    EngineCamera::Activate(result, params);
    // With no live target the base activation stands alone: none of the fields below are written.
    if (params->target.Resolve() == nullptr) return result;
    const auto* shot = reinterpret_cast<const ShotCameraParams*>(params);
    const WorldEntity* q = GetViewCharacter(viewIndex);
    // This remains the transition when no kind below matches, and for a third-kind cosine of 0.9
    // or more.
    CameraActivation::InitStandard(result, kStandardWhole);
    hasShotPoint = shot->hasPoint;
    // Without a point in the parameters shotPoint keeps its old value, so HasShotPoint has to be
    // checked before it is read.
    if (hasShotPoint != 0) shotPoint = shot->point;
    shotName = 0;
    uint8_t mode = shot->pointMode;

    if (IsKind(kind, firstKind)) {
        CameraActivation::InitStandard(result, kFirstKindWhole);
        if (q != nullptr && HasTag(q, kNamedShotTag)) {
            shotName = kFirstKindShotName;
        } else if (q != nullptr && HasTag(q, kTagFlagTag)) {
            tagFlag = 1;
        }
    } else if (IsKind(kind, secondKind)) {
        shotName = kSecondKindShotName;
        CameraActivation::InitStandard(result, kSecondKindWhole);
    } else if (IsKind(kind, thirdKind)) {
        // The measurement runs before the choice. It can replace the point copied above and set
        // `mode` to 0, which is why pointMode is stored only after this branch.
        ChooseMeasuredTransition(result, MeasureThirdKind(q, shot, &mode));
    }

    const auto* service = ServiceLocator::GetAs<EngineStartableService>(kShotServiceId);
    const Character* character = CastToCharacter(q);
    followedEntity = params->target;
    flags |= kFollowingFlag;
    characterFlag = character != nullptr && IsCharacterCameraFiltered(character) ? 1 : 0;
    tagFlag = 0;
    spareByte = 0;
    words[0] = words[1] = 0;
    shotScale = 1.0f;
    pointMode = mode;
    serviceObject = service != nullptr ? service->shotObject : nullptr;
    serviceFloat = service != nullptr ? service->shotFloat : 0.0f;
    return result;
}

// Tries the character's target, then the start view, then gives up. The result is 1 for straight
// ahead, 0 for square to the view and negative for behind it.
float ShotCamera::MeasureThirdKind(const WorldEntity* character, const ShotCameraParams* params,
                                   uint8_t* mode) {
    const ViewCameraState* state = GetViewCameraState(static_cast<int32_t>(viewIndex));
    // The cameras here look along their rotation's forward axis.
    const Vec4 forward = Transform::Forward(&state->view.transform);
    Vec4 point{};
    if (character != nullptr && TargetPointOf(character, &point)) {
        shotPoint = point;
        hasShotPoint = 1;
        return Dot3(Normalised(point - state->view.transform.position), forward);
    }
    // This branch leaves hasShotPoint and shotPoint as the parameters set them.
    if (params->engine.startViewValid != 0) {
        const Vec4 start = Transform::Forward(&params->engine.startView);
        WrapDegrees(&startYaw, std::atan2(start.x, start.z) * kRadiansToDegrees);
        // Rounding can push a unit vector's component just past 1, where asin gives NaN, hence the
        // clamp. A forward axis pointing down has a negative y and so a positive pitch: y = -0.5
        // gives 30 degrees.
        WrapDegrees(&startPitch, std::asin(std::fmax(-1.0f, std::fmin(1.0f, -start.y))) * kRadiansToDegrees);
        *mode = 0;
        // Negated, so a start view facing the same way as the current view gives -1 and an
        // opposite one gives 1.
        return -Dot3(start, forward);
    }
    // Even a point supplied in the parameters is dropped here. The 0 returned is not below
    // kCutBelow, so with no service state it leads to the full 60-second blend.
    hasShotPoint = 0;
    return 0.0f;
}

void ShotCamera::ChooseMeasuredTransition(CameraActivation* result, float cosine) const {
    const auto* service = ServiceLocator::GetAs<EngineStartableService>(kShotServiceId);
    const EngineStartableService::ShotState* state = service != nullptr ? service->shotState : nullptr;
    // A service state overrides the angle: a value of exactly 0 cuts even when the point is dead
    // ahead, and any other value rules the cut out, so a point behind the view then gets the
    // 60-second blend.
    const bool cut = state != nullptr ? state->value == 0.0f : cosine < kCutBelow;
    if (cut) {
        result->transitionTime = 0;
        return;
    }
    if (cosine >= kStandardFrom) return;
    // Flat up to the knee, then a falling line: a cosine of 0.7 gives 60 - 0.2 / 0.4 * 30 = 45
    // seconds, and the time nears 30 just under 0.9.
    const float seconds =
        cosine <= kBlendKnee ? kBlendStart : kBlendStart - (cosine - kBlendKnee) / kBlendSpan * kBlendDrop;
    // The time is held in units of 1/2^32 second, so 45 seconds becomes 193273528320; even one
    // second is too large for 32 bits.
    result->transitionTime = static_cast<int64_t>(static_cast<double>(seconds) * kTicksPerSecond);
}

uint8_t ShotCamera::Query(uint64_t view, uint64_t a, uint64_t b) {
    return EngineCamera::Query(view, a, b) != 0 ? 1 : 0;
}

void ShotCamera::Notify(uint64_t entry, uint64_t a, uint64_t b, uint64_t c) {
    Forward(entry, a, b, c);
}

void ShotCamera::Forward(uint64_t entry, uint64_t a, uint64_t b, uint64_t c) {
    // The qualified name matters: a plain Notify would reach this class's override, which calls
    // Forward again without end.
    EngineCamera::Notify(entry, a, b, c);
    CameraRegistry::Touch(entry);
}
