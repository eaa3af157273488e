#include "world/character_reads.h"

#include "character/class/character.h"

bool IsActiveThisFrame(const Character* character) {
    return (character->flags & Character::kFrameActiveFlag) != 0 && character->IsActive();
}

bool HasBlockingComponent(const Character* character) {
    return character->componentBlocks[0] != 0 || character->componentBlocks[1] != 0;
}

bool IsCharacterActionBlocked(const Character* character) {
    return character->IsActionBlocked();
}

const PointSequence* MovementPathOf(const Character* character) {
    return character->GetMovementPath();
}

bool IsTraceFlagged(const Character* character) {
    return character->traceFlag != 0;
}
