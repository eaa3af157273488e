#include "character/class/character.h"
#include "character/core/hit_event_outcome.h"

// The hit response set deals the amount by the hit's kind; until the set holds entries no
// response deals anything, so the caller's empty outcome stands.
void Character::ProcessHitEvent(Character* character, const EventMessage* hit, HitEventOutcome* outcome) {
    (void)character, (void)hit, (void)outcome;
}
