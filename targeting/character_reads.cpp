#include "targeting/character_reads.h"

#include "character/class/character.h"

const BehaviourStateRecord* BehaviourStateOf(const Character* character) {
    return character->behaviourState;
}
