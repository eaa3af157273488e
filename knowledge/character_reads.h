#pragma once

// What the knowledge reads of a character beyond its class's own operations.

#include <cstdint>

class Character;
struct EntityHandle;
struct Transform;

// Whether the character is in its idle state.
bool IsCharacterIdle(const Character* character);
// The stimulus profile table the character perceives with in place of its type's (0: none).
uint64_t StimulusProfileOverrideOf(const Character* character);
// out := where the character asks its queries from; returns out.
Transform* QueryPositionOf(const Character* character, Transform* out);
// The knowledge kind of the handle's entity: 1 for an entity that is no character; for a
// character 12 while it is itself alarmed (an entry of its own at the alerted level or above),
// else 2.
int32_t DeriveKindFromHandle(const EntityHandle& handle);
