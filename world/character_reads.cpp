#include "world/character_reads.h"

#include "character/class/character.h"

bool IsActiveThisFrame(const Character* character) {
    return (character->flags & Character::kFrameActiveFlag) != 0 && character->IsActive();
}

bool HasBlockingComponent(const Character* character) {
    return character->componentBlocks[0] != 0 || character->componentBlocks[1] != 0;
}
