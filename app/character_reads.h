#pragma once

// What the frame phases and the developer pick read of the player beyond its slim header.

#include <cstdint>

class Character;
class Inventory;

// The character's inventory, or null while it has none.
Inventory* CharacterInventoryOf(const Character* character);
// The character's current target key; 0 for none.
uint64_t CurrentTargetKeyOf(const Character* character);
// The target key the frame last posted for the player, and its update after a post.
uint64_t LastPostedTargetOf(const Character* character);
void SetLastPostedTargetOf(Character* character, uint64_t target);
