#include "gameplay/character_reads.h"

#include "character/class/character.h"

bool IsCharacterVetoedByLink(const Character* character) {
    return character->IsVetoedByLink();
}

TimedStatus* TimedStatusOf(const Character* character) {
    return character->timedStatus;
}

Vec4* ProbePositionOf(const Character* character, Vec4* out) {
    return character->GetProbePosition(out);
}
