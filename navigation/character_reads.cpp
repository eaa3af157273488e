#include "navigation/character_reads.h"

#include "character/class/character.h"

const BodyShape* BodyShapeOf(const Character* character) {
    return character->GetBodyShape();
}
