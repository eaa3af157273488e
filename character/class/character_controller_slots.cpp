/*
 * Forwards controller-slot work and writes behaviour targets into the character's state record.
 * Both are optional: when the pointer is null, the call does nothing and reports nothing.
 */
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "tasks/controller_slots.h"

// The caller's source location is passed on unchanged.
void Character::ResetControllerSlot(Character* character, int32_t slot, std::source_location loc) {
    if (character->controllerSlots != nullptr)
        ControllerSlots::ResetBothBanks(character->controllerSlots, slot, loc);
}

void Character::UpdateControllerSlots(Character* character) {
    if (character->controllerSlots != nullptr) ControllerSlots::Update(character->controllerSlots);
}

// Leaves targetObject as it was, so setting a point does not drop an object set earlier;
// ClearBehaviourTargetObject does that.
void Character::SetBehaviourTarget(Character* character, const Vec4& point, float followRate,
                                   float dwellTime) {
    BehaviourStateRecord* record = character->behaviourState;
    if (record == nullptr) return;
    record->targetPoint = point;
    record->followRate = followRate;
    record->dwellTime = dwellTime;
}

// Shares followRate with SetBehaviourTarget, so the later call decides it; the point and dwell
// time are kept.
void Character::SetBehaviourTargetObject(Character* character, WorldEntity* object, float followRate) {
    BehaviourStateRecord* record = character->behaviourState;
    if (record == nullptr) return;
    record->targetObject = object;
    record->followRate = followRate;
}

void Character::ClearBehaviourTargetObject(Character* character) {
    if (character->behaviourState != nullptr) character->behaviourState->targetObject = nullptr;
}

LocationRef Character::ResolveLocation(const Character* /*character*/, const Vec4& point) {
    return LocationRef::At(point);
}

// Valid indices run from 0 to kSlotPointerCount - 1; others are ignored, which keeps the write
// inside the array.
void Character::SetSlotPointer(Character* character, int32_t index, uint64_t value) {
    if (index < 0 || index >= kSlotPointerCount) return;
    character->slotPointers[index] = value;
}
