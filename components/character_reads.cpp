/*
 * Gives components access to a character through free functions, so that a caller can work with a
 * forward-declared Character and needs no class definition. Most of them pass straight through to
 * one field or one Character method and keep no state. RefreshRide is the one that writes fields
 * of the character itself, and the only one that tests its character for null; the other callers
 * must pass a live one.
 */
#include "components/character_reads.h"

#include "character/class/character.h"
#include "engine/animation/attach_record.h"

// The pointer leads into the character itself, so it is valid only as long as the character lives.
PathObject* PathOf(Character* character) {
    return &character->path;
}

const PathObject* PathOf(const Character* character) {
    return &character->path;
}

Vec4* VelocityOf(const Character* character, Vec4* out) {
    return character->GetVelocity(out);
}

int32_t ModeCodeOf(const Character* character) {
    return character->modeCode;
}

const CharacterFootRecord* FootRecordOf(const Character* character, uint64_t clip) {
    return character->GetFootRecord(clip);
}

uint64_t RideTuningNameOf(const Character* character, int32_t index) {
    // The index is checked before the array is read, so 2 or -1 gives 0 instead of reading outside
    // the two names.
    return index == 0 || index == 1 ? character->rideTuningNames[index] : 0;
}

bool RefusesBump(const Character* character, float /*radius*/) {
    return character->refusesBumps != 0;
}

void RefreshRide(Character* character) {
    if (character == nullptr) return;
    const AttachRecord* record = Entity::GetAttachRecord(character);
    // A missing record clears the value instead of keeping the old one, and the refresh is still
    // requested so that the cleared value is taken up too.
    character->rideAttachmentValue = record != nullptr ? record->ridingKey : 0;
    character->rideRefresh = 1;
}

Character* OwnerCharacterOf(WorldEntity* entity) {
    // The cast checks nothing at run time; an entity that is not a character would give a pointer
    // that must not be used.
    return static_cast<Character*>(entity);
}

const Character* OwnerCharacterOf(const WorldEntity* entity) {
    return static_cast<const Character*>(entity);
}

bool MayCharacterActGate(const Character* character) {
    return Character::MayActGate(character);
}

void RequestItemOf(Character* character, int32_t item, int32_t flags, const void* options) {
    Character::RequestItem(character, item, flags, options);
}

bool FacingOverrideOf(const Character* character, Vec4* out) {
    return character->GetFacingOverride(out);
}

OverrideSource* OverrideSourceOf(const Character* character) {
    return Character::GetOverrideSource(character);
}

bool SendToCharacterModule(Character* character, uint64_t messageId) {
    return Character::SendToActiveModule(character, messageId);
}

const CharacterTypeRecord* TypeRecordOf(const Character* character) {
    return character->typeRef.typeRecord;
}

uint64_t CurrentActionKeyOf(const Character* character) {
    return character->GetCurrentActionKey();
}

bool CanCharacterHeadTo(const Character* character, float heading) {
    return character->CanHeadTo(heading);
}

const EntityHandle* CarrierHandleOf(const Character* character) {
    return &character->carrierHandle;
}

GameTime* TimeSinceKnowledgeOf(const Character* character, GameTime* out) {
    return Character::TimeSinceKnowledge(character, out);
}

Vec4* ViewPointOf(const Character* character, Vec4* out) {
    return Character::GetViewPoint(character, out);
}

uint64_t VoiceValueOf(const Character* character) {
    return character->voiceValue;
}

uint8_t PoseReactionsOf(const Character* character) {
    return character->poseReactions;
}
