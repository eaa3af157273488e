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

bool IsReactionBlocked(const Character* character) {
    return (character->knowledgeFlagWord & kReactionBlockedFlag) != 0;
}

float NearRangeFor(const Character* /*character*/, uint8_t /*team*/) {
    return kNearRangeDefault;
}

float FarRangeFor(const Character* character, uint8_t team) {
    return character->GetRangeFor(team);
}
