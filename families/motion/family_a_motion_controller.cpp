/*
 * Moves an entity between motion states and keeps the headings, speeds and animation rate that
 * those states work with. The controller is itself the state runner; the current and target values
 * live in the entity's motion record, which the setters here write and UpdateAnimationRate reads.
 * Clip measurements link the two sides by turning a world speed into a playback rate. Create or
 * Construct comes first, then Init binds the entity; after that PreUpdate, Tick and PostUpdate
 * each forward to the current state. Most accessors accept a controller with no entity and answer
 * a neutral value.
 */
#include "families/motion/family_a_motion_controller.h"
#include "engine/world/entity_now.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/navigation/navigation_agent.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_entity.h"
#include "families/motion/family_a_heading.h"
#include "families/motion/family_a_motion_states.h"

namespace {

// These three ids select the blend fields in GetProfileBlend; any other variable gets 1.0.
constexpr uint64_t kVariableD929 = 0xd929926dbf27f334;
constexpr uint64_t kVariable3654 = 0x3654bdcbc20b9e9a;
constexpr uint64_t kVariableDa59 = 0xda590fa2a798dbe9;
constexpr uint64_t kSwitchParameter = 0x81b46a69304ee2c9;
// Passed to SetFloat when the tracked item changes in Tick.
constexpr float kParameterBlend = 0.2f;
constexpr int32_t kMoveClipKind = 1;

// Null until Init supplies an entity, so writers of the record test the result.
FamilyAMotionRecord* RecordOf(FamilyAMotionController* controller) {
    return controller->entity != nullptr ? &controller->entity->motionRecord : nullptr;
}

// Without an entity this is 0, the heading of the +z that FacingDirection returns in the same
// case.
float FacingHeading(const FamilyAMotionController* controller) {
    return controller->entity != nullptr ? FamilyAFacingHeading(&controller->entity->transform) : 0.0f;
}

// Height is ignored, and lengths too small to give a heading count as 0.
float HorizontalLengthOrZero(const Vec4& v) {
    const float lengthSquared = v.x * v.x + v.z * v.z;
    return lengthSquared < kFamilyAMinLengthSquared ? 0.0f : std::sqrt(lengthSquared);
}

Vec4 FacingDirection(const FamilyAMotionController* controller) {
    if (controller->entity == nullptr) return Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    return Transform::Rotate(&controller->entity->transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// The cast holds only while each state the runner creates derives from FamilyAMotionState; Switch
// keeps to that by taking its descriptors from FamilyAMotionStates.
FamilyAMotionState* CurrentState(const FamilyAMotionController* controller) {
    return static_cast<FamilyAMotionState*>(controller->GetCurrent());
}

// An id of 0 stands for no profile, whether the entity or its definition is absent.
uint64_t DefaultProfileId(const FamilyAMotionController* controller) {
    const FamilyADefinition* definition =
        controller->entity != nullptr ? controller->entity->Definition() : nullptr;
    return definition != nullptr ? definition->defaultProfileId : 0;
}

// The argument is passed as raw bytes with their size, so the type behind the pointer must be the
// one the target state reads.
void Switch(FamilyAMotionController* controller, int32_t order, const void* argument = nullptr,
            size_t size = 0) {
    StateRunner::SwitchTo(controller, FamilyAMotionStates::Get(order), argument, size);
}

}  // namespace

// Allocates without throwing and returns null on failure. The memory comes from plain operator
// new, so whoever releases it has to pair it with operator delete.
FamilyAMotionController* FamilyAMotionController::Create(uint64_t defaultMode) {
    void* memory = ::operator new(sizeof(FamilyAMotionController), std::nothrow);
    if (memory == nullptr) return nullptr;
    std::memset(memory, 0, sizeof(FamilyAMotionController));
    auto* controller = static_cast<FamilyAMotionController*>(memory);
    Construct(controller, defaultMode);
    return controller;
}

// Works on raw storage, such as the block from Create, by placement new; running it on a live
// controller would overwrite its members without destroying them. A defaultMode of 0 is replaced
// by the stand mode.
void FamilyAMotionController::Construct(FamilyAMotionController* controller, uint64_t defaultMode) {
    new (controller) FamilyAMotionController();
    controller->defaultMode = defaultMode != 0 ? defaultMode : kStandMode;
    NamedRef::InitEmpty(&controller->profile);
    NamedRef::Init(&controller->trackedResource, kTrackedResource, 0);
    TargetParamsPair::Init(&controller->approach);
}

// Binds the user and entity and puts the motion values back to a resting state. It can run again
// on the same controller: registration is skipped if already done, while the resets below are
// repeated.
bool FamilyAMotionController::Init(FamilyAMotionController* controller, InteractionUser* user,
                                   FamilyAEntity* entity) {
    controller->interactionUser = user;
    controller->entity = entity;
    // A failed registration does not stop the rest; it only shows in the return value.
    const bool registered =
        controller->IsRegistered() ||
        StateRunner::Init(controller, controller, kStateBlockSize, kArgumentCapacity, kTickPriority);
    // The behaviour step ticks the controller after steering has fed it.
    StateRunner::SetOwnerTicks(controller, true);
    NamedRef::Init(&controller->profile, DefaultProfileId(controller), 0);
    // Just these four bits are cleared; other flags survive a repeated Init.
    controller->flags &=
        static_cast<uint8_t>(~(kProfileOverride | kInTransition | kStrongReaction | kHoldStill));
    controller->animationRateScale = 1.0f;
    controller->lastGraphEventTime = NeverStamp;
    controller->currentReaction = -1;
    controller->pendingReaction = -1;
    controller->actionValue = 0;
    if (FamilyAMotionRecord* record = RecordOf(controller)) {
        // Current and target start out equal to the facing, so there is no leftover turn to work
        // off.
        const float heading = FacingHeading(controller);
        record->currentHeading = heading;
        record->targetHeading = heading;
        record->currentSpeed = 0.0f;
        record->targetSpeed = 0.0f;
    }
    controller->turnRateFactorA = 1.0f;
    controller->turnRateFactorB = 1.0f;
    controller->clipSpeed = 0.0f;
    // The sentinel makes RateForSpeed answer 0 until a clip has been measured.
    controller->inverseClipSpeed = kNotMeasured;
    controller->resumeRequest = 0;
    controller->graphId = 0;
    // Rebuilt only if the id differs, which leaves an already correct reference alone.
    if (controller->trackedResource.id != kTrackedResource)
        NamedRef::Init(&controller->trackedResource, kTrackedResource, 0);
    return registered;
}

void FamilyAMotionController::Shutdown(FamilyAMotionController* controller) {
    // Ending a use comes with the use operations; nothing is in use before them.
    controller->usePhase = 0;
    // With -1 here GetStateLabel no longer looks up an object and falls back to the state's name.
    controller->useObject = -1;
}

// Adjusts pointers after a block of memory has moved by delta bytes. Pointers outside the old
// range refer to things that stayed put and are left alone; the base runner then gets the same
// range for its own.
void FamilyAMotionController::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto inside = [&](const void* pointer) {
        const auto* p = static_cast<const uint8_t*>(pointer);
        // The range is half open, so a pointer equal to oldEnd belongs to whatever follows the
        // block.
        return p >= static_cast<const uint8_t*>(oldBegin) && p < static_cast<const uint8_t*>(oldEnd);
    };
    if (interactionUser != nullptr && inside(interactionUser))
        interactionUser =
            reinterpret_cast<InteractionUser*>(reinterpret_cast<uint8_t*>(interactionUser) + delta);
    if (entity != nullptr && inside(entity))
        entity = reinterpret_cast<FamilyAEntity*>(reinterpret_cast<uint8_t*>(entity) + delta);
    StateRunner::Relocate(delta, oldBegin, oldEnd);
}

// Runs the state's hook, then Sync, and only then notifies the listener, so the message goes out
// after the state's work for this step.
void FamilyAMotionController::PreUpdate(FamilyAMotionController* controller) {
    if (FamilyAMotionState* state = CurrentState(controller)) state->PreUpdate();
    StateRunner::Sync(controller);
    // The stored handle may outlive its entity; resolving it first avoids a message to something
    // that is gone. The reply is not used.
    if (controller->listener.Resolve() == nullptr) return;
    TypedValue reply;
    SendNamedMessage(&reply, EntityHandle{}, kListenerMessage, controller->listener);
}

// The playback rate is computed before the state ticks, so it uses the currentSpeed left by
// earlier steps, not one the state sets during this tick.
void FamilyAMotionController::Tick(FamilyAMotionController* controller) {
    UpdateAnimationRate(controller);
    StateRunner::TickCurrent(controller);
    StateRunner::Sync(controller);
    FamilyAEntity* entity = controller->entity;
    // Resource tracking below is optional and runs only for entities that carry this flag.
    if (entity == nullptr || (entity->flagsC & FamilyAEntity::kTrackResource) == 0) return;
    NamedRef fresh = controller->trackedResource;
    const void* item = NamedRef::Get(&fresh);
    // The switch parameter is written only on a change, so the blend is not restarted each tick.
    // The item is remembered even if the parameter was not found, so that change is not tried
    // again.
    if (item != controller->trackedItem) {
        AnimParameter* parameter = AnimationComponent::FindParameter(entity->animation, kSwitchParameter);
        if (parameter != nullptr)
            AnimParameter::SetFloat(parameter, item != nullptr ? 1.0f : 0.0f, kParameterBlend, 0);
        controller->trackedItem = item;
    }
    controller->trackedResource = fresh;
}

void FamilyAMotionController::PostUpdate(FamilyAMotionController* controller) {
    if (FamilyAMotionState* state = CurrentState(controller)) state->PostUpdate();
    FamilyAMotionRecord* record = RecordOf(controller);
    // ResetGoal sets this to 1, so it lasts until the next PostUpdate; the test keeps it from
    // going below 0.
    if (record != nullptr && record->goalResetCountdown > 0) record->goalResetCountdown -= 1;
}

// Returns the combined rate before currentSpeed is applied, and 0 without a playback. With factors
// 1, 1, 0.5, 1, scale 1 and currentSpeed 0.8 outside the use states, it returns 0.5 and stores
// 0.4.
float FamilyAMotionController::UpdateAnimationRate(FamilyAMotionController* controller) {
    FamilyAEntity* entity = controller->entity;
    AnimPlayback* playback = entity != nullptr ? AnimationComponent::GetPlayback(entity->animation) : nullptr;
    if (playback == nullptr) return 0.0f;
    const bool useGroup = IsInUseState(controller);
    // Factor 0 is overwritten in the playback itself, so the reset persists after the use or
    // suspension ends until something sets it again.
    if (useGroup || FamilyAEntity::IsSuspended(entity, false)) playback->rateFactors[0] = 1.0f;
    const float* f = playback->rateFactors;
    const float rate = f[0] * f[1] * f[2] * f[3] * controller->animationRateScale;
    // In a use state the speed is left out; an entity standing at an object has currentSpeed 0 and
    // would otherwise freeze its animation.
    playback->rate = rate * (useGroup ? 1.0f : entity->motionRecord.currentSpeed);
    return rate;
}

// Sets headings and speeds first and switches second, so the new state finds them in place. Both
// headings snap to the present facing, which drops any turn in progress. Without an entity the
// switch still happens.
void FamilyAMotionController::SetMode(FamilyAMotionController* controller, uint64_t mode, float blend) {
    const float h = FacingHeading(controller);
    FamilyAMotionRecord* record = RecordOf(controller);
    const auto set = [&](float currentSpeed, float targetSpeed) {
        if (record == nullptr) return;
        record->currentHeading = h;
        record->targetHeading = h;
        record->currentSpeed = currentSpeed;
        record->targetSpeed = targetSpeed;
    };
    if (mode == kMoveMode) {
        set(1.0f, 1.0f);
        Switch(controller, FamilyAMotionStates::kMove);
    } else if (mode == kStartMoveMode) {
        set(1.0f, 0.0f);
        Switch(controller, FamilyAMotionStates::kStartMove);
    } else if (mode == kStopMoveMode) {
        set(1.0f, 0.0f);
        Switch(controller, FamilyAMotionStates::kStopMove);
    } else {
        set(0.0f, 0.0f);
        // Any id not matched above ends in stand, 0 included. Only this branch uses blend; the
        // argument points at the parameter, which stays alive through the Sync below.
        Switch(controller, FamilyAMotionStates::kStand, &blend, sizeof(blend));
    }
    StateRunner::Sync(controller);
}

void FamilyAMotionController::ApplyDefaultMode(FamilyAMotionController* controller) {
    SetMode(controller, controller->defaultMode, 0.0f);
}

// Always writes out, with 0 for states that have no mode. It is not a full inverse of SetMode,
// which has no branch for kHoldMode.
uint64_t* FamilyAMotionController::GetModeId(const FamilyAMotionController* controller, uint64_t* out) {
    switch (controller->GetCurrentNameHash()) {
        case FamilyAMotionStates::kStartMoveHash:
            *out = kStartMoveMode;
            break;
        case FamilyAMotionStates::kStopMoveHash:
            *out = kStopMoveMode;
            break;
        case FamilyAMotionStates::kMoveHash:
            *out = kMoveMode;
            break;
        case FamilyAMotionStates::kHoldHash:
            *out = kHoldMode;
            break;
        case FamilyAMotionStates::kStandHash:
            *out = kStandMode;
            break;
        default:
            *out = 0;
            break;
    }
    return out;
}

// True for the move state alone; the start and stop states do not count.
bool FamilyAMotionController::IsMoving(const FamilyAMotionController* controller) {
    return controller->GetCurrentDescriptor() == FamilyAMotionStates::Get(FamilyAMotionStates::kMove);
}

bool FamilyAMotionController::IsInUseState(const FamilyAMotionController* controller) {
    return FamilyAMotionStates::IsUseGroup(controller->GetCurrentDescriptor());
}

bool FamilyAMotionController::IsHoldingInUseState(const FamilyAMotionController* controller) {
    return IsHoldingStill(controller) && IsInUseState(controller);
}

bool FamilyAMotionController::IsAttached(const FamilyAMotionController* controller) {
    return controller->GetCurrentDescriptor() == FamilyAMotionStates::Get(FamilyAMotionStates::kAttached);
}

// The current state answers first. If it says no, a running reaction or a listener that still
// resolves makes the answer yes, whatever a, b and c are.
bool FamilyAMotionController::QueryState(FamilyAMotionController* controller, uint64_t a, uint64_t b,
                                         uint64_t c) {
    FamilyAMotionState* state = CurrentState(controller);
    if (state != nullptr && state->Query(a, b, c)) return true;
    return controller->currentReaction != -1 || controller->listener.Resolve() != nullptr;
}

// Replaces a pose node's rotation with the travel direction while keeping the source position. On
// false, out is left untouched, so the caller has to keep its own transform.
bool FamilyAMotionController::FaceAlongHeading(const FamilyAMotionController* controller,
                                               const FamilyAPoseNode* node, const Transform& source,
                                               Transform* out) {
    const FamilyAEntity* entity = controller->entity;
    if (node == nullptr || entity == nullptr || node->item == nullptr || !IsMoving(controller)) return false;
    // Nodes with any of these flag bits keep their own rotation.
    if ((node->flags & FamilyAPoseNode::kFixedFlags) != 0) return false;
    Vec4 facing;
    // An explicit override takes precedence over the heading in the motion record.
    if (entity->facingOverrideSet != 0) {
        facing = entity->facingOverride;
    } else {
        FamilyADirectionOfHeading(&entity->motionRecord.currentHeading, &facing);
    }
    out->position = source.position;
    Quat::FromDirection(&out->rotation, facing, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    return true;
}

// The clip is measured before the state hears of the variable, so a state that calls RateForSpeed
// in its handler already gets the new clip's figure.
void FamilyAMotionController::OnGraphVariable(FamilyAMotionController* controller, uint64_t variable,
                                              int32_t a, int32_t b) {
    FamilyAEntity* entity = controller->entity;
    controller->lastGraphEventTime = entity != nullptr ? NowOf(entity) : 0;
    MeasureClipSpeed(controller, entity != nullptr ? entity->GetClipKey(kMoveClipKind, b) : 0);
    if (FamilyAMotionState* state = CurrentState(controller)) state->OnGraphVariable(variable, a, b);
}

// Returns how far the clip's root track moves, and its duration if asked. Duration is zeroed up
// front, so a missing clip or root track reports 0 for both.
float FamilyAMotionController::SampleClipDisplacement(const FamilyAMotionController* controller,
                                                      uint64_t clipKey, float* duration) {
    if (duration != nullptr) *duration = 0.0f;
    const AnimationComponent* component =
        controller->entity != nullptr ? controller->entity->animation : nullptr;
    ClipHandle handle;
    if (AnimationComponent::FindClip(component, &handle, clipKey) == nullptr) return 0.0f;
    const AnimClip* clip = ResourceHandle::Resolve(&handle);
    const AnimTrack* root = AnimClip::FindTrack(clip, kRootTrack);
    if (root == nullptr) return 0.0f;
    Vec4 displacement;
    AnimTrack::Sample(root, 1.0f, 1.0f, &displacement);
    // Frame count times frame time: 30 frames of 0.05 last 1.5.
    if (duration != nullptr) *duration = static_cast<float>(clip->frameCount) * clip->frameTime;
    // The full length is taken, so vertical root movement counts as well.
    return std::sqrt(Dot3(displacement, displacement));
}

// Stores clip speed and its inverse, and returns the inverse. A clip covering 3 units in 1.5 gives
// speed 2 and inverse 0.5.
float FamilyAMotionController::MeasureClipSpeed(FamilyAMotionController* controller, uint64_t clipKey) {
    float duration = 0.0f;
    const float distance = SampleClipDisplacement(controller, clipKey, &duration);
    // Durations at or below the limit give speed 0 and avoid dividing by something close to zero.
    controller->clipSpeed = duration > kSamplingLimit ? distance / duration : 0.0f;
    // A clip that does not travel has no inverse, so it is recorded as not measured instead of as
    // infinity.
    controller->inverseClipSpeed = controller->clipSpeed > 0.0f ? 1.0f / controller->clipSpeed : kNotMeasured;
    return controller->inverseClipSpeed;
}

float FamilyAMotionController::MeasureMoveClipSpeed(FamilyAMotionController* controller) {
    const uint64_t key = controller->entity != nullptr ? controller->entity->GetClipKey(kMoveClipKind, 0) : 0;
    return MeasureClipSpeed(controller, key);
}

// Gives the playback rate at which the clip covers ground at this speed: with an inverse of 0.5,
// speed 3 needs rate 1.5. The sentinel is compared exactly, so it must be stored unchanged.
float FamilyAMotionController::RateForSpeed(const FamilyAMotionController* controller, float speed) {
    return controller->inverseClipSpeed == kNotMeasured ? 0.0f : speed * controller->inverseClipSpeed;
}

// A missing profile gives 1.0, the same as an unlisted variable.
float FamilyAMotionController::GetProfileBlend(const FamilyAMotionController* controller, uint64_t variable) {
    const auto* profile = static_cast<const FamilyAMotionProfile*>(NamedRef::Get(&controller->profile));
    if (profile == nullptr) return 1.0f;
    switch (variable) {
        case kVariable3654:
            return profile->blend3654;
        case kVariableD929:
            return profile->blendD929;
        case kVariableDa59:
            return profile->blendDa59;
        default:
            return 1.0f;
    }
}

// Sets only the targets; the current values keep theirs. A direction with no usable horizontal
// part falls back to the present facing instead of heading 0.
void FamilyAMotionController::SetTargetHeadingSpeed(FamilyAMotionController* controller,
                                                    const Vec4& direction, float speed) {
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return;
    record->targetHeading = FamilyAHorizontalHeadingOf(direction, FacingDirection(controller));
    record->targetSpeed = speed;
}

// As above, but the vector carries the speed as its horizontal length: (3, 9, 4) gives target
// speed 5.
void FamilyAMotionController::SetTargetFromVector(FamilyAMotionController* controller, const Vec4& vector) {
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return;
    record->targetHeading = FamilyAHorizontalHeadingOf(vector, FacingDirection(controller));
    const float lengthSquared = vector.x * vector.x + vector.z * vector.z;
    record->targetSpeed = lengthSquared < kFamilyAMinLengthSquared ? 0.0f : std::sqrt(lengthSquared);
}

// The current heading jumps to the target too, so no turn remains, while currentSpeed is left to
// catch up.
void FamilyAMotionController::SetTurnTarget(FamilyAMotionController* controller, const Vec4& direction,
                                            float speed) {
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return;
    record->targetHeading = FamilyAHorizontalHeadingOf(direction, FacingDirection(controller));
    record->currentHeading = record->targetHeading;
    record->targetSpeed = speed;
}

// Leaves no gap between current and target for heading or speed, and clears turnState so that an
// earlier turn does not carry on. The result is 0 in every case.
int32_t FamilyAMotionController::SetAllFromDirection(FamilyAMotionController* controller,
                                                     const Vec4& direction, float speed) {
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return 0;
    record->currentHeading = FamilyAHorizontalHeadingOf(direction, FacingDirection(controller));
    record->targetHeading = record->currentHeading;
    record->currentSpeed = speed;
    record->targetSpeed = speed;
    record->turnState = 0.0f;
    return 0;
}

// Takes the speed from the vector and, unlike SetAllFromDirection, also clears speedRate.
int32_t FamilyAMotionController::SetAllFromVector(FamilyAMotionController* controller, const Vec4& vector) {
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return 0;
    record->currentHeading = FamilyAHorizontalHeadingOf(vector, FacingDirection(controller));
    record->targetHeading = record->currentHeading;
    record->currentSpeed = HorizontalLengthOrZero(vector);
    record->targetSpeed = record->currentSpeed;
    record->turnState = 0.0f;
    record->speedRate = 0.0f;
    return 0;
}

// Brings the current heading and speed in line with the entity's velocity; the targets are not
// touched. When the entity is not moving, its facing supplies the heading.
void FamilyAMotionController::FaceLookTarget(FamilyAMotionController* controller) {
    FamilyAEntity* entity = controller->entity;
    if (entity == nullptr) return;
    // localVelocity is in the entity's own axes, so it is rotated into world space before a
    // heading is taken.
    const Vec4 velocity = Transform::Rotate(&entity->transform, entity->localVelocity);
    const float length = Length3(velocity);
    const bool moving = length * length >= kFamilyAMinLengthSquared;
    FamilyAMotionRecord& record = entity->motionRecord;
    const Vec4 facing = FacingDirection(controller);
    record.currentHeading = FamilyAHorizontalHeadingOf(moving ? velocity : facing, facing);
    // currentSpeed is a playback factor here, not a world speed: velocity 3 with an inverse of 0.5
    // stores 1.5.
    record.currentSpeed =
        controller->inverseClipSpeed == kNotMeasured ? 0.0f : length * controller->inverseClipSpeed;
}

// Maps a type to a resumeRequest and a target speed of 0 or 1, then points both headings at the
// present facing. Types 2 and 26 are the ones that set speed 1; unlisted types stop and clear the
// request.
void FamilyAMotionController::SetMotionType(FamilyAMotionController* controller, int32_t type) {
    FamilyAMotionRecord* record = RecordOf(controller);
    // Type 27 only leaves its request; returning here keeps the headings and target speed as they
    // were.
    if (type == 27) {
        controller->resumeRequest = 3;
        return;
    }
    float speed = 0.0f;
    switch (type) {
        case 1:
            controller->resumeRequest = 1;
            break;
        case 2:
            controller->resumeRequest = 0, speed = 1.0f;
            break;
        case 26:
            controller->resumeRequest = 2, speed = 1.0f;
            break;
        case 28:
            controller->resumeRequest = 4;
            break;
        default:
            controller->resumeRequest = 0;
            break;
    }
    // Tested after the switch, so the request is recorded even with no entity.
    if (record == nullptr) return;
    record->targetSpeed = speed;
    record->targetHeading = FacingHeading(controller);
    record->currentHeading = record->targetHeading;
}

// Drops the goal and its object. kHoldStill is cleared before the record test, so that happens
// without an entity as well.
void FamilyAMotionController::ResetGoal(FamilyAMotionController* controller) {
    controller->flags &= static_cast<uint8_t>(~kHoldStill);
    FamilyAMotionRecord* record = RecordOf(controller);
    if (record == nullptr) return;
    record->goalValid = 0;
    record->object = FamilyAMotionRecord::kNoObject;
    record->goalResetCountdown = 1;
}

void FamilyAMotionController::StopTargetSpeed(FamilyAMotionController* controller) {
    if (FamilyAMotionRecord* record = RecordOf(controller)) record->targetSpeed = 0.0f;
}

float FamilyAMotionController::GetTargetSpeed(const FamilyAMotionController* controller) {
    return controller->entity != nullptr ? controller->entity->motionRecord.targetSpeed : 0.0f;
}

// Uses the given profile only if its id is nonzero and the reference reports itself set; otherwise
// the entity's default profile comes back.
void FamilyAMotionController::SetProfile(FamilyAMotionController* controller, uint64_t profileId,
                                         bool override) {
    NamedRef named;
    NamedRef::Init(&named, profileId, 0);
    if (profileId != 0 && NamedRef::IsSet(&named)) {
        controller->profile = named;
        controller->flags = static_cast<uint8_t>(override ? controller->flags | kProfileOverride
                                                          : controller->flags & ~kProfileOverride);
        return;
    }
    // The override flag is cleared here even if the caller asked for one, since the default
    // profile is not an override.
    NamedRef::Init(&controller->profile, DefaultProfileId(controller), 0);
    controller->flags &= static_cast<uint8_t>(~kProfileOverride);
}

// Keeps a handle, not a pointer, so that PreUpdate and QueryState can tell when the entity is
// gone. Null clears the listener.
void FamilyAMotionController::SetListener(FamilyAMotionController* controller, const WorldEntity* entity) {
    controller->listener = entity != nullptr ? entity->GetHandle() : EntityHandle{};
}

const EntityClock* FamilyAMotionController::GetClock(const FamilyAMotionController* controller) {
    return controller->entity != nullptr ? ClockOf(controller->entity) : nullptr;
}

// Remembers the current graph for HasGraphChanged to compare with; until the next stamp, a change
// keeps being reported.
void FamilyAMotionController::StampGraphId(FamilyAMotionController* controller) {
    const AnimationComponent* component =
        controller->entity != nullptr ? controller->entity->animation : nullptr;
    controller->graphId = component != nullptr ? component->graphResource : 0;
}

bool FamilyAMotionController::HasGraphChanged(const FamilyAMotionController* controller) {
    const AnimationComponent* component =
        controller->entity != nullptr ? controller->entity->animation : nullptr;
    // A missing component counts as graph 0, so losing the component after a nonzero stamp is also
    // a change.
    return (component != nullptr ? component->graphResource : 0) != controller->graphId;
}

bool FamilyAMotionController::IsGraphBInState(const FamilyAMotionController* controller) {
    const AnimationComponent* component =
        controller->entity != nullptr ? controller->entity->animation : nullptr;
    return component != nullptr && component->graphBPresent != 0 && component->graphBBusy == 0 &&
           component->graphBState == kGraphBState;
}

float FamilyAMotionController::GetFamilyGraphValue(AnimationComponent* component) {
    const AnimParameter* parameter = AnimationComponent::FindParameter(component, kFamilyGraphValue);
    return parameter != nullptr ? parameter->value : 0.0f;
}

// Without an entity no point is clear; without a navAgent every point is, since nothing can report
// it blocked.
bool FamilyAMotionController::IsPointClear(const FamilyAMotionController* controller, const Vec4& point) {
    const FamilyAEntity* entity = controller->entity;
    if (entity == nullptr) return false;
    return entity->navAgent == nullptr || !NavigationAgent::IsPointBlocked(entity->navAgent, point);
}

const Transform* FamilyAMotionController::GetWorldTransform(const FamilyAMotionController* controller) {
    return controller->entity != nullptr ? &controller->entity->transform : nullptr;
}

// Each pair reads current/target, so "heading 0.00/1.57" is a quarter turn still to make. snprintf
// cuts the text to capacity and terminates it, which is why a capacity of 0 is refused first.
void FamilyAMotionController::Describe(const FamilyAMotionController* controller, char* text,
                                       size_t capacity) {
    if (text == nullptr || capacity == 0) return;
    const FamilyAMotionRecord* record =
        controller->entity != nullptr ? &controller->entity->motionRecord : nullptr;
    std::snprintf(
        text, capacity, "%s %s heading %.2f/%.2f speed %.2f/%.2f",
        (controller->flags & kInTransition) != 0 ? "in transition" : "settled", GetStateLabel(controller),
        record != nullptr ? record->currentHeading : 0.0f, record != nullptr ? record->targetHeading : 0.0f,
        record != nullptr ? record->currentSpeed : 0.0f, record != nullptr ? record->targetSpeed : 0.0f);
}

// An object in use decides the label before the state does. The result is never null, as Describe
// needs for its %s.
const char* FamilyAMotionController::GetStateLabel(const FamilyAMotionController* controller) {
    static constexpr const char* kUseLabels[] = {"using a kind-0 object", "holding an object",
                                                 "using an object", "using a kind-3 object"};
    const EngineObject* object = controller->useObject != -1
                                     ? ObjectId::Resolve(static_cast<uint32_t>(controller->useObject))
                                     : nullptr;
    // The table covers kinds up to 3; higher kinds drop through to the state's name.
    if (object != nullptr && object->kind <= 3) return kUseLabels[object->kind];
    const StateDescriptor* descriptor = controller->GetCurrentDescriptor();
    return descriptor != nullptr && descriptor->name != nullptr ? descriptor->name : "";
}

const char* FamilyAMotionController::GetUseKindName(int32_t kind) {
    static constexpr const char* kNames[] = {"point", "hold",    "use",    "seat",   "door",  "ladder",
                                             "cover", "vehicle", "switch", "pickup", "mount", "rest"};
    // The bound 12 is the length of kNames and has to change along with it.
    return kind >= 0 && kind < 12 ? kNames[kind] : "unknown";
}

EngineController* FamilyAMotionController::GetUseObject(const FamilyAMotionController* controller) {
    (void)controller;
    return nullptr;
}

void FamilyAMotionController::OnObjectRemoved(FamilyAMotionController* controller, EngineController* object) {
    (void)controller, (void)object;
}
