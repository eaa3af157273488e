/*
 * Stores a point reaction whose count rises with each post, so a repeat with equal values still
 * shows as new, and forwards placement to the Entity version.
 */
#include "character/class/character.h"

#include "engine/motion/entity_placement.h"

void Character::PostPointReaction(Character* character, const Vec4& position, float value,
                                  GameTime duration) {
    character->pointReaction.position = position;
    character->pointReaction.value = value;
    character->pointReaction.duration = duration;
    ++character->pointReaction.count;
}

void Character::PlaceAt(const Transform& pose) {
    Entity::PlaceAt(this, pose);
}
