#pragma once

// What behaviour modules and states set on a character beyond its class's own operations.

#include <cstdint>

#include "engine/core/game_time.h"

class Character;
class WorldEntity;

// The posture mode (1 to 5) the behaviour modules set; the blend is not used.
void SetPostureMode(Character* character, int32_t mode, int32_t blend);
// Tells the request's target link (controlHandle) `id` by a queued message; nothing without a
// live link.
void SignalRequestTarget(Character* character, uint64_t id);
// Drops the request's target link (controlHandle).
void ReleaseRequestTarget(Character* character);
// Keeps `id` among the character's registered ids; false when the list is full. An id kept
// already is not kept twice.
bool RegisterId(Character* character, uint64_t id);
// Forgets `id`, keeping the order of the others; nothing for an id it does not keep.
void UnregisterId(Character* character, uint64_t id);
// Until when the character holds the point its module 19 took.
void SetHoldUntilStamp(Character* character, GameTime until);
// Links the character to `entity` (none for null): the entity GetLinkedEntity answers.
void SetLinkedEntity(Character* character, const WorldEntity* entity);
