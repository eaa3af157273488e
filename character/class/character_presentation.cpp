// What a character hands its engine presentation each frame (mode, binding value, state byte,
// posture, facing target, condition stamp) and its concealment against the player's view.

#include <algorithm>
#include <cmath>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/character_component0.h"
#include "components/slot_components.h"
#include "engine/navigation/locomotion.h"
#include "engine/world/engine_state_record.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "world/presentation_run_counts.h"

namespace {

// Added to the base concealment and the engine's term to give the value a hidden character
// moves toward, and the most it moves per second of the character's clock.
constexpr float kConcealmentOffset = 0.25f;
constexpr float kConcealmentRate = 0.5f;
// The clock's elapsed value counts in units of 1/2^32 second: 4294967296 is one second and
// 2147483648 is half a second.
constexpr double kTicksToSeconds = 1.0 / 4294967296.0;
// The presentation modes: 0 while the character cannot act or the engine holds it.
constexpr int32_t kPresentationHidden = 0;
constexpr int32_t kPresentationShown = 2;
// The definition's flag byte whose bit 0x10 fixes the state byte, and the byte it fixes.
constexpr int32_t kStateByteFlagIndex = 5;
constexpr uint8_t kFixedStateByteFlag = 0x10;
constexpr int32_t kFixedStateByteIndex = 6;
// The postures the engine knows by id.
constexpr uint16_t kTargetPosture = 21;
constexpr uint16_t kVehicleSpecialPosture = 9;
constexpr uint16_t kModeZeroAlternatePosture = 2;
constexpr uint16_t kModeZeroPosture = 1;
constexpr uint16_t kModeOneFlaggedPosture = 28;
constexpr uint16_t kModeThreePosture = 11;
constexpr uint16_t kNeutralPosture = 0;
constexpr uint16_t kStoppingPosture = 7;
constexpr uint16_t kSecondPosture = 6;
constexpr uint16_t kStandingPosture = 5;
// The engine's move state of the movement record that the standing postures set apart.
constexpr int32_t kStoppedMoveState = Locomotion::kStopped;
constexpr int32_t kStateSlot = 2;
constexpr float kHeadHeight = 1.6f;
constexpr Vec4 kUp{0.0f, 1.0f, 0.0f, 0.0f};

float FrameSeconds(const Character* c) {
    return c->clock != nullptr ? static_cast<float>(static_cast<double>(c->clock->elapsed) * kTicksToSeconds)
                               : 0.0f;
}

// No clock reads as rate 0, which makes UpdateConcealment leave the character as it is.
float ClockRate(const Character* c) {
    return c->clock != nullptr ? c->clock->rate : 0.0f;
}

// Puts the character's position to the viewer's query and compares the script id of the entity it
// reports. No query, or a handle that no longer resolves, counts as not seen.
bool SeenBy(Character* viewer, const Character* c) {
    ViewQuery* query = viewer->GetViewQuery();
    if (query == nullptr) return false;
    EntityHandle hit;
    query->Ask(c->transform.position, c, &hit);
    const WorldEntity* seen = hit.Resolve();
    query->Finish();
    return seen != nullptr && seen->scriptId == c->scriptId;
}

// Posture by the movement component's active mode. A missing or idle component, and modes other
// than 0, 1 and 3, give the neutral posture.
uint16_t MovementPosture(const Character* c) {
    const CharacterComponent0* movement = CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
    if (movement == nullptr || !movement->IsRunning()) return kNeutralPosture;
    switch (movement->GetActiveMode()) {
        case 0: {
            const auto* state =
                static_cast<const CharacterComponent2*>(Character::GetComponentOfOwner(c, kStateSlot));
            return state != nullptr && CharacterComponent2::IsModeOne(state) ? kModeZeroAlternatePosture
                                                                             : kModeZeroPosture;
        }
        case 1: {
            const EngineStateRecord* record = Entity::GetEngineStateRecord(c);
            return record != nullptr && record->flag != 0 ? kModeOneFlaggedPosture : kNeutralPosture;
        }
        case 3:
            return kModeThreePosture;
        default:
            return kNeutralPosture;
    }
}

// The first match wins, so a current target that still resolves gives posture 21 even in a
// vehicle, and the vehicle's posture comes before movement. The stopped state is tested only for a
// character without a movement posture.
uint16_t ChoosePosture(const Character* c, bool inVehicle) {
    if (c->currentTargetHandle.Resolve() != nullptr) return kTargetPosture;
    if (inVehicle) return c->IsVehicleInSpecialState() ? kVehicleSpecialPosture : c->GetDefaultPosture();
    if (c->HasMovementPosture()) return MovementPosture(c);
    if (Locomotion::GetMoveState(c) == kStoppedMoveState) return kStoppingPosture;
    return c->HasSecondPosture() ? kSecondPosture : kStandingPosture;
}

// Writes out only when it returns true, so on false the caller's byte stands.
bool FixedStateByte(const Character* c, uint8_t* out) {
    const CharacterDefinition* definition = Character::GetDefinitionRecord(c);
    if (definition == nullptr || (definition->flagBytes[kStateByteFlagIndex] & kFixedStateByteFlag) == 0)
        return false;
    *out = definition->flagBytes[kFixedStateByteIndex];
    return true;
}

}  // namespace

