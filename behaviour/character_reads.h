#pragma once

// What the behaviour modules and their states read of a character beyond its class's own
// operations.

#include <cstdint>

class Character;

// The character's control flag byte (which requests its modules hold).
uint8_t ControlFlagsOf(const Character* character);
// The posture mode the character is in.
int32_t PostureModeOf(const Character* character);
// The character's name as the log shows it.
const char* NameTextOf(const Character* character);
