#pragma once

// The animation channels of an entity's rig, by channel key. An entity without an animation
// component has none. The engine's default rig carries every channel asked of it, each keeping
// the byte it was first given; a rig set by a load carries only the keys it lists.

#include <cstdint>

class WorldEntity;

// out := the channel's byte; false (out kept) when the entity's rig lacks the channel.
bool ResolveAnimationChannel(const WorldEntity* entity, uint64_t key, uint8_t* out);
// The rig every entity has from now on: only these keys, each with its index as its byte.
void SetRigChannels(const uint64_t* keys, int32_t count);
// Back to the default rig.
void ResetRigChannels();
