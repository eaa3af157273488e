#pragma once

// What the knowledge reads of a character beyond its class's own operations.

#include <cstdint>

class Character;
struct Transform;

// Whether the character is in its idle state.
bool IsCharacterIdle(const Character* character);
// The stimulus profile table the character perceives with in place of its type's (0: none).
uint64_t StimulusProfileOverrideOf(const Character* character);
// out := where the character asks its queries from; returns out.
Transform* QueryPositionOf(const Character* character, Transform* out);
