#include "components/move_link.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component0.h"
#include "components/movement_actions.h"
#include "components/movement_states.h"
#include "entities/base/class_registry.h"

float MoveLinkTuning::gBoostScale = 1.5f;
float MoveLinkTuning::gTargetSpring = 8.0f;

using namespace Movement;

namespace {

constexpr float kTurnScale = 1.0f;
constexpr uint8_t kFastStateFlag = 1u << 6;

Vec4 NormalizeOr(const Vec4& v, const Vec4& fallback) {
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= kEpsilon) return fallback;
    return v * (1.0f / std::sqrt(lengthSq));
}

[[maybe_unused]] const bool g_moveLinkRegistered =
    RegisterClass<MoveLink>(MoveLink::kTypeHash, kTypedValueType, sizeof(MoveLink), &MoveLink::Create);

}  // namespace

ClassDescriptor MoveLink::descriptor{};

void* MoveLink::Create(void* /*ignored*/, void* place) {
    void* block = place;
    if (block == nullptr) {
        block = std::aligned_alloc(alignof(MoveLink), sizeof(MoveLink));
        if (block == nullptr) return nullptr;
    }
    std::memset(block, 0, sizeof(MoveLink));
    return new (block) MoveLink();
}

void MoveLink::Destroy(MoveLink* link) {
    link->~MoveLink();
    std::free(link);
}

void MoveLink::Init(MoveLink* link, WorldEntity* owner) {
    link->storedPosition = Vec4{};
    link->progress = 0.0f;
    link->targetMode = 0;
    link->turnAmount = 0.0f;
    link->wantedTarget = kForward;
    link->smoothedDirection = kForward;
    link->smoothedRate = Vec4{};
    link->words[0] = link->words[1] = 0;
    link->owner = owner;
}

CharacterComponent0* MoveLink::GetMovementComponent(const MoveLink* link) {
    const Character* owner = Character::CastAny(link->owner);
    return owner != nullptr ? CharacterComponentTable::GetMotionComponent(owner->GetComponentTable())
                            : nullptr;
}

void MoveLink::FillLocomotion(const MoveLink* link, LocomotionRequest* out) {
    CharacterComponent0* c = GetMovementComponent(link);
    if (c == nullptr) return;
    out->direction = c->ReferenceVector();
    out->directionValid = 1;
    bool boostSeen = false;
    if (const ModeParameters* parameters = c->GetModeParameters()) {
        const float allowedTurn = std::acos(std::clamp(link->cosine, kLowUnit, kUnit)) * kAngleScale;
        for (int32_t i = 0; i < parameters->count && i < ModeParameters::kMaxEntries; ++i) {
            const ModeParameters::Entry& entry = parameters->entries[i];
            if (entry.key == 0) continue;
            float value = entry.value;
            if (entry.key == kBoostKey) {
                boostSeen = true;
                if (link->boost == 0) continue;
                value *= link->boostFactor;
            } else if (entry.key == kTurnKey && (link->boost != 0 || parameters->turnLimit > allowedTurn)) {
                continue;
            }
            LocomotionRequest::Put(out, entry.key, value);
        }
    }
    if (!boostSeen && link->boost != 0)
        LocomotionRequest::Put(out, kBoostKey, kLowUnit * MoveLinkTuning::gBoostScale * link->boostFactor);
    out->secondVector = link->smoothedDirection;
    out->target = Vec4{};
    if (c->IsInState(MovementStates::kMove.nameHash)) {
        out->clip = CharacterComponent0::GetLocomotionClip(c, c->activeMode);
        out->target = c->requestedMode.isExplicit != 0 ? c->desiredDirection : Vec4{};
        out->provider = LocomotionRequest::kMoveTargetProvider;
        out->footFlag = c->stride.footBlend > kMinDistance ? 1 : 0;
    }
    out->kind = kRequestKind;
    out->rate = c->stride.rateValid != 0 ? c->stride.playRate : kUnit;
    if (link->owner != nullptr && (link->owner->flags & kFastStateFlag) != 0) out->turnLimit = 150.0f;
    if (c->requestFlagC != 0) out->slowDown = kLowUnit;
    if (c->IsMoving()) out->brake = 0.1f;
    if (c->speedFlag != 0) out->weight = 1.0f;
}

void MoveLink::Update(MoveLink* link, const LinkSample& sample) {
    if (sample.length > kMinDistance)
        link->progress = std::max(link->progress, std::clamp(sample.distance / sample.length, 0.0f, kUnit));
    link->storedPosition = sample.position;
    const Character* owner = Character::CastAny(link->owner);
    if (owner == nullptr) return;
    Vec4 target;
    owner->GetTargetPointValue(&target);
    link->wantedTarget = target;
    link->targetMode = 0;
    if (MoveLinkTuning::gTargetSpring < 0.0f) return;
    // A critically damped spring: the direction follows the wanted point without overshoot.
    const float k = MoveLinkTuning::gTargetSpring;
    const CharacterComponent0* c = GetMovementComponent(link);
    const float dt = c != nullptr ? c->FrameStepSeconds() : 0.0f;
    const float e = std::exp(-k * dt);
    const Vec4 s = link->smoothedDirection;
    const Vec4 w = link->wantedTarget;
    const Vec4 a = ((s - w) * k + link->smoothedRate) * dt;
    link->smoothedRate = (link->smoothedRate - a * k) * e;
    link->smoothedDirection = NormalizeOr((a + (s - w)) * e + w, kForward);
    const Vec4 side = Transform::Rotate(&owner->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const float sine = std::clamp(Dot3(link->smoothedDirection, side), kLowUnit, kUnit);
    link->turnAmount = std::fabs(std::asin(sine)) * (link->targetMode == 2 ? kUnit : kTurnScale);
}

float MoveLink::ComputeSpeed(const MoveLink* link) {
    const CharacterComponent0* c = GetMovementComponent(link);
    const ModeParameters* parameters = c != nullptr ? c->GetModeParameters() : nullptr;
    float speed = parameters != nullptr ? parameters->speedScale : gDefaultSpeedScale;
    if (link->progress >= 0.0f) speed *= link->progress;
    return std::max(speed, kMinSpeedScale);
}

float MoveLink::GetProgress(const MoveLink* link) {
    return link != nullptr ? link->progress : kLowUnit;
}

bool MoveLink::AcceptsTarget(const MoveLink* link, float recordValue, bool flag, const Vec4& point) {
    const CharacterComponent0* c = GetMovementComponent(link);
    if (c == nullptr) return false;
    bool answer = c->requestedMode.isExplicit != 0;
    const PathObject* path = PathFollowState::IsReady(&c->path) ? &c->path.path : nullptr;
    if (flag && answer && path != nullptr && path->count == 2 && c->endMode == 0) {
        const float margin =
            recordValue > 0.0f ? recordValue : std::max(c->currentRequest.arriveRadius, c->OwnerRadius());
        const float along = CharacterComponent0::DistanceOrFar(c) - Distance3(point, c->OwnerPosition());
        if (margin > std::fabs(along)) answer = false;
    }
    return (c->IsMoving() || c->IsTurning()) && answer;
}
