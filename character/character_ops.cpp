#include "character/character_ops.h"

#include "character/class/character.h"

Vec4* VelocityOf(const Character* character, Vec4* out) {
    return character->GetVelocity(out);
}

ActionRequestHolder* RequestSlotOf(const Character* character) {
    return character->requestSlot;
}
