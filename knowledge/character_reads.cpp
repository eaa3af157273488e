#include "knowledge/character_reads.h"

#include "character/class/character.h"

bool IsCharacterIdle(const Character* character) {
    return character->IsIdleState();
}

uint64_t StimulusProfileOverrideOf(const Character* character) {
    return character->stimulusProfileOverride;
}

Transform* QueryPositionOf(const Character* character, Transform* out) {
    return character->GetQueryPosition(out);
}
