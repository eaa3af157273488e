#pragma once

// What the behaviour modules and their states read of a character beyond its class's own
// operations.

#include <cstdint>

#include "engine/world/entity.h"

class Character;

// The character's control flag byte (which requests its modules hold).
uint8_t ControlFlagsOf(const Character* character);
// The posture mode the character is in.
int32_t PostureModeOf(const Character* character);
// The character's name as the log shows it.
const char* NameTextOf(const Character* character);
// The entity whose request the character's control holds.
EntityHandle ControlHandleOf(const Character* character);
// Whether the character may not act now.
bool IsCharacterActBlocked(const Character* character);
