#pragma once

// What module selection shows of itself for the developer: the texts over a character that
// waits for an equip mode or item, and, with the display switch on, the requests to switch.

#include <cstdint>

// Set: a request to the active module to switch is also drawn over the character.
extern uint8_t BehaviourModuleDisplaySwitch;

// How long a module's waiting text stays over the character (32.32 time).
constexpr int64_t kModuleDebugTextLifetime = int64_t{2} << 32;
// How far above the character's position a switch request is drawn.
constexpr float kModuleDebugTextHeight = 2.0f;
