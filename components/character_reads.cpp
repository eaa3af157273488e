#include "components/character_reads.h"

#include "character/class/character.h"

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