void Character::UpdateConcealment(Character* character, Character* viewer) {
    // While the clock stands still nothing changes, and a pending request bit is kept for the next
    // update that runs.
    if (ClockRate(character) == 0.0f) return;
    character->concealmentLatch = (character->concealmentFlags & kConcealmentRequest) != 0 ? 1 : 0;
    // The request is used up by each update. It must be raised again before the next one, or the
    // latch falls to 0 and the concealment with it.
    character->concealmentFlags &= static_cast<uint8_t>(~kConcealmentRequest);
    const bool seen = SeenBy(viewer, character);
    // Stays 0 unless concealment is requested and the viewer does not see the character:
    // concealment is lost at once but gained only step by step.
    float value = 0.0f;
    if (character->concealmentLatch != 0 && !seen) {
        const float target =
            character->GetBaseConcealment() + Entity::GetConcealmentTerm(character) + kConcealmentOffset;
        // A frame of 0.1 seconds allows a step of 0.05, so 0.2 moving toward 0.75 becomes 0.25.
        // The floor of 0 matters because std::clamp needs its lower bound, -step, not to exceed
        // its upper one.
        const float step = std::max(0.0f, FrameSeconds(character) * kConcealmentRate);
        value = character->concealment + std::clamp(target - character->concealment, -step, step);
    }
    character->concealment = value;
    PresentationRunCounts::NoteConcealmentUpdate();
}

// Leaves the request flag alone, so a request raised before the reset still counts at the next
// update.
void Character::ResetConcealment() {
    concealment = 0.0f;
    concealmentLatch = 0;
    PresentationRunCounts::NoteConcealmentReset();
}

void Character::SelectPostureId(Character* character, bool inVehicle, int32_t /*a*/, int32_t /*b*/) {
    const uint16_t posture = ChoosePosture(character, inVehicle);
    Entity::SetPostureId(character, posture);
    PresentationRunCounts::NotePosture(posture);
}

// Mode, binding value and state byte are all handed over before Refresh is called on the
// presentation object.
void Character::PublishPresentation(Character* character) {
    PresentationObject* presentation = &character->presentation;
    const bool hidden = character->IsOutOfAction() || character->engineState == kEngineStateHeld;
    const int32_t mode = hidden ? kPresentationHidden : kPresentationShown;
    PresentationObject::SetMode(presentation, mode);
    ValueBinding* binding = &character->presentationBinding;
    binding->target = &presentation->bindingValue;
    // The flag asks for the default value, so a character that cannot take its binding publishes
    // the default and not the stored one.
    ApplyStoredOrDefaultValue(binding, !character->CanTakeBinding());
    PublishStateByte(character);
    PresentationObject::Refresh(presentation);
    PresentationRunCounts::NotePresentation(mode);
}

// The sources are tried in order: an explicit state wins even when the character is out of action,
// then out of action gives 0, then the definition's fixed byte, and only then the computed one.
void Character::PublishStateByte(Character* character) {
    uint8_t stateByte = 0;
    if (character->explicitStateByte != kNoExplicitState) {
        stateByte = static_cast<uint8_t>(character->explicitStateByte);
    } else if (character->IsOutOfAction()) {
        stateByte = 0;
    } else if (!FixedStateByte(character, &stateByte)) {
        stateByte = character->ComputeStateByte();
    }
    // An unset reference is published as null, so the state byte still goes out without a record.
    const void* record =
        NamedRef::IsSet(&character->stateRecordRef) ? NamedRef::Get(&character->stateRecordRef) : nullptr;
    PresentationObject::SetStateByte(&character->presentation, stateByte, record);
}

void Character::UpdateFacingTarget(Character* character, int32_t /*a*/, int32_t /*b*/) {
    Transform target;
    // The controller's answer is used only when it returns true; otherwise the position and
    // rotation are both filled in again below.
    if (character->controller != nullptr && character->controller->armed != 0 &&
        character->controller->GetFacingTarget(&target)) {
        character->facingTarget = target;
        return;
    }
    // Without a controller that turns it, the character faces its face point, else ahead.
    target.position = character->transform.position;
    target.rotation = character->transform.rotation;
    if (character->facePointSet != 0) {
        // The target moves to the face point itself, while its rotation comes from the direction
        // from the character to that point, turned about the up axis.
        target.position = character->facePoint;
        Quat::FromDirection(&target.rotation, character->facePoint - character->transform.position, kUp,
                            Quat::kAboutUp);
    }
    character->facingTarget = target;
}

void Character::StampConditionStart(Character* character) {
    // Runs before the test, so whatever it changes in the condition already counts in this call.
    if (character->logicComponent != nullptr) character->logicComponent->Refresh();
    if (!character->TestConditionStart()) {
        character->conditionLatch = 0;
        return;
    }
    // The latch keeps the stamp at the moment the condition began: later calls while it holds
    // return here. Once it fails the latch clears but the stamp stays, and the next start
    // overwrites it.
    if (character->conditionLatch != 0) return;
    character->conditionLatch = 1;
    character->conditionStamp = NowOf(character);
}

bool Character::TestConditionStart() const {
    return ConditionComponent::GetLevel(&condition) > 0;
}

uint8_t Character::ComputeStateByte() const {
    return IsBusy() ? 1 : 0;
}

Quat* Character::GetLookSourceRotation(Quat* out) const {
    *out = transform.rotation;
    return out;
}

// Adds a fixed 1.6 to the position's y, whatever the character's posture or rotation.
Vec4* Character::GetHeadPosition(const Character* character, Vec4* out) {
    *out = character->transform.position + Vec4{0.0f, kHeadHeight, 0.0f, 0.0f};
    return out;
}

// The character counts as in a vehicle while its carrier handle resolves. The condition is
// refreshed and stamped last, so the steps before it work with the state from before that refresh.
// Concealment is not part of this sequence.
void Character::PresentationSteps(Character* character) {
    PublishPresentation(character);
    SelectPostureId(character, character->carrierHandle.Resolve() != nullptr, 0, 0);
    UpdateFacingTarget(character, 0, 0);
    StampConditionStart(character);
}
