#include "components/character_reads.h"

#include "character/class/character.h"
#include "engine/animation/attach_record.h"

PathObject* PathOf(Character* character) {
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
    return index == 0 || index == 1 ? character->rideTuningNames[index] : 0;
}

bool RefusesBump(const Character* character, float /*radius*/) {
    return character->refusesBumps != 0;
}

void RefreshRide(Character* character) {
    if (character == nullptr) return;
    const AttachRecord* record = Entity::GetAttachRecord(character);
    character->rideAttachmentValue = record != nullptr ? record->ridingKey : 0;
    character->rideRefresh = 1;
}
