#include "character/character_ops.h"

#include "character/class/character.h"

Vec4* VelocityOf(const Character* character, Vec4* out) {
    return character->GetVelocity(out);
}

ActionRequestHolder* RequestSlotOf(const Character* character) {
    return character->requestSlot;
}

const CharacterTypeRecord* TypeRecordOf(const Character* character) {
    return character->typeRef.typeRecord;
}

void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options) {
    Character::RequestItem(character, item, flags, options);
}

uint8_t WorldFlagsOf(const Character* character) {
    return character->worldFlags;
}

bool EquipFirstItemOfKind4Of(Character* character, int32_t flag) {
    return Character::EquipFirstItemOfKind4(character, flag);
}

bool IsNavAgentRegisteredFor(const Character* character) {
    return Character::IsNavAgentRegistered(character);
}

void SetNavAgentModeOf(Character* character, int32_t mode) {
    Character::SetNavAgentMode(character, mode);
}

void ResetNavAgentModeOf(Character* character) {
    Character::ResetNavAgentMode(character);
}

OverrideSource* OverrideSourceOf(const Character* character) {
    return Character::GetOverrideSource(character);
}

const EntityHandle* CarrierHandleOf(const Character* character) {
    return &character->carrierHandle;
}

bool HasNavigationProjectionOf(const Character* character) {
    return Character::HasNavigationProjection(character);
}

InteractionRecord* InteractionRecordOf(Character* character) {
    return Character::GetInteractionRecord(character);
}

const InteractionRecord* InteractionRecordOf(const Character* character) {
    return &character->interaction;
}
