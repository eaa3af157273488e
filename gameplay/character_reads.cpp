/*
 * Forwards to the character class, so callers need only its forward declaration; character must
 * not be null.
 */
#include "gameplay/character_reads.h"

#include "character/class/character.h"

TimedStatus* TimedStatusOf(const Character* character) {
    return character->timedStatus;
}

Vec4* ProbePositionOf(const Character* character, Vec4* out) {
    return character->GetProbePosition(out);
}
