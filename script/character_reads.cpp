/*
 * Forwards to Character, so that callers get by with the header's forward declarations and needn't
 * include the full class.
 */
#include "script/character_reads.h"

#include "character/class/character.h"

uint64_t ActiveModuleIdOf(const Character* character) {
    // Set to 0 first, so a call that writes no id still returns 0.
    uint64_t id = 0;
    Character::GetActiveModuleId(character, &id);
    return id;
}

WorldEntity* UseTargetOf(const Character* character) {
    return character->GetUseTarget();
}

void PointUseRecordOf(const Character* character, const void** out) {
    character->GetPointUseRecord(out);
}

void SetStimulusProfileOverrideOf(Character* character, uint64_t profile) {
    character->stimulusProfileOverride = profile;
}

bool GiveItemTo(Character* character, ItemEntity* item, bool fromPlayer, int32_t extra) {
    return Character::GiveItem(character, item, fromPlayer, extra);
}
