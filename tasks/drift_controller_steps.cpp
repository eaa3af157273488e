// The drift controller's steps the controller slots rely on: relocation, the frame update,
// the reset and the choice of the next target.

#include "character/character_fwd.h"
#include "character/class/behaviour_state_record.h"
#include "targeting/look/slot_controller_c238.h"
#include "tasks/character_reads.h"

void SlotControllerC238::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    runner.Relocate(delta, oldBegin, oldEnd);
}

void SlotControllerC238::Update() {
    const Character* character = CastToCharacter(owner.ResolveAndTouch());
    // Without a weapon item the target, the output and the state stay as they are.
    if (character == nullptr || WeaponItemOf(character) == nullptr) return;
    StateRunner::Sync(&runner);
    if (runner.GetCurrent() != nullptr) StateRunner::TickCurrent(&runner);
    StateRunner::Sync(&runner);
}

void SlotControllerC238::Reset(SlotControllerC238* controller) {
    Transform::InitIdentity(&controller->target);
    Transform::InitIdentity(&controller->output);
    controller->velocity = Vec4{};
    controller->forward = 1;
}

void DriftState::PickNextTarget(DriftState* state) {
    const Character* character = CastToCharacter(state->Controller()->owner.ResolveAndTouch());
    if (character != nullptr && BehaviourStateOf(character) != nullptr) {
        const BehaviourStateRecord& record = *BehaviourStateOf(character);
        state->rate = record.followRate;
        state->holdSpan = record.targetObject != nullptr ? 0 : SecondsToClockTicks(record.dwellTime);
    }
    Transform::SetPosition(&state->Controller()->target, ChooseTarget(state));
}
