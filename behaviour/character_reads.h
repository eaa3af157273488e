#pragma once

// What the behaviour modules and their states read of a character beyond its class's own
// operations.

#include <cstdint>

#include "engine/world/entity.h"

class Character;
struct KeyedRequestHolder;
struct BehaviourSettingsRecord;

// The character's control flag byte (which requests its modules hold).
uint8_t ControlFlagsOf(const Character* character);
// The entity whose request the character's control holds.
EntityHandle ControlHandleOf(const Character* character);
// Whether the character may not act now.
bool IsCharacterActBlocked(const Character* character);
// The behaviour settings record the character's behaviourSettings names, or null.
const BehaviourSettingsRecord* BehaviourSettingsOf(const Character* character);
// The holder of keyed requests the character's type supplies; null when it supplies none.
KeyedRequestHolder* KeyedRequestHolderOf(const Character* character);
// The character has a member object and it is active.
bool IsMemberObjectActive(const Character* character);
// The index of `id` among the ids the character keeps registered; -1 for one it does not keep.
int32_t FindRegisteredId(const Character* character, uint64_t id);
