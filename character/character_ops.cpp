#include "character/character_ops.h"

#include "character/class/character.h"

Vec4* ViewDirectionOf(const Character* character, Vec4* out) {
    return character->GetViewDirection(out);
}

Transform* ProbeTransformOf(const Character* character, Transform* out) {
    return character->GetProbeTransform(out);
}

TargetSlots* TargetSlotsOf(const Character* character) {
    return character->targetSlots;
}

bool CanCharacterUseFeature(const Character* character) {
    return Character::CanUseFeature(character);
}

bool CanCharacterUseControllerSlot(const Character* character, int32_t slot,
                                   const ControllerRequest& request) {
    return character->CanUseControllerSlot(slot, request);
}

uint8_t* StatusFlagsOf(Character* character) {
    return character->statusFlags;
}

const uint8_t* StatusFlagsOf(const Character* character) {
    return character->statusFlags;
}

WorldEntity* TrackedEntityOf(const Character* character) {
    return Character::GetTrackedEntity(character);
}

bool IsEntityKnownToCharacter(const Character* character, const WorldEntity* other, float seconds) {
    return Character::IsEntityKnownWithin(character, other, seconds);
}

bool HasCharacterLookupEntry(const Character* character) {
    return Character::HasDistinguishedLookupEntry(character);
}

const InteractionRecord* InteractionRecordOf(const Character* character) {
    return &character->interaction;
}

bool IsCharacterInteractionPointInRange(const Character* character, float range) {
    return Character::IsInteractionPointInRange(character, range);
}

KnowledgeEntryBase* TrackedCharacterRecordOf(const Character* character) {
    return Character::GetTrackedCharacterRecord(character);
}

bool CharacterNamedPointOf(const Character* character, uint64_t name, Vec4* out) {
    return character->GetNamedPoint(name, out);
}

bool IsCharacterMounted(const Character* character) {
    return character->IsMounted();
}

Vec4 AimDirectionOf(const Character* character) {
    return character->GetAimDirection();
}

WorldEntity* LinkedHostEntityOf(const Character* character) {
    return Character::GetLinkedHostEntity(character);
}

EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out) {
    return Character::GetTrackedHandle(character, out);
}

int32_t ModeCodeOf(const Character* character) {
    return character->modeCode;
}

bool MayCharacterActGate(const Character* character) {
    return Character::MayActGate(character);
}

NavAgentRecord* NavAgentOf(Character* character) {
    return &character->navAgent;
}

const NavAgentRecord* NavAgentOf(const Character* character) {
    return &character->navAgent;
}

bool IsCharacterMarkedPointOnScreen(const Character* character, float margin) {
    return Character::IsMarkedPointOnScreen(character, margin);
}
